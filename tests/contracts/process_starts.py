#!/usr/bin/env python3
"""Fails when product code starts a process other than through SolverProcess: an object
file of the product (the build tree without tests, tools, test support and the test
stand-in) that refers to QProcess::start, startDetached or execute, or to fork, exec*,
posix_spawn*, system or popen, outside the allowed objects below. What the compiler
produced is read (nm), so a call through a macro or a header counts too. SolverProcess
hides QProcess::start: its callers refer to SolverProcess::start.
   process_starts.py BUILD_DIR"""
import os
import re
import subprocess
import sys

import built_objects

# object (its source, as the build names it) -> why it may start processes
ALLOWED = {
    "tarvelprocesses.dir/processes/SolverProcess.cpp.o": "the one process keeper",
    "tarvelwsservice.dir/SlurmBackend.cpp.o": "the cluster's own tools (sbatch, squeue, scancel), not engines",
}
SKIPPED = re.compile(r"(^|/)(tests|tools|testsupport|standin|fuzz|pch)(/|$)|_autogen/")
QT_STARTS = re.compile(r"\bQProcess::(start|startDetached|execute)\(")
C_STARTS = {"fork", "vfork", "execv", "execve", "execvp", "execvpe", "execl", "execlp", "execle", "fexecve",
            "posix_spawn", "posix_spawnp", "system", "popen"}


def objects(build):
    made = built_objects.current(build)
    for folder, dirs, files in os.walk(build):
        rel = os.path.relpath(folder, build)
        if SKIPPED.search(rel.replace(os.sep, "/")):
            dirs[:] = []
            continue
        for name in sorted(files):
            if name.endswith(".o") and (made is None or os.path.normpath(os.path.join(folder, name)) in made):
                yield os.path.join(folder, name)


def starts(path):
    out = subprocess.run(["nm", "-C", "--undefined-only", path], capture_output=True, text=True, check=True).stdout
    found = set()
    for line in out.splitlines():
        symbol = line.split(None, 1)[-1].strip()
        if QT_STARTS.search(symbol) or symbol.split("@")[0] in C_STARTS:
            found.add(symbol)
    return found


def main():
    build = os.path.abspath(sys.argv[1])
    bad, seen, allowed_seen = [], 0, {}
    for path in objects(build):
        seen += 1
        found = starts(path)
        key = next((k for k in ALLOWED if path.endswith(os.sep + k)), None)
        if key:
            allowed_seen[key] = found
        elif found:
            bad.append("%s: %s" % (os.path.relpath(path, build), ", ".join(sorted(found))))
    # the check reads what it means to: the keeper itself starts its process
    keeper = allowed_seen.get("tarvelprocesses.dir/processes/SolverProcess.cpp.o", set())
    if not any(QT_STARTS.search(s) for s in keeper):
        print("FAIL: no object of SolverProcess.cpp referring to QProcess::start among %d objects" % seen)
        return 1
    if bad:
        print("FAIL: processes started other than through SolverProcess:\n  " + "\n  ".join(bad))
        return 1
    print("PASS: %d product objects, processes started only by %s" % (seen, ", ".join(sorted(allowed_seen))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
