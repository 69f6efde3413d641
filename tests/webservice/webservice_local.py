#!/usr/bin/env python3
"""tarvel_webservice with its local backend: the eight methods and their errors, a
pool that never runs more engines than --jobs, a bounded queue, and runs ended with
their children by solverCleanup and by the service's stop.
   webservice_local.py SERVICE ENGINE INPUT"""
import base64
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ServiceClient import Failure, Service, local_outputs, package, pid_alive, run_steps, write_script  # noqa: E402

SERVICE, ENGINE, INPUT = (os.path.abspath(a) for a in sys.argv[1:4])

# An engine that notes when it starts and ends (monotonic nanoseconds), optionally
# leaving a child behind; $FAKE_SLEEP seconds long.
FAKE = """#!/bin/sh
d="$FAKE_DIR"
echo $(date +%s%N) > "$d/$$.start"
if [ -n "$FAKE_CHILD" ]; then sleep 300 & echo $! > "$d/$$.child"; fi
sleep "${FAKE_SLEEP:-0.2}"
echo $(date +%s%N) > "$d/$$.end"
echo "TARVEL: Program completed"
"""


def check(condition, message):
    if not condition:
        raise Failure(message)


def methods(scratch):
    key = os.path.join(scratch, "key")
    with open(key, "w") as f:
        f.write("sesame\n")
    store = os.path.join(scratch, "store")
    service = Service(SERVICE, ["--engine", ENGINE, "--store", store, "--key-file", key])
    try:
        version = service.call("solverVersion")
        check(version == {"code": "SUCCESS", "result": {"solver_name": "Tarvel Solver", "solver_version": "3.0"}},
              "solverVersion: %s" % version)
        with open(INPUT, "rb") as f:
            text = f.read()
        run = service.run(text)
        check(run.get("code") == "SUCCESS", "runSolver: %s" % run)
        procid = run["result"]["procid"]
        files = service.wait(procid, 60)["output_files"]
        check(files, "no output files listed")
        expected = local_outputs(ENGINE, text, files)
        for name in files:
            check(service.result(procid, name) == expected[name], "%s differs from the local run's" % name)
        check(service.result(procid, "exitcode") == b"0", "exit code not 0")
        check(b"TARVEL: Program completed" in service.result(procid, "stdout"), "no end marker in stdout")
        service.result(procid, "stderr")
        for kind in ("tmp.in", "../tmp.in", ".stdout", "nothing.dat"):
            reply = service.call("solverResult", params={"procid": procid, "resultKind": kind})
            check(reply.get("code") == "E_NO_FILE", "solverResult %r: %s" % (kind, reply))
        check(service.call("solverCleanup", params={"procid": procid}) == {"code": "SUCCESS", "result": {}},
              "solverCleanup failed")
        for method, http, params in (("solverStatus", "GET", {"procid": procid}),
                                     ("solverResult", "GET", {"procid": procid, "resultKind": "stdout"}),
                                     ("solverCleanup", "GET", {"procid": procid}),
                                     ("solverStatus", "GET", {"procid": "x"})):
            reply = service.call(method, http, params)
            check(reply.get("code") == "E_NO_RUN", "%s of a gone run: %s" % (method, reply))
        reply = service.call("runSolver", "POST", {"cfbase64": "!!"})
        check(reply.get("code") == "E_BAD_INPUT", "bad Base64: %s" % reply)
        check(service.call("runSolver").get("code") == "E_NO_METHOD", "runSolver by GET accepted")
        status, reply = service.request("elsewhere")
        check(reply.get("code") == "E_NO_METHOD", "unknown method: %s" % reply)

        good = base64.b64encode(package([("circuit", b"<circuit/>")])).decode()
        upload = {"projectName": "a.ctrvproj", "pfbase64": good}
        check(service.call("uploadProject", "POST", dict(upload, key="wrong")).get("code") == "E_KEY",
              "a wrong key was accepted")
        check(service.call("uploadProject", "POST", dict(upload, projectName="../a.ctrvproj", key="sesame"))
              .get("code") == "E_NO_PROJECT", "a path as project name was accepted")
        check(service.call("uploadProject", "POST", dict(upload, pfbase64="eHh4", key="sesame"))
              .get("code") == "E_BAD_PACKAGE", "a package that is none was accepted")
        check(service.call("uploadProject", "POST", dict(upload, key="sesame")).get("code") == "SUCCESS",
              "upload refused")
        check(service.call("projects") == {"code": "SUCCESS", "result": {"projects": ["a.ctrvproj"]}},
              "projects after the upload")
        check(os.path.isfile(os.path.join(store, "a.ctrvproj")), "the package is not in the store")
        check(service.call("removeProject", "POST", {"projectName": "a.ctrvproj", "key": "x"}).get("code") == "E_KEY",
              "removed with a wrong key")
        check(service.call("removeProject", "POST", {"projectName": "a.ctrvproj", "key": "sesame"})
              .get("code") == "SUCCESS", "removeProject failed")
        check(service.call("projects")["result"]["projects"] == [], "the project is still listed")
    finally:
        service.stop()


