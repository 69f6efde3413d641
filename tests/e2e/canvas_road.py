#!/usr/bin/env python3
"""The canvas with real input events, on a private copy of the RC low-pass demo with a few
more resistors:
- Tab: on the plain demo, a text box added, R1 clicked, then 40 presses of Tab cycle
  through every item (each press selects one, the canvas keeps the focus); with only a
  group rectangle, Tab keeps the focus and Delete erases the group;
- wire ends: two almost straight wires drawn in manual connection mode from a free
  terminal to a terminal already on a node (one nearly horizontal, one nearly vertical);
  the saved drawing of each node passes through both terminals' points; one more from a
  free terminal to a point of a node's wire ends on that wire;
- Cut: a Ctrl-drag around a far resistor and Circuit > Cut; a capture to PNG and Zoom to
  Fit right after it give what they give once the canvas is clicked (the cut group's
  hidden rectangle does not count).
Every part runs; the failures are listed together. Leaves <build>/canvas-road.png.
                                                                canvas_road.py BUILD_DIR"""
import os
import re
import struct
import time
import xml.etree.ElementTree as ET

from edit_road import private_demo
from tarvel_e2e import Failure, Session, run

ELEMENT, TERMINAL, NODE = 10001, 10002, 10003
TITLE = "^rc_lowpass.trvproj.* - TarvelGUI$"
WIRE = "Click a terminal or node to start a wire, another to end it"
PLACE = "Double-click to place the chosen element"

# name, x, y of the added resistors (terminals p at x - 30, n at x + 30)
ADDED = [("RA", 500, 0), ("RB", 690, 10), ("RC", 690, -100), ("RD", 510, 150), ("RE", 510, 300),
         ("RX", 300, 420), ("RG", 930, 100), ("RH", 930, 400), ("RF", 940, 600), ("RZ", 100, 620)]
# nodes already in the file: RB.p with RC.p, RD.p with RE.p, RG.p with RH.p
NODES = [("na", [("RB", "p"), ("RC", "p")]), ("nd", [("RD", "p"), ("RE", "p")]),
         ("nv", [("RG", "p"), ("RH", "p")])]
# nv's drawing read from the file: one vertical wire at x 900; RF.p lies 10 to its right
NV_WIRE = ((900, 100), (900, 400))
# the wires drawn: a free terminal to a terminal on a node, 130 by 10 and 10 by 150 apart
WIRES = [(("RA", "n"), ("RB", "p")), (("RA", "p"), ("RD", "p"))]


