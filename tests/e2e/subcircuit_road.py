#!/usr/bin/env python3
"""The RC low-pass demo saved as a subcircuit and run through it, as a user does, on a
private copy from a private installation: "Run Solver", its rc_trns.dat kept; Circuit >
"Save as Sub-Circuit...", Yes to the globals question; C1's terminal p dragged from the
wizard's preview onto the symbol's band; R1's i exposed as "iR" and C1's v as "vout"; the
name "rcfilter", OK. Every element taken away with a rubber band and Cut (the solve blocks
and globals stay); rcfilter placed from the element explorer, its "vout" and "iR" made the
project's output variables "vout" and "iR"; "Run Solver": the new rc_trns.dat holds the
first one's numbers within 1e-9 relative. Leaves <build>/subcircuit-wizard.png (the filled
wizard before OK) and subcircuit-placed.png.              subcircuit_road.py BUILD_DIR"""
import os
import re
import shutil
import xml.etree.ElementTree as ET

from edit_road import open_explorer, property_row
from tarvel_e2e import Failure, Session, run

ELEMENT = 10001  # the canvas's element items
TITLE = "^rc_lowpass.trvproj.* - TarvelGUI$"
WIZARD = "^Save as Sub-Circuit$"
NAME = "rcfilter"
CYAN = (0, 255, 255)  # the symbol's default colour
TOLERANCE = 1e-9


def output_names(circuit_file, data_file):
    """The column names of an output file: "time", then the variables its block writes
    (the run's circuit file names them; the output file holds numbers only)."""
    with open(circuit_file, encoding="latin-1") as f:
        text = f.read()
    block = re.search(r"filename=%s\b.*?^\s*variables:([^\n]*)" % re.escape(data_file), text, re.M | re.S)
    if not block:
        raise Failure("the run's circuit file writes no %s:\n%s" % (data_file, text))
    return ["time"] + block.group(1).split()


def read_table(path, names):
    """The numbers of an output file by column name."""
    rows = []
    with open(path) as f:
        for line in f:
            if line.strip():
                rows.append([float(w) for w in line.split()])
    if not rows or any(len(r) != len(names) for r in rows):
        raise Failure("%s is not a table of the columns %s" % (path, names))
    return {name: [r[i] for r in rows] for i, name in enumerate(names)}


def compare(first, second):
    """Fails unless both tables hold the same columns, alike within TOLERANCE relative."""
    if sorted(first) != sorted(second):
        raise Failure("the runs wrote the columns %s and %s" % (sorted(first), sorted(second)))
    for name in first:
        a, b = first[name], second[name]
        if len(a) != len(b):
            raise Failure("%s: %d rows, then %d" % (name, len(a), len(b)))
        worst = max(abs(x - y) / max(abs(x), abs(y)) if x != y else 0.0 for x, y in zip(a, b))
        if worst > TOLERANCE:
            row = max(range(len(a)), key=lambda i: abs(a[i] - b[i]) / max(abs(a[i]), abs(b[i]), 1e-300))
            raise Failure("%s differs by %.3g relative (row %d: %r, then %r)" % (name, worst, row + 1, a[row], b[row]))
        print("%s: %d rows alike (largest relative difference %.3g)" % (name, len(a), worst))


def run_solver(s):
    """"Run Solver" from the circuit page; waits for the graph system to take the run."""
    tree = s.run_folder(wait=False)
    for name in ("rc_trns.dat", "tmp.in"):
        if tree and os.path.exists(os.path.join(tree, name)):
            os.remove(os.path.join(tree, name))
    s.click(kind="tab", text="Circuit Editor")
    s.click(kind="widget", text="Run Solver", enabled=True, timeout=30)
    tree = s.run_folder()
    s.wait_for(lambda: os.path.isfile(os.path.join(tree, "rc_trns.dat")), "rc_trns.dat of the run", timeout=60)
    s.find(kind="widget", text="Output Files Tree", timeout=60)
    return os.path.join(tree, "rc_trns.dat"), os.path.join(tree, "tmp.in")


