#!/usr/bin/env python3
"""The staged TarvelGUI, driven with real input events from a private installation, on
the RC low-pass demo: "Run Solver" writes tmp.in into the instance's run folder below the installation's Output,
and Graph > Recent Graphs offers it as the last opened graph.   recent_graphs.py BUILD_DIR"""
import os

from tarvel_e2e import Failure, Session, run


def test(build):
    with Session(build, os.path.join(build, "e2e", "recent_graphs")) as s:
        # a circuit to run: an empty one is refused
        s.start(args=[os.path.join(build, "stage", "data", "examples", "rc_lowpass.trvproj")], private_install=True)
        s.wait_window("^rc_lowpass.trvproj.* - TarvelGUI$")

        s.menu("Graph", "Recent Graphs")
        s.find(kind="action", owner="Recent Graphs", text="Last opened graph (tmp.in)", enabled=False)
        s.key("Escape")
        s.key("Escape")
        s.wait_gone(kind="menu")

        s.click(kind="widget", text="Run Solver", enabled=True)
        tmp_in = os.path.join(s.run_folder(), "tmp.in")
        s.wait_for(lambda: os.path.isfile(tmp_in), tmp_in)
        # At the end of the run the graph system takes over with the run's file.
        s.find(kind="widget", text="Output Files Tree", timeout=30)
        # The graphs page gets room at 1280x800: the docks around it keep a fair share.
        # (the docks give way once the page has shown: on a loaded machine a moment later)
        def room():
            new_graph, forward = s.find(kind="widget", text="New Graph"), s.find(kind="widget", text="Forward")
            output = s.find(kind="widget", cls="QDockWidget", name="bottomDockArea")
            return new_graph["x"] + 120 - (forward["x"] - 20), output["h"]
        try:
            s.wait_for(lambda: room()[0] >= 640 and room()[1] <= 210, "room for the graphs page", timeout=10)
        except Failure:
            page, height = room()
            raise Failure("the graphs page is %d wide, the output dock %d high" % (page, height))

        s.menu("Graph", "Recent Graphs", "Last opened graph (tmp.in)")
        s.wait_gone(kind="menu")
        s.screenshot(os.path.join(build, "recent-graphs.png"))
        s.quit()


if __name__ == "__main__":
    run(test)
