#!/usr/bin/env python3
"""The RC low-pass demo with its operating point swept: Vdc's v from 0.5 to 2.5 V in five
points. Its file graphed with the X the Graphs page proposes gives the swept values on X
(the Axis Limits dialog reads 0.5 to 2.5), not the run numbers 1 to 5, and vout follows
them (the capacitor is open at DC).                           graph_sweep.py BUILD_DIR"""
import os
import re

from graph_axes import graph
from new_divider import settled
from tarvel_e2e import Failure, Session, run

SWEEP = """      <Statement ID="vary parameter (NPoints)">
        <Property Value="0" Name="VaryType"/>
        <Property Value="5" Name="NPoints"/>
        <Property Value="Vdc" Name="Element" Group="Parameter"/>
        <Property Value="v" Name="Parameter" Group="Parameter"/>
        <Property Value="0.5, 2.5" Name="Values" Group="Parameter"/>
      </Statement>
"""
COMMENT = '<Property Value="operating point: vout = 1 V" Name="Comment"/>\n'


def limits(s, row):
    low = float(s.find(kind="widget", name="txt%sMin" % row)["text"])
    high = float(s.find(kind="widget", name="txt%sMax" % row)["text"])
    return low, high


def test(build):
    demo = os.path.join(build, "stage", "data", "examples", "rc_lowpass.trvproj")
    with open(demo) as f:
        text = f.read()
    if COMMENT not in text:
        raise Failure("the demo has no operating point block to sweep")
    # beside the session's folder, which its start makes anew
    folder = os.path.join(build, "e2e", "graph_sweep_project")
    os.makedirs(folder, exist_ok=True)
    project = os.path.join(folder, "sweep.trvproj")
    with open(project, "w") as f:
        f.write(text.replace(COMMENT, COMMENT + SWEEP))

    with Session(build, os.path.join(build, "e2e", "graph_sweep")) as s:
        s.start(args=[project], private_install=True)
        s.wait_window("^sweep.trvproj.* - TarvelGUI$")
        s.click(kind="widget", text="Run Solver", enabled=True)
        s.find(kind="widget", text="Output Files Tree", timeout=60)
        s.click(kind="tab", text="Graphs")
        window = graph(s, "rc_dc.dat", None, "vout", re.compile("^rc_dc : "))
        if "run" in window["text"].split(":", 1)[1].split(","):
            raise Failure("the sweep was graphed over the run: %r" % window["text"])

        settled(s)  # the slide to the graph page has ended
        # Axis Limits: on the graph's tool bar, or in its extension's menu while the window
        # is narrow; pressed again until its dialog opens
        for attempt in range(3):
            try:
                if s.find_all(kind="widget", text="Axis Limits"):
                    s.click(kind="widget", text="Axis Limits")
                else:
                    s.click(kind="widget", name="qt_toolbar_ext_button")
                    s.click(kind="action", text="Axis Limits", timeout=4)
                s.find(kind="widget", name="txtXMin", timeout=4)
                break
            except Failure:
                if attempt == 2:
                    raise
                if s.find_all(kind="action", text="Axis Limits"):
                    s.key("Escape")
        x = limits(s, "X")
        y = limits(s, "YLeft")
        s.key("Escape")
        s.wait_gone(kind="widget", name="txtXMin")
        if abs(x[0] - 0.5) > 1e-9 or abs(x[1] - 2.5) > 1e-9:
            raise Failure("the swept values 0.5 to 2.5 V are graphed on X from %g to %g" % x)
        if abs(y[0] - 0.5) > 1e-6 or abs(y[1] - 2.5) > 1e-6:
            raise Failure("vout of the sweep is graphed from %g to %g, not 0.5 to 2.5 V" % y)
        s.quit()


if __name__ == "__main__":
    run(test)
