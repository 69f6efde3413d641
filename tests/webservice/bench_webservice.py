#!/usr/bin/env python3
"""64 remote runs through tarvel_webservice, of the demo deck (about 0.06 s of engine)
or, with "long", of the same deck over ten times the time (about 0.5 s): sent at once to
the local pool, to Slurm with a job per run and to the Slurm backend's workers on a
one-node cluster started here, and (the demo deck) one at a time; wall and processor time
of each (the engines' own, noted by the job wrapper). Targets: the pool's speed-up over
one at a time at least 0.6 x the cores it was given; the workers' wall time within 1.5 x
the pool's on the demo deck and 1.1 x on the longer one. Fails only ten times beyond a
target. Without root or the Slurm packages the Slurm rounds are left out, saying why.
   bench_webservice.py SERVICE ENGINE INPUT [long]"""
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
DECK = "long" if sys.argv[4:5] == ["long"] else "demo"
RUNS = 64
LONG = (b"greal tend=20.5m", b"greal tend=200m")
# between status calls of a run: one run waits 10 ms; 32 at once wait 100 ms each, which
# is 640 calls a second (the backend starts a waiting run as one ends, not as it is seen)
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
        if not os.path.exists(os.path.join(runs, folder, ".times")):
            continue  # a warm-up run removed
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


def measure(service, text, runs, serial=False):
    """Wall and processor time of RUNS runs of the text; the run folders go."""
    before = set(os.listdir(runs)) if os.path.isdir(runs) else set()
    wall = (one_at_a_time if serial else at_once)(service, text)
    cpu = processor_time(runs) if not before else sum_new(runs, before)
    return wall, cpu


def sum_new(runs, before):
    scratch = runs + ".measured"
    os.makedirs(scratch, exist_ok=True)
    for folder in set(os.listdir(runs)) - before:
        os.rename(os.path.join(runs, folder), os.path.join(scratch, folder))
    cpu = processor_time(scratch)
    shutil.rmtree(scratch, ignore_errors=True)
    return cpu


def pool_round(scratch, engine, name, jobs, text, serial=False):
    runs = os.path.join(scratch, name)
    service = Service(SERVICE, ["--engine", engine, "--runs", runs, "--jobs", str(jobs)])
    try:
        return measure(service, text, runs, serial)
    finally:
        service.stop()
        shutil.rmtree(runs, ignore_errors=True)


def main():
    cores = len(os.sched_getaffinity(0))
    scratch = tempfile.mkdtemp(prefix="bench-webservice-")
    engine = wrapper(scratch)
    with open(INPUT, "rb") as f:
        text = f.read()
    if DECK == "long":
        text = text.replace(*LONG)
    figures = {}
    missing = lacking()
    cluster, starter, started = None, None, {}
    if missing:
        print("bench_webservice: no Slurm rounds, this machine lacks %s" % missing)
    else:
        # the node has the cores the pool was given, a job slot each; it comes up (mostly
        # the controller's wait for its first pass) while the pool runs
        cluster = Cluster(os.path.join(scratch, "cluster"))

        def come_up():
            try:
                started["error"] = cluster.start()
            except Exception as e:  # noqa: BLE001
                started["error"] = str(e)

        starter = threading.Thread(target=come_up)
        starter.start()
    try:
        if DECK == "demo":
            figures["serial"] = pool_round(scratch, engine, "serial", 1, text, serial=True)
        figures["pool"] = pool_round(scratch, engine, "pool", cores, text)
        if cluster:
            starter.join(60)
            error = started.get("error", "it gave no answer within 60 s")
            if error:
                raise Failure("the one-node cluster did not come up: %s" % error)
            for mode in ("workers", "jobs"):
                spool = os.path.join(scratch, mode)
                service = Service(SERVICE, ["--backend", "slurm", "--slurm-mode", mode, "--spool", spool,
                                            "--engine", engine, "--cpus-per-worker", str(cores), "--max-workers", "1",
                                            "--worker-idle", "1"], cluster.env)
                try:
                    if mode == "workers":
                        # a worker that runs already, as on a service in use (one comes within a
                        # pass); it stays while runs come within a second of each other
                        warm = service.run(text)["result"]["procid"]
                        finish(service, warm, ONE_PAUSE)
                        service.call("solverCleanup", params={"procid": warm})
                    figures[mode] = measure(service, text, os.path.join(spool, "runs"))
                finally:
                    service.stop()
                # the worker holds its processors until idle
                end = time.monotonic() + 15
                while cluster.jobs() and time.monotonic() < end:
                    time.sleep(0.05)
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
    failed = False
    limit = 1.5 if DECK == "demo" else 1.1
    parts = ["%s wall %.2f s cpu %.2f s" % ((name,) + figures[name])
             for name in ("serial", "pool", "workers", "jobs") if name in figures]
    pool = figures["pool"][0]
    if "serial" in figures:
        speedup = figures["serial"][0] / pool
        parts.append("pool speed-up %.2f (target >= %.2f, %s)" % (
            speedup, 0.6 * cores, "met" if speedup >= 0.6 * cores else "MISSED"))
        failed = speedup * 10 < 0.6 * cores
    if "workers" in figures:
        ratio = figures["workers"][0] / pool
        parts.append("workers/pool wall %.2f (target <= %.1f, %s); a job per run/pool %.2f" % (
            ratio, limit, "met" if ratio <= limit else "MISSED", figures["jobs"][0] / pool))
        failed = failed or ratio > 10 * limit
    print("bench_webservice: %d runs of the %s deck, %d cores, load %s: %s" % (RUNS, DECK, cores, load, "; ".join(parts)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
