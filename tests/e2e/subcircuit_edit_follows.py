#!/usr/bin/env python3
"""Edit of a subcircuit reaches its placed elements at once: the diode bridge with two
leg.subckt elements opened from a private installation; the explorer's "Edit leg.subckt",
the exposure iD3 renamed iBot and D3's n exposed as nBot, OK, Yes to replace the file.
The user's project comes back with X2 offering nBot in the property editor and X1 the
output variable iBot (no longer iD3), its connections kept (no box about lost ones).
Leaves <build>/subcircuit-edit-follows.png.          subcircuit_edit_follows.py BUILD_DIR"""
import os
import re

from edit_road import open_explorer, property_row
from leg_fixture import TITLE, element, leg_subckt, write_legs_project
from tarvel_e2e import Failure, Session, run

EDIT = "^Edit SubCircuit$"


def rename(s, owner, old, new):
    """An exposure row of a wizard's tree renamed (which checks it)."""
    row = min(s.find_all(kind="item", owner=owner, text=old) or [s.find(kind="item", owner=owner, text=old)],
              key=lambda e: e["y"])
    s.double_click(row)
    s.find(kind="widget", window="Edit SubCircuit", text=old)  # the row's editor
    s.key("ctrl+a")
    s.type(new + "\n")
    s.find(kind="item", owner=owner, text=new)


def test(build):
    project = write_legs_project(build, "subcircuit_edit_follows")

    with Session(build, os.path.join(build, "e2e", "subcircuit_edit_follows")) as s:
        s.start(args=[project], private_install=True, library={"leg.subckt": leg_subckt()})
        s.wait_window(TITLE)
        search = open_explorer(s)
        s.type_into("leg", kind="widget", name=search["name"])
        row = s.find(kind="item", owner="elementTree", text=re.compile("^leg"))
        s.input.click(*s.centre(row), button=3)
        s.click(kind="action", text="Edit leg.subckt", enabled=True)
        s.wait_window(EDIT)

        # the exposures' panel
        s.click(kind="widget", name="panelComboBox")
        s.find(kind="window", cls="QComboBoxPrivateContainer")
        s.key("Down")
        s.key("Return")
        rename(s, "lstExposedOutputVariables", "iD3", "iBot")
        rename(s, "lstExposedParameters", "D3_n", "nBot")
        s.click(kind="widget", owner="buttonBox", text="OK", window="Edit SubCircuit")
        s.find(kind="window", text="Overwrite confirmation")
        s.click(kind="widget", owner="qt_msgbox_buttonbox", text="Yes")
        s.wait_gone(kind="window", text=re.compile(EDIT))
        s.wait_window(TITLE)

        s.click(kind="tab", text="Circuit Editor")
        s.click(element(s, "X2"))
        nbot = property_row(s, "nBot")
        print("X2's nBot:", nbot.get("value"))

        s.input.click(*s.centre(element(s, "X1")), button=3)
        s.click(kind="action", text="Output Variables", enabled=True)
        s.wait_window("^Output Variables Selection Dialog$")
        listed = sorted(e["text"] for e in s.find_all(kind="item", owner="lstOutVars"))
        if "iBot" not in listed or "iD3" in listed:
            raise Failure("X1's Output Variables dialog lists %s: iBot, not iD3, must be there" % listed)
        s.click(kind="widget", owner="dialogButtonBox", text="Cancel")
        s.wait_gone(kind="window", text="Output Variables Selection Dialog")
        if s.find_all(kind="window", text="Subcircuit Connections Lost") or "connections to" in s.output():
            raise Failure("the edit lost connections:\n" + s.output())
        s.screenshot(os.path.join(build, "subcircuit-edit-follows.png"))
        s.menu("File", "Quit")
        try:
            s.find(kind="window", text="Unsaved Changes", timeout=3)
            s.click(kind="widget", owner="qt_msgbox_buttonbox", text="No")
        except Failure:
            pass  # nothing unsaved: the program ended at once
        if s.process.wait(20) != 0:
            raise Failure("the program ended with status %d" % s.process.returncode)


if __name__ == "__main__":
    run(test)