def wizard_with_port(s):
    """Circuit > Save as Sub-Circuit..., Yes to the globals question; in the wizard C1's p
    dragged from the preview onto the middle of the symbol's right side (its band)."""
    s.click(kind="tab", text="Circuit Editor")
    s.menu("Circuit", "Save as Sub-Circuit...")
    s.find(kind="window", text="The global parameters usages to be replaced")
    s.click(kind="widget", owner="qt_msgbox_buttonbox", text="Yes")
    s.wait_window(WIZARD)
    view = s.find(kind="widget", name="subCircuitView")
    picture = os.path.join(s.work, "wizard-before.png")
    symbol = s.wait_for(lambda: s.screenshot(picture) and s.colour_box(picture, view, CYAN),
                        "the symbol drawn in the designer")
    terminal = s.find(kind="graphic", name="circuitView", owner="C1 (capacitor)", text="out (p)")
    s.input.drag(*s.centre(terminal), symbol["x"] + symbol["w"] - 1, symbol["y"] + symbol["h"] // 2, steps=20)
    s.find(kind="graphic", name="subCircuitView", text=re.compile(r"^Name : C1_p \(Default : C1_p\)"))


def wizard_road(s):
    """Circuit > Save as Sub-Circuit..., filled in as a user does; returns the file."""
    wizard_with_port(s)

    # the exposures' panel: R1's i and C1's v renamed (which checks them)
    s.click(kind="widget", name="panelComboBox")
    s.find(kind="window", cls="QComboBoxPrivateContainer")
    s.key("Down")
    s.key("Return")
    for proposed, name in (("R1_i", "iR"), ("C1_v", "vout")):
        # the first row of the proposal is the variable's DC one, the AC rows follow
        s.find(kind="item", owner="lstExposedOutputVariables", text=proposed)
        row = min(s.find_all(kind="item", owner="lstExposedOutputVariables", text=proposed), key=lambda e: e["y"])
        s.double_click(row)
        s.find(kind="widget", window="Save as Sub-Circuit", text=proposed)  # the row's editor
        s.key("ctrl+a")
        s.type(name + "\n")
        s.find(kind="item", owner="lstExposedOutputVariables", text=name)
    s.type_into(NAME, kind="widget", name="txtSCFileName")
    s.screenshot(os.path.join(s.build, "subcircuit-wizard.png"))
    s.click(kind="widget", owner="buttonBox", text="OK")
    s.wait_gone(kind="window", text=re.compile(WIZARD))
    path = os.path.join(s.install_dir, "SubCircuits", NAME + ".subckt")
    if not os.path.isfile(path):
        raise Failure("OK wrote no %s" % path)
    return path


def check_subcircuit(path):
    """The saved file: its one port is C1's p, it exposes R1's i as iR and C1's v as vout."""
    root = ET.parse(path).getroot()
    info = root.find("SubCircuitInfo")
    ids = {e.get("ID"): next((p.get("Value") for p in e.findall("Property") if p.get("Name") == "Caption"), None)
           for e in root.iter("Element")}
    ports = [(ids.get(n.get("ElementID")), n.get("ElementNodeName")) for n in info.iter("Node")]
    exposed = sorted((v.get("Name"), ids.get(v.get("ElementID")), v.get("OutVarName"), v.get("OutVarType"))
                     for v in info.iter("OutputVariable"))
    if ports != [("C1", "C1_p")]:
        raise Failure("%s has the ports %s, not C1's p" % (path, ports))
    if exposed != [("iR", "R1", "i", "OutVar"), ("vout", "C1", "v", "OutVar")]:
        raise Failure("%s exposes %s" % (path, exposed))
    print("saved %s: port C1_p, exposing %s" % (path, ", ".join(e[0] for e in exposed)))


def cut_everything(s):
    """A rubber band (a drag with Ctrl) from beside the drawing over all of it, then Circuit > Cut."""
    canvas = s.find(kind="widget", name="circuitEditor")
    items = s.find_all(kind="graphic", name="circuitEditor")
    left = min(e["x"] for e in items) - 20
    top = min(e["y"] for e in items) - 20
    right = max(e["x"] + e["w"] for e in items) + 20
    bottom = max(e["y"] + e["h"] for e in items) + 20
    if left < canvas["x"] or top < canvas["y"] or right > canvas["x"] + canvas["w"] or bottom > canvas["y"] + canvas["h"]:
        raise Failure("the drawing does not fit inside the canvas with room around it")
    s.input.drag(left, top, right, bottom, steps=20, held="ctrl")
    s.menu("Circuit", "Cut")
    s.wait_for(lambda: not s.find_all(kind="graphic", name="circuitEditor", type=ELEMENT), "the canvas emptied")


def place_subcircuit(s):
    """rcfilter searched and picked in the explorer, placed by a double click."""
    search = open_explorer(s)
    s.type_into(NAME, kind="widget", name=search["name"])
    s.click(kind="item", owner="elementTree", text=re.compile("^" + NAME))
    canvas = s.find(kind="widget", name="circuitEditor")
    s.click_at(canvas["x"] + canvas["w"] // 2, canvas["y"] + canvas["h"] // 2, count=2)
    return s.find(kind="graphic", name="circuitEditor", type=ELEMENT, timeout=15)


def offered_variables(s, placed):
    """The element's menu > "Output Variables": the dialog lists the exposed variables."""
    s.input.click(*s.centre(placed), button=3)
    s.click(kind="action", text="Output Variables", enabled=True)
    s.wait_window("^Output Variables Selection Dialog$")
    listed = sorted(e["text"] for e in s.find_all(kind="item", owner="lstOutVars"))
    if listed != ["iR", "vout"]:
        raise Failure("the subcircuit's Output Variables dialog lists %s, not iR and vout" % listed)
    s.click(kind="widget", owner="dialogButtonBox", text="Cancel")
    s.wait_gone(kind="window", text="Output Variables Selection Dialog")


def add_variable(s, placed, name):
    """Output Variables panel: Add Variable, a press on the element, its variable `name`
    from the menu; the new row renamed `name`."""
    s.click(kind="tab", text="Output Variables")
    rows = len(s.find_all(kind="item", owner="outVarsList"))
    s.click(kind="widget", name="cmdAddVariable")
    s.click(placed)
    s.click(kind="action", text=name, enabled=True)
    s.wait_for(lambda: len(s.find_all(kind="item", owner="outVarsList")) == rows + 1, "the row of %s" % name)
    row = max(s.find_all(kind="item", owner="outVarsList"), key=lambda e: e["y"])
    s.double_click(row)
    editor = s.find(kind="widget", cls="QLineEdit", owner=re.compile("outVarsList|qt_scrollarea_viewport"),
                    window=re.compile(TITLE))
    print("new variable:", editor["text"])
    s.key("ctrl+a")
    s.type(name + "\n")
    s.wait_gone(kind="widget", cls="QLineEdit", name=editor["name"], owner=editor["owner"], window=editor["window"])


def transient_outputs(s, names):
    """Solve Blocks: the first block's (the transient one's) output block shown in the
    property editor, its "Output Variables" dialog given `names`."""
    s.click(kind="tab", text="Solve Blocks")
    add = s.find(kind="widget", name="cmdAddSolveBlock")
    # the blocks are painted: rows below the header are tried until one is the output block
    for dy in range(40, 400, 15):
        s.click_at(add["x"] + 100, add["y"] + add["h"] + dy)
        s.click(kind="tab", text="Property Editor")
        try:
            s.find(kind="item", owner="propertyEditor", text="Output Block", timeout=2)
            break
        except Failure:
            continue
    else:
        raise Failure("no output block under the Solve Blocks page's first header")
    file_row = property_row(s, "FileName")
    if file_row.get("value") != "rc_trns.dat":
        raise Failure("the first output block writes %r, not rc_trns.dat" % file_row.get("value"))
    row = max(s.find_all(kind="item", owner="propertyEditor", text="Output Variables"), key=lambda e: e["y"])
    s.click_at(row["x"] + row["w"] + 60, row["y"] + row["h"] // 2)
    s.click(kind="widget", text="Output Vars")
    s.wait_window("^Select output variables$")
    for name in names:
        item = s.find(kind="item", owner="listWidget", text=name)
        s.click_at(item["x"] + 10, item["y"] + item["h"] // 2)  # its check box
    s.click(kind="widget", text="OK")
    s.wait_gone(kind="window", text="Select output variables")


def test(build):
    folder = os.path.join(build, "e2e", "subcircuit_road_project")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    project = shutil.copy(os.path.join(build, "stage", "data", "examples", "rc_lowpass.trvproj"), folder)

    with Session(build, os.path.join(build, "e2e", "subcircuit_road")) as s:
        s.start(args=[project], private_install=True)
        s.wait_window(TITLE)
        data, circuit_file = run_solver(s)
        first = read_table(data, output_names(circuit_file, "rc_trns.dat"))
        shutil.copy(data, os.path.join(folder, "rc_trns-first.dat"))

        check_subcircuit(wizard_road(s))

        s.click(kind="tab", text="Circuit Editor")
        cut_everything(s)
        # the globals stay: the property editor shows them with the circuit
        for name, value in (("tstart", "0"), ("tend", "5m"), ("tstep", "10u")):
            if property_row(s, name).get("value") != value:
                raise Failure("after the cut the global %s is %r" % (name, property_row(s, name).get("value")))
        placed = place_subcircuit(s)
        print("placed:", placed["text"])
        offered_variables(s, placed)
        for name in ("vout", "iR"):
            add_variable(s, placed, name)
        # the cut took the demo's variables out of the output blocks: the transient one
        # gets the subcircuit's
        transient_outputs(s, ["vout", "iR"])

        data, circuit_file = run_solver(s)
        shutil.copy(data, os.path.join(folder, "rc_trns-second.dat"))
        shutil.copy(circuit_file, os.path.join(folder, "tmp-second.in"))
        with open(circuit_file, encoding="latin-1") as f:
            written = f.read()
        # the run is the subcircuit's: its elements are inside, the solve blocks all there
        if "# SubCircuit: " + placed["text"] not in written or len(re.findall(r"^begin_solve$", written, re.M)) != 3:
            raise Failure("the second run's circuit file is not the placed subcircuit's with three blocks:\n" + written)
        names = output_names(circuit_file, "rc_trns.dat")
        if names != ["time", "vout", "iR"]:
            raise Failure("the second run writes the columns %s into rc_trns.dat" % names)
        compare(first, read_table(data, names))

        s.click(kind="tab", text="Circuit Editor")
        s.click(kind="tab", text="Output Variables")
        s.find(kind="item", owner="outVarsList")
        s.screenshot(os.path.join(build, "subcircuit-placed.png"))
        s.quit_discarding()


if __name__ == "__main__":
    run(test)
