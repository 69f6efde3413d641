#!/usr/bin/env python3
"""Every staged plug-in (plugins/, server/plugins/ and the test plug-ins below testroot/)
exports its entry points only: `nm -D --defined-only` lists GetComponentPlugin, maybe
GetComponentPluginLoadOrder, GetComponentPluginProvides and GetComponentPluginRequires,
and the linker's own section marks.
    plugin_exports.py BUILD_DIR"""
import glob
import os
import subprocess
import sys

build = os.path.realpath(sys.argv[1])
ENTRY_POINTS = {"GetComponentPlugin", "GetComponentPluginLoadOrder",
                "GetComponentPluginProvides", "GetComponentPluginRequires"}
LINKER_MARKS = {"_init", "_fini", "_edata", "_end", "__bss_start"}
# A library the framework refuses on purpose: it has no entry point.
NOT_PLUGINS = {"libtestnoentry.so"}

folders = [os.path.join(build, "stage", "plugins"), os.path.join(build, "stage", "server", "plugins")]
files = set()
for folder in folders:
    files.update(os.path.realpath(p) for p in glob.glob(folder + "/*.so"))
files.update(os.path.realpath(p) for p in glob.glob(os.path.join(build, "testroot", "**", "*.so"), recursive=True))
files = sorted(p for p in files if os.path.basename(p) not in NOT_PLUGINS)

faults = []
if len([p for p in files if "/stage/" in p]) < 10 or not any("/testroot/" in p for p in files):
    faults.append("too few plug-ins staged (build the tree first): %s" % ", ".join(files))
for path in files:
    out = subprocess.run(["nm", "-D", "--defined-only", path], stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, check=False).stdout.decode(errors="replace")
    names = set(line.split()[-1] for line in out.splitlines() if line.strip())
    if "GetComponentPlugin" not in names:
        faults.append("%s: no GetComponentPlugin (nm: %s)" % (path, out.strip()[:500]))
    extra = sorted(names - ENTRY_POINTS - LINKER_MARKS)
    if extra:
        faults.append("%s exports %d names beside its entry points, e.g. %s"
                      % (path, len(extra), ", ".join(extra[:8])))

for fault in faults:
    print("FAIL:", fault)
print("%d plug-ins checked, %d faults" % (len(files), len(faults)))
sys.exit(1 if faults else 0)
