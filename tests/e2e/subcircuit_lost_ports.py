#!/usr/bin/env python3
"""A project with two placed leg.subckt elements whose library file has since renamed
the port D3_a to "bot", opened from a private installation: one box names X1's and X2's
lost D3_a, the canvas's tool tips say why, and "Run Solver" is refused with a box naming
both while nothing is written for the solver. Leaves <build>/subcircuit-lost-ports.png.
                                                        subcircuit_lost_ports.py BUILD_DIR"""
import os
import re

from leg_fixture import TITLE, element, leg_subckt, write_legs_project
from tarvel_e2e import Failure, Session, run



def box_text(s, title):
    """The text of the message box of that title; the box is closed with OK."""
    s.find(kind="window", text=title, timeout=20)
    label = s.find(kind="widget", name="qt_msgbox_label", window=title)
    s.click(kind="widget", owner="qt_msgbox_buttonbox", text="OK", window=title)
    s.wait_gone(kind="window", text=title)
    return label["text"]


def test(build):
    project = write_legs_project(build, "subcircuit_lost_ports")

    with Session(build, os.path.join(build, "e2e", "subcircuit_lost_ports")) as s:
        s.start(args=[project], private_install=True, library={"leg.subckt": leg_subckt(bottom="bot")})
        text = box_text(s, "Subcircuit Connections Lost")
        for line in ("X1 (leg.subckt): D3_a", "X2 (leg.subckt): D3_a"):
            if line not in text:
                raise Failure("the box does not name %r:\n%s" % (line, text))
        s.wait_window(TITLE)
        s.click(kind="tab", text="Circuit Editor")
        for caption in ("X1", "X2"):
            item = element(s, caption)
            if "Cannot be run" not in item["text"] or "D3_a" not in item["text"]:
                raise Failure("%s's tool tip does not say why it cannot be run: %r" % (caption, item["text"]))
        log = s.output()
        if not re.search(r"X1 \(leg\.subckt\): its saved connections to D3_a are lost", log):
            raise Failure("the log does not say why X1 cannot be run:\n" + log)

        tree = os.path.join(s.install_dir, "Output")
        s.click(kind="widget", text="Run Solver", enabled=True, timeout=30)
        text = box_text(s, "Circuit Error")
        if "X1 (leg.subckt)" not in text or "X2 (leg.subckt)" not in text:
            raise Failure("the refused run's box does not name X1 and X2:\n" + text)
        if os.path.exists(os.path.join(tree, "tmp.in")):
            raise Failure("the refused run wrote %s" % os.path.join(tree, "tmp.in"))
        s.screenshot(os.path.join(build, "subcircuit-lost-ports.png"))
        s.quit()


if __name__ == "__main__":
    run(test)
