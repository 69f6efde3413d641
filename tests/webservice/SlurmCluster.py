"""A Slurm cluster in a scratch folder: munged with a copy of the installed key,
slurmctld and one slurmd per node (`slurmd -N`, all on this host) in the foreground on
free ports, everything under the folder and stopped at the end. Started, it has run a
first job, so the scheduler's first pass after its start is behind it."""
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

from ServiceClient import Failure, check, until  # noqa: F401 (the tests take check and until from here)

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
    def __init__(self, folder, nodes=1, cpus=None, slurmd_timeout=300, message_timeout=5):
        """One node of this host's name, or `nodes` nodes tnode1, tnode2, ... of
        `cpus` processors each (default: those the test was given)."""
        self.folder = folder
        self.host = socket.gethostname().split(".")[0]
        self.nodes = [self.host] if nodes == 1 else ["tnode%d" % (i + 1) for i in range(nodes)]
        self.node = self.nodes[0]
        self.cpus = cpus or len(os.sched_getaffinity(0))
        self.slurmd_timeout = slurmd_timeout
        self.message_timeout = message_timeout
        self.conf = os.path.join(folder, "slurm.conf")
        self.env = dict(os.environ, SLURM_CONF=self.conf, PATH=os.environ.get("PATH", "") + ":/usr/sbin")
        self.daemons = {}

    def path(self, name):
        return os.path.join(self.folder, name)

    def write_config(self):
        ports = free_ports(1 + len(self.nodes))
        ctld = ports[0]
        os.makedirs(self.path("state"), exist_ok=True)
        nodes = ""
        for name, port in zip(self.nodes, ports[1:]):
            os.makedirs(self.path("slurmd-" + name), exist_ok=True)
            nodes += "NodeName=%s NodeHostname=%s NodeAddr=127.0.0.1 Port=%d CPUs=%d State=UNKNOWN\n" % (
                name, self.host, port, self.cpus)
        text = """ClusterName=tarveltest{ctld}
SlurmctldHost={host}(127.0.0.1)
SlurmctldPort={ctld}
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
SlurmdSpoolDir={dir}/slurmd-%n
SlurmctldPidFile={dir}/slurmctld.pid
SlurmdPidFile={dir}/slurmd-%n.pid
SlurmctldLogFile={dir}/slurmctld.log
SlurmdLogFile={dir}/slurmd-%n.log
SlurmdTimeout={slurmd_timeout}
SchedulerParameters=sched_interval=1
Epilog={epilog}
MessageTimeout={message_timeout}
{nodes}PartitionName=tarvel Nodes=ALL Default=YES MaxTime=INFINITE State=UP
""".format(ctld=ctld, host=self.host, nodes=nodes, sock=self.path("munge.sock"), state=self.path("state"),
           dir=self.folder, slurmd_timeout=self.slurmd_timeout, message_timeout=self.message_timeout, epilog=EPILOG)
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
        for name in self.nodes:
            self.start_node(name)
        while True:
            states = subprocess.run(["sinfo", "-h", "-N", "-o", "%T"], env=self.env, capture_output=True, text=True,
                                    timeout=15).stdout.split()
            if len(states) == len(self.nodes) and all(s in ("idle", "mixed", "allocated") for s in states):
                return self.first_job(end)
            state = " ".join(states)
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
                return "the first job ended as %s: %s" % (queued, self.tail("slurmd-%s.log" % self.node))
            time.sleep(0.05)
        return "the first job did not end in time: %s" % self.tail("slurmctld.log")

    def start_node(self, name):
        self.spawn("slurmd-" + name, ["slurmd", "-D", "-N", name])

    def kill_node(self, name):
        """Kills the node's slurmd and every process of the jobs it runs, as a node's
        failure would."""
        jobs = subprocess.run(["squeue", "--noheader", "--nodelist=" + name, "--format=%i"], env=self.env,
                              capture_output=True, text=True, timeout=15).stdout.split()
        p = self.daemons.pop("slurmd-" + name, None)
        if p:
            p.kill()
            p.wait(5)
        for pid in job_processes(self.conf, name, jobs):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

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

    def cancel_all(self, name):
        """Cancels the jobs of that name, when the controller answers."""
        try:
            subprocess.run(["scancel", "--name=" + name], env=self.env, capture_output=True, timeout=15)
        except subprocess.TimeoutExpired:
            pass

    def jobs(self):
        """The ids of the jobs still queued or running, or None without a controller."""
        try:
            done = subprocess.run(["squeue", "--noheader", "--format=%i"], env=self.env, capture_output=True,
                                  text=True, timeout=15)
        except subprocess.TimeoutExpired:
            return None
        return done.stdout.split() if done.returncode == 0 else None

    def stop(self):
        """Ends every job (what a killed node left too) and stops the daemons."""
        jobs = self.jobs() if "slurmctld" in self.daemons else None
        if jobs:
            subprocess.run(["scancel"] + jobs, env=self.env, capture_output=True, timeout=15)
            end = time.monotonic() + 15
            while self.jobs() and time.monotonic() < end:
                time.sleep(0.1)
        for name in ["slurmd-" + n for n in self.nodes] + ["slurmctld", "munged"]:
            self.stop_daemon(name)
        # a slurmstepd that outlived its slurmd, and what it ran
        for pid in processes(lambda env, cmd: ("SLURM_CONF=" + self.conf).encode() in env):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


def processes(wanted):
    """The pids of the processes for whose environment and command line wanted() is true."""
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                env = f.read().split(b"\0")
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                cmd = f.read()
        except OSError:
            continue
        if wanted(env, cmd):
            pids.append(int(entry))
    return pids


def job_processes(conf, node, jobs):
    """The pids of the processes of the node's jobs: their slurmstepd and what they run,
    of the cluster of that slurm.conf only (other tests' clusters number their jobs alike)."""
    return processes(lambda env, cmd: ("SLURM_CONF=" + conf).encode() in env and (
        ("SLURMD_NODENAME=%s" % node).encode() in env
        or any(cmd.startswith(("slurmstepd: [%s." % job).encode()) for job in jobs)))


def run_test(prefix, body, **options):
    """body(scratch, cluster) on a cluster (Cluster's options) started in a scratch folder,
    which goes at the end with the cluster's daemons and jobs. The exit code: 77 (skipped)
    naming what the machine lacks, 1 on a Failure or a cluster that does not come up, 0."""
    missing = lacking()
    if missing:
        print("SKIP: this machine lacks %s" % missing)
        return 77
    scratch = tempfile.mkdtemp(prefix=prefix)
    cluster = Cluster(os.path.join(scratch, "cluster"), **options)
    try:
        error = cluster.start()
        if error:
            raise Failure("the cluster did not come up: %s" % error)
        body(scratch, cluster)
    except Failure as e:
        print("FAIL: %s" % e)
        print(cluster.tail("slurmctld.log"))
        return 1
    finally:
        cluster.stop()
        shutil.rmtree(scratch, ignore_errors=True)
    print("PASS")
    return 0
