#!/usr/bin/env python3
"""32 remote runs of a demo through tarvel_webservice: sent at once to the local pool,
sent at once to a one-node Slurm cluster started here, and one at a time; wall and
processor time of each (the engines' own, noted by the job wrapper). Targets: the pool's
speed-up over one at a time at least 0.6 x the cores it was given; Slurm's wall time
within 1.5 x the pool's. Fails only ten times beyond a target. Without root or the
Slurm packages the Slurm round is left out, saying why.
   bench_webservice.py SERVICE ENGINE INPUT"""
import os
import shutil
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ServiceClient import Failure, Service, write_script  # noqa: E402
from SlurmCluster import Cluster, lacking  # noqa: E402

SERVICE, ENGINE, INPUT = (os.path.abspath(a) for a in sys.argv[1:4])
RUNS = 32
# between status calls of a run: one run waits 10 ms; 32 at once wait 100 ms each, which
# is 320 calls a second (the backend starts a waiting run as one ends, not as it is seen)
ONE_PAUSE, AT_ONCE_PAUSE = 0.01, 0.1


def wrapper(scratch):
    """The engine, then the processor time of its run into .times."""
    return write_script(os.path.join(scratch, "engine.sh"),
                        '#!/bin/sh\n"%s" "$@"\ncode=$?\ntimes > .times\nexit $code\n' % ENGINE)


def seconds(text):
    minutes, rest = text.rstrip("s").split("m")
    return int(minutes) * 60 + float(rest)


def processor_time(runs):
    total = 0.0
    for folder in os.listdir(runs):
        with open(os.path.join(runs, folder, ".times")) as f:
            children = f.read().split("\n")[1].split()
        total += seconds(children[0]) + seconds(children[1])
    return total


def finish(service, procid, pause):
    end = time.monotonic() + 120
    while time.monotonic() < end:
        reply = service.call("solverStatus", params={"procid": procid})
        if reply.get("code") != "SUCCESS":
            raise Failure("solverStatus: %s" % reply)
        if reply["result"]["status"] == "FINISHED":
            if service.result(procid, "exitcode") != b"0":
                raise Failure("run %s failed" % procid)
            return
        time.sleep(pause)
    raise Failure("run %s did not finish" % procid)


def at_once(service, text):
    ids, errors = [None] * RUNS, []

    def send(i):
        try:
            reply = service.run(text)
            if reply.get("code") != "SUCCESS":
                raise Failure("runSolver: %s" % reply)
            ids[i] = reply["result"]["procid"]
            finish(service, ids[i], AT_ONCE_PAUSE)
        except Exception as e:  # noqa: BLE001
            errors.append(e)

    began = time.monotonic()
    threads = [threading.Thread(target=send, args=(i,)) for i in range(RUNS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(180)
    if errors:
        raise Failure(str(errors[0]))
    return time.monotonic() - began


def one_at_a_time(service, text):
    began = time.monotonic()
    for _ in range(RUNS):
        reply = service.run(text)
        if reply.get("code") != "SUCCESS":
            raise Failure("runSolver: %s" % reply)
        finish(service, reply["result"]["procid"], ONE_PAUSE)
    return time.monotonic() - began


def main():
    cores = len(os.sched_getaffinity(0))
    scratch = tempfile.mkdtemp(prefix="bench-webservice-")
    engine = wrapper(scratch)
    with open(INPUT, "rb") as f:
        text = f.read()
    figures = {}
    missing = lacking()
    cluster, starter, started = None, None, {}
    if missing:
        print("bench_webservice: no Slurm round, this machine lacks %s" % missing)
    else:
        # the node has the cores the pool was given, a job slot each; it comes up (mostly
        # the controller's wait for its first pass) while one at a time runs
        cluster = Cluster(os.path.join(scratch, "cluster"))

        def come_up():
            try:
                started["error"] = cluster.start()
            except Exception as e:  # noqa: BLE001
                started["error"] = str(e)

        starter = threading.Thread(target=come_up)
        starter.start()
    try:
        for name, jobs in (("serial", 1), ("pool", cores)):
            if name == "pool" and starter:
                starter.join(60)
            runs = os.path.join(scratch, name)
            service = Service(SERVICE, ["--engine", engine, "--runs", runs, "--jobs", str(jobs)])
            try:
                wall = (one_at_a_time if name == "serial" else at_once)(service, text)
            finally:
                service.stop()
            figures[name] = (wall, processor_time(runs))
        if cluster:
            error = started.get("error", "it gave no answer within 60 s")
            if error:
                raise Failure("the one-node cluster did not come up: %s" % error)
            spool = os.path.join(scratch, "spool")
            service = Service(SERVICE, ["--backend", "slurm", "--spool", spool, "--engine", engine], cluster.env)
            try:
                wall = at_once(service, text)
            finally:
                service.stop()
            figures["slurm"] = (wall, processor_time(os.path.join(spool, "runs")))
    except Failure as e:
        print("FAIL: %s" % e)
        return 1
    finally:
        if starter:
            starter.join(60)
        if cluster:
            cluster.stop()
        shutil.rmtree(scratch, ignore_errors=True)
    with open("/proc/loadavg") as f:
        load = f.read().split()[0]
    speedup = figures["serial"][0] / figures["pool"][0]
    line = "bench_webservice: %d runs of %s, %d cores, load %s:" % (RUNS, os.path.basename(INPUT), cores, load)
    for name in ("serial", "pool", "slurm"):
        if name in figures:
            line += " %s wall %.2f s cpu %.2f s;" % (name, figures[name][0], figures[name][1])
    line += " pool speed-up %.2f (target >= %.2f, %s)" % (
        speedup, 0.6 * cores, "met" if speedup >= 0.6 * cores else "MISSED")
    failed = speedup * 10 < 0.6 * cores
    if "slurm" in figures:
        ratio = figures["slurm"][0] / figures["pool"][0]
        line += ", slurm/pool wall %.2f (target <= 1.5, %s)" % (ratio, "met" if ratio <= 1.5 else "MISSED")
        failed = failed or ratio > 15
    print(line)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
