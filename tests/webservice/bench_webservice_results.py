#!/usr/bin/env python3
"""What tarvel_webservice holds for slow readers of a 100 MB result (1, 20 and 100 of
them, each a fresh service), the time to the first byte of a 1 GB result, and what an
upload of an 80 MB and a 262 MB body adds to its peak.
   bench_webservice_results.py SERVICE"""
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ServiceClient import Failure, Service, write_script  # noqa: E402
from webservice_runs import DONE, ENGINE, open_reader, peak_kb, procid_of, read_some, rss_kb, upload_peak  # noqa: E402

SERVICE = os.path.abspath(sys.argv[1])
PER_READER_MB = 0.5  # target: what a slow reader may add to the service's peak
FIRST_BYTE_S = 0.1   # target for a 1 GB result
UPLOAD_MB = 16       # target: what an upload may add to the peak, whatever its size


def readers_peak(scratch, engine, count):
    runs = os.path.join(scratch, "runs-%d" % count)
    service = Service(SERVICE, ["--engine", engine, "--runs", runs])
    try:
        procid = procid_of(service.run(b"head -c 100000000 /dev/zero > big.dat\n" + DONE))
        service.wait(procid, 60)
        before = rss_kb(service.proc.pid)
        readers = [open_reader(service.port, procid, "big.dat") for _ in range(count)]
        try:
            for _ in range(4):
                for r in readers:
                    if not read_some(r, 16 * 1024):
                        raise Failure("a reader got nothing")
            return (peak_kb(service.proc.pid) - before) / 1024.0, before / 1024.0
        finally:
            for r in readers:
                r.close()
    finally:
        service.stop()


def first_byte(scratch, engine):
    runs = os.path.join(scratch, "runs-gb")
    service = Service(SERVICE, ["--engine", engine, "--runs", runs])
    try:
        procid = procid_of(service.run(DONE))
        service.wait(procid, 30)
        with open(os.path.join(runs, procid, "big.dat"), "wb") as f:
            f.truncate(1 << 30)  # sparse
        started = time.monotonic()
        r = open_reader(service.port, procid, "big.dat")
        try:
            got = read_some(r, 1)
            took = time.monotonic() - started
            if not got:
                raise Failure("no byte of the 1 GB result")
            return took
        finally:
            r.close()
    finally:
        service.stop()


def upload_peaks(scratch, engine):
    """What a deck in an 80 MB body and a package in a 262 MB body add to the peak, in MB."""
    key = os.path.join(scratch, "key")
    with open(key, "w") as f:
        f.write("sesame\n")
    service = Service(SERVICE, ["--engine", engine, "--runs", os.path.join(scratch, "runs-up"), "--key-file", key,
                                "--store", os.path.join(scratch, "store"), "--max-body", str(300 << 20)])
    try:
        reply, deck = upload_peak(service, "runSolver", {}, "cfbase64", 60 * 1000 * 1000)
        service.call("solverCleanup", params={"procid": procid_of(reply)})
        reply, project = upload_peak(service, "uploadProject", {"projectName": "big.ctrvproj", "key": "sesame"},
                                     "pfbase64", 196 * 1000 * 1000)
        if reply.get("code") != "E_BAD_PACKAGE":
            raise Failure("the 262 MB package: %s" % reply)
        return deck, project
    finally:
        service.stop()


def main():
    scratch = tempfile.mkdtemp(prefix="bench-webservice-results-")
    failed = False
    try:
        engine = write_script(os.path.join(scratch, "engine"), ENGINE)
        load = os.getloadavg()[0]
        for count in (1, 20, 100):
            grown, idle = readers_peak(scratch, engine, count)
            target = PER_READER_MB * count + 16
            print("slow readers of a 100 MB result: %d, peak %.1f MB over the idle %.1f MB, target %.1f MB (load %.1f)"
                  % (count, grown, idle, target, load))
            failed = failed or grown > 10 * target
        took = first_byte(scratch, engine)
        print("first byte of a 1 GB result: %.3f s, target %.3f s (load %.1f)" % (took, FIRST_BYTE_S, load))
        failed = failed or took > 10 * FIRST_BYTE_S
        deck, project = upload_peaks(scratch, write_script(os.path.join(scratch, "idle"), "#!/bin/sh\nexit 0\n"))
        print("uploads: an 80 MB body +%.1f MB, a 262 MB body +%.1f MB to the peak, target %.1f MB (load %.1f)"
              % (deck, project, UPLOAD_MB, load))
        failed = failed or max(deck, project) > 10 * UPLOAD_MB
    except Failure as e:
        print("FAIL: %s" % e)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if failed:
        print("FAIL: ten times a target")
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
