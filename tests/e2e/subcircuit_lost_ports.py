#!/usr/bin/env python3
"""The two-leg diode bridge (leg_fixture.py) from a private installation, its library file
changed under it. Each part runs the unedited circuit first: vout peaks at the flat demo's
10.435 V (the shipped demo run once, its diodes flat).
- opened: the file has renamed D3_a to "bot" since the project was saved: one box names
  X1's and X2's lost D3_a, the tool tips and the log say why, "Run Solver" is refused with a
  box naming both and nothing is written for the solver; <build>/subcircuit-lost-ports.png.
- restored: D3_a renamed while the project is open, then the old file put back: the
  connections are joined again ("*" in the title) and the run gives the unedited numbers;
  then 50 rewrites in 5 s, every other one without the port: ending with the port, the run
  gives those numbers and Ctrl+S saves every connection; ending without it, the run is
  refused naming X1 and X2.
- rewired: the file takes away the port ac (D1_a) and adds D3's k as D3_k on the same inner
  node, as Edit does: the run is refused until each D3_k is wired where ac was (the
  source's terminals in manual connection mode); then it gives the unedited numbers.
- nested: one fb.subckt element XF holding both legs in place of the diodes; D3_a renamed
  in leg.subckt: the box names XF's inner D3_a, the run is refused naming XF; the old file
  back, the unedited numbers; opened against the renamed file, the box and the refusal.
SUBCIRCUIT_LOST_PORTS_PARTS (e.g. "rewired") runs some parts.
                                                        subcircuit_lost_ports.py BUILD_DIR"""
import os
import re
import time

from leg_fixture import (TITLE, box_text, close_boxes, element, fb_project, fb_subckt, leg_subckt, modified,
                         rewired_leg_subckt, run_bridge, same_peak, settle_rebuilds, terminal, trace_env,
                         write_legs_project)
from new_divider import wire
from tarvel_e2e import Failure, Session, run

LOST = "Subcircuit Connections Lost"


FLAT = []  # the vout peak of the shipped demo, its diodes placed flat


def flat_peak(build):
    if not FLAT:
        project = write_legs_project(build, "subcircuit_flat_bridge", open(
            os.path.join(build, "stage", "data", "examples", "diode_bridge.trvproj"), "rb").read())
        with Session(build, os.path.join(build, "e2e", "subcircuit_flat_bridge")) as s:
            s.start(args=[project], private_install=True, env=trace_env(s))
            s.wait_window(TITLE)
            peak, text = run_bridge(s)
            if peak is None or abs(peak - 10.435) > 0.005:
                raise Failure("the flat demo gives vout peak %r (refused: %r)" % (peak, text))
            FLAT.append(peak)
            s.quit()
    return FLAT[0]


def start(s, project, library=None, files=None):
    """The program on the project (the library file leg.subckt, and others by name); the
    unedited circuit run first, unless leg.subckt is given: its vout peak, which must be
    the flat demo's."""
    flat = None if library else flat_peak(s.build)
    s.start(args=[project], private_install=True, library=dict(files or {}, **{"leg.subckt": library or leg_subckt()}),
            env=trace_env(s))
    s.wait_window(TITLE)
    if library:
        return None
    peak, text = run_bridge(s)
    if peak is None:
        raise Failure("the unedited circuit is refused: " + text)
    same_peak(peak, flat, "unedited, against the flat demo")
    return peak


def refused_naming(s, what, *captions, type_name="leg.subckt"):
    peak, text = run_bridge(s)
    if peak is not None:
        raise Failure("%s: the run was allowed (vout peak %r)" % (what, peak))
    for caption in captions:
        if "%s (%s)" % (caption, type_name) not in text:
            raise Failure("%s: the refused run's box does not name %s:\n%s" % (what, caption, text))
    print("%s: the run is refused naming %s" % (what, ", ".join(captions)))


def opened(build):
    project = write_legs_project(build, "subcircuit_lost_ports")
    with Session(build, os.path.join(build, "e2e", "subcircuit_lost_ports")) as s:
        start(s, project, leg_subckt(bottom="bot"))
        text = box_text(s, LOST)
        for line in ("X1 (leg.subckt): D3_a", "X2 (leg.subckt): D3_a"):
            if line not in text:
                raise Failure("the box does not name %r:\n%s" % (line, text))
        s.click(kind="tab", text="Circuit Editor")
        for caption in ("X1", "X2"):
            item = element(s, caption)
            if "Cannot be run" not in item["text"] or "D3_a" not in item["text"]:
                raise Failure("%s's tool tip does not say why it cannot be run: %r" % (caption, item["text"]))
        log = s.output()
        if not re.search(r"X1 \(leg\.subckt\): its saved connections to D3_a are lost", log):
            raise Failure("the log does not say why X1 cannot be run:\n" + log)
        refused_naming(s, "opened", "X1", "X2")
        s.screenshot(os.path.join(build, "subcircuit-lost-ports.png"))
        s.quit()


