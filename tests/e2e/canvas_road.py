#!/usr/bin/env python3
"""The canvas with real input events, on a private copy of the RC low-pass demo with a few
more resistors:
- Tab: R1 clicked, then Tab from the keyboard selects another item and the canvas keeps
  the focus;
- wire ends: two almost straight wires drawn in manual connection mode from a free
  terminal to a terminal already on a node (one nearly horizontal, one nearly vertical);
  the saved drawing of each node passes through both terminals' points;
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
         ("RX", 300, 420)]
# nodes already in the file: RB.p with RC.p, RD.p with RE.p
NODES = [("na", [("RB", "p"), ("RC", "p")]), ("nd", [("RD", "p"), ("RE", "p")])]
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
    with open(project, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE TarvelGUIProject>\n')
        f.write(ET.tostring(tree.getroot(), encoding="unicode"))
    return project, ids


def point(name, terminal):
    x, y = next((x, y) for n, x, y in ADDED if n == name)
    return (x - 30 if terminal == "p" else x + 30, y)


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


def tab_part(s):
    r1 = element_entry(s, "R1")
    s.click(r1)
    s.wait_for(lambda: element_entry(s, "R1").get("selected"), "R1 selected")
    s.key("Tab")
    s.wait_for(lambda: not element_entry(s, "R1").get("selected"),
               "Tab to take the selection from R1 (selected now: %s)"
               % [e["text"] for e in s.find_all(kind="graphic", selected=True)], timeout=5)
    canvas = s.find(kind="widget", name="circuitEditor")
    if not canvas.get("focus"):
        focused = [e["name"] or e["text"] for e in s.find_all(kind="widget", focus=True)]
        raise Failure("after Tab the canvas lost the focus to %s" % focused)


def wire_part(s, build, project, ids):
    for a, b in WIRES:
        s.click(kind="widget", text="Manual Connections")
        s.find(kind="widget", cls="QLabel", text=re.compile(re.escape(WIRE) + "$"))
        for element, terminal in (a, b):
            s.click(s.find(kind="graphic", type=TERMINAL, owner=re.compile(r"^%s\b" % element),
                           text=re.compile(r"\(%s\)$" % terminal)))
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
        x0, y0 = float(node.get("X")), float(node.get("Y"))
        runs = []
        for e in node.iter("ShapeElement"):
            p = (round(x0 + float(e.get("X")), 1), round(y0 + float(e.get("Y")), 1))
            if e.get("Type") == "0" or not runs:
                runs.append([p])
            else:
                runs[-1].append(p)
        # the drawn wire: the run from the free terminal; its other end is the joined terminal
        start, end = point(*a), point(*b)
        drawn = [r for r in runs if start in (r[0], r[-1])]
        if not drawn:
            problems.append("no wire of the node starts at %s.%s %s: its runs %s" % (a + (start, runs)))
        elif not any(end in (r[0], r[-1]) for r in drawn):
            problems.append("the wire from %s.%s ends beside %s.%s at %s: %s" % (a + b + (end, drawn)))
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


def test(build):
    project, ids = fixture(build)
    parts = os.environ.get("CANVAS_ROAD_PARTS", "tab,wire,cut").split(",")
    failures = []
    with Session(build, os.path.join(build, "e2e", "canvas_road")) as s:
        s.start(args=[project])
        s.wait_window(TITLE)
        s.wait_for(lambda: s.find_all(kind="graphic", type=ELEMENT), "the canvas filled")
        s.click(kind="tab", text="Circuit Editor")
        s.menu("Circuit", "Zoom to Fit")
        s.wait_for(lambda: s.find_all(kind="graphic", type=ELEMENT, text=re.compile(r"^RX\b")), "every element shown")
        zoom_fit(s, "R1")
        for name, part in (("tab", lambda: tab_part(s)), ("wire", lambda: wire_part(s, build, project, ids)),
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
