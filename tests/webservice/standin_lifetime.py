#!/usr/bin/env python3
"""The stand-in web service keeps serving whatever its input is (at its end, closed, a
terminal it may not read as a background job) and ends on SIGTERM, and on SIGINT when
that signal was not ignored at its start.   standin_lifetime.py STANDIN_PROGRAM"""
import os
import pty
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from readme_blocks import ends_within, process_state  # noqa: E402
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ServiceClient import read_to_end  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])
ARGS = ["--port", "0", "--idle-exit", "120"]


class Failure(Exception):
    pass


def serves(port):
    """True when GET /_control/log is answered with a success."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
            s.sendall(b"GET /_control/log HTTP/1.0\r\nHost: 127.0.0.1:%d\r\n"
                      b"Content-Type: application/json\r\nContent-Length: 0\r\n\r\n" % port)
            reply = read_to_end(s)
        return b'"SUCCESS"' in reply
    except OSError:
        return False


def check_serving(pid, port, case):
    # long enough for a read of the input, or its end, to have ended the program before
    time.sleep(0.5)
    if process_state(pid) in (None, "Z", "T", "t"):
        raise Failure("%s: the stand-in is %s" % (case, "stopped" if process_state(pid) in ("T", "t") else "gone"))
    if not serves(port):
        raise Failure("%s: the stand-in does not answer" % case)


def child_case(case, stop_signal, **popen):
    """The stand-in started by this test, its port read from its first line; when a shell
    starts it as a background job, the shell prints "pid N" and waits for it."""
    job = popen.pop("job", False)
    process = subprocess.Popen(popen.pop("command", [PROGRAM] + ARGS), stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True, **popen)
    try:
        port = None
        pid = None if job else process.pid
        while port is None or pid is None:
            line = process.stdout.readline()
            if line.startswith("port "):
                port = int(line.split()[1])
            elif line.startswith("pid "):
                pid = int(line.split()[1])
            else:
                raise Failure("%s: the stand-in printed %r" % (case, line))
        check_serving(pid, port, case)
        os.kill(pid, stop_signal)
        try:
            code = process.wait(10)
        except subprocess.TimeoutExpired:
            raise Failure("%s: still running 10 s after %s" % (case, signal.Signals(stop_signal).name))
        if code != 0:
            raise Failure("%s: exit status %d after %s" % (case, code, signal.Signals(stop_signal).name))
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def background_job_case(case, script, write_input, stop_signal):
    """The stand-in started with & by a shell on a terminal of its own (job control on);
    the shell prints the job's process id and waits for it."""
    shell = shutil.which("bash") or "sh"
    child, master = pty.fork()
    if child == 0:
        os.execv(shell, [shell, "-c", script, PROGRAM] + ARGS)
    output = b""
    pid = port = None
    try:
        end = time.monotonic() + 10
        while pid is None or port is None:
            if time.monotonic() > end:
                raise Failure("%s: no process id and port in %r" % (case, output))
            if select.select([master], [], [], 0.2)[0]:
                try:
                    output += os.read(master, 4096)
                except OSError:
                    raise Failure("%s: the shell ended: %r" % (case, output))
            found_pid = re.search(rb"pid (\d+)", output)
            found_port = re.search(rb"port (\d+)", output)
            pid = int(found_pid.group(1)) if found_pid else None
            port = int(found_port.group(1)) if found_port else None
        if write_input:
            os.write(master, b"typed while it runs\n")
        check_serving(pid, port, case)
        os.kill(pid, stop_signal)
        if not ends_within(pid, 10):
            raise Failure("%s: still running 10 s after %s" % (case, signal.Signals(stop_signal).name))
    finally:
        if pid and process_state(pid) not in (None, "Z"):
            os.kill(pid, signal.SIGKILL)
        try:
            os.kill(child, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(child, 0)
        os.close(master)


def main():
    child_case("input at its end, SIGTERM", signal.SIGTERM, stdin=subprocess.DEVNULL)
    child_case("input at its end, SIGINT", signal.SIGINT, stdin=subprocess.DEVNULL)
    child_case("input closed", signal.SIGTERM,
               command=["sh", "-c", 'exec "$0" "$@" <&-', PROGRAM] + ARGS)
    # a background job of a shell without job control: input /dev/null, SIGINT ignored
    child_case("background job of a script", signal.SIGTERM, stdin=subprocess.DEVNULL, job=True,
               command=["sh", "-c", '"$0" "$@" & echo "pid $!"; wait $!', PROGRAM] + ARGS)
    for write_input in (False, True):
        background_job_case("background job on a terminal%s" % (", input typed" if write_input else ""),
                            'set -m; "$0" "$@" & echo "pid $!"; wait', write_input, signal.SIGTERM)


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print("FAIL: %s" % failure)
        sys.exit(1)
    print("PASS")
