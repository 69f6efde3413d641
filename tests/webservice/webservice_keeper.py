#!/usr/bin/env python3
"""tarvel_webservice's runs leave no process behind: an engine that ends and leaves
children (one of them in a session of its own) has none alive 2 s after FINISHED, and
an engine still running when the service is SIGKILLed has none alive 2 s later.
   webservice_keeper.py SERVICE"""
import os
import shutil
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ServiceClient import Failure, Service, pid_alive, run_steps, write_script  # noqa: E402

SERVICE = os.path.abspath(sys.argv[1])

# Three children, one of them with a child of its own and one in a new session; their
# IDs go to $FAKE_DIR/<engine>.pids, then the engine ends or, with FAKE_HANG, waits.
FAKE = """#!/bin/sh
f="$FAKE_DIR/$$.pids"
sleep 300 & echo $! >> "$f"
sh -c 'sleep 300 & echo $! >> "$1"; wait' - "$f" & echo $! >> "$f"
setsid sh -c 'echo $$ >> "$1"; exec sleep 300' - "$f" &
while [ "$(wc -l < "$f")" -lt 4 ]; do sleep 0.01; done
echo "TARVEL: Program completed"
[ -z "$FAKE_HANG" ] || exec sleep 300
"""


def check(condition, message):
    if not condition:
        raise Failure(message)


def pids_of_run(marks, bound=10):
    """The four descendants' IDs once every one has written its own."""
    end = time.monotonic() + bound
    while time.monotonic() < end:
        for name in os.listdir(marks):
            with open(os.path.join(marks, name)) as f:
                pids = [int(line) for line in f.read().split()]
            if len(pids) == 4:
                return pids
        time.sleep(0.02)
    raise Failure("the engine's children did not start within %d s" % bound)


def none_alive_within(pids, bound, what):
    end = time.monotonic() + bound
    while time.monotonic() < end:
        if not any(pid_alive(p) for p in pids):
            return
        time.sleep(0.02)
    left = [p for p in pids if pid_alive(p)]
    for p in left:
        os.kill(p, signal.SIGKILL)
    raise Failure("%s: %s still alive %g s later" % (what, left, bound))


def run_case(scratch, name, hang):
    marks = os.path.join(scratch, name)
    os.mkdir(marks)
    env = dict(os.environ, FAKE_DIR=marks)
    if hang:
        env["FAKE_HANG"] = "1"
    engine = write_script(os.path.join(scratch, "engine-" + name), FAKE)
    service = Service(SERVICE, ["--engine", engine, "--jobs", "1"], env)
    try:
        procid = service.run(b"* run\n")["result"]["procid"]
        pids = pids_of_run(marks)
        if hang:
            service.proc.kill()
            service.proc.wait(10)
            none_alive_within(pids, 2, "the service SIGKILLed mid-run")
        else:
            service.wait(procid, 30)
            none_alive_within(pids, 2, "a finished engine's children")
        print("%s: the engine's 4 descendants ended" % name)
    finally:
        if service.proc.poll() is None:
            service.stop()


def main():
    if not shutil.which("setsid"):
        print("FAIL: the machine lacks setsid")
        return 1
    return run_steps("webservice-keeper-", [lambda scratch: run_case(scratch, "finished", hang=False),
                                            lambda scratch: run_case(scratch, "killed", hang=True)])

if __name__ == "__main__":
    sys.exit(main())
