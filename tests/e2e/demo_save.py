#!/usr/bin/env python3
"""The demo as ./run.sh opens it (the staged data/examples/rc_lowpass.trvproj), with real
input events: "New Circuit" (Yes), then Ctrl+S asks where to save, proposing the demo's name
(in the user's home folder); the project lands there, the staged demo is unchanged and
quitting asks nothing and no settings file is left. Staging the data again leaves both as they are.                                                          demo_save.py BUILD_DIR"""
import hashlib
import os
import re
import subprocess

from tarvel_e2e import Failure, Session, run

TITLE = "^rc_lowpass.trvproj.* - TarvelGUI$"


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha1(f.read()).hexdigest()


def test(build):
    demo = os.path.join(build, "stage", "data", "examples", "rc_lowpass.trvproj")
    shipped = digest(demo)
    with Session(build, os.path.join(build, "e2e", "demo_save")) as s:
        mine = os.path.join(s.home, "rc_lowpass.trvproj")
        s.start(args=[demo])
        s.wait_window(TITLE)
        s.find(kind="graphic", type=10001)
        s.menu("Circuit", "New Circuit")
        s.wait_window("^New Circuit$")
        s.click(kind="widget", owner="qt_msgbox_buttonbox", text=re.compile("^&?Yes$"))
        s.wait_for(lambda: not s.find_all(kind="graphic", type=10001), "the canvas to empty")
        s.click(kind="tab", text="Circuit Editor")  # the keys to the main window again
        s.key("ctrl+s")
        s.find(kind="window", cls="QFileDialog", text="Save Project As")
        field = s.find(kind="widget", name="fileNameEdit")
        if field["text"] != "rc_lowpass.trvproj":
            raise Failure("the dialog proposes the name %r" % field["text"])
        s.type_into(mine, kind="widget", name="fileNameEdit")
        s.type("\n")
        s.wait_for(lambda: os.path.isfile(mine) and os.path.getsize(mine) > 0, mine)
        if digest(demo) != shipped:
            raise Failure("the staged demo %s was written" % demo)
        saved = digest(mine)
        if saved == shipped:
            raise Failure("the user's copy is the shipped demo: the change was not saved")
        # saved: quitting asks nothing
        s.wait_gone(kind="window", cls="QFileDialog")
        s.quit()
        # the file dialog kept no settings of its own
        kept = [os.path.join(d, f) for d, _, files in os.walk(s.home) for f in files if f.endswith(".conf")]
        if kept:
            raise Failure("the program wrote settings files: %s" % kept)
    # the next build stages the data again: the user's project and the demo stay
    out = subprocess.run(["cmake", "--build", build, "--target", "stage_data"], capture_output=True, text=True)
    if out.returncode != 0:
        raise Failure("staging the data failed:\n" + out.stdout + out.stderr)
    if digest(mine) != saved or digest(demo) != shipped:
        raise Failure("staging the data changed %s or %s" % (mine, demo))


if __name__ == "__main__":
    run(test)
