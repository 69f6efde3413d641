#!/usr/bin/env python3
"""TarvelServer from an installation that cannot be written (as root a read-only bind mount
in a mount namespace of this test's own, else its folders chmod'ed read-only), its projects
folder holding the RC low-pass demo: it starts, says which folder it could not make and why,
and solves the demo in the per-user ServerSideSimulation folder. Once without the
installation's run folder, once with it there but read-only.
server_readonly.py SOURCE_DIR STAGE_DIR"""
import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from read_only_folder import in_own_mount_namespace, read_only, writable_again  # noqa: E402

SOURCE, STAGE = (os.path.abspath(p) for p in sys.argv[1:3])
DEMO = "rc_lowpass.trvproj"


class Failure(Exception):
    pass


def install(root, with_run_folder):
    plugins = os.path.join(root, "server", "plugins")
    os.makedirs(plugins)
    shutil.copy2(os.path.join(STAGE, "TarvelServer"), root)
    staged = os.path.join(STAGE, "server", "plugins")
    for lib in os.listdir(staged):
        os.symlink(os.path.realpath(os.path.join(staged, lib)), os.path.join(plugins, lib))
    for name in ("data", "engine", "lib"):
        os.symlink(os.path.join(STAGE, name), os.path.join(root, name))
    os.symlink(os.path.join(STAGE, "lib"), os.path.join(root, "server", "lib"))
    os.makedirs(os.path.join(root, "TarvelGUIProjects"))
    shutil.copy(os.path.join(SOURCE, "data", "examples", DEMO), os.path.join(root, "TarvelGUIProjects"))
    if with_run_folder:
        os.makedirs(os.path.join(root, "ZefAppServerGUIXML", "ServerSideSimulation"))


def post(port, path, body):
    request = urllib.request.Request("http://127.0.0.1:%d%s" % (port, path), data=json.dumps(body).encode(),
                                     headers={"Content-Type": "application/json"}, method="POST")
    with urllib.request.urlopen(request, timeout=60) as answer:
        return json.loads(answer.read())


def case(work, with_run_folder):
    root = os.path.join(work, "install")
    home = os.path.join(work, "home")
    os.makedirs(home)
    install(root, with_run_folder)
    read_only(root, Failure)
    server = None
    try:
        err = open(os.path.join(work, "err"), "wb+")
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), QT_QPA_PLATFORM="offscreen")
        server = subprocess.Popen([os.path.join(root, "TarvelServer"), "--listen", "127.0.0.1:0"], env=env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=err)
        end = time.monotonic() + 30
        port = None
        while port is None:
            line = server.stdout.readline().decode("utf-8", "replace")
            if not line:
                err.seek(0)
                raise Failure("TarvelServer ended (status %s) without listening: %s"
                              % (server.wait(), err.read().decode("utf-8", "replace")))
            if line.startswith("TarvelServer listening on http://127.0.0.1:"):
                port = int(line.rsplit(":", 1)[1].strip().rstrip("/"))
            if time.monotonic() > end:
                raise Failure("TarvelServer did not listen within 30 s")
        client = post(port, "/api/v1/clients", {})["client"]
        call = {"client": client, "component": "CircuitFileWS"}
        if post(port, "/api/v1/call", dict(call, method="loadFile", args=[DEMO])).get("result") is not True:
            raise Failure("the demo in the installation's projects folder does not open")
        log = post(port, "/api/v1/call", dict(call, method="solverOutput")).get("result", "")
        if "TARVEL: Program completed" not in log:
            raise Failure("the demo was not solved; the run's log:\n%s" % log)
        user = os.path.join(home, "data", "Kestrin", "TarvelServer", "ServerSideSimulation")
        found = glob.glob(os.path.join(user, "rc_lowpass_trvproj-*", "rc_trns.dat"))
        if len(found) != 1 or os.path.getsize(found[0]) == 0:
            raise Failure("no rc_trns.dat in %s: %s" % (user, found))
        server.send_signal(signal.SIGTERM)
        if server.wait(20) != 0:
            raise Failure("TarvelServer ended with status %d after SIGTERM" % server.returncode)
        err.seek(0)
        said = err.read().decode("utf-8", "replace")
        run_folder = os.path.join(root, "ZefAppServerGUIXML", "ServerSideSimulation")
        told = [l for l in said.splitlines() if run_folder in l and user in l and "instead" in l]
        if len(told) != 1 or not ("Read-only file system" in told[0] or "Permission denied" in told[0]):
            raise Failure("the log does not say once which run folder was taken and why:\n%s" % said)
        print("%s: solved in %s; told: %s" % ("with the run folder" if with_run_folder else "without it",
                                               os.path.dirname(found[0]), told[0]), flush=True)
    finally:
        if server and server.poll() is None:
            server.kill()
            server.wait()
        writable_again(root)


def main():
    for with_run_folder in (False, True):
        work = tempfile.mkdtemp(prefix="server-readonly-")
        try:
            case(work, with_run_folder)
        finally:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    in_own_mount_namespace()
    try:
        main()
    except Failure as failure:
        sys.exit("FAIL: %s" % failure)
    print("PASS")
