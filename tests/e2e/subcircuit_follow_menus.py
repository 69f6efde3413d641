#!/usr/bin/env python3
"""The two-leg diode bridge project from a private installation; leg.subckt changes on
disk while X1's element menu is open, then "Delete Element" is picked; it changes again
while X2's "Output Variables" dialog is open, then the dialog is closed. The program must
live on, delete X1, and rebuild the circuit only after each menu or dialog is gone.
                                                        subcircuit_follow_menus.py BUILD_DIR"""
import os
import re

from edit_road import distance, property_row, wait_value
from leg_fixture import ELEMENT, REBUILT, TITLE, element, leg_subckt, legs_project, modified, write_legs_project
from tarvel_e2e import Failure, Session, run


def rewrite(path, y, parameter=None):
    """The library file with D3_a's port moved to `y`: every element follows it."""
    with open(path, "wb") as f:
        f.write(leg_subckt(parameter=parameter).replace(b'X="0" Y="30"', b'X="0" Y="%d"' % y))


DEFERRED = r"Subcircuit library: leg\.subckt changed; the circuit is rebuilt once the open menu, dialog or edit is done"


def noticed(s):
    return len(re.findall(DEFERRED, s.output()))


def wait_noticed(s, before):
    """Waits for the program to log that it saw the change and put the rebuild off."""
    s.wait_for(lambda: noticed(s) > before, "the change of leg.subckt noticed and put off", timeout=20)


def status_bar(s, pattern):
    """The status bar's message, once it matches."""
    return s.find(kind="widget", cls="QStatusBar", text=re.compile(pattern), timeout=20)["text"]


def told(build):
    """X2's placed nTop = 2; the file renames the parameter nUp: the log and the status bar
    say the value is gone and the title marks the project modified. Then RL's r typed in the
    property editor (no Return yet) while the file changes: no rebuild until Return commits
    it; the rebuild keeps the value and tells that the undo history was emptied."""
    project = write_legs_project(build, "subcircuit_follow_told",
                                 legs_project(build, '      <Property Value="2" Name="nTop" Group="rparams"/>\n'))
    with Session(build, os.path.join(build, "e2e", "subcircuit_follow_told")) as s:
        s.start(args=[project], private_install=True, library={"leg.subckt": leg_subckt(parameter="nTop")})
        s.wait_window(TITLE)
        library = os.path.join(s.install_dir, "SubCircuits", "leg.subckt")
        s.click(kind="tab", text="Circuit Editor")
        s.click(kind="widget", text="Zoom to Fit")
        s.click(element(s, "X2"))
        wait_value(s, "nTop", "2", "X2 opened")
        if modified(s):
            raise Failure("the project is marked modified before any change")
        with open(library, "wb") as f:
            f.write(leg_subckt(parameter="nUp"))
        s.wait_log(r"after following leg\.subckt, X2: its value nTop = 2 is gone", timeout=20)
        print("status bar:", status_bar(s, r"X2: its value nTop = 2 is gone"))
        s.wait_for(lambda: modified(s), "the title to mark the project modified")

        rebuilds = len(re.findall(REBUILT, s.output()))
        s.click(element(s, "RL"))
        s.click(property_row(s, "r"))
        box = s.find(kind="widget", name="propertyEditor")
        s.wait_for(lambda: [e for e in s.find_all(kind="widget", cls="QLineEdit", focus=True)
                            if distance(*s.centre(e), box) == 0], "the value's editor in the property editor")
        s.key("ctrl+a")
        s.type("4k7")
        deferred = noticed(s)
        rewrite(library, 31, parameter="nUp")
        wait_noticed(s, deferred)
        if len(re.findall(REBUILT, s.output())) != rebuilds:
            raise Failure("the circuit was rebuilt while a value was being typed:\n" + s.output())
        s.key("Return")
        s.wait_for(lambda: len(re.findall(REBUILT, s.output())) == rebuilds + 1, "the rebuild after Return")
        s.wait_log(r"after following leg\.subckt, the undo history was emptied", timeout=20)
        print("status bar:", status_bar(s, r"the undo history was emptied"))
        s.click(element(s, "RL"))
        wait_value(s, "r", "4k7", "rebuilt")
        s.quit_discarding()


def menus(build):
    project = write_legs_project(build, "subcircuit_follow_menus")
    with Session(build, os.path.join(build, "e2e", "subcircuit_follow_menus")) as s:
        s.start(args=[project], private_install=True, library={"leg.subckt": leg_subckt()})
        s.wait_window(TITLE)
        library = os.path.join(s.install_dir, "SubCircuits", "leg.subckt")

        s.input.click(*s.centre(element(s, "X1")), button=3)
        s.find(kind="action", text="Delete Element", enabled=True)
        deferred = noticed(s)
        rewrite(library, 31)
        wait_noticed(s, deferred)
        if len(re.findall(REBUILT, s.output())):
            raise Failure("the circuit was rebuilt while the element's menu was open:\n" + s.output())
        s.click(kind="action", text="Delete Element", enabled=True)
        s.wait_log(REBUILT)
        s.wait_for(lambda: not s.find_all(kind="graphic", name="circuitEditor", type=ELEMENT,
                                          text=re.compile(r"^X1\b")), "X1 deleted")

        s.input.click(*s.centre(element(s, "X2")), button=3)
        s.click(kind="action", text="Output Variables", enabled=True)
        s.wait_window("^Output Variables Selection Dialog$")
        deferred = noticed(s)
        rewrite(library, 32)
        wait_noticed(s, deferred)
        if len(re.findall(REBUILT, s.output())) != 1:
            raise Failure("the circuit was rebuilt while the dialog was open:\n" + s.output())
        s.key("Escape")
        s.wait_gone(kind="window", text=re.compile("^Output Variables Selection Dialog$"))
        s.wait_for(lambda: len(re.findall(REBUILT, s.output())) == 2, "the second rebuild")
        element(s, "X2")
        s.quit_discarding()


def test(build):
    for part in os.environ.get("SUBCIRCUIT_FOLLOW_MENUS_PARTS", "menus,told").split(","):
        {"menus": menus, "told": told}[part](build)


if __name__ == "__main__":
    run(test)
