#!/usr/bin/env python3
"""The staged tree copied elsewhere runs on its own: no binary of the copy has a run path
into the build, and TarvelGUI and TarvelServer started from the copy (offscreen) load
every project library from the copy (LD_DEBUG=libs), none from the build's stage.
    relocated_stage.py BUILD_DIR"""
import glob
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

build = os.path.realpath(sys.argv[1])
stage = os.path.join(build, "stage")
faults = []


def elf_files(folder):
    for path in glob.glob(folder + "/**", recursive=True):
        if os.path.isfile(path) and not os.path.islink(path):
            with open(path, "rb") as f:
                if f.read(4) == b"\x7fELF":
                    yield path


def loaded(log_prefix):
    """Paths of the libraries the dynamic loader opened, from LD_DEBUG_OUTPUT files."""
    paths = set()
    for log in glob.glob(log_prefix + ".*"):
        for line in open(log, errors="replace"):
            m = re.search(r"calling init: (\S+)", line)
            if m:
                paths.add(os.path.realpath(m.group(1)))
    return paths


def check_loaded(name, log_prefix, copy):
    paths = loaded(log_prefix)
    ours = [p for p in paths if p.startswith(copy + "/")]
    build_ones = [p for p in paths if p.startswith(stage + "/")]
    if build_ones:
        faults.append("%s from the copy loaded the build's %s" % (name, ", ".join(sorted(build_ones))))
    if not any(p.endswith("/lib/libZef2.so") for p in ours):
        faults.append("%s from the copy did not load the copy's lib/libZef2.so (loaded: %s)"
                      % (name, ", ".join(sorted(paths)) or "nothing"))
    return len(ours)


def environment(work, log_prefix):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=os.path.join(work, "home"),
               LD_DEBUG="libs", LD_DEBUG_OUTPUT=log_prefix, QT_LOGGING_RULES="*=false")
    env.pop("LD_LIBRARY_PATH", None)
    os.makedirs(env["HOME"], exist_ok=True)
    return env


def run_gui(copy, work):
    log = os.path.join(work, "gui-ld")
    env = environment(work, log)
    widget_map = os.path.join(work, "widgets.json")
    env["TARVEL_WIDGET_MAP"] = widget_map
    p = subprocess.Popen([os.path.join(copy, "TarvelGUI")], env=env, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT)
    deadline = time.monotonic() + 60
    up = False
    while time.monotonic() < deadline and p.poll() is None and not up:
        time.sleep(0.2)
        try:
            entries = json.load(open(widget_map))
            up = any(e.get("kind") == "window" and str(e.get("text", "")).endswith("TarvelGUI") for e in entries)
        except (OSError, ValueError):
            pass
    if p.poll() is None:
        p.send_signal(signal.SIGTERM)
    out = p.communicate(timeout=30)[0].decode(errors="replace")
    if not up:
        faults.append("TarvelGUI from the copy showed no main window (exit %s): %s" % (p.returncode, out[-2000:]))
    return check_loaded("TarvelGUI", log, copy)


def run_server(copy, work):
    log = os.path.join(work, "server-ld")
    p = subprocess.Popen([os.path.join(copy, "TarvelServer"), "--listen", "127.0.0.1:0"],
                         env=environment(work, log), stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    port, lines, deadline = None, [], time.monotonic() + 60
    while time.monotonic() < deadline and port is None:
        line = p.stdout.readline().decode(errors="replace")
        if not line:
            break
        lines.append(line)
        m = re.search(r"listening on http://127\.0\.0\.1:(\d+)/", line)
        if m:
            port = int(m.group(1))
    health = None
    if port:
        try:
            health = urllib.request.urlopen("http://127.0.0.1:%d/api/v1/health" % port, timeout=10).status
        except OSError as e:
            health = str(e)
    if p.poll() is None:
        p.send_signal(signal.SIGTERM)
    try:
        rest = p.communicate(timeout=30)[0].decode(errors="replace")
    except subprocess.TimeoutExpired:
        p.kill()
        rest = p.communicate()[0].decode(errors="replace")
    if health != 200 or p.returncode != 0:
        faults.append("TarvelServer from the copy: health %s, exit %s: %s"
                      % (health, p.returncode, ("".join(lines) + rest)[-2000:]))
    return check_loaded("TarvelServer", log, copy)


work = tempfile.mkdtemp(prefix="relocated-", dir=os.environ.get("RELOCATE_WORK", build))
try:
    copy = os.path.join(work, "tree")
    shutil.copytree(stage, copy, symlinks=True)
    copy = os.path.realpath(copy)
    for path in elf_files(copy):
        dyn = subprocess.run(["readelf", "-d", path], capture_output=True, text=True).stdout
        for entry in re.findall(r"\((?:RUNPATH|RPATH)\)\s+Library (?:runpath|rpath): \[([^\]]*)\]", dyn):
            for item in entry.split(":"):
                if item.startswith("/") and os.path.realpath(item).startswith(build):
                    faults.append("%s runs with the build's %s" % (os.path.relpath(path, copy), item))
    gui = run_gui(copy, work)
    server = run_server(copy, work)
    print("copy of the stage: TarvelGUI loaded %d, TarvelServer %d files of the copy" % (gui, server))
finally:
    shutil.rmtree(work, ignore_errors=True)
for f in faults:
    print("FAIL:", f)
sys.exit(1 if faults else 0)
