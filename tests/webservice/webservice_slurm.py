#!/usr/bin/env python3
"""tarvel_webservice with its Slurm backend, a job per run, on a one-node cluster started here in a
scratch folder: 16 runs sent at once, each scheduled by the controller and each output
byte-equal to the engine's run here; solverCleanup cancelling a running job; a job
cancelled by Slurm's own tools; a service started again over the spool; sbatch missing,
a spool that cannot be written, a slow or hung sbatch while other calls are answered,
and the controller stopped. Exits 77 (skipped) only
when the machine lacks root or the packages.   webservice_slurm.py SERVICE ENGINE INPUT"""
import os
import shutil
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ServiceClient import Service, local_outputs, write_script  # noqa: E402
from SlurmCluster import check, run_test, until  # noqa: E402

SERVICE, ENGINE, INPUT = (os.path.abspath(a) for a in sys.argv[1:4])
SLOW = b"* slow\n"




def jobs(cluster):
    """job id: state, for the cluster's runs."""
    out = subprocess.run(["squeue", "--noheader", "--states=all", "--name=tarvel-run", "--format=%i|%T"],
                         env=cluster.env, capture_output=True, text=True, timeout=15).stdout
    return dict(line.split("|") for line in out.split())


def job_of(spool, procid):
    with open(os.path.join(spool, "runs", procid, ".jobid")) as f:
        return f.read().strip()


def wrapper(scratch):
    """The engine, or a long sleep for an input marked slow, noted as begun in .slow."""
    return write_script(os.path.join(scratch, "engine.sh"),
                        '#!/bin/sh\nif grep -q "^\\* slow" tmp.in; then touch .slow; sleep 300; fi\nexec "%s" "$@"\n'
                        % ENGINE)


def slow_begun(spool, procid, what):
    """Waits until the slow run's script runs on the node: a job the controller has just
    allocated may not have started there yet, and one cancelled then is slow to end."""
    until(lambda: os.path.exists(os.path.join(spool, "runs", procid, ".slow")), 30, what)


def sixteen(service, cluster, spool, text, expected):
    ids = service.run_at_once([text] * 16)
    for procid in ids:
        files = service.wait(procid, 90)["output_files"]
        check(sorted(files) == sorted(expected), "run %s lists %s, not %s" % (procid, files, sorted(expected)))
        for name in files:
            check(service.result(procid, name) == expected[name], "%s of run %s differs from the local run's" % (name, procid))
        check(service.result(procid, "exitcode") == b"0", "run %s: exit code not 0" % procid)
    known = jobs(cluster)
    for procid in ids:
        job = job_of(spool, procid)
        check(known.get(job) == "COMPLETED", "job %s of run %s: %s at the controller" % (job, procid, known.get(job)))
    check(len({job_of(spool, p) for p in ids}) == 16, "16 runs had fewer jobs")
    return ids


def cancels(service, cluster, spool):
    procid = service.run(SLOW)["result"]["procid"]
    job = job_of(spool, procid)
    slow_begun(spool, procid, "the slow job did not run")
    check(service.call("solverCleanup", params={"procid": procid}).get("code") == "SUCCESS", "solverCleanup failed")
    until(lambda: jobs(cluster).get(job) in ("CANCELLED", None), 10, "solverCleanup did not cancel job %s" % job)
    # what the job's end writes into the folder is removed once it has left the queue
    until(lambda: not os.path.exists(os.path.join(spool, "runs", procid)), 10,
          "the run folder is left after solverCleanup")
    check(service.call("solverStatus", params={"procid": procid}).get("code") == "E_NO_RUN", "the run is still known")

    # a job Slurm ends
    procid = service.run(SLOW)["result"]["procid"]
    job = job_of(spool, procid)
    slow_begun(spool, procid, "the second slow job did not run")
    subprocess.run(["scancel", job], env=cluster.env, timeout=15, check=True)
    service.wait(procid, 15)
    check(service.result(procid, "exitcode") == b"ERROR", "a cancelled job's exit code is not ERROR")
    err = service.result(procid, "stderr").decode(errors="replace")
    check("CANCELLED" in err, "the standard error does not say Slurm cancelled the job: %r" % err)
    service.call("solverCleanup", params={"procid": procid})


