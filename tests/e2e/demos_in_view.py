#!/usr/bin/env python3
"""Each demo project opened from the command line on a 1066 x 666 screen: every element
of the circuit lies wholly inside the visible Circuit Editor, however small the editor
is beside the docks. Leaves <build>/demo-in-view-<name>.png.
                                                                demos_in_view.py BUILD_DIR"""
import glob
import os
import re

from tarvel_e2e import Failure, Session, run

ELEMENT_ITEM = 10001  # the canvas's element items (QGraphicsItem::type())


def element_count(project):
    with open(project, encoding="utf-8") as f:
        text = f.read()
    # the circuit part only: a project keeps its circuit's elements in one part
    part = re.search(r'<ProjectPart ID="TarvelCircuit".*?</ProjectPart>', text, re.S)
    return len(re.findall(r"<CircuitElement\b", part.group(0)))


def test(build):
    demos = sorted(glob.glob(os.path.join(build, "stage", "data", "examples", "*.trvproj")))
    if not demos:
        raise Failure("no demo projects staged in %s" % os.path.join(build, "stage", "data", "examples"))
    for demo in demos:
        name = os.path.splitext(os.path.basename(demo))[0]
        wanted = element_count(demo)
        with Session(build, os.path.join(build, "e2e", "in_view_" + name), screen="1066x666x24") as s:
            s.start(args=[demo], private_install=True)
            s.wait_window("^%s.trvproj.* - TarvelGUI$" % name)
            s.find(kind="widget", cls="CCircuitEditor")

            def all_inside():
                items = s.find_all(kind="graphic", cls="CCircuitEditor", type=ELEMENT_ITEM)
                return len(items) == wanted and all(e["whole"] for e in items) and items

            picture = os.path.join(build, "demo-in-view-%s.png" % name)
            try:
                items = s.wait_for(all_inside, "all %d elements of %s inside the editor" % (wanted, name))
            except Failure:
                s.screenshot(picture)
                shown = s.find_all(kind="graphic", cls="CCircuitEditor", type=ELEMENT_ITEM)
                raise Failure("%s: %d of %d elements shown, %d of them cut by the editor's edge (see %s)"
                              % (name, len(shown), wanted, sum(1 for e in shown if not e["whole"]), picture))
            s.screenshot(picture)
            editor = s.find(kind="widget", cls="CCircuitEditor")
            print("%s: %d elements inside the %dx%d editor" % (name, len(items), editor["w"], editor["h"]))
            s.quit()


if __name__ == "__main__":
    run(test)
