#!/usr/bin/env python3
"""Checks that scripts/debian-packages.txt names the package of everything the configure
looks for: each find_package, pkg_check_modules, find_library and find_program of the
CMake files must be in the table below, and its package in the list. With a build folder
and dpkg, the files the configure found must belong to that package (or to one it
depends on).
    scripts/check-packages.py [BUILD_DIR]"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# What the configure looks for -> the listed package providing it.
PROVIDERS = {
    "find_package Qt5 Core": "qtbase5-dev",
    "find_package Qt5 Gui": "qtbase5-dev",
    "find_package Qt5 Widgets": "qtbase5-dev",
    "find_package Qt5 Xml": "qtbase5-dev",
    "find_package Qt5 Network": "qtbase5-dev",
    "find_package Qt5 PrintSupport": "qtbase5-dev",
    "find_package Qt5 Test": "qtbase5-dev",
    "find_package Qt5 Svg": "libqt5svg5-dev",
    "find_package Qt5 OpenGL": "libqt5opengl5-dev",
    "find_package PkgConfig": "pkg-config",
    "find_package ZLIB": "zlib1g-dev",
    "find_package Python3": "python3",
    "pkg_check_modules libmicrohttpd": "libmicrohttpd-dev",
    "pkg_check_modules gnutls": "libgnutls28-dev",
    "pkg_check_modules Qt5Qwt6": "libqwt-qt5-dev",
    "find_library qwt-qt5": "libqwt-qt5-dev",
    "find_library ngspice": "libngspice0-dev",
    "find_library tcmalloc_minimal": "libtcmalloc-minimal4",
    "find_program ld.lld": "lld",
    "find_program ld.gold": "g++",
    "find_program xvfb-run": "xvfb",
    "find_program Xvfb": "xvfb",
    "find_program openssl": "openssl",
}
# Cache entries holding what a requirement found (checked against dpkg's owners).
FOUND = {
    "find_package Qt5 Widgets": "Qt5Widgets_DIR",
    "find_package Qt5 Svg": "Qt5Svg_DIR",
    "find_package Qt5 OpenGL": "Qt5OpenGL_DIR",
    "find_package Qt5 Test": "Qt5Test_DIR",
    "find_package PkgConfig": "PKG_CONFIG_EXECUTABLE",
    "find_package ZLIB": "ZLIB_INCLUDE_DIR",
    "find_library ngspice": "NGSPICE_LIBRARY",
    "find_library tcmalloc_minimal": "TARVEL_TCMALLOC",
    "find_program ld.lld": "TARVEL_LD_LLD",
    "find_program xvfb-run": "XVFB_RUN",
    "find_program Xvfb": "XVFB",
    "find_program openssl": "TARVEL_OPENSSL",
}
CALL = re.compile(r"\b(find_package|pkg_check_modules|pkg_search_module|find_library|find_program)\s*\(([^)]*)\)",
                  re.IGNORECASE)
KEYWORDS = {"REQUIRED", "QUIET", "COMPONENTS", "IMPORTED_TARGET", "GLOBAL", "NAMES", "CONFIG", "MODULE",
            "NO_DEFAULT_PATH", "PATHS", "HINTS", "OPTIONAL_COMPONENTS", "EXACT"}


def requirements():
    found = set()
    for folder, dirs, files in os.walk(ROOT):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
        for name in files:
            if name != "CMakeLists.txt" and not name.endswith(".cmake"):
                continue
            path = os.path.join(folder, name)
            text = re.sub(r"#[^\n]*", "", open(path, encoding="utf-8").read())
            for call, args in CALL.findall(text):
                call = call.lower()
                words = [w for w in args.split() if not re.match(r"^[0-9.]+$", w)]
                if call == "find_package":
                    pkg = words[0]
                    if "COMPONENTS" in words and pkg != "Python3":
                        for comp in words[words.index("COMPONENTS") + 1:]:
                            if comp not in KEYWORDS:
                                found.add((f"find_package {pkg} {comp}", path))
                    else:
                        found.add((f"find_package {pkg}", path))
                else:
                    names = [w for w in words[1:] if w not in KEYWORDS]
                    found.add((f"{'pkg_check_modules' if call.startswith('pkg_') else call} {names[0]}", path))
    return found


def listed():
    names = set()
    for line in open(os.path.join(ROOT, "scripts", "debian-packages.txt"), encoding="utf-8"):
        line = line.split("#", 1)[0].strip()
        if line:
            names.add(line)
    return names


def dpkg(*args):
    r = subprocess.run(["dpkg-query", *args], capture_output=True, text=True)
    return r.stdout if r.returncode == 0 else ""


def provides(package, wanted, depth=3):
    """True when `package` is one of `wanted` or depends on one, `depth` levels deep."""
    seen, level = {package}, [package]
    for _ in range(depth + 1):
        if wanted & set(level):
            return True
        text = dpkg("-W", "-f=${Depends},${Pre-Depends}\n", *level) if level else ""
        nxt = []
        for alt in text.replace("\n", ",").split(","):
            for d in alt.split("|"):
                d = d.strip().split(" ")[0].split(":")[0]
                if d and d not in seen:
                    seen.add(d)
                    nxt.append(d)
        level = nxt
    return False


def owners(paths):
    """{path: the packages owning it or the file it links to}, from one dpkg call."""
    asked = {p: {p, os.path.realpath(p)} for p in paths}
    names = sorted(set().union(*asked.values())) if asked else []
    r = subprocess.run(["dpkg", "-S", *names], capture_output=True, text=True)
    owner = {}
    for line in r.stdout.splitlines():
        pkgs, _, path = line.partition(": ")
        owner.setdefault(path.strip(), set()).update(o.strip().split(":")[0] for o in pkgs.split(","))
    return {p: set().union(*(owner.get(n, set()) for n in names_)) for p, names_ in asked.items()}


def main():
    faults = []
    names = listed()
    reqs = requirements()
    for req, path in sorted(reqs):
        where = os.path.relpath(path, ROOT)
        if req not in PROVIDERS:
            faults.append(f"{where}: {req} has no package in scripts/check-packages.py's table")
        elif PROVIDERS[req] not in names:
            faults.append(f"{where}: {req} needs {PROVIDERS[req]}, which scripts/debian-packages.txt lacks")
    cache = os.path.join(sys.argv[1], "CMakeCache.txt") if len(sys.argv) > 1 else ""
    checked = 0
    if cache and os.path.exists(cache) and subprocess.run(["which", "dpkg"], capture_output=True).returncode == 0:
        values = dict(re.findall(r"^([A-Za-z0-9_]+):[A-Z]+=(.*)$", open(cache).read(), re.M))
        found = {req: values.get(var, "") for req, var in FOUND.items()}
        found = {req: v for req, v in found.items() if v and not v.endswith("NOTFOUND") and os.path.exists(v)}
        owned = owners(found.values())
        for req, value in sorted(found.items()):
            if not provides(PROVIDERS[req], owned[value]):
                faults.append(f"{req} found {value} of {', '.join(sorted(owned[value])) or 'no package'}, "
                              f"not of {PROVIDERS[req]}")
            checked += 1
    for f in faults:
        print(f)
    print(f"{len({r for r, _ in reqs})} requirements, {checked} found files checked against dpkg: "
          f"{'faults' if faults else 'all in the package list'}")
    return 1 if faults else 0


sys.exit(main())
