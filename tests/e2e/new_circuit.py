#!/usr/bin/env python3
""""New Circuit" on a circuit with elements asks first, with real input events, on a private
copy of the RC low-pass demo: the toolbar's button shows the question and "No" leaves every
element on the canvas; Circuit > New Circuit asks again and "Yes" empties the canvas; on the
empty canvas the button asks nothing, and asks again once a text box is added. Leaves <build>/new-circuit.png (the question).
                                                                new_circuit.py BUILD_DIR"""
import os
import re
import time

from edit_road import private_demo
from tarvel_e2e import Failure, Session, run

ELEMENT = 10001
TITLE = "^rc_lowpass.trvproj.* - TarvelGUI$"
QUESTION = "^New Circuit$"


def elements(s):
    return sorted(e["text"] for e in s.find_all(kind="graphic", type=ELEMENT))


def test(build):
    project = private_demo(build, "new_circuit_project")

    with Session(build, os.path.join(build, "e2e", "new_circuit")) as s:
        s.start(args=[project])
        s.wait_window(TITLE)
        s.wait_for(lambda: elements(s), "the demo's elements on the canvas")
        before = elements(s)

        # the toolbar's button: the question, then "No" changes nothing
        s.click(kind="widget", cls="QToolButton", text=re.compile("^&?New Circuit$"))
        s.wait_window(QUESTION)
        text = " ".join(e["text"] for e in s.find_all(kind="widget", window="New Circuit", cls="QLabel"))
        if not re.search(r"The circuit has %d elements\b" % len(before), text):
            raise Failure("the question reads %r" % text)
        s.screenshot(os.path.join(build, "new-circuit.png"))
        s.click(kind="widget", owner="qt_msgbox_buttonbox", text=re.compile("^&?No$"))
        s.wait_gone(kind="window", text=re.compile(QUESTION))
        time.sleep(0.5)
        if elements(s) != before:
            raise Failure("after No the canvas holds %s, not %s" % (elements(s), before))

        # the menu's entry: "Yes" empties the canvas
        s.menu("Circuit", "New Circuit")
        s.wait_window(QUESTION)
        s.click(kind="widget", owner="qt_msgbox_buttonbox", text=re.compile("^&?Yes$"))
        s.wait_for(lambda: not elements(s), "the canvas to empty")

        # nothing left to lose: no question
        s.click(kind="widget", cls="QToolButton", text=re.compile("^&?New Circuit$"))
        time.sleep(1)
        if s.find_all(kind="window", text=re.compile(QUESTION)):
            raise Failure("New Circuit on the empty canvas asks")

        # a circuit of one text box is something to lose too
        print("the empty canvas asks nothing; now a text box", flush=True)
        canvas = s.find(kind="widget", name="circuitEditor")
        s.input.click(canvas["x"] + canvas["w"] // 2, canvas["y"] + canvas["h"] // 2, button=3)
        s.click(kind="action", text="Add Text Box", enabled=True)
        s.wait_window("^Edit Text$")
        s.type("Design notes")
        s.click(kind="widget", window="Edit Text", cls="QPushButton", text=re.compile("^&?OK$"))
        s.wait_gone(kind="window", text=re.compile("^Edit Text$"))
        s.click(kind="widget", cls="QToolButton", text=re.compile("^&?New Circuit$"))
        s.wait_window(QUESTION)
        text = " ".join(e["text"] for e in s.find_all(kind="widget", window="New Circuit", cls="QLabel"))
        if "1 text box" not in text:
            raise Failure("the question about a text box reads %r" % text)
        s.click(kind="widget", owner="qt_msgbox_buttonbox", text=re.compile("^&?Yes$"))
        s.wait_gone(kind="window", text=re.compile(QUESTION))
        s.quit_discarding()


if __name__ == "__main__":
    run(test)
