#!/usr/bin/env python3
"""The staged TarvelGUI, driven with real input events: open a circuit file whose
output file holds two curves, make a graph of both, run "Compute" > "pp_diff12"
and check the difference the program computed and shows.
Leaves <build>/compute-difference-graph.png (the graph) and
<build>/compute-difference.png (the result).      compute_difference.py BUILD_DIR"""
import glob
import os
import re

from tarvel_e2e import Failure, Session, run

# time, va, vb: the difference va - vb is 0.5, 3, 7.5, 14.
POINTS = [(0, 1, 0.5), (1, 4, 1), (2, 9, 1.5), (3, 16, 2)]
CIRCUIT = """begin_solve
solve_type=trns
begin_output
  filename=out.dat limit_lines=100000 fourier=no
  variables: va vb
  control
end_output
end_solve
"""


# The first two colours of the graph windows' colour table.
BLUE, PINK = (65, 147, 255), (250, 90, 165)


def shows_curves(s, entry, picture, colours):
    """Saves the screen until the entry's rectangle shows a line in each colour."""
    def drawn():
        s.screenshot(picture)
        return all(s.count_colour(picture, entry, c) >= 100 for c in colours)
    s.wait_for(drawn, "%s to show its curves (see %s)" % (entry["text"], picture), timeout=10)
    print("picture:", picture)


def numbers(path):
    with open(path) as f:
        return [[float(v) for v in line.split()] for line in f if line.strip()]


def test(build):
    with Session(build, os.path.join(build, "e2e", "compute_difference")) as s:
        s.start()
        data = os.path.join(s.work, "two curves")
        os.makedirs(data)
        with open(os.path.join(data, "out.dat"), "w") as f:
            f.writelines("%g %g %g\n" % p for p in POINTS)
        with open(os.path.join(data, "run.in"), "w") as f:
            f.write(CIRCUIT)

        s.wait_window("TarvelGUI")
        s.menu("Graph", "Open Graph...")
        s.wait_window("^Select a file to open$")
        s.click(kind="widget", name="fileNameEdit")
        s.type(os.path.join(data, "run.in") + "\n")
        s.wait_gone(kind="window", text="Select a file to open")

        # The output file, its X column and both Y columns (the second with Ctrl).
        s.click(kind="tab", text="Graphs")
        s.click(kind="item", owner="lstOutputExp", text="out.dat")
        s.click(kind="item", owner="lstXValues", text=re.compile("^time"))
        s.click(kind="item", owner="lstYValues", text=re.compile("^va"))
        s.click(kind="item", owner="lstYValues", text=re.compile("^vb"), held="ctrl")
        s.find(kind="item", owner="lstYValues", text=re.compile("^vb"), selected=True)
        s.click(kind="widget", text="New Graph", enabled=True)

        # The graph window's tool bar: "Compute" sits in the menu of its extension
        # button when the window is too narrow for it.
        graph = s.find(kind="widget", cls="CGraphDisplayWidget", text="out : time, va, vb", timeout=20)
        s.find(kind="widget", text="Back")  # the page has slid over to the graphs
        graph = s.find(kind="widget", cls="CGraphDisplayWidget", text=graph["text"])
        shows_curves(s, graph, os.path.join(build, "compute-difference-graph.png"), [BLUE, PINK])
        if s.find_all(kind="widget", text="Compute"):
            s.click(kind="widget", text="Compute", enabled=True)
        else:
            # The extension button of the graph window's own tool bar (the main window's
            # tool bars have theirs too).
            inside = [e for e in s.find_all(kind="widget", cls="QToolBarExtension")
                      if graph["x"] <= e["x"] < graph["x"] + graph["w"] and graph["y"] - 60 <= e["y"] < graph["y"] + graph["h"]]
            s.click(inside[0] if inside else s.find(kind="widget", cls="QToolBarExtension"))
            s.click(kind="action", text="Compute", enabled=True)  # the overflow menu
        s.click(kind="action", owner="Compute", text="pp_diff12", enabled=True)
        dialog = s.wait_window("^pp_diff12$")

        # While its result is shown, the program's private folder holds the files
        # pp_diff12 read and wrote.
        folders = s.wait_for(lambda: glob.glob(os.path.join(s.tmp, "tarvel-pp-*")), "the post-processor folder")
        given = numbers(os.path.join(folders[0], "pp_input.dat"))
        result = numbers(os.path.join(folders[0], "pp_output.dat"))
        if given != [list(map(float, p)) for p in POINTS]:
            raise Failure("pp_diff12 was given %s" % given)
        expected = [[float(t), float(a - b)] for t, a, b in POINTS]
        if result != expected:
            raise Failure("pp_diff12 computed %s, not %s" % (result, expected))

        # The result curve c1 is drawn in the first colour of the colour table.
        shows_curves(s, dialog, os.path.join(build, "compute-difference.png"), [BLUE])

        s.key("Escape")
        s.wait_gone(kind="window", text="pp_diff12")
        s.wait_for(lambda: not glob.glob(os.path.join(s.tmp, "tarvel-pp-*")), "the private folder to go")
        s.quit()


if __name__ == "__main__":
    run(test)
