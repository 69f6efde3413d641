#!/usr/bin/env python3
"""tarvel_webservice as a team shares it: run ids that a restart never hands out again,
requests of other sites' pages refused, large results streamed, bounded run folders,
the request deadline and the checks of names and bodies.
   webservice_runs.py SERVICE"""
import base64
import json
import os
import re
import signal
import socket
import ssl
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ServiceClient import Failure, Service, check, package, read_to_end, run_steps, until, write_script  # noqa: E402

SERVICE = os.path.abspath(sys.argv[1])
# The engine runs its input as a shell script.
ENGINE = '#!/bin/sh\n. ./"$1"\n'
DONE = b'echo "TARVEL: Program completed"\n'


def code(reply):
    return reply.get("code")


def procid_of(reply):
    check(code(reply) == "SUCCESS", "runSolver: %s" % reply)
    return reply["result"]["procid"]


def end_group(pid_file):
    """Ends the group of the engine whose pid the file holds, if that engine still runs: a
    group ID whose members are gone may name another program's group by now."""
    try:
        with open(pid_file) as f:
            pid = int(f.read())
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            if not f.read().startswith(b"sleep\0") or os.getpgid(pid) != pid:
                return
        os.killpg(pid, signal.SIGKILL)
    except (OSError, ValueError):
        pass


def restart(scratch, engine):
    """Ids stay with their runs over a restart; none is handed out again."""
    runs = os.path.join(scratch, "restart-runs")
    going_pid = os.path.join(scratch, "going.pid")
    args = ["--engine", engine, "--runs", runs]
    service = Service(SERVICE, args)
    try:
        done = procid_of(service.run(b"echo first run\n" + DONE))
        check(re.fullmatch(r"run-[0-9a-f]{32}", done), "not a run id of 128 random bits: %r" % done)
        service.wait(done, 30)
        going = procid_of(service.run(b"echo $$ > %s\nexec sleep 300\n" % going_pid.encode()))
        until(lambda: os.path.exists(going_pid), 10, "the second run did not start")
        service.kill()
        again = Service(SERVICE, args)
        try:
            new = procid_of(again.run(b"echo second run\n" + DONE))
            check(new not in (done, going), "a restart handed out an old id again: %s" % new)
            again.wait(new, 30)
            check(again.result(new, "stdout").startswith(b"second run"), "the new run's output is not its own")
            # an old client still polling its run gets its own files
            check(again.result(done, "stdout").startswith(b"first run"), "the finished run lost its output")
            check(again.result(done, "exitcode") == b"0", "the finished run lost its exit code")
            check(again.wait(going, 5) is not None, "the run left going is not FINISHED")
            check(again.result(going, "exitcode") == b"ERROR", "the run left going has no ERROR")
            check(b"the service stopped before its engine did" in again.result(going, "stderr"),
                  "the run left going has no note in its standard error")
            # a restart again notes nothing twice
            again.stop()
            again = Service(SERVICE, args)
            check(again.result(going, "stderr").count(b"service stopped") == 1, "the note was added twice")
            for stale in ("1", "2", "run-" + "0" * 32, "../restart-runs", done.upper()):
                for method, params in (("solverStatus", {"procid": stale}),
                                       ("solverResult", {"procid": stale, "resultKind": "stdout"}),
                                       ("solverCleanup", {"procid": stale})):
                    reply = again.call(method, params=params)
                    check(code(reply) == "E_NO_RUN", "%s of %r: %s" % (method, stale, reply))
        finally:
            again.stop()
    finally:
        end_group(going_pid)
        service.stop()


