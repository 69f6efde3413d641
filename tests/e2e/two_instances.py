#!/usr/bin/env python3
"""Two TarvelGUI programs of one installation at once, each on its own X server: A on the
RC low-pass demo with its source at 1 V, B on a copy at 2 V. Both "Run Solver" at about
the same time; each writes into a run folder of its own below the installation's Output,
A's Graphs page lists A's three files and its table of rc_dc.dat shows vout = 1, B's 2,
and both runs' files stay.   two_instances.py BUILD_DIR"""
import os
import re
import shutil

from tarvel_e2e import Failure, Session, run

FILES = ("tmp.in", "rc_trns.dat", "rc_ac.dat", "rc_dc.dat")


def project(folder, name, volts):
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "examples",
                           "rc_lowpass.trvproj"), encoding="utf-8") as f:
        text = f.read()
    text, count = re.subn(r'<Property Value="1" Name="v" Group="rparams"/>',
                          '<Property Value="%s" Name="v" Group="rparams"/>' % volts, text)
    if count != 1:
        raise Failure("the demo's DC source was not found")
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def dc_value(s):
    """Graphs > rc_dc.dat > Show Table: the value of vout the table shows."""
    s.click(kind="tab", text="Graphs")
    s.click(kind="item", owner="lstOutputExp", text="rc_dc.dat", timeout=30)
    s.click(kind="widget", text="Show Table", enabled=True)
    s.wait_window("^rc_dc.dat - Output Variable Values$")
    title = "rc_dc.dat - Output Variable Values"
    value = s.find(kind="item", owner="tableView", text="vout")["value"]
    s.click(kind="widget", owner="buttonBox", text="OK", window=title)
    s.wait_gone(kind="window", text=title)
    return float(value)


def test(build):
    root = os.path.join(build, "e2e", "two_instances")
    shutil.rmtree(root, ignore_errors=True)
    projects = os.path.join(root, "projects")
    os.makedirs(projects)
    one, two = project(projects, "rc_1v.trvproj", "1"), project(projects, "rc_2v.trvproj", "2")
    with Session(build, os.path.join(root, "a")) as a, Session(build, os.path.join(root, "b")) as b:
        a.start(args=[one], private_install=True)
        b.program = os.path.join(a.install_dir, "TarvelGUI")
        b.start(args=[two])
        output = os.path.join(a.install_dir, "Output")
        a.wait_window("^rc_1v.trvproj.* - TarvelGUI$")
        b.wait_window("^rc_2v.trvproj.* - TarvelGUI$")
        a.find(kind="widget", text="Run Solver", enabled=True, timeout=30)
        b.find(kind="widget", text="Run Solver", enabled=True, timeout=30)
        a.click(kind="widget", text="Run Solver", enabled=True)
        b.click(kind="widget", text="Run Solver", enabled=True)
        for s in (a, b):
            s.find(kind="widget", text="Output Files Tree", timeout=60)
        for s in (a, b):
            for name in ("rc_trns.dat", "rc_ac.dat", "rc_dc.dat"):
                s.find(kind="item", owner="lstOutputExp", text=name, timeout=30)
        for s, volts in ((a, 1.0), (b, 2.0)):
            shown = dc_value(s)
            if abs(shown - volts) > 1e-6:
                raise Failure("the program run at %g V shows vout = %g in its table" % (volts, shown))
            print("the program run at %g V: vout = %g in its table" % (volts, shown), flush=True)
        folders = {s: s.run_folder(output) for s in (a, b)}
        if folders[a] == folders[b]:
            raise Failure("both programs run in %s" % folders[a])
        print("run folders: %s" % ", ".join(os.path.basename(folders[s]) for s in (a, b)), flush=True)
        a.quit()
        b.quit()
        for s in (a, b):
            missing = [n for n in FILES if not os.path.isfile(os.path.join(folders[s], n))]
            if missing:
                raise Failure("%s lost %s" % (folders[s], ", ".join(missing)))
        # nothing else writes the installation's Output itself
        loose = [n for n in os.listdir(output) if not os.path.isdir(os.path.join(output, n))]
        if loose:
            raise Failure("files beside the run folders in %s: %s" % (output, loose))


if __name__ == "__main__":
    run(test)