def fixture(build):
    project = private_demo(build, "canvas_road_project")
    tree = ET.parse(project)
    circuit = tree.getroot().find("ProjectPart[@ID='TarvelCircuit']")
    ids = {}
    first = max(int(e.get("ID")) for e in circuit.findall("CircuitElement")) + 1
    elements = circuit.findall("CircuitElement")
    at = list(circuit).index(elements[-1]) + 1
    for i, (name, x, y) in enumerate(ADDED):
        ids[name] = str(first + i)
        e = ET.Element("CircuitElement", ElementType="resistor.ece", ID=ids[name], X="%.2f" % x, Y="%.2f" % y,
                       ModelName="")
        ET.SubElement(e, "Property", Value=name, Name="Caption")
        ET.SubElement(e, "Property", Value="1k", Name="r", Group="rparams")
        circuit.insert(at + i, e)
    for name, ends in NODES:
        n = ET.SubElement(circuit, "CircuitNode", Name=name, X="0", Y="0")
        for element, terminal in ends:
            ET.SubElement(n, "ElementNode", Name=terminal, ElementID=ids[element])
        if name == "nv":
            shape = ET.SubElement(n, "Shape")
            for kind, (x, y) in zip(("0", "1"), NV_WIRE):
                ET.SubElement(shape, "ShapeElement", Type=kind, X="%d" % x, Y="%d" % y)
    with open(project, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE TarvelGUIProject>\n')
        f.write(ET.tostring(tree.getroot(), encoding="unicode"))
    return project, ids


def point(name, terminal):
    x, y = next((x, y) for n, x, y in ADDED if n == name)
    return (x - 30 if terminal == "p" else x + 30, y)


def node_runs(node):
    """The runs of a saved node's drawing: lists of scene points."""
    x0, y0 = float(node.get("X")), float(node.get("Y"))
    runs = []
    for e in node.iter("ShapeElement"):
        p = (round(x0 + float(e.get("X")), 1), round(y0 + float(e.get("Y")), 1))
        if e.get("Type") == "0" or not runs:
            runs.append([p])
        else:
            runs[-1].append(p)
    return runs


def terminal_entry(s, element, terminal):
    return s.find(kind="graphic", type=TERMINAL, owner=re.compile(r"^%s\b" % element),
                  text=re.compile(r"\(%s\)$" % terminal))


def element_entry(s, caption):
    return s.find(kind="graphic", type=ELEMENT, text=re.compile(r"^%s\b" % re.escape(caption)))


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("%s is not a PNG picture" % path)
    return struct.unpack(">II", head[16:24])


def capture(s, path):
    if os.path.exists(path):
        os.remove(path)
    s.menu("Circuit", "Capture", "Capture to PNG...")
    s.wait_window("^Choose a PNG file name to save$")
    s.type(path + "\n")
    s.find(kind="window", text="PNG saved")
    s.click(kind="widget", owner="qt_msgbox_buttonbox", text=re.compile("^&?OK$"))
    s.wait_gone(kind="window", text="PNG saved")
    return png_size(path)


def zoom_fit(s, caption):
    """Zoom to Fit; the element's rectangle once the map shows it at rest."""
    s.menu("Circuit", "Zoom to Fit")
    seen = [None]

    def settled():
        time.sleep(0.5)
        entry = element_entry(s, caption)
        now = (entry["x"], entry["y"], entry["w"], entry["h"])
        done = now == seen[0]
        seen[0] = now
        return done
    s.wait_for(settled, "%s at rest after Zoom to Fit" % caption)
    return seen[0]


def selection(s):
    """The canvas's selection as the map gives it: "type x y bx by bw bh" of each selected
    item (its scene position and box)."""
    return tuple(s.find(kind="widget", name="circuitEditor").get("selection") or ())


def tab_part(s, project):
    """A text box made with Add Text Box; R1 clicked, then 40 presses of Tab: each selects
    one item, after the last comes the first again, and every item is reached (the
    elements and the text box among them); the canvas keeps the focus."""
    circuit = ET.parse(project).getroot().find("ProjectPart[@ID='TarvelCircuit']")
    elements = {}
    for e in circuit.findall("CircuitElement"):
        caption = e.find("Property[@Name='Caption']")
        elements[caption.get("Value") if caption is not None else e.get("ID")] = "%g %g" % (float(e.get("X")),
                                                                                               float(e.get("Y")))
    # a spot of empty canvas: a corner clear of every item's box
    canvas = s.find(kind="widget", name="circuitEditor")
    boxes = s.find_all(kind="graphic", name="circuitEditor")
    spot = next(((x, y) for x, y in ((canvas["x"] + 40, canvas["y"] + 40),
                                     (canvas["x"] + canvas["w"] - 40, canvas["y"] + canvas["h"] - 40),
                                     (canvas["x"] + 40, canvas["y"] + canvas["h"] - 40),
                                     (canvas["x"] + canvas["w"] - 40, canvas["y"] + 40))
                 if not any(b["x"] - 8 <= x <= b["x"] + b["w"] + 8 and b["y"] - 8 <= y <= b["y"] + b["h"] + 8
                            for b in boxes)), None)
    if spot is None:
        raise Failure("no corner of the canvas is empty")
    s.input.click(*spot, button=3)
    s.click(kind="action", text="Add Text Box", enabled=True)
    s.wait_window("^Edit Text$")
    s.type("Tab stop")
    s.click(kind="widget", window="Edit Text", cls="QPushButton", text=re.compile("^&?OK$"))
    s.wait_gone(kind="window", text=re.compile("^Edit Text$"))
    r1 = element_entry(s, "R1")
    s.click(r1)
    s.wait_for(lambda: element_entry(s, "R1").get("selected"), "R1 selected")
    seen = [selection(s)]
    for press in range(40):
        s.key("Tab")
        s.wait_for(lambda: selection(s) not in ((), seen[-1]),
                   "Tab %d to select the item after %s (selected now: %s)" % (press + 1, seen[-1], selection(s)),
                   timeout=10)
        seen.append(selection(s))
        if not s.find(kind="widget", name="circuitEditor").get("focus"):
            focused = [e["name"] or e["text"] for e in s.find_all(kind="widget", focus=True)]
            raise Failure("after Tab %d the canvas lost the focus to %s" % (press + 1, focused))
    if any(len(one) != 1 for one in seen):
        raise Failure("a Tab left more or less than one item selected: %s" % seen)
    cycle = seen.index(seen[0], 1) if seen[0] in seen[1:] else 0
    if not cycle or any(seen[k] != seen[k % cycle] for k in range(len(seen))):
        raise Failure("40 presses of Tab do not cycle from R1: %s" % seen)
    reached = {one[0] for one in seen[:cycle]}
    print("Tab cycles through %d items" % cycle, flush=True)
    missing = sorted("%s at %s" % (name, at) for name, at in elements.items()
                     if not any(one.startswith("%d %s " % (ELEMENT, at)) for one in reached))
    if not any(int(one.split()[0]) not in (ELEMENT, TERMINAL, NODE) for one in reached):
        missing.append("the text box")
    if missing:
        raise Failure("the Tab cycle of %d items misses %s: %s" % (cycle, ", ".join(missing), seen[:cycle]))


def group_tab_part(s):
    """A Ctrl-drag around the free RZ: with only the group rectangle, Tab keeps the focus on
    the canvas, so the Delete after it erases the group."""
    rz = element_entry(s, "RZ")
    s.drag({"x": rz["x"] - 12, "y": rz["y"] - 12, "w": 0, "h": 0},
           {"x": rz["x"] + rz["w"] + 12, "y": rz["y"] + rz["h"] + 12, "w": 0, "h": 0}, held="ctrl")
    s.key("Tab")
    s.key("Delete")
    s.wait_gone(kind="graphic", type=ELEMENT, text=re.compile(r"^RZ\b"), timeout=10)
    if not s.find(kind="widget", name="circuitEditor").get("focus"):
        raise Failure("after Tab and Delete on the group the canvas has lost the focus")


def wire_part(s, build, project, ids):
    for a, b in WIRES:
        s.click(kind="widget", text="Manual Connections")
        s.find(kind="widget", cls="QLabel", text=re.compile(re.escape(WIRE) + "$"))
        for element, terminal in (a, b):
            s.click(terminal_entry(s, element, terminal))
        s.find(kind="widget", cls="QLabel", text=re.compile(re.escape(PLACE) + "$"))
    # from the free RF.p to a point of nv's wire that is not a terminal: at x 900, two
    # thirds down from RG.p to RH.p (the screen point between the two terminals)
    s.click(kind="widget", text="Manual Connections")
    s.find(kind="widget", cls="QLabel", text=re.compile(re.escape(WIRE) + "$"))
    s.click(terminal_entry(s, "RF", "p"))
    top, bottom = (s.centre(terminal_entry(s, name, "p")) for name in ("RG", "RH"))
    s.click_at(round(top[0] + (bottom[0] - top[0]) * 2 / 3), round(top[1] + (bottom[1] - top[1]) * 2 / 3))
    s.find(kind="widget", cls="QLabel", text=re.compile(re.escape(PLACE) + "$"))
    stamp = os.path.getmtime(project)
    s.key("ctrl+s")
    s.wait_for(lambda: os.path.getmtime(project) != stamp, "the project saved")
    circuit = ET.parse(project).getroot().find("ProjectPart[@ID='TarvelCircuit']")
    by_id = {v: k for k, v in ids.items()}
    problems = []
    for a, b in WIRES:
        node = next((n for n in circuit.findall("CircuitNode")
                     if (ids[a[0]], a[1]) in {(t.get("ElementID"), t.get("Name")) for t in n.findall("ElementNode")}),
                    None)
        if node is None:
            problems.append("no saved node holds %s.%s" % a)
            continue
        members = {(by_id.get(t.get("ElementID")), t.get("Name")) for t in node.findall("ElementNode")}
        if b not in members:
            problems.append("the node of %s.%s does not hold %s.%s" % (a + b))
        runs = node_runs(node)
        # the drawn wire: the run from the free terminal; its other end is the joined terminal
        start, end = point(*a), point(*b)
        drawn = [r for r in runs if start in (r[0], r[-1])]
        if not drawn:
            problems.append("no wire of the node starts at %s.%s %s: its runs %s" % (a + (start, runs)))
        elif not any(end in (r[0], r[-1]) for r in drawn):
            problems.append("the wire from %s.%s ends beside %s.%s at %s: %s" % (a + b + (end, drawn)))
    # the wire ended on nv's wire: its far end lies on the wire read from the file
    node = next((n for n in circuit.findall("CircuitNode") if n.get("Name") == "nv"), None)
    members = {(by_id.get(t.get("ElementID")), t.get("Name")) for t in node.findall("ElementNode")} if node is not None else set()
    if ("RF", "p") not in members:
        problems.append("nv does not hold RF.p: %s" % sorted(members))
    else:
        runs = node_runs(node)
        start = point("RF", "p")
        drawn = [r if r[0] == start else r[::-1] for r in runs if start in (r[0], r[-1])]
        (x0, y0), (x1, y1) = NV_WIRE
        if not drawn:
            problems.append("no wire of nv starts at RF.p %s: %s" % (start, runs))
        elif not any(abs(r[-1][0] - x0) < 0.5 and y0 <= r[-1][1] <= y1 for r in drawn):
            problems.append("the wire from RF.p ends beside nv's wire x=%d at %s" % (x0, [r[-1] for r in drawn]))
    if problems:
        raise Failure("; ".join(problems))


def cut_part(s, build):
    rx = element_entry(s, "RX")
    s.drag({"x": rx["x"] - 12, "y": rx["y"] - 12, "w": 0, "h": 0},
           {"x": rx["x"] + rx["w"] + 12, "y": rx["y"] + rx["h"] + 12, "w": 0, "h": 0}, held="ctrl")
    s.menu("Circuit", "Cut")
    s.wait_gone(kind="graphic", type=ELEMENT, text=re.compile(r"^RX\b"))
    picture = os.path.join(build, "e2e", "canvas-road-capture.png")
    after_cut = capture(s, picture)
    # the canvas has the keys again once the boxes are gone: Ctrl+Z brings RX back
    s.wait_for(lambda: s.find(kind="widget", name="circuitEditor").get("focus"),
               "the canvas to have the focus after the capture (focused: %s)"
               % [e["name"] or e["text"] for e in s.find_all(kind="widget", focus=True)], timeout=10)
    fit_after_cut = zoom_fit(s, "R1")
    # a press on an empty spot of the canvas ends the cut group
    canvas = s.find(kind="widget", name="circuitEditor")
    s.click_at(canvas["x"] + 5, canvas["y"] + 5)
    clicked = capture(s, picture)
    fit_clicked = zoom_fit(s, "R1")
    print("capture after Cut %dx%d, after a click %dx%d; R1 at Zoom to Fit %s and %s"
          % (after_cut + clicked + (fit_after_cut, fit_clicked)))
    problems = []
    if after_cut != clicked:
        problems.append("the capture after Cut is %dx%d, after a click on the canvas %dx%d" % (after_cut + clicked))
    if fit_after_cut != fit_clicked:
        problems.append("Zoom to Fit after Cut puts R1 at %s, after a click on the canvas at %s"
                        % (fit_after_cut, fit_clicked))
    if problems:
        raise Failure("; ".join(problems))


def tab_road(build):
    """The tab part on a private copy of the plain demo (its items and a text box)."""
    demo = private_demo(build, "canvas_road_tab_project")
    with Session(build, os.path.join(build, "e2e", "canvas_road_tab")) as s:
        s.start(args=[demo])
        s.wait_window(TITLE)
        s.wait_for(lambda: s.find_all(kind="graphic", type=ELEMENT), "the canvas filled")
        s.click(kind="tab", text="Circuit Editor")
        zoom_fit(s, "R1")
        tab_part(s, demo)
        s.quit_discarding()


def test(build):
    project, ids = fixture(build)
    parts = os.environ.get("CANVAS_ROAD_PARTS", "tab,group,wire,cut").split(",")
    failures = []
    if "tab" in parts:
        try:
            tab_road(build)
            print("tab: PASS", flush=True)
        except Failure as failure:
            print("tab: FAIL: %s" % failure, flush=True)
            failures.append("tab: %s" % failure)
    with Session(build, os.path.join(build, "e2e", "canvas_road")) as s:
        s.start(args=[project])
        s.wait_window(TITLE)
        s.wait_for(lambda: s.find_all(kind="graphic", type=ELEMENT), "the canvas filled")
        s.click(kind="tab", text="Circuit Editor")
        s.menu("Circuit", "Zoom to Fit")
        s.wait_for(lambda: s.find_all(kind="graphic", type=ELEMENT, text=re.compile(r"^RX\b")), "every element shown")
        zoom_fit(s, "R1")
        for name, part in (("group", lambda: group_tab_part(s)),
                           ("wire", lambda: wire_part(s, build, project, ids)),
                           ("cut", lambda: cut_part(s, build))):
            if name not in parts:
                continue
            try:
                part()
                print("%s: PASS" % name, flush=True)
            except Failure as failure:
                print("%s: FAIL: %s" % (name, failure), flush=True)
                failures.append("%s: %s" % (name, failure))
        s.screenshot(os.path.join(build, "canvas-road.png"))
        s.quit_discarding() if not failures else None
    if failures:
        raise Failure("\n".join(failures))


if __name__ == "__main__":
    run(test)