def cross_site(scratch, engine):
    """What a browser marks as another site's request acts on nothing."""
    going_pid = os.path.join(scratch, "cross.pid")
    service = Service(SERVICE, ["--engine", engine])
    try:
        procid = procid_of(service.run(b"echo $$ > %s\nexec sleep 300\n" % going_pid.encode()))
        other = "http://127.0.0.1:%d/page.html" % (service.port + 1)
        # what headless Chromium sends for an <img> of a page at another loopback port
        image = {"Sec-Fetch-Site": "same-site", "Sec-Fetch-Mode": "no-cors", "Sec-Fetch-Dest": "image",
                 "Referer": other}
        for headers in (image, {"Sec-Fetch-Site": "cross-site"}, {"Sec-Fetch-Site": "same-site"},
                        {"Referer": other}, {"Referer": "http://evil.example/"}, {"Referer": "null"},
                        {"Origin": "http://127.0.0.1:%d" % (service.port + 1)}, {"Origin": "null"}):
            for method, http in (("solverCleanup", "GET"), ("solverStatus", "GET"), ("runSolver", "POST")):
                status, reply = service.request(method, http, {"procid": procid, "cfbase64": "eA=="}, headers=headers)
                check(status == 403 and code(reply) == "E_FORBIDDEN", "%s with %s: %d %s" % (method, headers, status, reply))
        own = "http://127.0.0.1:%d/" % service.port
        for headers in ({}, {"Sec-Fetch-Site": "same-origin", "Referer": own}, {"Sec-Fetch-Site": "none"},
                        {"Origin": own.rstrip("/")}):
            status, reply = service.request("solverStatus", params={"procid": procid}, headers=headers)
            check(status == 200 and reply["result"]["status"] == "RUNNING", "with %s: %d %s" % (headers, status, reply))
        check(code(service.call("solverCleanup", params={"procid": procid})) == "SUCCESS", "cleanup refused")
    finally:
        end_group(going_pid)
        service.stop()


