#!/usr/bin/env python3
"""The RC low-pass demo solved on the stand-in web service: File > Use Remote Solver,
the service validated and the run started; the dialog closes and the Graphs page lists
the downloaded results, which are plotted. Leaves <build>/remote-solver.png (the
validated dialog) and remote-solver-graph.png.   remote_solver.py BUILD_DIR"""
import os
import re
import subprocess

from demos import shows_curve
from tarvel_e2e import Failure, Session, run


def start_standin(build, *extra):
    standin = subprocess.Popen(
        [os.path.join(build, "stage", "bin", "tarvel_ws_standin"), "--port", "0", "--idle-exit", "300",
         "--engine", os.path.join(build, "stage", "engine", "runtrvcpp_fixed"), *extra],
        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True)
    line = standin.stdout.readline()
    if not line.startswith("port "):
        standin.kill()
        raise Failure("the stand-in printed %r" % line)
    return standin, "http://127.0.0.1:%d/api" % int(line.split()[1])


def stop_standin(standin):
    standin.terminate()
    try:
        standin.wait(10)
    except subprocess.TimeoutExpired:
        standin.kill()


def test(build):
    standin, url = start_standin(build)
    try:
        with Session(build, os.path.join(build, "e2e", "remote_solver")) as s:
            s.start(args=[os.path.join(build, "stage", "data", "examples", "rc_lowpass.trvproj")],
                    private_install=True)
            s.wait_window("^rc_lowpass.trvproj.* - TarvelGUI$")
            s.menu("File", "Use Remote Solver")
            s.find(kind="window", text="Use Remote Solver")
            s.find(kind="widget", name="lblRemoteSolverURLStatus", text="Remote Server at URL is not validated.")
            s.type_into(url, kind="widget", name="txtRemoteSolverURL")
            s.click(kind="widget", name="cmdValidateRemoteSolver")
            s.find(kind="widget", name="lblRemoteSolverURLStatus", text="Solver Tarvel Solver Version 3.0 found!")
            s.find(kind="widget", name="cmdRunSolver", enabled=True)
            s.screenshot(os.path.join(build, "remote-solver.png"))

            s.click(kind="widget", name="cmdRunSolver")
            s.wait_gone(kind="window", text="Use Remote Solver", timeout=60)
            for name in ("tmp.in", "stdout", "exitcode", "rc_trns.dat"):
                if not os.path.isfile(os.path.join(s.run_folder(), name)):
                    raise Failure("the run directory has no %s" % name)
            s.find(kind="widget", text="Output Files Tree", timeout=20)
            s.click(kind="tab", text="Graphs")
            s.click(kind="item", owner="lstOutputExp", text="rc_trns.dat")
            s.click(kind="item", owner="lstXValues", text=re.compile("^time"))
            s.click(kind="item", owner="lstYValues", text=re.compile(r"^vout\b"))
            s.click(kind="widget", text="New Graph", enabled=True)
            title = "rc_trns : time, vout"
            s.find(kind="widget", cls="CGraphDisplayWidget", text=title, timeout=20)
            shows_curve(s, title, os.path.join(build, "remote-solver-graph.png"))
            s.quit()
    finally:
        stop_standin(standin)


if __name__ == "__main__":
    run(test)
