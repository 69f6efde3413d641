#!/usr/bin/env python3
"""The Slurm backend's answers to what goes wrong around a run, on a one-node cluster
started here: with a job per run, an sbatch that submits and answers late (the job is adopted, not left
running in a removed folder), a spool whose path holds Slurm's filename patterns, the
`--opt=value` form, a `.jobid` that is no job id, a circuit naming the backend's own
files as outputs, an almost-full spool, a worker bigger than the node, and the controller stopped (Slurm's own words, in
the reply with a job per run, in the run's standard error with workers).
Exits 77 (skipped) only when the machine lacks root or the packages.
   webservice_slurm_faults.py SERVICE ENGINE INPUT"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ServiceClient import Service, local_outputs, write_script  # noqa: E402
from SlurmCluster import check, run_test  # noqa: E402

SERVICE, ENGINE, INPUT = (os.path.abspath(a) for a in sys.argv[1:4])



def squeue(cluster, fmt, job):
    return subprocess.run(["squeue", "--noheader", "--states=all", "--jobs=" + job, "--format=" + fmt],
                          env=cluster.env, capture_output=True, text=True, timeout=15).stdout.strip()


def byte_equal(service, procid, expected, what):
    files = service.wait(procid, 60)["output_files"]
    check(sorted(files) == sorted(expected), "%s: the run lists %s, its standard error: %r"
          % (what, files, service.result(procid, "stderr")))
    for name in files:
        check(service.result(procid, name) == expected[name], "%s: %s differs from the local run's" % (what, name))
    check(service.result(procid, "exitcode") == b"0", "%s: exit code not 0: %r" % (what, service.result(procid, "stderr")))


def late_sbatch(scratch, cluster, text, expected):
    """sbatch submits at once and answers after the service's limit for it."""
    tools = os.path.join(scratch, "late-tools")
    os.mkdir(tools)
    for name in ("squeue", "scancel", "scontrol"):
        os.symlink(shutil.which(name, path=cluster.env["PATH"]), os.path.join(tools, name))
    write_script(os.path.join(tools, "sbatch"), '#!/bin/sh\nout=$("%s" "$@") || exit 1\nsleep 60\necho "$out"\n'
                 % shutil.which("sbatch", path=cluster.env["PATH"]))
    spool = os.path.join(scratch, "late-spool")
    service = Service(SERVICE, ["--engine", ENGINE, "--backend", "slurm", "--slurm-mode", "jobs", "--spool", spool,
                                "--slurm-tools", tools], cluster.env)
    try:
        began = time.monotonic()
        reply = service.run(text)
        spent = time.monotonic() - began
        # the limit is twice the cluster's MessageTimeout (5 s) and 2 s
        check(10 < spent < 25, "a late sbatch was answered after %.1f s" % spent)
        check(reply.get("code") == "SUCCESS", "the job a late sbatch made was not adopted: %s" % reply)
        procid = reply["result"]["procid"]
        with open(os.path.join(spool, "runs", procid, ".jobid")) as f:
            job = f.read().strip()
        byte_equal(service, procid, expected, "an adopted job")
        check(squeue(cluster, "%T", job) == "COMPLETED", "the adopted job %s did not complete" % job)
        service.call("solverCleanup", params={"procid": procid})
    finally:
        service.stop()


def odd_spool(scratch, cluster, text, expected):
    """Slurm's filename patterns in the spool's path, with and without a backslash (which
    turns Slurm's replacements off); the --opt=value form."""
    for name, mode in (("spool %j-%x", "jobs"), ("spool %j\\n", "jobs"), ("workers %j\\n", "workers")):
        spool = os.path.join(scratch, name)
        service = Service(SERVICE, ["--engine", ENGINE, "--backend", "slurm", "--slurm-mode=" + mode, "--spool=" + spool,
                                    "--sbatch-arg=--time=10", "--cpus-per-worker=1"], cluster.env)
        try:
            procid = service.run(text)["result"]["procid"]
            byte_equal(service, procid, expected, "a spool named %r, %s" % (name, mode))
            if mode == "jobs":
                with open(os.path.join(spool, "runs", procid, ".jobid")) as f:
                    job = f.read().strip()
                check(squeue(cluster, "%l", job) == "10:00", "--sbatch-arg=--time=10 did not set the time limit")
        finally:
            service.stop()


