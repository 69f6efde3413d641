#!/usr/bin/env python3
"""Close requests from the window system while a dialog waits on a web service that
hangs or trickles (a small server of this test on loopback): the Publish Wizard during
its upload (a hang, then a trickle of one byte a second, then a click on its Cancel
button), View Published Projects during Fetch and Use Remote Solver during Validate. Each window must be gone within 1 s of the
request, and the project stays as it was (File > Quit asks nothing).
publish_cancel.py BUILD_DIR"""
import json
import os
import re
import shutil
import socket
import tempfile
import threading
import time

from publish_run import start_on_copy
from tarvel_e2e import Failure, Session, run

KEY = "e2e-cancel-key-5150"
# No answer of the server lasts longer, whatever the test does.
SERVER_LIFETIME = 120
GONE_WITHIN = 1.0
WAIT_BEFORE_CLOSE = 2.0


class HostileServer:
    """Answers "solverVersion" at once unless told otherwise; the methods in `stall`
    hang ("hang": no byte at all) or trickle ("trickle": a header announcing 100 kB,
    then one byte a second) until the server stops."""

    def __init__(self):
        self.stall = {}
        self.seen = []  # (time, method)
        self.stopping = threading.Event()
        self.deadline = time.monotonic() + SERVER_LIFETIME
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.listener.settimeout(0.2)
        self.url = "http://127.0.0.1:%d/api" % self.listener.getsockname()[1]
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while not self.stopping.is_set() and time.monotonic() < self.deadline:
            try:
                conn, _ = self.listener.accept()
            except socket.timeout:
                continue
            threading.Thread(target=self._answer, args=(conn,), daemon=True).start()

    def _read_request(self, conn):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = conn.recv(65536)
            if not chunk:
                return None
            data += chunk
        head, body = data.split(b"\r\n\r\n", 1)
        length = 0
        for line in head.split(b"\r\n")[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value.strip())
        while len(body) < length:
            chunk = conn.recv(65536)
            if not chunk:
                break
            body += chunk
        path = head.split(b" ")[1].decode().split("?")[0]
        return path.rsplit("/", 1)[-1]

    def _answer(self, conn):
        conn.settimeout(1.0)
        try:
            method = self._read_request(conn)
            if method is None:
                return
            self.seen.append((time.monotonic(), method))
            mode = self.stall.get(method)
            if mode == "hang":
                while not self.stopping.wait(0.2) and time.monotonic() < self.deadline:
                    pass
            elif mode == "trickle":
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n")
                while not self.stopping.wait(1.0) and time.monotonic() < self.deadline:
                    conn.sendall(b" ")
            else:
                result = {"solver_name": "Hostile", "solver_version": "1"} if method == "solverVersion" else {}
                body = json.dumps({"code": "SUCCESS", "result": result}).encode()
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                             b"Content-Length: %d\r\n\r\n%s" % (len(body), body))
        except OSError:
            pass  # the program went away
        finally:
            conn.close()

    def wait_for(self, method, since, timeout=60):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if any(t >= since and m == method for t, m in self.seen):
                return
            time.sleep(0.05)
        raise Failure("the program sent no %s (requests seen: %s)" % (method, [m for _, m in self.seen]))

    def stop(self):
        self.stopping.set()
        self.thread.join(5)
        self.listener.close()


def close_and_time(s, title):
    """Sends the close request; gives the seconds until the window left the screen."""
    start = time.monotonic()
    s.close_window(title)
    s.wait_gone(kind="window", text=title, timeout=10 + WAIT_BEFORE_CLOSE)
    return time.monotonic() - start


def publish_until_upload(s, server, out, mode):
    server.stall = {"uploadProject": mode}
    s.menu("File", "Publish")
    s.find(kind="window", text="Publish Wizard")
    s.click(kind="widget", cls="QPushButton", text=re.compile("Next"), enabled=True)
    s.find(kind="widget", name="editableVariableSelector")
    s.click(kind="widget", cls="QPushButton", text=re.compile("Next"), enabled=True)
    s.type_into(out, kind="widget", name="txtOutputPath")
    s.type_into(server.url, kind="widget", name="txtPublishServer")
    s.click(kind="widget", cls="QPushButton", text=re.compile("Next"), enabled=True)
    since = time.monotonic()
    s.click(kind="widget", cls="QPushButton", text=re.compile("Next"), enabled=True)
    server.wait_for("uploadProject", since)
    time.sleep(WAIT_BEFORE_CLOSE)


def dialog_until_stopped(s, server, menu, title, url_field, button, method, mode):
    """Opens the dialog, types the server's URL, clicks the button whose call stalls, and
    closes the dialog 2 s into the call; gives the seconds until it was gone."""
    server.stall = {method: mode}
    s.menu(*menu)
    s.find(kind="window", text=title)
    s.type_into(server.url, kind="widget", name=url_field)
    since = time.monotonic()
    s.click(kind="widget", name=button)
    server.wait_for(method, since)
    time.sleep(WAIT_BEFORE_CLOSE)
    return close_and_time(s, title)


def test(build):
    scratch = tempfile.mkdtemp(prefix="publish-cancel-", dir=build)
    copy = os.path.join(scratch, "copy", "rc_lowpass.trvproj")
    os.makedirs(os.path.dirname(copy))
    shutil.copy(os.path.join(build, "stage", "data", "examples", "rc_lowpass.trvproj"), copy)
    before = open(copy, "rb").read()
    out = os.path.join(scratch, "out")
    server = HostileServer()
    times = {}
    try:
        with Session(build, os.path.join(build, "e2e", "publish_cancel")) as s:
            start_on_copy(s, copy, KEY)

            for mode in ("hang", "trickle"):
                publish_until_upload(s, server, out, mode)
                times["Publish Wizard, %s upload" % mode] = close_and_time(s, "Publish Wizard")

            # the run shows its page and log; Cancel is a working button
            publish_until_upload(s, server, out, "hang")
            start = time.monotonic()
            s.click(kind="widget", cls="QPushButton", window="Publish Wizard", text=re.compile("Cancel"), enabled=True)
            s.wait_gone(kind="window", text="Publish Wizard", timeout=10 + WAIT_BEFORE_CLOSE)
            times["Publish Wizard, Cancel clicked during a hanging upload"] = time.monotonic() - start

            times["View Published Projects, hanging fetch"] = dialog_until_stopped(
                s, server, ("View", "Published Projects"), "View Published Projects", "txtPublishServer", "cmdFetch",
                "projects", "hang")
            times["Use Remote Solver, trickling validation"] = dialog_until_stopped(
                s, server, ("File", "Use Remote Solver"), "Use Remote Solver", "txtRemoteSolverURL",
                "cmdValidateRemoteSolver", "solverVersion", "trickle")

            for what, seconds in times.items():
                print("%s: gone %.2f s after the close request (limit %.1f s)" % (what, seconds, GONE_WITHIN))
            slow = {w: t for w, t in times.items() if t > GONE_WITHIN}
            if slow:
                raise Failure("windows stayed past %.1f s: %s" % (GONE_WITHIN, slow))
            if open(copy, "rb").read() != before:
                raise Failure("the project file changed")
            # nothing to save: the project is as it was
            s.quit()
    finally:
        server.stop()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    run(test)
