#!/usr/bin/env python3
"""The Slurm backend on a two-node cluster (two `slurmd -N` on this host, SlurmdTimeout
10 s, MessageTimeout 3 s: the controller finds a silent node down after SlurmdTimeout, at
its next ping, which waits MessageTimeout for an answer) started here: the slurmd of the node running a run is killed mid-run with the
job's processes, as a node failure would; the run ends FINISHED with "ERROR" and
NODE_FAIL in its standard error within SlurmdTimeout + 10 s, and the run on the other
node goes on. Exits 77 (skipped) only when the machine lacks root or the packages.
   webservice_slurm_nodes.py SERVICE ENGINE INPUT"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ServiceClient import Service, write_script  # noqa: E402
from SlurmCluster import check, run_test, until  # noqa: E402

SERVICE, ENGINE, INPUT = (os.path.abspath(a) for a in sys.argv[1:4])
SLURMD_TIMEOUT = 10




def node_of(cluster, job):
    return subprocess.run(["squeue", "--noheader", "--jobs=" + job, "--format=%N"], env=cluster.env,
                          capture_output=True, text=True, timeout=15).stdout.strip()


def main(scratch, cluster):
    engine = write_script(os.path.join(scratch, "engine.sh"),
                          '#!/bin/sh\ntouch .slow\nsleep 300\nexec "%s" "$@"\n' % ENGINE)
    spool = os.path.join(scratch, "spool")
    service = Service(SERVICE, ["--backend", "slurm", "--slurm-mode", "jobs", "--spool", spool, "--engine", engine], cluster.env)
    try:
        run(service, cluster, spool)
    finally:
        service.stop()


def run(service, cluster, spool):
    with open(INPUT, "rb") as f:
        text = f.read()
    ids = service.run_at_once([text, text])
    folders = [os.path.join(spool, "runs", p) for p in ids]
    until(lambda: all(os.path.exists(os.path.join(f, ".slow")) for f in folders), 30, "the two runs did not start")
    jobs = []
    for folder in folders:
        with open(os.path.join(folder, ".jobid")) as f:
            jobs.append(f.read().strip())
    nodes = [node_of(cluster, j) for j in jobs]
    check(sorted(nodes) == sorted(cluster.nodes), "the runs are not on both nodes: %s" % nodes)

    cluster.kill_node(nodes[0])
    began = time.monotonic()
    bound = SLURMD_TIMEOUT + 10
    service.wait(ids[0], bound)
    spent = time.monotonic() - began
    exitcode = service.result(ids[0], "exitcode")
    err = service.result(ids[0], "stderr").decode(errors="replace")
    print("node failure told after %.1f s: %r" % (spent, err.strip()[-200:]))
    check(exitcode == b"ERROR", "the run of the failed node: exit code %r" % exitcode)
    check("NODE_FAIL" in err, "the standard error does not name NODE_FAIL: %r" % err)
    reply = service.call("solverStatus", params={"procid": ids[1]})
    check(reply.get("result", {}).get("status") == "RUNNING", "the run on the other node: %s" % reply)
    for procid in ids:
        service.call("solverCleanup", params={"procid": procid})


if __name__ == "__main__":
    sys.exit(run_test("webservice-slurm-nodes-", main, nodes=2, cpus=1, slurmd_timeout=SLURMD_TIMEOUT,
                      message_timeout=3))