def oversized_worker(scratch, cluster, text):
    """A worker of more processors than the node has waits in Slurm for ever: the run it was
    meant for ends, saying why."""
    service = Service(SERVICE, ["--engine", ENGINE, "--backend", "slurm", "--spool", os.path.join(scratch, "big"),
                                "--cpus-per-worker", str(cluster.cpus + 1)], cluster.env)
    try:
        procid = service.run(text)["result"]["procid"]
        service.wait(procid, 10)
        err = service.result(procid, "stderr").decode(errors="replace")
        check(service.result(procid, "exitcode") == b"ERROR" and "PartitionConfig" in err,
              "a run for a worker bigger than the node: %r" % err)
    finally:
        service.stop()


def refusals(scratch, cluster, text):
    spool = os.path.join(scratch, "spool")
    service = Service(SERVICE, ["--engine", ENGINE, "--backend", "slurm", "--spool", spool], cluster.env)
    try:
        # a folder of an earlier service whose .jobid is no job id
        odd = os.path.join(spool, "runs", "run-planted")
        os.makedirs(odd)
        with open(os.path.join(odd, ".jobid"), "w") as f:
            f.write("--user=nobody\n")
        reply = service.call("solverStatus", params={"procid": "run-planted"})
        check(reply.get("code") == "E_NO_RUN", "a .jobid of --user=nobody: %s" % reply)

        for name in (".jobid", ".exitcode", ".stderr"):
            deck = text.replace(b"filename=dc.dat", b"filename=" + name.encode())
            reply = service.run(deck)
            check(reply.get("code") == "E_BAD_INPUT" and name in reply.get("msg", ""),
                  "a circuit writing %s: %s" % (name, reply))
    finally:
        service.stop()

    # a spool with 8 MB free: refused with a reason, not a run that fails without a word
    small = os.path.join(scratch, "small")
    os.mkdir(small)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=8M", "tmpfs", small], capture_output=True, text=True)
    check(mounted.returncode == 0, "a tmpfs for the full spool cannot be mounted: %s" % mounted.stderr)
    try:
        service = Service(SERVICE, ["--engine", ENGINE, "--backend", "slurm", "--spool", small], cluster.env)
        try:
            reply = service.run(text)
            check(reply.get("code") == "E_FULL" and "MB free" in reply.get("msg", ""), "an almost-full spool: %s" % reply)
        finally:
            service.stop()
    finally:
        subprocess.run(["umount", small], capture_output=True, timeout=30)


def controller_stopped(scratch, cluster, text):
    """The service's Slurm tools with Slurm's default MessageTimeout of 10 s, with which
    sbatch gives up on a stopped controller after about 9 s."""
    conf = cluster.path("client.conf")
    with open(cluster.conf) as f, open(conf, "w") as out:
        out.write(f.read().replace("MessageTimeout=5", "MessageTimeout=10"))
    env = dict(cluster.env, SLURM_CONF=conf)
    service = Service(SERVICE, ["--engine", ENGINE, "--backend", "slurm", "--slurm-mode", "jobs", "--spool",
                                os.path.join(scratch, "spool3")], env)
    workers = Service(SERVICE, ["--engine", ENGINE, "--backend", "slurm", "--spool", os.path.join(scratch, "spool4")], env)
    try:
        cluster.stop_controller()
        # a run waits for a worker, which Slurm does not take: the run ends, saying why
        began = time.monotonic()
        procid = workers.run(text)["result"]["procid"]
        workers.wait(procid, 15)
        spent = time.monotonic() - began
        err = workers.result(procid, "stderr").decode(errors="replace")
        check(spent < 10 and workers.result(procid, "exitcode") == b"ERROR" and "controller" in err,
              "a run waiting for a worker Slurm did not take, after %.1f s: %r" % (spent, err))
        began = time.monotonic()
        reply = service.run(text)
        spent = time.monotonic() - began
        check(spent < 10, "with the controller stopped the error came after %.1f s" % spent)
        msg = reply.get("msg", "")
        check(reply.get("code") == "E_SLURM" and "controller" in msg and "no answer" not in msg,
              "with the controller stopped the reply does not quote Slurm: %s" % reply)
    finally:
        service.stop()
        workers.stop()


def main(scratch, cluster):
    with open(INPUT, "rb") as f:
        text = f.read()
    expected = local_outputs(ENGINE, text, ["dc.dat", "ac.dat", "tr.dat"])
    refusals(scratch, cluster, text)
    odd_spool(scratch, cluster, text, expected)
    oversized_worker(scratch, cluster, text)
    late_sbatch(scratch, cluster, text, expected)
    controller_stopped(scratch, cluster, text)


if __name__ == "__main__":
    sys.exit(run_test("webservice-slurm-faults-", main))
