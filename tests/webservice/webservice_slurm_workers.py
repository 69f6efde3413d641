#!/usr/bin/env python3
"""The Slurm backend's worker mode on a one-node cluster started here: 64 runs sent at
once, taken by at most --max-workers worker jobs and each byte-equal to the engine's run
here; solverCleanup of a run a worker holds; a worker SIGKILLed mid-run (its run ends
"ERROR", told); the service started again while workers run; an idle worker ends.
Exits 77 (skipped) only when the machine lacks root or the packages.
   webservice_slurm_workers.py SERVICE ENGINE INPUT"""
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ServiceClient import Failure, Service, local_outputs, pid_alive, write_script  # noqa: E402
from SlurmCluster import check, processes, run_test, until  # noqa: E402

SERVICE, ENGINE, INPUT = (os.path.abspath(a) for a in sys.argv[1:4])
SLOW, PAUSE = b"* slow\n", b"# pause\n"
MAX_WORKERS, CPUS, IDLE = 4, 2, 3




def wrapper(scratch):
    """The engine; an input marked slow notes its pid in .slow and sleeps, one marked
    pause waits 3 s first."""
    return write_script(os.path.join(scratch, "engine.sh"),
                        '#!/bin/sh\nif grep -q "^\\* slow" tmp.in; then echo $$ > .slow.part; mv .slow.part .slow; '
                        'exec sleep 300; fi\nif grep -q "^# pause" tmp.in; then sleep 3; fi\nexec "%s" "$@"\n' % ENGINE)


def workers(cluster):
    """job id: state, of the worker jobs."""
    out = subprocess.run(["squeue", "--noheader", "--states=all", "--name=tarvel-worker", "--format=%i|%T"],
                         env=cluster.env, capture_output=True, text=True, timeout=15).stdout
    return dict(line.split("|") for line in out.split())


def live_workers(cluster):
    return [j for j, s in workers(cluster).items() if s in ("PENDING", "CONFIGURING", "RUNNING", "COMPLETING")]


def parent_pid(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("PPid:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def worker_pid(spool, job):
    """The worker process of this spool's worker job (other tests' clusters number their
    jobs alike). The keepers it forks for its engines show the same command line; the
    worker is the one whose parent is none of them, whatever the order of the ids."""
    found = set()
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                argv = f.read().split(b"\0")
        except OSError:
            continue
        if (b"--slurm-worker" in argv and argv[argv.index(b"--worker-id") + 1] == job.encode()
                and argv[argv.index(b"--spool") + 1] == spool.encode()):
            found.add(int(entry))
    workers = [pid for pid in found if parent_pid(pid) not in found]
    return workers[0] if len(workers) == 1 else None


def holder(spool, procid):
    """The worker job holding the run."""
    folder = os.path.join(spool, "workers")
    for job in os.listdir(folder):
        if os.path.isdir(os.path.join(folder, job)) and any(t.endswith("-" + procid) for t in os.listdir(os.path.join(folder, job))):
            return job
    return None


def slow_pid(spool, procid):
    path = os.path.join(spool, "runs", procid, ".slow")
    until(lambda: os.path.exists(path), 30, "the slow run did not start")
    with open(path) as f:
        return int(f.read())


def byte_equal(service, ids, expected):
    for procid in ids:
        files = service.wait(procid, 120)["output_files"]
        check(sorted(files) == sorted(expected), "run %s lists %s: %r" % (procid, files, service.result(procid, "stderr")))
        for name in files:
            check(service.result(procid, name) == expected[name], "%s of run %s differs from the local run's" % (name, procid))
        check(service.result(procid, "exitcode") == b"0", "run %s: exit code not 0" % procid)


def main(scratch, cluster):
    spool = os.path.join(scratch, "spool")
    args = ["--backend", "slurm", "--spool", spool, "--engine", wrapper(scratch), "--max-workers", str(MAX_WORKERS),
            "--cpus-per-worker", str(CPUS), "--worker-idle", str(IDLE)]
    services = [Service(SERVICE, args, cluster.env)]
    try:
        run(services, args, cluster, spool)
    finally:
        for service in services:
            service.stop()


def run(services, args, cluster, spool):
    service = services[0]
    with open(INPUT, "rb") as f:
        text = f.read()
    expected = local_outputs(ENGINE, text, ["dc.dat", "ac.dat", "tr.dat"])

    ids = service.run_at_once([text] * 64)
    byte_equal(service, ids, expected)
    seen = workers(cluster)
    check(0 < len(seen) <= MAX_WORKERS, "64 runs took %d worker jobs, at most %d wanted" % (len(seen), MAX_WORKERS))
    for procid in ids:
        service.call("solverCleanup", params={"procid": procid})

    # solverCleanup of a run a worker holds: its engine ends, its folder goes
    procid = service.run(SLOW)["result"]["procid"]
    pid = slow_pid(spool, procid)
    check(service.call("solverCleanup", params={"procid": procid}).get("code") == "SUCCESS", "solverCleanup failed")
    until(lambda: not pid_alive(pid), 5, "the engine of a cleaned-up run still runs")
    until(lambda: not os.path.exists(os.path.join(spool, "runs", procid)), 5, "the cleaned-up run's folder is left")

    # a worker SIGKILLed mid-run: its run ends, told
    procid = service.run(SLOW)["result"]["procid"]
    pid = slow_pid(spool, procid)
    job = until(lambda: holder(spool, procid), 5, "no worker holds the slow run")
    killed = until(lambda: worker_pid(spool, job), 5, "worker %s has no process" % job)
    os.kill(killed, signal.SIGKILL)
    try:
        service.wait(procid, 10)
    except Failure as e:
        raise Failure("%s: worker %s (pid %d, alive: %s), workers %s, engine alive: %s" % (
            e, job, killed, pid_alive(killed), workers(cluster), pid_alive(pid)))
    err = service.result(procid, "stderr").decode(errors="replace")
    check(service.result(procid, "exitcode") == b"ERROR", "the run of a killed worker: exit code not ERROR")
    check("worker job %s" % job in err and "FAILED" in err, "the run's standard error does not tell: %r" % err)
    until(lambda: not pid_alive(pid), 5, "the engine of a killed worker still runs")
    service.call("solverCleanup", params={"procid": procid})

    # the service started again while workers run
    ids = service.run_at_once([PAUSE + text] * 8)
    until(lambda: live_workers(cluster), 10, "no worker runs")
    service.stop()
    service = Service(SERVICE, args, cluster.env)
    services.append(service)
    byte_equal(service, ids, local_outputs(ENGINE, PAUSE + text, list(expected)))
    for procid in ids:
        service.call("solverCleanup", params={"procid": procid})

    # idle workers end, and leave nothing in the spool
    try:
        until(lambda: not live_workers(cluster), IDLE + 10, "idle workers did not end")
    except Failure as e:
        left = [open("/proc/%d/cmdline" % p, "rb").read().replace(b"\0", b" ")[:120] for p in processes(
            lambda env, cmd: ("SLURM_CONF=" + cluster.conf).encode() in env)]
        raise Failure("%s: %s, the spool's workers folder: %s, the jobs' processes: %s" % (
            e, workers(cluster), os.listdir(os.path.join(spool, "workers")), left))
    until(lambda: not [n for n in os.listdir(os.path.join(spool, "workers")) if n.isdigit()], 5,
          "ended workers left their folders")
    check(os.listdir(os.path.join(spool, "queue")) == [], "tokens are left in the queue")


if __name__ == "__main__":
    sys.exit(run_test("webservice-slurm-workers-", main, cpus=max(MAX_WORKERS * CPUS, len(os.sched_getaffinity(0)))))
