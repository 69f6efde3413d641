#!/usr/bin/env python3
"""Editing the RC low-pass demo as a user does, with real input events, on a private copy:
a resistor searched and picked in the element explorer is placed by a double click, wired
terminal to terminal to the capacitor (manual connection mode) and by a drag from the node
"gnd", its value is typed into the property editor, undone (Ctrl+Z, the editor's line
still holding the keys) and redone (Circuit > Redo); a capacitor is placed and dropped
(its n) onto the junction of C1's p and the new wire and wired to "gnd", copied, pasted
over itself (canvas menu) and the copy deleted at once (Delete); the project is saved
(Ctrl+S). The saved file must hold the resistor, its new value and its connections, the
dropped capacitor from "out" to "gnd", every element of the demo and nothing pasted; started again
on that file, the program runs it at the first click on "Run Solver" and shows the
resistor with its value. Leaves <build>/edit-road.png.        edit_road.py BUILD_DIR"""
import os
import re
import shutil
import xml.etree.ElementTree as ET

from tarvel_e2e import Failure, Session, run

ELEMENT, TERMINAL, NODE = 10001, 10002, 10003
NEW_VALUE = "4.7k"
TITLE = "^rc_lowpass.trvproj.* - TarvelGUI$"


def distance(x, y, entry):
    dx = max(entry["x"] - x, 0, x - (entry["x"] + entry["w"]))
    dy = max(entry["y"] - y, 0, y - (entry["y"] + entry["h"]))
    return max(dx, dy)


