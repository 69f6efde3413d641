#!/usr/bin/env python3
"""A new circuit drawn as a newcomer does, with real input events: the empty canvas and the
status bar say how to place; a source, two resistors and a ground are placed from the
element explorer by double clicks and wired in manual connection mode; the divider's middle
node and the current of the first resistor are picked as output variables; a new solve
block is switched from DC to Transient in the property editor (its presets run as they
are) and given the node's variable, whose dialog offers the current as a plain variable.
"Run Solver" runs, and the graph of the constant node voltage over time shows labels on
its Y axis. Leaves <build>/new-divider.png and new-divider-graph.png.
                                                                new_divider.py BUILD_DIR"""
import os
import re
import subprocess
import time

from edit_road import free_spot, open_explorer, property_row
from tarvel_e2e import Failure, Session, run

ELEMENT, TERMINAL, NODE = 10001, 10002, 10003
PLACE = "Double-click to place the chosen element"
WIRE = "Click a terminal or node to start a wire, another to end it"
PICK = "Click a node, terminal or element to add an output variable"
BLUE = (65, 147, 255)  # the first colour of the graph windows' colour table
TICKS = 12  # the width of an axis without labels: its backbone and ticks


def dark_pixels(path, entry):
    """How many pixels of the picture inside the entry's rectangle are darker than mid-grey."""
    if entry["w"] <= 0 or entry["h"] <= 0:
        return 0
    out = subprocess.run(["convert", path, "-crop", "%(w)dx%(h)d+%(x)d+%(y)d" % entry, "+repage",
                          "-colorspace", "gray", "-threshold", "50%", "-negate", "-format", "%[fx:mean*w*h]",
                          "info:"], check=True, capture_output=True, text=True).stdout
    return int(round(float(out or 0)))


def settled(s):
    """Waits until the window's layout stays put for a second (the docks settle after it shows)."""
    def layout():
        return sorted((e["kind"], e["name"], e["text"], e["x"], e["y"], e["w"], e["h"])
                      for e in s.find_all(kind="widget"))
    last = [None, 0]

    def still():
        now = layout()
        if now != last[0]:
            last[:] = [now, time.time()]
        return time.time() - last[1] >= 1
    s.wait_for(still, "the window's layout to settle", timeout=30)


def status(s, action):
    """The status label names what a press does in the current mode."""
    return s.find(kind="widget", cls="QLabel", text=re.compile(re.escape(action) + "$"))


def place(s, name):
    """Searches the element in the explorer, picks it and double-clicks a free spot."""
    before = {e["text"] for e in s.find_all(kind="graphic", type=ELEMENT)}
    search = open_explorer(s)
    s.type_into(name, kind="widget", name=search["name"])
    s.click(kind="item", owner="elementTree", text=name + ".ece")
    s.click_at(*free_spot(s, s.find(kind="widget", name="circuitEditor")), count=2)
    placed = s.wait_for(lambda: [e for e in s.find_all(kind="graphic", type=ELEMENT) if e["text"] not in before],
                        "the placed %s on the canvas" % name)[0]
    return placed["text"]


def terminal(s, element, name):
    return s.find(kind="graphic", type=TERMINAL, owner=element, text=re.compile(r"\(%s\)$" % name))


def wire(s, a, b):
    """Manual connection mode, then a press on each end."""
    s.click(kind="widget", text="Manual Connections")
    status(s, WIRE)
    s.click(a)
    s.click(b)
    status(s, PLACE)


def node_name(entry):
    return entry["text"].rsplit(" (", 1)[0]


