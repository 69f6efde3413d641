#!/usr/bin/env python3
"""Times the main road on the RC low-pass demo in the staged TarvelGUI, driven with real
input events: from the click on "Run Solver" to the first picture of the screen that
shows the graph's curve, through the output file, X and Y clicks and "New Graph".
The figure includes the driver's own waits (widget map every 100 ms, screenshots).
The engine's share is its wall time on the same circuit file, run again alone.
Target: under 1 s; fails only at ten times that.        mainroad_bench.py BUILD_DIR"""
import os
import re
import subprocess
import time

from tarvel_e2e import Failure, Session, run

TARGET = 1.0
BLUE = (65, 147, 255)


def test(build):
    demo = os.path.join(build, "stage", "data", "examples", "rc_lowpass.trvproj")
    picture = os.path.join(build, "e2e", "mainroad-bench.png")
    with Session(build, os.path.join(build, "e2e", "mainroad_bench")) as s:
        s.start(args=[demo], private_install=True)
        s.wait_window("^rc_lowpass.trvproj.* - TarvelGUI$")  # the project is open
        s.find(kind="tab", text="Circuit Editor")
        button = s.find(kind="widget", text="Run Solver", enabled=True)
        start = time.monotonic()
        s.click(button)
        s.find(kind="widget", text="Output Files Tree", timeout=60)
        ran = time.monotonic() - start
        s.click(kind="tab", text="Graphs")
        s.click(kind="item", owner="lstOutputExp", text="rc_trns.dat")
        s.click(kind="item", owner="lstXValues", text=re.compile("^time"))
        s.click(kind="item", owner="lstYValues", text=re.compile(r"^vout\b"))
        s.click(kind="widget", text="New Graph", enabled=True)

        def painted():
            graph = s.find_all(kind="widget", cls="CGraphDisplayWidget", text="rc_trns : time, vout")
            return graph and s.count_colour(s.screenshot(picture), graph[0], BLUE) >= 100
        s.wait_for(painted, "the graph's curve", timeout=30)
        total = time.monotonic() - start

        run_dir = os.path.join(s.install_dir, "Output")
        engine = os.path.join(build, "stage", "engine", "runtrvcpp_fixed")
        began = time.monotonic()
        subprocess.run([engine, "tmp.in"], cwd=run_dir, check=True, capture_output=True)
        engine_time = time.monotonic() - began
        s.quit()
    print("main road on the RC low-pass: %.2f s from \"Run Solver\" to the painted graph "
          "(run over after %.2f s; engine alone %.3f s = %.0f %%); target %.1f s"
          % (total, ran, engine_time, 100 * engine_time / total, TARGET))
    if total > 10 * TARGET:
        raise Failure("%.2f s is over ten times the target" % total)


if __name__ == "__main__":
    run(test)
