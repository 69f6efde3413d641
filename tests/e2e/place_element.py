#!/usr/bin/env python3
"""The staged TarvelGUI, driven with real input events: search "resistor" in the element
explorer, pick it, double-click the canvas, and a resistor stands there; saved as a
circuit document it is in the file.      place_element.py BUILD_DIR"""
import os

from tarvel_e2e import Failure, Session, run


def test(build):
    with Session(build, os.path.join(build, "e2e", "place_element")) as s:
        s.start()
        s.wait_window("TarvelGUI")
        # the docks settle after the window shows: click the tab until the explorer is up
        for attempt in range(5):
            s.click(kind="tab", text="Element Explorer")
            try:
                search = s.find(kind="widget", name="txtLookFor", timeout=3)
                break
            except Failure:
                if attempt == 4:
                    raise
        s.type_into("resistor", kind="widget", name=search["name"])
        # under load the tree may still be filtering: click until the pick shows
        for attempt in range(5):
            s.click(kind="item", owner="elementTree", text="resistor.ece")
            try:
                s.find(kind="item", owner="elementTree", text="resistor.ece", selected=True, timeout=3)
                break
            except Failure:
                if attempt == 4:
                    raise

        canvas = s.find(kind="widget", name="circuitEditor")
        before = os.path.join(s.work, "before.png")
        s.screenshot(before)
        black_before = s.count_colour(before, canvas, (0, 0, 0))
        s.double_click(canvas)
        after = os.path.join(build, "place-element.png")
        s.wait_for(lambda: s.screenshot(after) and s.count_colour(after, canvas, (0, 0, 0)) > black_before + 20,
                   "a symbol drawn on the canvas")

        ckt = os.path.join(s.work, "placed.ckt")
        s.click(kind="widget", text="Save Circuit As")
        s.find(kind="window", cls="QFileDialog")
        # the dialog may show before its field has the keys: type into the field itself
        s.type_into(ckt, kind="widget", name="fileNameEdit")
        s.type("\n")
        s.wait_for(lambda: os.path.isfile(ckt) and os.path.getsize(ckt) > 0, ckt)
        text = open(ckt, encoding="latin-1").read()
        if "resistor" not in text:
            raise Failure("the saved circuit holds no resistor:\n" + text[:2000])
        # the project itself was never saved: quitting asks, and "No" drops it
        s.quit_discarding()


if __name__ == "__main__":
    run(test)
