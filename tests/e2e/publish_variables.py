#!/usr/bin/env python3
"""The RC low-pass demo in the Publish Wizard: File > Publish, Next, R1 pressed on the
wizard's picture of the schematic, its parameter chosen from the menu and listed; the
wizard cancelled leaves the demo file as it was. Leaves <build>/publish-variables-menu.png
(the open menu) and publish-variables.png (the listed row).   publish_variables.py BUILD_DIR"""
import os
import re

from tarvel_e2e import Failure, Session, run


def test(build):
    with Session(build, os.path.join(build, "e2e", "publish_variables")) as s:
        s.start(args=[os.path.join(build, "stage", "data", "examples", "rc_lowpass.trvproj")],
                private_install=True)
        demo = os.path.join(s.install_dir, "data", "examples", "rc_lowpass.trvproj")
        before = open(demo, "rb").read() if os.path.isfile(demo) else None
        s.wait_window("^rc_lowpass.trvproj.* - TarvelGUI$")
        s.menu("File", "Publish")
        s.find(kind="window", text="Publish Wizard")
        s.click(kind="widget", cls="QPushButton", text=re.compile("Next"), enabled=True)
        s.find(kind="widget", name="editableVariableSelector")
        s.click(kind="graphic", name="editableVariableSelector", text=re.compile(r"^R1\b"))
        s.find(kind="action", text="r = 1k")
        s.screenshot(os.path.join(build, "publish-variables-menu.png"))
        s.click(kind="action", text="r = 1k")
        s.wait_gone(kind="action", text="r = 1k")
        s.screenshot(os.path.join(build, "publish-variables.png"))
        s.click(kind="widget", cls="QPushButton", text="Cancel")
        s.wait_gone(kind="window", text="Publish Wizard")
        if before is not None and open(demo, "rb").read() != before:
            raise Failure("the demo file changed")
        s.quit()


if __name__ == "__main__":
    run(test)
