"""A web service as a child of a test: started on a free loopback port, called with
plain blocking sockets, ended by SIGTERM within a bound."""
import base64
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import stat
import tempfile
import threading
import time
import urllib.parse
import zlib


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def until(condition, bound, what):
    """condition()'s first true value within `bound` seconds; else fails naming `what` did not happen."""
    end = time.monotonic() + bound
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise Failure("%s within %d s" % (what, bound))


def read_to_end(s, piece=65536):
    """What the socket receives until its peer closes it."""
    got = b""
    while True:
        chunk = s.recv(piece)
        if not chunk:
            return got
        got += chunk


class Service:
    def __init__(self, program, args, env=None):
        self.proc = subprocess.Popen([program, "--port", "0"] + args, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, env=env)
        line = self.proc.stdout.readline().decode()
        if not line.startswith("port "):
            self.proc.kill()
            raise Failure("%s did not start: %r %s" % (program, line, self.proc.stderr.read().decode()[-2000:]))
        self.port = int(line.split()[1])

    def check_alive(self):
        """Fails, with the service's last words, when it has ended."""
        if self.proc.poll() is not None:
            raise Failure("the service ended with %d: %s" % (self.proc.returncode,
                                                              self.proc.stderr.read().decode(errors="replace")[-2000:]))

    def request(self, method, http="GET", params=None, timeout=30, headers=None, body=None):
        """The status and the reply of a method; `headers` are added to the request's, a
        `body` of bytes is sent in place of the parameters' JSON."""
        params = params or {}
        path = "/api/" + method
        if body is None:
            body = b""
            if http == "GET" and params:
                path += "?" + urllib.parse.urlencode(params)
            elif http == "POST":
                body = json.dumps(params).encode()
        extra = "".join("%s: %s\r\n" % item for item in (headers or {}).items())
        head = ("%s %s HTTP/1.0\r\nHost: 127.0.0.1:%d\r\nContent-Type: application/json\r\n%s"
                "Content-Length: %d\r\n\r\n" % (http, path, self.port, extra, len(body))).encode()
        with socket.create_connection(("127.0.0.1", self.port), timeout=timeout) as s:
            s.sendall(head + body)
            reply = read_to_end(s, 1 << 20)
        status = int(reply.split(b" ", 2)[1])
        return status, json.loads(reply.split(b"\r\n\r\n", 1)[1])

    def call(self, method, http="GET", params=None, timeout=30):
        return self.request(method, http, params, timeout)[1]

    def run(self, text):
        """runSolver of the input text; the reply."""
        return self.call("runSolver", "POST", {"cfbase64": base64.b64encode(text).decode()})

    def wait(self, procid, bound):
        """solverStatus until FINISHED within `bound` seconds; the result."""
        end = time.monotonic() + bound
        while time.monotonic() < end:
            reply = self.call("solverStatus", params={"procid": procid})
            if reply.get("code") != "SUCCESS":
                raise Failure("solverStatus of %s: %s" % (procid, reply))
            if reply["result"]["status"] == "FINISHED":
                return reply["result"]
            time.sleep(0.05)
        raise Failure("run %s did not finish within %d s" % (procid, bound))

    def result(self, procid, kind):
        reply = self.call("solverResult", params={"procid": procid, "resultKind": kind})
        if reply.get("code") != "SUCCESS":
            raise Failure("solverResult %s of %s: %s" % (kind, procid, reply))
        return base64.b64decode(reply["result"]["base64"])

    def run_at_once(self, texts):
        """runSolver of every text from threads of their own at once; the procids."""
        ids, errors = [None] * len(texts), []

        def send(i):
            try:
                reply = self.run(texts[i])
                ids[i] = reply["result"]["procid"] if reply.get("code") == "SUCCESS" else None
                if ids[i] is None:
                    errors.append(reply)
            except Exception as e:  # noqa: BLE001
                errors.append(e)

        threads = [threading.Thread(target=send, args=(i,)) for i in range(len(texts))]
        for t in threads:
            t.start()
        for t in threads:
            t.join(60)
        if errors or None in ids:
            raise Failure("runSolver refused: %s" % errors[:3])
        return ids

    def kill(self):
        """SIGKILL, as a crash would end it."""
        self.proc.kill()
        self.proc.wait(10)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(5)
                raise Failure("the service did not end within 15 s of SIGTERM")
            if self.proc.returncode != 0:
                raise Failure("the service ended with %d: %s" % (self.proc.returncode,
                                                                  self.proc.stderr.read().decode(errors="replace")[-2000:]))


def run_steps(prefix, steps):
    """Runs each step with a scratch folder removed at the end; the exit code, PASS or the failure printed."""
    scratch = tempfile.mkdtemp(prefix=prefix)
    try:
        for step in steps:
            step(scratch)
    except Failure as e:
        print("FAIL: %s" % e)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("PASS")
    return 0


def package(records):
    """A project file holding the (name, bytes) records."""
    payload = b""
    for name, data in records:
        encoded = name.encode("utf-16-be")
        payload += struct.pack(">I", len(encoded)) + encoded + struct.pack(">I", len(data)) + data
    return struct.pack(">I", len(payload)) + zlib.compress(payload)


def local_outputs(engine, text, names):
    """The named output files of the engine run here on the input."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "tmp.in"), "wb") as f:
            f.write(text)
        subprocess.run([engine, "tmp.in"], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=60, check=False)
        out = {}
        for name in names:
            with open(os.path.join(folder, name), "rb") as f:
                out[name] = f.read()
        return out


def write_script(path, text):
    """An executable script every user may run (the cluster's jobs included)."""
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, stat.S_IRWXU | stat.S_IRGRP | stat.S_IXGRP | stat.S_IROTH | stat.S_IXOTH)
    return path


def pid_alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False
