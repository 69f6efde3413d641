#!/usr/bin/env python3
"""phase-time.py LOG NAME COMMAND...: runs COMMAND and appends its wall time and the
CPU time of its children to LOG; exits with the command's status."""
import os
import subprocess
import sys
import time

log, name, cmd = sys.argv[1], sys.argv[2], sys.argv[3:]
start = time.monotonic()
status = subprocess.call(cmd)
wall = time.monotonic() - start
usage = os.times()


def mmss(seconds):
    return "%d min %02d s" % (seconds // 60, seconds % 60)


with open(log, "a") as out:
    out.write("%-16s wall %s  user %s  system %s%s\n" % (
        name, mmss(wall), mmss(usage.children_user), mmss(usage.children_system),
        "" if status == 0 else "  (failed)"))
sys.exit(status)
