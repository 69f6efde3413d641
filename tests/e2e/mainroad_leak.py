#!/usr/bin/env python3
"""The main road in the staged TarvelGUI, for the sanitizer tree: the RC low-pass demo
opened, "Run Solver", a graph of its output made, File > Quit. The program must end with
status 0: under the sanitizers a leak found at the exit (or any other report) fails it,
and the report is shown.                                   mainroad_leak.py BUILD_DIR"""
import os
import re
import subprocess

from tarvel_e2e import Failure, Session, run


def test(build):
    demo = os.path.join(build, "stage", "data", "examples", "rc_lowpass.trvproj")
    with Session(build, os.path.join(build, "e2e", "mainroad_leak")) as s:
        s.start(args=[demo], private_install=True)
        s.wait_window("^rc_lowpass.trvproj.* - TarvelGUI$", timeout=120)
        s.click(kind="widget", text="Run Solver", enabled=True)
        s.find(kind="widget", text="Output Files Tree", timeout=120)
        s.click(kind="tab", text="Graphs")
        s.click(kind="item", owner="lstOutputExp", text="rc_trns.dat")
        s.click(kind="item", owner="lstXValues", text=re.compile("^time"))
        s.click(kind="item", owner="lstYValues", text=re.compile("^vout\\b"))
        s.click(kind="widget", text="New Graph", enabled=True)
        s.find(kind="widget", cls="CGraphDisplayWidget", text="rc_trns : time, vout", timeout=60)

        s.menu("File", "Quit")
        try:
            code = s.process.wait(180)  # the leak check at the exit takes a while
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end after File > Quit")
        output = s.output()
        if code != 0 or "Sanitizer" in output or "runtime error:" in output:
            report = output[output.find("=="):] if "==" in output else output[-4000:]
            raise Failure("the program ended with status %d:\n%s" % (code, report[:20000]))
        print("ended with status 0, nothing reported")


if __name__ == "__main__":
    run(test)