def fake_engine(scratch):
    return write_script(os.path.join(scratch, "fake-engine"), FAKE)


def max_overlap(marks):
    """The most runs alive at one moment, from their start and end files."""
    events = []
    for pid in {name.split(".")[0] for name in os.listdir(marks)}:
        with open(os.path.join(marks, pid + ".start")) as f:
            events.append((int(f.read()), 1))
        with open(os.path.join(marks, pid + ".end")) as f:
            events.append((int(f.read()), -1))
    alive = most = 0
    for _, step in sorted(events, key=lambda e: (e[0], e[1])):
        alive += step
        most = max(most, alive)
    return most, len(events) // 2


def pool(scratch):
    marks = os.path.join(scratch, "marks")
    os.mkdir(marks)
    env = dict(os.environ, FAKE_DIR=marks, FAKE_SLEEP="0.1")
    service = Service(SERVICE, ["--engine", fake_engine(scratch), "--jobs", "4"], env)
    try:
        ids = service.run_at_once([b"* run %d\n" % i for i in range(64)])
        for procid in ids:
            service.wait(procid, 60)
            check(service.result(procid, "exitcode") == b"0", "run %s failed" % procid)
        most, count = max_overlap(marks)
        check(count == 64, "%d engines ran, not 64" % count)
        check(most <= 4, "%d engines ran at once with --jobs 4" % most)
        print("pool: 64 runs, at most %d engines at once" % most)
    finally:
        service.stop()


def queue_and_groups(scratch):
    marks = os.path.join(scratch, "groups")
    os.mkdir(marks)
    env = dict(os.environ, FAKE_DIR=marks, FAKE_SLEEP="300", FAKE_CHILD="1")
    service = Service(SERVICE, ["--engine", fake_engine(scratch), "--jobs", "2", "--max-queued", "1"], env)
    try:
        ids = [service.run(b"x")["result"]["procid"] for _ in range(3)]
        full = service.run(b"x")
        check(full.get("code") == "E_FULL" and "full" in full.get("msg", ""), "a fourth run was taken: %s" % full)
        check(service.call("solverStatus", params={"procid": ids[2]})["result"]["status"] == "RUNNING",
              "a queued run is not RUNNING")

        def children(bound=10):
            end = time.monotonic() + bound
            while time.monotonic() < end:
                found = [n for n in os.listdir(marks) if n.endswith(".child")]
                if len(found) >= 2:
                    return found
                time.sleep(0.05)
            raise Failure("the engines did not start within %d s" % bound)

        first = children()
        pids = {}
        for name in first:
            with open(os.path.join(marks, name)) as f:
                pids[name] = (int(name.split(".")[0]), int(f.read()))
        check(service.call("solverCleanup", params={"procid": ids[0]}).get("code") == "SUCCESS", "cleanup failed")
        # the queued run starts in the freed place
        end = time.monotonic() + 10
        while len([n for n in os.listdir(marks) if n.endswith(".child")]) < 3 and time.monotonic() < end:
            time.sleep(0.05)
        check(len([n for n in os.listdir(marks) if n.endswith(".child")]) == 3, "the queued run did not start")
        gone = lambda: [p for p in pids.values() if not pid_alive(p[0]) and not pid_alive(p[1])]  # noqa: E731
        end = time.monotonic() + 5
        while len(gone()) != 1 and time.monotonic() < end:
            time.sleep(0.05)
        check(len(gone()) == 1, "solverCleanup did not end one engine with its child: %s" % pids)
        # again: the one now queued is taken
        check(service.run(b"x").get("code") == "SUCCESS", "a run after the cleanup was refused")
        alive = []
        for name in os.listdir(marks):
            if name.endswith(".child"):
                with open(os.path.join(marks, name)) as f:
                    alive += [int(name.split(".")[0]), int(f.read())]
        service.stop()
        end = time.monotonic() + 5
        while any(pid_alive(p) for p in alive) and time.monotonic() < end:
            time.sleep(0.05)
        left = [p for p in alive if pid_alive(p)]
        check(not left, "processes left after the service stopped: %s" % left)
    finally:
        service.stop()


def main():
    return run_steps("webservice-local-", [methods, pool, queue_and_groups])


if __name__ == "__main__":
    sys.exit(main())