def free_spot(s, canvas, types=None):
    """The point of the canvas farthest from every drawn item (of `types`, when given: a
    wire's rectangle may span most of the drawing), outside every item's rectangle where
    such a point is free enough (a press there meets no wire)."""
    shown = s.find_all(kind="graphic", name="circuitEditor")
    items = [e for e in shown if not types or e.get("type") in types]
    spots = [(canvas["x"] + canvas["w"] * i // 10, canvas["y"] + canvas["h"] * j // 10)
             for i in range(1, 9) for j in range(1, 9)]
    room = lambda p: min([distance(*p, e) for e in items] or [1000])
    free = [p for p in spots if room(p) >= 40]
    if not free:
        raise Failure("no free spot on the canvas")
    clear = [p for p in free if all(distance(*p, e) > 0 for e in shown)]
    return max(clear or free, key=room)


def open_explorer(s):
    """The docks settle after the window shows: click the tab until the explorer is up."""
    for attempt in range(5):
        s.click(kind="tab", text="Element Explorer")
        try:
            return s.find(kind="widget", name="txtLookFor", timeout=3)
        except Failure:
            if attempt == 4:
                raise


def property_row(s, name):
    if not s.find_all(kind="widget", name="propertyEditor"):
        s.click(kind="tab", text="Property Editor")
    return s.find(kind="item", owner="propertyEditor", text=name)


def wait_value(s, name, value, what):
    s.wait_for(lambda: property_row(s, name).get("value") == value,
               "%s: the property editor to show %s = %s (shows %r)"
               % (what, name, value, property_row(s, name).get("value")))


def saved_resistor(path, known):
    """The resistor of the saved project that is not among `known` (IDs), and the nodes."""
    root = ET.parse(path).getroot()
    circuit = root.find("ProjectPart[@ID='TarvelCircuit']")
    new = [e for e in circuit.findall("CircuitElement")
           if e.get("ElementType") == "resistor.ece" and e.get("ID") not in known]
    if len(new) != 1:
        raise Failure("the saved project holds %d new resistors" % len(new))
    props = {p.get("Name"): p.get("Value") for p in new[0].findall("Property")}
    nodes = {n.get("Name"): [(t.get("ElementID"), t.get("Name")) for t in n.findall("ElementNode")]
             for n in circuit.findall("CircuitNode")}
    return new[0].get("ID"), props, nodes


def private_demo(build, folder):
    """A fresh copy of the RC low-pass demo in <build>/e2e/<folder>; its path."""
    demo = os.path.join(build, "stage", "data", "examples", "rc_lowpass.trvproj")
    folder = os.path.join(build, "e2e", folder)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return shutil.copy(demo, folder)


def test(build):
    project = private_demo(build, "edit_road_project")
    known = {e.get("ID") for e in ET.parse(project).getroot().iter("CircuitElement")}

    with Session(build, os.path.join(build, "e2e", "edit_road")) as s:
        s.start(args=[project])
        s.wait_window(TITLE)
        before = {e["text"] for e in s.find_all(kind="graphic", type=ELEMENT)}

        # place: search, pick, double-click an empty spot
        search = open_explorer(s)
        s.type_into("resistor", kind="widget", name=search["name"])
        s.click(kind="item", owner="elementTree", text="resistor.ece")
        canvas = s.find(kind="widget", name="circuitEditor")
        s.click_at(*free_spot(s, canvas), count=2)
        placed = s.wait_for(lambda: [e for e in s.find_all(kind="graphic", type=ELEMENT) if e["text"] not in before],
                            "the placed resistor on the canvas")[0]
        label = placed["text"]
        print("placed:", label)

        # wires: p to the capacitor's terminal p (on the node "out") in manual connection
        # mode, terminal to terminal; then a drag from the node "gnd" to n
        s.click(kind="widget", text="Manual Connections")
        s.click(s.find(kind="graphic", type=TERMINAL, owner=label, text=re.compile(r"\(p\)$")))
        s.click(s.find(kind="graphic", type=TERMINAL, owner="C1 (capacitor)", text="out (p)"))
        s.find(kind="graphic", type=TERMINAL, owner=label, text="out (p)")
        s.drag(s.find(kind="graphic", type=NODE, text="gnd"),
               s.find(kind="graphic", type=TERMINAL, owner=label, text=re.compile(r"\(n\)$")))
        s.find(kind="graphic", type=TERMINAL, owner=label, text="gnd (n)")

        # value: select the resistor, type into the property editor's row "r"
        s.click(s.find(kind="graphic", type=ELEMENT, text=label))
        old = property_row(s, "r").get("value")
        if not old or old == NEW_VALUE:
            raise Failure("the new resistor's r is %r" % old)
        s.click(property_row(s, "r"))
        box = s.find(kind="widget", name="propertyEditor")
        s.wait_for(lambda: [e for e in s.find_all(kind="widget", cls="QLineEdit", focus=True)
                            if distance(*s.centre(e), box) == 0], "the value's editor in the property editor")
        s.key("ctrl+a")
        s.type(NEW_VALUE + "\n")
        wait_value(s, "r", NEW_VALUE, "typed")

        # the value's editor still has the keys: Ctrl+Z is the canvas's Undo all the same
        s.key("ctrl+z")
        wait_value(s, "r", old, "after Ctrl+Z")
        s.menu("Circuit", "Redo")
        wait_value(s, "r", NEW_VALUE, "after Circuit > Redo")

        # a drop onto a junction: a capacitor placed apart, then dragged so that its
        # terminal n lands where C1's p meets the resistor's wire (the node "out")
        before = {e["text"] for e in s.find_all(kind="graphic", type=ELEMENT)}
        search = open_explorer(s)
        s.type_into("capacitor", kind="widget", name=search["name"])
        s.click(kind="item", owner="elementTree", text="capacitor.ece")
        s.click_at(*free_spot(s, canvas, (ELEMENT, TERMINAL)), count=2)
        dropped = s.wait_for(lambda: [e for e in s.find_all(kind="graphic", type=ELEMENT)
                                      if e["text"] not in before], "the placed capacitor on the canvas")[0]
        own = s.find(kind="graphic", type=TERMINAL, owner=dropped["text"], text=re.compile(r"\(n\)$"))
        junction = s.find(kind="graphic", type=TERMINAL, owner="C1 (capacitor)", text="out (p)")
        ex, ey = s.centre(dropped)
        s.input.drag(ex, ey, ex + junction["px"] - own["px"], ey + junction["py"] - own["py"])
        s.find(kind="graphic", type=TERMINAL, owner=dropped["text"], text="out (n)")
        print("dropped:", dropped["text"], "onto out")
        # its p to gnd, so that the circuit still runs
        s.drag(s.find(kind="graphic", type=NODE, text="gnd"),
               s.find(kind="graphic", type=TERMINAL, owner=dropped["text"], text=re.compile(r"\(p\)$")))
        s.find(kind="graphic", type=TERMINAL, owner=dropped["text"], text="gnd (p)")

        # a delete right after a paste: the copy, pasted from the canvas's menu beside the
        # capacitor and over part of it, goes; the capacitor stays
        s.click(s.find(kind="graphic", type=ELEMENT, text=dropped["text"]))
        s.menu("Circuit", "Copy")
        count = len(s.find_all(kind="graphic", type=ELEMENT))
        box = s.find(kind="graphic", type=ELEMENT, text=dropped["text"])
        s.input.click(box["x"] - 6, box["y"] + box["h"] * 6 // 10, button=3)  # the canvas's menu
        s.click(kind="action", text="Paste", enabled=True)
        s.wait_for(lambda: len(s.find_all(kind="graphic", type=ELEMENT)) == count + 1, "the pasted capacitor")
        s.key("Delete")
        s.wait_for(lambda: len(s.find_all(kind="graphic", type=ELEMENT)) == count, "the pasted capacitor to go")
        s.find(kind="graphic", type=ELEMENT, text=dropped["text"])

        stamp = os.path.getmtime(project)
        s.key("ctrl+s")
        s.wait_for(lambda: os.path.getmtime(project) != stamp, "the project saved by Ctrl+S")
        s.quit()  # saved: no question about unsaved changes

    ident, props, nodes = saved_resistor(project, known)
    if props.get("r") != NEW_VALUE:
        raise Failure("the saved resistor has r = %r, not %s" % (props.get("r"), NEW_VALUE))
    terminals = [t for held in nodes.values() for t in held]
    if ((ident, "p") not in nodes.get("out", []) or (ident, "n") not in nodes.get("gnd", [])
            or len(terminals) != len(set(terminals)) or sorted(nodes) != ["gnd", "in", "mid", "out"]):
        raise Failure("the saved nodes are not in, mid, out and gnd, each terminal once, with the "
                      "resistor (ID %s) from out to gnd: %s" % (ident, nodes))
    print("saved: %s (ID %s) r = %s from out to gnd" % (props.get("Caption"), ident, props["r"]))
    # the dropped capacitor on "out", the pasted one gone, every element of the demo kept
    circuit = ET.parse(project).getroot().find("ProjectPart[@ID='TarvelCircuit']")
    elements = circuit.findall("CircuitElement")
    added = [e for e in elements if e.get("ID") not in known and e.get("ID") != ident]
    if len(added) != 1 or added[0].get("ElementType") != "capacitor.ece":
        raise Failure("the saved project holds %d added elements besides the resistor, not the one "
                      "dropped capacitor" % len(added))
    if (added[0].get("ID"), "n") not in nodes.get("out", []) or (added[0].get("ID"), "p") not in nodes.get("gnd", []):
        raise Failure("the dropped capacitor is not from out (n) to gnd (p): %s" % nodes)
    if len(elements) != len(known) + 2:
        raise Failure("the saved project holds %d elements, not the demo's %d and two more"
                      % (len(elements), len(known)))

    with Session(build, os.path.join(build, "e2e", "edit_road_reopened")) as s:
        # "Run Solver" clicked as soon as it can be: it runs the circuit of the saved file
        s.start(args=[project], private_install=True)
        s.click(kind="widget", text="Run Solver", enabled=True, timeout=30)
        s.find(kind="widget", text="Output Files Tree", timeout=60)
        with open(os.path.join(s.run_folder(), "tmp.in"), encoding="latin-1") as f:
            written = f.read()
        if not re.search(r"^\s*eelement type=resistor\b.*=%s\b" % re.escape(NEW_VALUE), written, re.M):
            raise Failure("the run's circuit file holds no resistor of %s:\n%s" % (NEW_VALUE, written))
        s.wait_window(TITLE)
        s.click(kind="tab", text="Circuit Editor")
        s.click(s.find(kind="graphic", type=ELEMENT, text=label))
        wait_value(s, "r", NEW_VALUE, "reopened")
        s.screenshot(os.path.join(build, "edit-road.png"))
        s.quit()


if __name__ == "__main__":
    run(test)
