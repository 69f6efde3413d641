#!/usr/bin/env python3
"""The two-leg diode bridge project from a private installation; leg.subckt changes on
disk while X1's element menu is open, then "Delete Element" is picked; it changes again
while X2's "Output Variables" dialog is open, then the dialog is closed. The program must
live on, delete X1, and rebuild the circuit only after each menu or dialog is gone.
                                                        subcircuit_follow_menus.py BUILD_DIR"""
import os
import re
import time

from leg_fixture import ELEMENT, TITLE, element, leg_subckt, write_legs_project
from tarvel_e2e import Failure, Session, run

REBUILT = r"leg.subckt changed; the circuit is rebuilt to follow it"


def rewrite(path, y):
    """The library file with D3_a's port moved to `y`: every element follows it."""
    with open(path, "wb") as f:
        f.write(leg_subckt().replace(b'X="0" Y="30"', b'X="0" Y="%d"' % y))


def test(build):
    project = write_legs_project(build, "subcircuit_follow_menus")
    with Session(build, os.path.join(build, "e2e", "subcircuit_follow_menus")) as s:
        s.start(args=[project], private_install=True, library={"leg.subckt": leg_subckt()})
        s.wait_window(TITLE)
        library = os.path.join(s.install_dir, "SubCircuits", "leg.subckt")

        s.input.click(*s.centre(element(s, "X1")), button=3)
        s.find(kind="action", text="Delete Element", enabled=True)
        rewrite(library, 31)
        time.sleep(1.5)
        if len(re.findall(REBUILT, s.output())):
            raise Failure("the circuit was rebuilt while the element's menu was open:\n" + s.output())
        s.click(kind="action", text="Delete Element", enabled=True)
        s.wait_log(REBUILT)
        s.wait_for(lambda: not s.find_all(kind="graphic", name="circuitEditor", type=ELEMENT,
                                          text=re.compile(r"^X1\b")), "X1 deleted")

        s.input.click(*s.centre(element(s, "X2")), button=3)
        s.click(kind="action", text="Output Variables", enabled=True)
        s.wait_window("^Output Variables Selection Dialog$")
        rewrite(library, 32)
        time.sleep(1.5)
        if len(re.findall(REBUILT, s.output())) != 1:
            raise Failure("the circuit was rebuilt while the dialog was open:\n" + s.output())
        s.key("Escape")
        s.wait_gone(kind="window", text=re.compile("^Output Variables Selection Dialog$"))
        s.wait_for(lambda: len(re.findall(REBUILT, s.output())) == 2, "the second rebuild")
        element(s, "X2")
        s.quit_discarding()


if __name__ == "__main__":
    run(test)