def slow_sbatch(scratch, cluster, text, name, body, bound):
    """runSolver through a fake sbatch (`body` after it noted its start): other calls are
    answered meanwhile; the runSolver reply."""
    tools = os.path.join(scratch, name)
    os.mkdir(tools)
    started = os.path.join(tools, "started")
    for tool in ("squeue", "scancel", "scontrol"):
        os.symlink(shutil.which(tool, path=cluster.env["PATH"]), os.path.join(tools, tool))
    write_script(os.path.join(tools, "sbatch"), '#!/bin/sh\ntouch "%s"\n%s\n' % (started, body))
    service = Service(SERVICE, ["--backend", "slurm", "--slurm-mode", "jobs", "--spool", os.path.join(scratch, name + "-spool"),
                                "--slurm-tools", tools], cluster.env)
    try:
        replies = []
        sender = threading.Thread(target=lambda: replies.append((service.run(text), time.monotonic())))
        began = time.monotonic()
        sender.start()
        until(lambda: os.path.exists(started), 10, "%s: sbatch was not run" % name)
        for method, params in (("solverStatus", {"procid": "run-none"}), ("projects", None)):
            t = time.monotonic()
            reply = service.call(method, params=params, timeout=15)
            spent = time.monotonic() - t
            check(reply.get("code") in ("SUCCESS", "E_NO_RUN"), "%s: %s during sbatch: %s" % (name, method, reply))
            check(spent < 3, "%s: %s waited %.1f s for sbatch" % (name, method, spent))
        sender.join(20)
        check(replies, "%s: no runSolver reply within 20 s" % name)
        reply, at = replies[0]
        check(at - began < bound, "%s: runSolver answered after %.1f s" % (name, at - began))
        return reply
    finally:
        service.stop()


def faults(scratch, cluster, text):
    reply = slow_sbatch(scratch, cluster, text, "slow-sbatch", "sleep 5\necho 4242", 10)
    check(reply.get("code") == "SUCCESS" and reply["result"]["procid"].startswith("run-"),
          "a slow sbatch that takes the job: %s" % reply)
    # sbatch is ended after twice the cluster's MessageTimeout (5 s) and 2 s
    reply = slow_sbatch(scratch, cluster, text, "hung-sbatch", "exec sleep 60", 17)
    check(reply.get("code") == "E_SLURM" and "sbatch" in reply.get("msg", ""), "a hung sbatch: %s" % reply)
    check(os.listdir(os.path.join(scratch, "hung-sbatch-spool", "runs")) == [], "a refused run left its folder")

    empty = os.path.join(scratch, "no-tools")
    os.mkdir(empty)
    service = Service(SERVICE, ["--backend", "slurm", "--slurm-mode", "jobs", "--spool", os.path.join(scratch, "spool2"),
                                "--slurm-tools", empty], cluster.env)
    try:
        reply = service.run(text)
        check(reply.get("code") == "E_SLURM" and "sbatch" in reply.get("msg", ""), "sbatch missing: %s" % reply)
        check(os.listdir(os.path.join(scratch, "spool2", "runs")) == [], "a refused run left its folder")
    finally:
        service.stop()
    blocker = os.path.join(scratch, "a-file")
    open(blocker, "w").close()
    service = Service(SERVICE, ["--backend", "slurm", "--slurm-mode", "jobs", "--spool", os.path.join(blocker, "spool")], cluster.env)
    try:
        reply = service.run(text)
        check(reply.get("code") == "E_RUN", "a spool that cannot be made: %s" % reply)
    finally:
        service.stop()


def main(scratch, cluster):
    spool = os.path.join(scratch, "spool")
    args = ["--backend", "slurm", "--slurm-mode", "jobs", "--spool", spool, "--engine", wrapper(scratch), "--sbatch-arg", "--time=5"]
    services = [Service(SERVICE, args, cluster.env)]
    try:
        run(services, args, scratch, cluster, spool)
    finally:
        for service in services:
            service.stop()


def run(services, args, scratch, cluster, spool):
    service = services[0]
    with open(INPUT, "rb") as f:
        text = f.read()
    reply = service.call("solverStatus", params={"procid": "run-none"})
    check(reply.get("code") == "E_NO_RUN", "an unknown run: %s" % reply)
    first = service.run(text)["result"]["procid"]
    files = service.wait(first, 90)["output_files"]
    expected = local_outputs(ENGINE, text, files)
    sixteen(service, cluster, spool, text, expected)
    cancels(service, cluster, spool)

    # started again between runSolver and solverStatus
    procid = service.run(text)["result"]["procid"]
    service.stop()
    service = Service(SERVICE, args, cluster.env)
    services.append(service)
    service.wait(procid, 90)
    for name in expected:
        check(service.result(procid, name) == expected[name], "after the restart %s differs" % name)

    faults(scratch, cluster, text)

    cluster.stop_controller()
    began = time.monotonic()
    reply = service.run(text)
    spent = time.monotonic() - began
    check(reply.get("code") == "E_SLURM" and reply.get("msg"), "with the controller stopped: %s" % reply)
    check(spent < 10, "the error came after %.1f s" % spent)
    print("controller stopped: %r after %.1f s" % (reply["msg"], spent))


if __name__ == "__main__":
    sys.exit(run_test("webservice-slurm-", main))
