#!/usr/bin/env python3
"""A run whose output is cut at its line limit says so: the RC low-pass demo with its
transient block's line limit set to 50, "Run Solver": the box "Output Cut" names
rc_trns.dat, the time it ends at and the limit, and the file holds those 50 lines.
line_limit.py BUILD_DIR"""
import os
import re

from leg_fixture import box_text
from tarvel_e2e import Failure, Session, run

LIMIT = 50


def test(build):
    root = os.path.join(build, "e2e", "line_limit")
    with Session(build, os.path.join(root, "session")) as s:
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "examples",
                               "rc_lowpass.trvproj"), encoding="utf-8") as f:
            text = f.read()
        text, count = re.subn(r'(Value="rc_trns.dat" Name="FileName"/>\s*<Property Value=")100000(")',
                              r"\g<1>%d\g<2>" % LIMIT, text)
        if count != 1:
            raise Failure("the demo's transient output block was not found")
        os.makedirs(root, exist_ok=True)
        project = os.path.join(root, "rc_cut.trvproj")
        with open(project, "w", encoding="utf-8") as f:
            f.write(text)
        s.start(args=[project], private_install=True)
        s.wait_window("^rc_cut.trvproj.* - TarvelGUI$")
        s.click(kind="widget", text="Run Solver", enabled=True, timeout=30)
        # the box comes as the graph system takes over the run's results
        s.find(kind="window", text="Output Cut", timeout=60)
        s.find(kind="item", owner="lstOutputExp", text="rc_trns.dat", timeout=30)
        told = box_text(s, "Output Cut")
        for part in ("rc_trns.dat was cut at time ", "limit_lines=%d" % LIMIT):
            if part not in told:
                raise Failure("the box does not say %r: %r" % (part, told))
        with open(os.path.join(s.run_folder(), "rc_trns.dat")) as f:
            rows = [line for line in f.read().splitlines() if line.strip()]
        if len(rows) != LIMIT:
            raise Failure("rc_trns.dat holds %d lines, not %d" % (len(rows), LIMIT))
        ends = re.search(r"cut at time (\S+) s", told).group(1)
        if float(ends) != float(rows[-1].split()[0]):
            raise Failure("the box says the file ends at %s, its last line is at %s" % (ends, rows[-1].split()[0]))
        print("told: %s" % told, flush=True)
        # (no File > Quit: without a window manager the main window is not active again
        # once the box goes, and a menu opened then may close at once; the session ends it)


if __name__ == "__main__":
    run(test)
