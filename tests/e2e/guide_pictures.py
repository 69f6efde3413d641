#!/usr/bin/env python3
"""The user guide's pictures and the README's lead picture, made from the real program:
the RC low-pass demo as a user meets it (the circuit, its solve blocks, the step response
after Run Solver, the frequency response on its log axis) taken here, and the pictures
that the end-to-end tests of the other roads leave in the build folder (placing an
element, a subcircuit, a remote run, publishing, the application server). All of them go
to <build>/guide/; a picture that docs/user-guide.md shows and this list does not make
fails the test. tools/guide-pictures.sh copies them into docs/.
                                                                guide_pictures.py BUILD_DIR"""
import os
import re
import shutil
import subprocess
import tempfile

from graph_axes import graph as graph_columns
from new_divider import settled
from tarvel_e2e import Failure, Session, run

GUIDE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "user-guide.md")

# guide picture <- picture another end-to-end test leaves in the build folder
LEFT_BY_OTHERS = {
    "guide-place.png": "place-element.png",
    "guide-subcircuit-wizard.png": "subcircuit-wizard.png",
    "guide-subcircuit-placed.png": "subcircuit-placed.png",
    "guide-remote.png": "remote-solver.png",
    "guide-publish.png": "publish-5-publish.png",
    "guide-published.png": "published-projects.png",
    "guide-server-diagram.png": "server-diagram.png",
    "guide-server-plot.png": "server-plot.png",
}
MADE_HERE = ["guide-draw.png", "guide-blocks.png", "guide-graph.png", "guide-ac.png"]
LEAD = "demo-rc-lowpass.png"  # the README's, three of the above side by side


def graph(s, output, x, y, title):
    graph_columns(s, output, x, y, title)
    settled(s)  # the slide to the graph page has ended


def take(build, out):
    demo = os.path.join(build, "stage", "data", "examples", "rc_lowpass.trvproj")
    # a neutral folder: the Solver Output names the engine's path
    work = tempfile.mkdtemp(prefix="tarvel-")
    try:
        with Session(build, work) as s:
            s.start(args=[demo], private_install=True)
            s.wait_window("^rc_lowpass.trvproj.* - TarvelGUI$")
            settled(s)
            s.click(kind="tab", text="Element Explorer")
            s.find(kind="item", owner="elementTree", text="ece", timeout=30)
            s.screenshot(os.path.join(out, "guide-draw.png"))
            s.click(kind="tab", text="Solve Blocks")
            s.find(kind="widget", text="Add Solve Block")
            s.screenshot(os.path.join(out, "guide-blocks.png"))
            s.click(kind="widget", text="Run Solver", enabled=True)
            s.find(kind="widget", text="Output Files Tree", timeout=60)
            s.click(kind="tab", text="Graphs")
            graph(s, "rc_trns.dat", "time", "vout", "rc_trns : time, vout")
            s.screenshot(os.path.join(out, "guide-graph.png"))
            s.click(kind="widget", text="Back", enabled=True)
            graph(s, "rc_ac.dat", "frequency", "mag_of_vout_ac", "rc_ac : frequency, mag_of_vout_ac")
            s.screenshot(os.path.join(out, "guide-ac.png"))
            s.quit()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def test(build):
    out = os.path.join(build, "guide")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    missing = [src for src in LEFT_BY_OTHERS.values() if not os.path.isfile(os.path.join(build, src))]
    if missing:
        raise Failure("the end-to-end tests left no %s in %s (run them first)" % (", ".join(missing), build))
    for name, src in LEFT_BY_OTHERS.items():
        shutil.copyfile(os.path.join(build, src), os.path.join(out, name))
    take(build, out)
    subprocess.run(["convert"] + [os.path.join(out, n) for n in ("guide-draw.png", "guide-blocks.png", "guide-graph.png")]
                   + ["+append", "-resize", "1920x", os.path.join(out, LEAD)], check=True)
    with open(GUIDE, encoding="utf-8") as f:
        shown = set(re.findall(r"\((?:guide/)?([\w.-]+\.png)\)", f.read()))
    made = set(LEFT_BY_OTHERS) | set(MADE_HERE)
    if shown - made:
        raise Failure("docs/user-guide.md shows %s, which guide_pictures.py does not make" % sorted(shown - made))
    if made - shown:
        raise Failure("guide_pictures.py makes %s, which docs/user-guide.md does not show" % sorted(made - shown))
    print("pictures in %s: %s" % (out, ", ".join(sorted(os.listdir(out)))))


if __name__ == "__main__":
    run(test)
