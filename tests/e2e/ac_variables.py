#!/usr/bin/env python3
"""Output variables picked from an element's popup keep the list they were picked from, with
real input events, on a private copy of the RC low-pass demo: in output-variable mode R1's
popup lists "Output Variables" and "Output AC Variables", both holding i and v; plain i, AC i,
AC v and plain v are picked by clicks, the project is saved (Ctrl+S), and the saved variables
are plain, AC, AC, plain, each under a name of its own. Leaves <build>/ac-variables.png.
                                                                ac_variables.py BUILD_DIR"""
import os
import re
import xml.etree.ElementTree as ET

from edit_road import private_demo
from tarvel_e2e import Failure, Session, run

ELEMENT = 10001
TITLE = "^rc_lowpass.trvproj.* - TarvelGUI$"
PICKS = [("i", False), ("i", True), ("v", True), ("v", False)]


def saved_variables(path):
    root = ET.parse(path).getroot()
    part = root.find("ProjectPart[@ID='OutputVariables']")
    if part is None:
        raise Failure("the saved project has no output variables")
    return [(v.get("Name"), v.get("ElementVarName"), v.get("ACType")) for v in part.iter("OutputVar")]


def test(build):
    project = private_demo(build, "ac_variables_project")
    known = saved_variables(project)

    with Session(build, os.path.join(build, "e2e", "ac_variables")) as s:
        s.start(args=[project])
        s.wait_window(TITLE)
        resistor = s.find(kind="graphic", type=ELEMENT, text="R1 (resistor)")
        s.click(kind="tab", text="Output Variables")
        rows = len(known)
        s.wait_for(lambda: len(s.find_all(kind="item", owner="outVarsList")) == rows, "the demo's variables")
        for name, ac in PICKS:
            s.click(kind="widget", name="cmdAddVariable")
            s.click(resistor)
            heading = s.find(kind="action", text="Output AC Variables")
            entries = sorted((e for e in s.find_all(kind="action", text=name, enabled=True)), key=lambda e: e["y"])
            plain = [e for e in entries if e["y"] < heading["y"]]
            under = [e for e in entries if e["y"] > heading["y"]]
            if not plain or not under:
                raise Failure("R1's popup does not list %s in both lists" % name)
            if ac:
                s.screenshot(os.path.join(build, "ac-variables.png"))
            s.click(under[0] if ac else plain[0])
            rows += 1
            s.wait_for(lambda: len(s.find_all(kind="item", owner="outVarsList")) == rows, "%d variables" % rows)

        stamp = os.path.getmtime(project)
        s.key("ctrl+s")
        s.wait_for(lambda: os.path.getmtime(project) != stamp, "the project saved by Ctrl+S")
        s.quit()

    saved = saved_variables(project)
    added = saved[len(known):]
    got = [(element, ac == "true") for _, element, ac in added]
    if got != PICKS:
        raise Failure("the picked variables were saved as %s, not %s" % (got, PICKS))
    names = [name for name, _, _ in saved]
    if len(set(names)) != len(names):
        raise Failure("the saved variables repeat a name: %s" % names)
    print("saved:", added)


if __name__ == "__main__":
    run(test)