def test(build):
    with Session(build, os.path.join(build, "e2e", "new_divider")) as s:
        s.start(private_install=True)
        s.wait_window("TarvelGUI")
        settled(s)
        s.click(kind="tab", text="Circuit Editor")
        status(s, PLACE)
        open_explorer(s)
        s.find(kind="item", owner="elementTree", text="ece", timeout=30)  # the explorer is filled

        source = place(s, "vsrc_dc")
        upper = place(s, "resistor")
        lower = place(s, "resistor")
        ground = place(s, "ground")
        print("placed:", source, upper, lower, ground)

        wire(s, terminal(s, source, "p"), terminal(s, upper, "p"))
        wire(s, terminal(s, upper, "n"), terminal(s, lower, "p"))
        wire(s, terminal(s, lower, "n"), terminal(s, ground, "ground"))
        reference = node_name(terminal(s, ground, "ground"))
        wire(s, terminal(s, source, "n"), s.find(kind="graphic", type=NODE, text=reference))
        s.wait_for(lambda: node_name(terminal(s, source, "n")) == reference, "the source's n on the ground's node")
        middle = node_name(terminal(s, upper, "n"))
        if node_name(terminal(s, lower, "p")) != middle:
            raise Failure("the resistors do not share a node")

        # output variables: the middle node, then "i" of the upper resistor from its popup
        s.click(kind="tab", text="Output Variables")
        s.click(kind="widget", name="cmdAddVariable")
        status(s, PICK)
        s.click(kind="graphic", type=NODE, text=middle)
        def variables(count):
            s.wait_for(lambda: len(s.find_all(kind="item", owner="outVarsList")) == count, "%d output variables" % count)
        variables(1)
        status(s, PLACE)  # one pick ends the mode
        s.click(kind="widget", name="cmdAddVariable")
        s.click(kind="graphic", type=ELEMENT, text=upper)
        s.click(kind="action", text="i", enabled=True)
        variables(2)
        s.screenshot(os.path.join(build, "new-divider.png"))

        # a new solve block, switched to Transient, writing the node's variable
        s.click(kind="tab", text="Solve Blocks")
        add = s.click(kind="widget", text="Add Solve Block")
        # the new block stands under the button: a press on its header band shows it
        # in the property editor
        header = (add["x"] + 100, add["y"] + add["h"] + 30)
        s.click_at(*header)
        s.click(kind="tab", text="Property Editor")
        row = property_row(s, "SolveBlockType")
        s.click_at(row["x"] + row["w"] + 60, row["y"] + row["h"] // 2)  # the type's list box
        time.sleep(0.5)
        for key in ("Down", "Down", "Down", "Return"):  # DC, AC, Start_Up, Transient
            s.key(key)
        s.wait_for(lambda: property_row(s, "SolveBlockType").get("value") == "Transient", "the block's type Transient")
        # its output block (the last of the five preset rows) in the property editor: the
        # row "Output Variables" under the group of that name opens the dialog
        s.click_at(header[0], header[1] + 130)
        s.find(kind="item", owner="propertyEditor", text="Output Block")
        row = max(s.find_all(kind="item", owner="propertyEditor", text="Output Variables"), key=lambda e: e["y"])
        s.click_at(row["x"] + row["w"] + 60, row["y"] + row["h"] // 2)
        s.click(kind="widget", text="Output Vars")
        s.wait_window("^Select output variables$")
        offered = sorted(e["text"] for e in s.find_all(kind="item", owner="listWidget"))
        if offered != ["solution", "var1", "var2"]:
            raise Failure("the transient block's output variables dialog offers %s" % offered)
        var1 = s.find(kind="item", owner="listWidget", text="var1")
        s.click_at(var1["x"] + 10, var1["y"] + var1["h"] // 2)  # its check box
        s.click(kind="widget", text="OK")
        s.wait_gone(kind="window", text="Select output variables")

        # the run, and the graph of the node's voltage over time
        s.click(kind="widget", text="Run Solver", enabled=True)
        s.find(kind="widget", text="Output Files Tree", timeout=60)
        with open(os.path.join(s.run_folder(), "tmp.in"), encoding="latin-1") as f:
            written = f.read()
        if not re.search(r"^\s*variables: var1\s*$", written, re.M):
            raise Failure("the run's circuit file has no output of var1:\n" + written)
        s.click(kind="tab", text="Graphs")
        s.click(kind="item", owner="lstOutputExp", text="trns.dat")
        s.click(kind="item", owner="lstXValues", text=re.compile("^time"))
        s.click(kind="item", owner="lstYValues", text=re.compile(r"^var1\b"))
        s.click(kind="widget", text="New Graph", enabled=True)
        title = "trns : time, var1"
        s.find(kind="widget", cls="CGraphDisplayWidget", text=title, timeout=20)
        picture = os.path.join(build, "new-divider-graph.png")

        def drawn():
            s.screenshot(picture)
            return s.count_colour(picture, s.find(kind="widget", name="QwtPlotCanvas"), BLUE) >= 100
        s.wait_for(drawn, "the curve (see %s)" % picture, timeout=10)
        # the page may still scroll and the docks settle: the picture and the map of one moment
        settled(s)
        s.screenshot(picture)
        print("picture:", picture)
        # the Y axis holds more than its backbone and ticks: the labels of the constant
        axis = s.find(kind="widget", name="QwtPlotAxisYLeft")
        labels = dark_pixels(picture, dict(axis, w=axis["w"] - TICKS))
        if labels < 50:
            raise Failure("the Y axis of the constant curve has no labels (axis %d pixels wide, %d dark pixels "
                          "left of its ticks; see %s)" % (axis["w"], labels, picture))
        print("Y axis: %d pixels wide, %d dark pixels of labels" % (axis["w"], labels))

        s.quit_discarding()

if __name__ == "__main__":
    run(test)
