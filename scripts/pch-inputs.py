#!/usr/bin/env python3
"""pch-inputs.py BUILD_DIR: run before each build (scripts/build.sh). Ninja rebuilds a
precompiled header only when an input is newer than it; an upgraded package keeps its
headers' older times, and clang then refuses the header ("has been modified since the
precompiled header was built"). For each precompiled header of <build>/pch/holders.txt
(written by cmake/Tarvel.cmake) this keeps the time and size of every input ninja lists
for it; when one differs, or an input changed (ctime) after the header was built, it
touches the stamp the header depends on and compiles the header again at once, past
ccache (whose copy, of the same content, would carry the old times clang checks)."""
import os
import subprocess
import sys

build = os.path.abspath(sys.argv[1])
holders = os.path.join(build, "pch", "holders.txt")
if not os.path.exists(holders):
    sys.exit(0)
pairs = [line.split() for line in open(holders) if line.strip()]


def ninja_deps(targets):
    """{pch: [inputs]} for the headers ninja has built (with the deps ninja keeps)."""
    r = subprocess.run(["ninja", "-C", build, "-t", "deps", *targets], capture_output=True, text=True)
    deps, current = {}, None
    for line in r.stdout.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            name, _, state = line.partition(":")
            current = name if "(VALID)" in state or "(STALE)" in state else None
            if current:
                deps[current] = []
        elif current:
            deps[current].append(line.strip())
    return deps


def stat(path):
    try:
        s = os.stat(path if os.path.isabs(path) else os.path.join(build, path))
        return s.st_mtime_ns, s.st_size, s.st_ctime_ns
    except OSError:
        return -1, -1, -1


def read_record(pch):
    path = os.path.join(build, pch + ".inputs")
    return open(path).read().splitlines() if os.path.exists(path) else []


# Ninja is asked (slow in a large tree) only for the headers built since their record.
records = {pch: read_record(pch) for pch, _ in pairs}
unknown = [pch for pch, _ in pairs
           if stat(pch)[0] >= 0 and (not records[pch] or records[pch][0] != "pch %d" % stat(pch)[0])]
deps = ninja_deps(unknown) if unknown else {}
again = []
for pch, stamp in pairs:
    record = os.path.join(build, pch + ".inputs")
    pch_time = stat(pch)[0]
    old = records[pch]
    if pch not in unknown:
        deps[pch] = [line.rsplit(" ", 2)[0] for line in old[1:]]
    if pch not in deps or pch_time < 0:
        continue  # not built yet
    now = ["%s %d %d" % (path, *stat(path)[:2]) for path in deps[pch]]
    changed = None
    if old and old[0] == "pch %d" % pch_time:
        before = set(old[1:])
        changed = next((line.rsplit(" ", 2)[0] for line in now if line not in before), None)
    else:
        # No record of this build of the header: an input changed after it was built?
        changed = next((p for p in deps[pch] if stat(p)[0] < 0 or stat(p)[2] > pch_time), None)
    if changed:
        print("precompiled header %s: %s changed, compiling it again" % (pch, changed), flush=True)
        with open(stamp, "a"):
            os.utime(stamp)
        if os.path.exists(record):
            os.remove(record)
        again.append(pch)
        continue
    text = "\n".join(["pch %d" % pch_time] + now) + "\n"
    if old != text.splitlines():
        with open(record + ".new", "w") as out:
            out.write(text)
        os.replace(record + ".new", record)
if again:
    env = dict(os.environ, CCACHE_RECACHE="1")
    jobs = ["-j", os.environ["JOBS"]] if os.environ.get("JOBS") else []
    sys.exit(subprocess.call(["ninja", "-C", build, *jobs, *again], env=env))
