#!/usr/bin/env python3
"""Each demo project of data/examples in the staged TarvelGUI, driven with real input
events from a private installation: the program opens the demo named on its command
line, "Run Solver" runs the engine, the graph system takes over, and a graph of the
first output block is made (output file, X, Y, "New Graph"). The plotted points are
those the graph window hands to "Compute" > "pp_power2"; they are checked against the
expected curve. Leaves <build>/demo-<name>.png (circuit), demo-<name>-blocks.png (solve
blocks) and demo-<name>-graph.png.
                                                                demos.py BUILD_DIR"""
import glob
import math
import os
import re

from tarvel_e2e import Failure, Session, run

BLUE = (65, 147, 255)  # the first colour of the graph windows' colour table


def rc_lowpass(t, v):
    """Step response of R = 1k, C = 1u: 1 - exp(-t/1ms), within 0.5 % of the 1 V step."""
    return all(abs(y - (1 - math.exp(-x / 1e-3))) <= 0.005 for x, y in zip(t, v)) and t[-1] >= 5e-3 - 1e-9


def diode_bridge(t, v):
    """12 V peak less two diode drops, smoothed: a peak near 10.4 V and, after the first
    cycle, a ripple of at most I/(2fC) = 2.1 V that never falls flat."""
    late = [y for x, y in zip(t, v) if x > 0.02]
    return 10 < max(v) < 11 and late and 8.3 < min(late) < 10 and t[-1] >= 0.1 - 1e-9


def power_resistor(t, v):
    """10 W into rth = 5 K/W and cth = 2 J/K from 25 degC: 25 + 50 (1 - exp(-t/10 s)), within 0.5 %."""
    return all(abs(y - (25 + 50 * (1 - math.exp(-x / 10)))) <= 0.005 * 75 for x, y in zip(t, v)) and t[-1] >= 50 - 1e-6


def digital_counter(t, v):
    """Rising clock edges at 0.5, 1.5, ... ms count modulo 16: away from the edges the
    count is the number of edges so far modulo 16, so 15 is reached and 20 edges leave 4."""
    steady = [(x, y) for x, y in zip(t, v) if abs((x * 1e3) % 1 - 0.5) > 0.1]
    return (all(abs(y - int(x * 1e3 + 0.5) % 16) < 1e-6 for x, y in steady) and len(steady) > 100
            and max(v) == 15 and v[-1] == 4)


# demo, first output block's file, its first variable, check
DEMOS = [
    ("rc_lowpass", "rc_trns.dat", "vout", rc_lowpass),
    ("diode_bridge", "bridge_trns.dat", "vout", diode_bridge),
    ("power_resistor_thermal", "heat_trns.dat", "tj", power_resistor),
    ("digital_counter", "counter_trns.dat", "count", digital_counter),
]


def shows_curve(s, title, picture):
    """Saves the screen until the graph shows a line (the window may still be moving)."""
    def drawn():
        s.screenshot(picture)
        graph = s.find(kind="widget", cls="CGraphDisplayWidget", text=title)
        return s.count_colour(picture, graph, BLUE) >= 100
    s.wait_for(drawn, "%s to show its curve (see %s)" % (title, picture), timeout=10)
    print("picture:", picture)


def inside(entry, box):
    return box["x"] <= entry["x"] < box["x"] + box["w"] and box["y"] <= entry["y"] < box["y"] + box["h"]


def plotted_points(s, title):
    """The graph window's points, as "Compute" > "pp_power2" is given them."""
    if s.find_all(kind="widget", text="Compute"):
        s.click(kind="widget", text="Compute", enabled=True)
    else:  # in the menu of the graph window's tool bar extension
        window = s.find(kind="widget", cls="QMdiSubWindow", text=title)
        s.click([e for e in s.find_all(kind="widget", cls="QToolBarExtension") if inside(e, window)][0])
        s.click(kind="action", text="Compute", enabled=True)
    s.click(kind="action", owner="Compute", text="pp_power2", enabled=True)
    s.wait_window("^pp_power2$")
    folders = s.wait_for(lambda: glob.glob(os.path.join(s.tmp, "tarvel-pp-*", "pp_input.dat")), "the points file")
    with open(folders[0]) as f:
        rows = [[float(x) for x in line.split()] for line in f if line.strip()]
    # a press can come before the dialog has the keyboard on a loaded machine: pressed again
    for attempt in range(5):
        s.key("Escape")
        try:
            s.wait_gone(kind="window", text="pp_power2", timeout=4)
            break
        except Failure:
            if attempt == 4:
                raise
    return rows


def run_demo(build, name, output, variable, check):
    demo = os.path.join(build, "stage", "data", "examples", name + ".trvproj")
    with Session(build, os.path.join(build, "e2e", "demo_" + name)) as s:
        s.start(args=[demo], private_install=True)
        s.wait_window("^%s.trvproj.* - TarvelGUI$" % name)  # the project is open
        s.find(kind="tab", text="Circuit Editor")
        s.screenshot(os.path.join(build, "demo-%s.png" % name))
        s.click(kind="tab", text="Solve Blocks")
        s.screenshot(os.path.join(build, "demo-%s-blocks.png" % name))

        s.click(kind="widget", text="Run Solver", enabled=True)
        s.find(kind="widget", text="Output Files Tree", timeout=60)
        s.click(kind="tab", text="Graphs")
        s.click(kind="item", owner="lstOutputExp", text=output)
        s.click(kind="item", owner="lstXValues", text=re.compile("^time"))
        s.click(kind="item", owner="lstYValues", text=re.compile("^%s\\b" % variable))
        s.click(kind="widget", text="New Graph", enabled=True)
        title = "%s : time, %s" % (os.path.splitext(output)[0], variable)
        s.find(kind="widget", cls="CGraphDisplayWidget", text=title, timeout=20)
        shows_curve(s, title, os.path.join(build, "demo-%s-graph.png" % name))

        rows = plotted_points(s, title)
        if len(rows) < 10 or any(len(r) != 2 for r in rows):
            raise Failure("%s: the graph holds %d points" % (name, len(rows)))
        t, v = [r[0] for r in rows], [r[1] for r in rows]
        if not check(t, v):
            raise Failure("%s: %s\nplotted %s" % (name, check.__doc__, rows[:: max(1, len(rows) // 20)]))
        print("%s: %d points checked (%s)" % (name, len(rows), check.__doc__.split(":")[0]))
        s.quit()


def test(build):
    for demo in DEMOS:
        run_demo(build, *demo)


if __name__ == "__main__":
    run(test)
