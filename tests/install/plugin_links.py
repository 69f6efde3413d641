#!/usr/bin/env python3
"""Staged plug-ins find every library they need wherever a test or an installation puts
them, in a process that has loaded none of the application's libraries before: linked
into a folder of their own (as test folders link them), and copied with the stage's
lib/ beside their folder (a relocated installation). The framework loads each folder
(testbin/zefloadcheck) and must refuse nothing.
    plugin_links.py BUILD_DIR"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

build = os.path.realpath(sys.argv[1])
check = os.path.join(build, "testbin", "zefloadcheck")
stage = os.path.join(build, "stage")
faults = []
if not os.access(check, os.X_OK):
    faults.append("%s is not built" % check)
folders = [os.path.join(stage, "plugins"), os.path.join(stage, "server", "plugins")]
tmp = tempfile.mkdtemp(prefix="plugin-links-")
try:
    for n, folder in enumerate(folders):
        plugins = sorted(glob.glob(folder + "/*.so"))
        if not plugins:
            faults.append("no plug-in staged in %s" % folder)
            continue
        for form in ("linked", "copied"):
            root = os.path.join(tmp, "%s-%d" % (form, n))
            os.makedirs(os.path.join(root, "plugins"))
            for p in plugins:
                target = os.path.join(root, "plugins", os.path.basename(p))
                if form == "linked":
                    os.symlink(os.path.realpath(p), target)
                else:
                    shutil.copy(os.path.realpath(p), target)
            if form == "copied":
                shutil.copytree(os.path.join(stage, "lib"), os.path.join(root, "lib"))
            if faults:
                continue
            env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
            env.pop("LD_LIBRARY_PATH", None)
            run = subprocess.run([check, os.path.join(root, "plugins")], stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, env=env, timeout=60, check=False)
            out = run.stdout.decode(errors="replace")
            if run.returncode != 0:
                faults.append("%s plug-ins of %s:\n%s" % (form, folder, out.strip()))
            else:
                print("%s plug-ins of %s: %s" % (form, os.path.relpath(folder, stage), out.strip()))
finally:
    shutil.rmtree(tmp, ignore_errors=True)
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