def memory_kb(pid, field):
    """A field of the process's status: "VmHWM" (its peak resident memory), "VmRSS"."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise Failure("no %s" % field)


def peak_kb(pid):
    return memory_kb(pid, "VmHWM")


def rss_kb(pid):
    return memory_kb(pid, "VmRSS")


def open_reader(port, procid, kind):
    s = socket.create_connection(("127.0.0.1", port), timeout=30)
    s.sendall(("GET /api/solverResult?procid=%s&resultKind=%s HTTP/1.0\r\nHost: 127.0.0.1:%d\r\n\r\n"
               % (procid, kind, port)).encode())
    return s


def read_some(s, count):
    got = b""
    while len(got) < count:
        chunk = s.recv(min(16 * 1024, count - len(got)))
        if not chunk:
            break
        got += chunk
    return got


def big_results(scratch, engine):
    """Slow readers of a 100 MB result hold a piece each; a file over a reply's size is an error."""
    runs = os.path.join(scratch, "big-runs")
    service = Service(SERVICE, ["--engine", engine, "--runs", runs])
    # the sanitizer's allocator keeps freed pieces a while (held whole, 20 readers took 1.9 GB)
    with open(SERVICE, "rb") as f:
        bound = 256 if b"__asan_init" in f.read() else 64
    try:
        size = 100 * 1000 * 1000
        procid = procid_of(service.run(b"head -c %d /dev/zero > big.dat\n" % size + DONE))
        service.wait(procid, 60)
        before = rss_kb(service.proc.pid)
        readers = [open_reader(service.port, procid, "big.dat") for _ in range(20)]
        try:
            for r in readers:
                check(b'"base64":"AAAA' in read_some(r, 64 * 1024), "a reader got no Base64")
            for _ in range(4):  # slowly: 20 pieces each
                for r in readers:
                    read_some(r, 16 * 1024)
            grown = (peak_kb(service.proc.pid) - before) // 1024
            print("20 slow readers of a 100 MB result: %d MB over the %d MB before" % (grown, before // 1024))
            check(grown < bound, "20 readers of a 100 MB result took %d MB" % grown)
        finally:
            for r in readers:
                r.close()
        whole = service.result(procid, "big.dat")
        check(len(whole) == size and whole.count(b"\0") == size, "the streamed result differs from the file")
        folder = os.path.join(runs, procid)
        for name, kind in (("big.dat", "big.dat"), (".stdout", "stdout")):
            with open(os.path.join(folder, name), "r+b") as f:
                f.truncate(2500 * 1000 * 1000)  # sparse
            reply = service.call("solverResult", params={"procid": procid, "resultKind": kind})
            check(code(reply) == "E_TOO_LARGE" and "2500000000 bytes" in reply.get("msg", ""),
                  "a 2.5 GB %s: %s" % (kind, str(reply)[:200]))
    finally:
        service.stop()


def disk(scratch, engine):
    """Finished runs go after --keep-finished, the run folders stay under --max-run-disk, a
    run past --max-run-output or --engine-limit is ended with a note."""
    runs = os.path.join(scratch, "disk-runs")
    os.makedirs(runs)
    left = os.path.join(runs, "run-" + "ab" * 16)  # a predecessor's, long unchanged
    os.mkdir(left)
    with open(os.path.join(left, "tmp.in"), "w") as f:
        f.write("x")
    for path in (os.path.join(left, "tmp.in"), left):
        os.utime(path, (time.time() - 3600, time.time() - 3600))
    service = Service(SERVICE, ["--engine", engine, "--runs", runs, "--keep-finished", "2",
                                "--max-run-disk", str(3 << 20)])
    try:
        until(lambda: not os.path.exists(left), 10, "the old folder was not removed")
        first = procid_of(service.run(b"head -c 2500000 /dev/zero > out.dat\n" + DONE))
        service.wait(first, 30)
        full = service.run(b"x" * (1 << 20))
        check(code(full) == "E_FULL" and "run folders" in full.get("msg", ""), "past --max-run-disk: %s" % full)
        # a body that would not fit is refused before it is sent
        with socket.create_connection(("127.0.0.1", service.port), timeout=10) as s:
            s.sendall(("POST /api/runSolver HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Type: application/json\r\n"
                       "Content-Length: %d\r\n\r\n" % (service.port, 4 << 20)).encode())
            early = read_to_end(s)
        check(early.startswith(b"HTTP/1.1 507") and b'"code":"E_FULL"' in early, "a body past --max-run-disk: %r" % early)
        until(lambda: code(service.call("solverStatus", params={"procid": first})) == "E_NO_RUN", 10,
              "the run nobody cleaned up was not removed")
        check(not os.path.exists(os.path.join(runs, first)), "its folder stays")
        procid_of(service.run(DONE))
    finally:
        service.stop()
    service = Service(SERVICE, ["--engine", engine, "--max-run-output", str(1 << 20), "--engine-limit", "3"])
    try:
        growing = procid_of(service.run(b"while :; do head -c 200000 /dev/zero; sleep 0.1; done > out.dat\n"))
        sleeping = procid_of(service.run(b"exec sleep 300\n"))
        for procid, note in ((growing, b"passed the service's limit of 1048576 bytes"),
                             (sleeping, b"ended by the service's time limit of 3 s")):
            service.wait(procid, 20)
            check(service.result(procid, "exitcode") == b"ERROR", "an ended run has no ERROR")
            check(note in service.result(procid, "stderr"), "no note %r" % note)
    finally:
        service.stop()


def slow_upload(port, seconds, key="sesame"):
    """An upload whose body comes over `seconds`; the status and the reply's body."""
    body = ('{"projectName":"a.ctrvproj","key":"%s","pfbase64":"%s"}'
            % (key, base64.b64encode(package([("circuit", b"<circuit/>" * 500)])).decode())).encode()
    s = socket.create_connection(("127.0.0.1", port), timeout=30)
    try:
        s.sendall(("POST /api/uploadProject HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Type: application/json\r\n"
                   "Content-Length: %d\r\nConnection: close\r\n\r\n" % (port, len(body))).encode())
        steps = 20
        piece = len(body) // steps + 1
        for i in range(steps):
            try:
                s.sendall(body[i * piece:(i + 1) * piece])
            except OSError:
                break
            time.sleep(seconds / steps)
        reply = b""
        while True:
            try:
                chunk = s.recv(65536)
            except OSError:
                break
            if not chunk:
                break
            reply += chunk
    finally:
        s.close()
    check(reply.startswith(b"HTTP/1.1 "), "no status: %r" % reply[:200])
    return int(reply.split(b" ", 2)[1]), reply.split(b"\r\n\r\n", 1)[1]


def request_timeout(scratch):
    key = os.path.join(scratch, "key")
    with open(key, "w") as f:
        f.write("sesame\n")
    service = Service(SERVICE, ["--key-file", key, "--request-timeout", "1", "--store", os.path.join(scratch, "st")])
    try:
        status, body = slow_upload(service.port, 3)
        check(status == 408 and b'"code":"E_TIMEOUT"' in body and b'"msg"' in body, "past the deadline: %d %r" % (status, body))
    finally:
        service.stop()
    # over TLS too, in the service's reply form
    data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "appserver", "data")
    service = Service(SERVICE, ["--request-timeout", "1", "--tls", os.path.join(data, "localhost-cert.pem"),
                                os.path.join(data, "localhost-key.pem")])
    try:
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
        tls.check_hostname = False
        tls.verify_mode = ssl.CERT_NONE
        with tls.wrap_socket(socket.create_connection(("127.0.0.1", service.port), timeout=10)) as s:
            s.sendall(("POST /api/uploadProject HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Type: application/json\r\n"
                       "Content-Length: 600\r\n\r\n{\"a" % service.port).encode())
            reply = b""
            try:
                reply = read_to_end(s)
            except (ssl.SSLError, OSError):
                pass
        check(reply.startswith(b"HTTP/1.1 408") and b'"code":"E_TIMEOUT"' in reply, "over TLS: %r" % reply[:300])
    finally:
        service.stop()
    service = Service(SERVICE, ["--key-file", key, "--request-timeout", "30", "--store", os.path.join(scratch, "st")])
    try:
        status, body = slow_upload(service.port, 3)
        check(status == 200 and b'"SUCCESS"' in body, "within the deadline: %d %r" % (status, body))
    finally:
        service.stop()


def upload_peak(service, method, fields, big, size):
    """Posts `fields` and `big` (a field of `size` zero bytes in Base64, sent in pieces); the
    reply and what the service's peak memory grew by, in MB."""
    encoded = size // 3 * 4
    head = b'{' + b"".join(b'"%s":%s,' % (k.encode(), json.dumps(v).encode()) for k, v in fields.items())
    head += b'"%s":"' % big.encode()
    tail = b'"}'
    before = rss_kb(service.proc.pid)
    service.check_alive()
    with socket.create_connection(("127.0.0.1", service.port), timeout=60) as s:
        s.sendall(("POST /api/%s HTTP/1.0\r\nHost: 127.0.0.1:%d\r\nContent-Type: application/json\r\n"
                   "Content-Length: %d\r\n\r\n" % (method, service.port, len(head) + encoded + len(tail))).encode())
        s.sendall(head)
        piece = b"A" * (1 << 22)
        for at in range(0, encoded, len(piece)):
            s.sendall(piece[:encoded - at])
        s.sendall(tail)
        reply = read_to_end(s)
    return json.loads(reply.split(b"\r\n\r\n", 1)[1]), (peak_kb(service.proc.pid) - before) / 1024.0


def big_uploads(scratch):
    """Large bodies go to the disk as they come: a deck and a package far over the memory
    they take; spooled bodies get the same answers as held ones."""
    key = os.path.join(scratch, "key")
    with open(key, "w") as f:
        f.write("sesame\n")
    runs = os.path.join(scratch, "upload-runs")
    store = os.path.join(scratch, "upload-store")
    engine = write_script(os.path.join(scratch, "idle-engine"), "#!/bin/sh\nexit 0\n")
    service = Service(SERVICE, ["--engine", engine, "--runs", runs, "--key-file", key, "--store", store,
                                "--max-body", str(300 << 20)])
    with open(SERVICE, "rb") as f:
        bound = 256 if b"__asan_init" in f.read() else 64
    try:
        deck = 60 * 1000 * 1000  # an 80 MB body
        reply, grown = upload_peak(service, "runSolver", {}, "cfbase64", deck)
        print("a deck in an 80 MB body: %.1f MB over the memory before" % grown)
        procid = procid_of(reply)
        path = os.path.join(runs, procid, "tmp.in")
        check(os.path.getsize(path) == deck, "the deck is %d bytes" % os.path.getsize(path))
        with open(path, "rb") as f:
            check(f.read(1 << 20).count(b"\0") == 1 << 20, "the deck differs from the one sent")
        check(grown < bound, "a deck in an 80 MB body took %.1f MB" % grown)
        service.call("solverCleanup", params={"procid": procid})
        reply, grown = upload_peak(service, "uploadProject", {"projectName": "big.ctrvproj", "key": "sesame"},
                                   "pfbase64", 196 * 1000 * 1000)
        print("a package in a 262 MB body: %.1f MB over the memory before" % grown)
        check(code(reply) == "E_BAD_PACKAGE", "a 196 MB package of zeros: %s" % reply)
        check(grown < bound, "a package in a 262 MB body took %.1f MB" % grown)
        # spooled (over 1 MiB) as held: a package sent with escapes is stored byte-equal,
        # and the same errors come back
        for big in (False, True):
            good = package([("circuit", os.urandom(1500 * 1000 if big else 3000))])
            text = base64.b64encode(good).decode()
            check("/" in text, "no escape in the test package")
            pad = "x" * (2 << 20) if big else "x"
            cases = [
                ({"projectName": "e.ctrvproj", "key": "sesame", "pfbase64": text, "pad": pad}, "SUCCESS", ""),
                ({"projectName": "e.ctrvproj", "key": "sesame", "pfbase64": text + "!", "pad": pad}, "E_BAD_INPUT",
                 "no Base64"),
                ({"projectName": "e.ctrvproj", "key": "sesame", "pfbase64": text[:-8] + "=" + text[-7:], "pad": pad},
                 "E_BAD_INPUT", "no Base64"),
                ({"projectName": "e.ctrvproj", "key": "nope", "pfbase64": text, "pad": pad}, "E_KEY", ""),
                ({"projectName": "e.ctrvproj", "key": "sesame", "pfbase64": text, "pad": pad + "\n"}, "E_BAD_INPUT",
                 "NUL or a line break"),
                ({"projectName": "e.ctrvproj", "key": "sesame", "pfbase64": "eA==", "pad": pad}, "E_BAD_PACKAGE", ""),
            ]
            for params, want, words in cases:
                body = json.dumps(params).replace("/", "\\/").encode()
                status, reply = service.request("uploadProject", "POST", body=body)
                check(code(reply) == want and words in reply.get("msg", ""),
                      "%s body, %s: %s" % ("large" if big else "small", want, reply))
            with open(os.path.join(store, "e.ctrvproj"), "rb") as f:
                check(f.read() == good, "the package stored differs from the one sent")
            os.remove(os.path.join(store, "e.ctrvproj"))
            for body in (b'{"a":"' + b"x" * (2 << 20), b'{"a":"' + b"x" * (2 << 20) + b'" "b":1}',
                         b"[" + b'"x",' * (1 << 20) + b'"x"]'):
                status, reply = service.request("uploadProject", "POST", body=body)
                check(code(reply) == "E_BAD_INPUT", "a large body of no JSON: %s" % reply)
    finally:
        service.stop()


def names_and_defaults(scratch, engine):
    """Values with NUL or line breaks, bodies of no JSON and bodies of two lengths are refused
    as such; --jobs is the processors the service may use; the store is the user's data folder."""
    data = os.path.join(scratch, "data")
    key = os.path.join(scratch, "key2")
    with open(key, "w") as f:
        f.write("sesame\n")
    going_pid = os.path.join(scratch, "jobs.pid")
    saved = os.sched_getaffinity(0)
    os.sched_setaffinity(0, {sorted(saved)[0]})
    try:
        service = Service(SERVICE, ["--engine", engine, "--max-queued", "0", "--key-file", key],
                          dict(os.environ, XDG_DATA_HOME=data))
    finally:
        os.sched_setaffinity(0, saved)
    try:
        for method, http, params in (("solverStatus", "GET", {"procid": "run-\0"}),
                                     ("solverStatus", "GET", {"procid": "a\nb"}),
                                     ("uploadProject", "POST", {"projectName": "a\n.ctrvproj", "key": "sesame",
                                                                "pfbase64": ""}),
                                     ("uploadProject", "POST", {"projectName": "a\0.ctrvproj", "key": "sesame",
                                                                "pfbase64": ""}),
                                     ("removeProject", "POST", {"projectName": "a.ctrvproj", "key": "ses\rame"})):
            reply = service.call(method, http, params)
            check(code(reply) == "E_BAD_INPUT" and "NUL or a line break" in reply["msg"], "%s %r: %s" % (method, params, reply))
        for body in (b"not json", b'{"projectName": ', b"[1]"):
            status, reply = service.request("uploadProject", "POST", body=body)
            check(code(reply) == "E_BAD_INPUT" and "no JSON" in reply["msg"], "body %r: %s" % (body, reply))
        # a body whose end is not clear: refused, and the connection closed
        head = ("POST /api/projects HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Type: application/json\r\n"
                % service.port).encode()
        for framing in (b"Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
                        b"Content-Length: 2\r\nContent-Length: 3\r\n\r\n{} ",
                        b"Content-Length: 2, 3\r\n\r\n{} "):
            with socket.create_connection(("127.0.0.1", service.port), timeout=10) as s:
                s.sendall(head + framing)
                reply = b""
                while True:
                    chunk = s.recv(65536)  # a timeout here: the connection stayed open
                    if not chunk:
                        break
                    reply += chunk
            # (two lengths in one field the library refuses itself)
            check(reply.startswith(b"HTTP/1.1 400") and (b", 3" in framing or b'"code":"E_BAD_REQUEST"' in reply),
                  "framing %r: %r" % (framing, reply[:300]))
        procid_of(service.run(b"echo $$ > %s\nexec sleep 300\n" % going_pid.encode()))
        full = service.run(DONE)
        check(code(full) == "E_FULL" and "1 run is running and 0 waiting" in full["msg"],
              "one processor, no queue: %s" % full)
        good = base64.b64encode(package([("circuit", b"<circuit/>")])).decode()
        reply = service.call("uploadProject", "POST", {"projectName": "a.ctrvproj", "key": "sesame", "pfbase64": good})
        check(code(reply) == "SUCCESS", "upload: %s" % reply)
        check(os.path.isfile(os.path.join(data, "tarvel", "webservice", "projects", "a.ctrvproj")),
              "the project is not in the user's data folder")
    finally:
        end_group(going_pid)
        service.stop()


def main():
    def engine(scratch):
        return write_script(os.path.join(scratch, "engine"), ENGINE)

    return run_steps("webservice-runs-", [lambda d: restart(d, engine(d)), lambda d: cross_site(d, engine(d)),
                                          lambda d: big_results(d, engine(d)), lambda d: disk(d, engine(d)),
                                          request_timeout, lambda d: names_and_defaults(d, engine(d)), big_uploads])


if __name__ == "__main__":
    sys.exit(main())