def restored(build):
    project = write_legs_project(build, "subcircuit_restored_ports")
    with Session(build, os.path.join(build, "e2e", "subcircuit_restored_ports")) as s:
        reference = start(s, project)
        library = os.path.join(s.install_dir, "SubCircuits", "leg.subckt")
        if modified(s):
            raise Failure("the project is marked modified before any change")

        def write(with_port):
            with open(library, "wb") as f:
                f.write(leg_subckt() if with_port else leg_subckt(bottom="bot"))

        write(False)
        text = box_text(s, LOST)
        if "X1 (leg.subckt): D3_a" not in text or "X2 (leg.subckt): D3_a" not in text:
            raise Failure("the box does not name both lost D3_a:\n" + text)
        write(True)
        s.wait_log(r"X2 \(leg\.subckt\).*D3_a are joined again", timeout=20)
        settle_rebuilds(s)
        s.wait_for(lambda: modified(s), "the project marked modified")
        same_peak(run_bridge(s)[0], reference, "restored")

        for ending in ("with the port", "without it"):
            for i in range(50):
                write((i % 2 == 1) == (ending == "with the port"))
                time.sleep(0.1)
            settle_rebuilds(s)
            close_boxes(s, LOST)
            if ending == "with the port":
                same_peak(run_bridge(s)[0], reference, "50 rewrites ending " + ending)
                s.click(kind="tab", text="Circuit Editor")
                s.key("ctrl+s")
                s.wait_for(lambda: not modified(s), "the project saved")
                with open(project) as f:
                    saved = f.read()
                if "LostConnection" in saved or "KeptConnections" in saved or len(re.findall(r'<ElementNode Name="D3_a"', saved)) != 2:
                    raise Failure("the saved project does not join X1's and X2's D3_a:\n" + saved)
            else:
                refused_naming(s, "50 rewrites ending " + ending, "X1", "X2")
        s.quit_discarding()


def rewired(build):
    project = write_legs_project(build, "subcircuit_rewired_ports")
    with Session(build, os.path.join(build, "e2e", "subcircuit_rewired_ports")) as s:
        reference = start(s, project)
        with open(os.path.join(s.install_dir, "SubCircuits", "leg.subckt"), "wb") as f:
            f.write(rewired_leg_subckt())
        text = box_text(s, LOST)
        if "X1 (leg.subckt): ac" not in text or "X2 (leg.subckt): ac" not in text:
            raise Failure("the box does not name both lost ports ac:\n" + text)
        settle_rebuilds(s)
        refused_naming(s, "D3_k not wired", "X1", "X2")
        s.click(kind="tab", text="Circuit Editor")
        s.click(kind="widget", text="Zoom to Fit")
        wire(s, terminal(s, "X1", "D3_k"), terminal(s, "Vs", "p"))
        wire(s, terminal(s, "X2", "D3_k"), terminal(s, "Vs", "n"))
        same_peak(run_bridge(s)[0], reference, "D3_k wired where ac was")
        s.quit_discarding()


def nested(build):
    project = write_legs_project(build, "subcircuit_nested_ports", fb_project(build))
    inside = re.compile(r"XF \(fb\.subckt\): inside, \S+: D3_a")
    with Session(build, os.path.join(build, "e2e", "subcircuit_nested_ports")) as s:
        reference = start(s, project, files={"fb.subckt": fb_subckt()})
        library = os.path.join(s.install_dir, "SubCircuits", "leg.subckt")
        with open(library, "wb") as f:
            f.write(leg_subckt(bottom="bot"))
        text = box_text(s, LOST)
        if not inside.search(text):
            raise Failure("on change, the box does not name XF's inner D3_a:\n" + text)
        settle_rebuilds(s)
        refused_naming(s, "nested, changed", "XF", type_name="fb.subckt")
        with open(library, "wb") as f:
            f.write(leg_subckt())
        s.wait_for(lambda: len(re.findall(r"leg.subckt changed", s.output())) >= 2, "the rebuild for the old file")
        settle_rebuilds(s)
        same_peak(run_bridge(s)[0], reference, "nested, the old file back")
        s.quit()
    with Session(build, os.path.join(build, "e2e", "subcircuit_nested_ports")) as s:
        start(s, project, leg_subckt(bottom="bot"), files={"fb.subckt": fb_subckt()})
        text = box_text(s, LOST)
        if not inside.search(text):
            raise Failure("on opening, the box does not name XF's inner D3_a:\n" + text)
        refused_naming(s, "nested, opened", "XF", type_name="fb.subckt")
        s.quit()


def test(build):
    parts = os.environ.get("SUBCIRCUIT_LOST_PORTS_PARTS", "opened,restored,rewired,nested").split(",")
    for part in parts:
        {"opened": opened, "restored": restored, "rewired": rewired, "nested": nested}[part](build)


if __name__ == "__main__":
    run(test)
