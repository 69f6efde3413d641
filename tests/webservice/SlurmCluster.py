"""A one-node Slurm cluster in a scratch folder: munged with a copy of the installed
key, slurmctld and slurmd in the foreground on free ports, everything under the folder
and stopped at the end. Started, it has run a first job, so the scheduler's first pass
after its start is behind it."""
import os
import shutil
import signal
import socket
import subprocess
import time

MUNGE_KEY = "/etc/munge/munge.key"
# A node with an epilog reports each job's end in a message of its own, on which the
# controller schedules at once; without one the freed processor waits for the pass of
# the second.
EPILOG = "/bin/true"
PROGRAMS = ("munged", "slurmctld", "slurmd", "sbatch", "squeue", "scancel", "srun", "sinfo")


def lacking():
    """What this machine lacks for the cluster, or None."""
    if os.geteuid() != 0:
        return "root (the test cluster's daemons run as root)"
    missing = [p for p in PROGRAMS if not shutil.which(p, path=os.environ.get("PATH", "") + ":/usr/sbin")]
    if missing:
        return "the programs %s (packages slurm-wlm and munge)" % ", ".join(missing)
    if not os.path.isfile(MUNGE_KEY):
        return "the munge key %s" % MUNGE_KEY
    return None


def free_ports(count):
    sockets = []
    for _ in range(count):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        sockets.append(s)
    ports = [s.getsockname()[1] for s in sockets]
    for s in sockets:
        s.close()
    return ports


class Cluster:
    def __init__(self, folder):
        self.folder = folder
        self.node = socket.gethostname().split(".")[0]
        self.conf = os.path.join(folder, "slurm.conf")
        self.env = dict(os.environ, SLURM_CONF=self.conf, PATH=os.environ.get("PATH", "") + ":/usr/sbin")
        self.daemons = {}

    def path(self, name):
        return os.path.join(self.folder, name)

    def write_config(self):
        ctld, slurmd = free_ports(2)
        for sub in ("state", "slurmd"):
            os.makedirs(self.path(sub), exist_ok=True)
        text = """ClusterName=tarveltest{ctld}
SlurmctldHost={node}(127.0.0.1)
SlurmctldPort={ctld}
SlurmdPort={slurmd}
AuthType=auth/munge
AuthInfo=socket={sock}
CredType=cred/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SlurmUser=root
SlurmdUser=root
ReturnToService=2
StateSaveLocation={state}
SlurmdSpoolDir={spool}
SlurmctldPidFile={dir}/slurmctld.pid
SlurmdPidFile={dir}/slurmd.pid
SlurmctldLogFile={dir}/slurmctld.log
SlurmdLogFile={dir}/slurmd.log
SchedulerParameters=sched_interval=1
Epilog={epilog}
MessageTimeout=5
NodeName={node} NodeAddr=127.0.0.1 CPUs={cpus} State=UNKNOWN
PartitionName=tarvel Nodes=ALL Default=YES MaxTime=INFINITE State=UP
""".format(ctld=ctld, slurmd=slurmd, node=self.node, sock=self.path("munge.sock"), state=self.path("state"),
           spool=self.path("slurmd"), dir=self.folder, cpus=len(os.sched_getaffinity(0)), epilog=EPILOG)
        with open(self.conf, "w") as f:
            f.write(text)

    def spawn(self, name, argv):
        log = open(self.path(name + ".out"), "wb")
        self.daemons[name] = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=log, env=self.env)

    def start(self, bound=30):
        """Starts the cluster and waits until a job runs; an error text or None."""
        os.makedirs(self.folder, exist_ok=True)
        key = self.path("munge.key")
        shutil.copyfile(MUNGE_KEY, key)
        os.chmod(key, 0o600)
        self.spawn("munged", ["munged", "-F", "--force", "-S", self.path("munge.sock"), "--key-file=" + key,
                              "--pid-file=" + self.path("munged.pid"), "--log-file=" + self.path("munged.log"),
                              "--seed-file=" + self.path("munged.seed")])
        self.write_config()
        end = time.monotonic() + bound
        while not os.path.exists(self.path("munge.sock")):
            if time.monotonic() > end or self.daemons["munged"].poll() is not None:
                return "munged did not start: " + self.tail("munged.out") + self.tail("munged.log")
            time.sleep(0.05)
        self.start_controller()
        self.spawn("slurmd", ["slurmd", "-D", "-N", self.node])
        while True:
            state = subprocess.run(["sinfo", "-h", "-N", "-o", "%T"], env=self.env, capture_output=True, text=True,
                                   timeout=15).stdout.strip()
            if state in ("idle", "mixed", "allocated"):
                return self.first_job(end)
            for name, p in self.daemons.items():
                if p.poll() is not None:
                    return "%s ended: %s" % (name, self.tail(name + ".out") + self.tail(name + ".log"))
            if time.monotonic() > end:
                return "the node is %r after %d s: %s" % (state, bound, self.tail("slurmctld.log"))
            time.sleep(0.1)

    def first_job(self, end):
        """Runs a job that does nothing to its end before `end`; an error text or None."""
        script = self.path("first-job.sh")
        with open(script, "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(script, 0o755)
        sent = subprocess.run(["sbatch", "--parsable", "--job-name=first-job", "--chdir=" + self.folder,
                               "--output=/dev/null", script], env=self.env, capture_output=True, text=True, timeout=15)
        job = sent.stdout.strip().split(";")[0]
        if sent.returncode != 0 or not job:
            return "sbatch of a first job failed: %s" % sent.stderr.strip()
        while time.monotonic() < end:
            queued = subprocess.run(["squeue", "--noheader", "--states=all", "--jobs=" + job, "--format=%T"],
                                    env=self.env, capture_output=True, text=True, timeout=15).stdout.strip()
            if queued in ("COMPLETED", ""):
                return None
            if queued not in ("PENDING", "CONFIGURING", "RUNNING", "COMPLETING"):
                return "the first job ended as %s: %s" % (queued, self.tail("slurmd.log"))
            time.sleep(0.05)
        return "the first job did not end in time: %s" % self.tail("slurmctld.log")

    def start_controller(self):
        self.spawn("slurmctld", ["slurmctld", "-D", "-i"])

    def stop_controller(self):
        self.stop_daemon("slurmctld")

    def stop_daemon(self, name):
        p = self.daemons.pop(name, None)
        if p and p.poll() is None:
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(15)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait(5)

    def tail(self, name):
        try:
            with open(self.path(name), errors="replace") as f:
                return f.read()[-1500:]
        except OSError:
            return ""

    def stop(self):
        for name in ("slurmd", "slurmctld", "munged"):
            self.stop_daemon(name)
