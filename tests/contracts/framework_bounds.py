#!/usr/bin/env python3
"""Fails when the framework knows the application: a file under framework/ that
includes a header of interfaces/ or common/, or a CMake file under framework/ that
links an application library or adds interfaces/ or common/ to its include folders.

A header is the application's when interfaces/ or common/ (or a folder below common/)
holds a file of the included name and no folder of framework/ does. An application
library is a target made by a CMake file outside framework/ and cmake/ (add_library,
tarvel_add_plugin with its <name>_obj, tarvel_add_fuzz, tarvel_add_test, add_executable).

With --self-test the check is run on copies of the tree that break it once each (an
include of an interfaces/ header, one of a common/ header, a link of a common/ library, an
include folder of interfaces/); each copy must fail."""
import os
import re
import shutil
import sys
import tempfile

SUFFIXES = (".cpp", ".h", ".c", ".cc", ".hpp")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*[<"]([^>"]+)[>"]', re.M)
TARGET = re.compile(r"\b(?:add_library|add_executable)\s*\(\s*([\w.+-]+)")
NAMED = re.compile(r"\b(tarvel_add_plugin|tarvel_add_fuzz|tarvel_add_test|tarvel_test_fixtures)\s*\(\s*NAME\s+([\w.+-]+)")
LINKING = re.compile(r"\b(?:target_link_libraries|link_libraries|add_dependencies|tarvel_add_plugin)\s*\(([^)]*)\)", re.S)
# common/'s libraries, each named tarvel<folder>.
COMMON_LIBRARY = re.compile(r"\btarvel_common_library\s*\(\s*(\w+)")
INCLUDE_DIRS = re.compile(r"\b(?:target_include_directories|include_directories)\s*\(([^)]*)\)", re.S)
APP_DIRS = re.compile(r"\$\{CMAKE_SOURCE_DIR\}/(interfaces|common)\b|(?:^|[\s/])\.\./+(?:\.\./+)*(interfaces|common)\b")


def walk(root, suffixes=None, names=None):
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            if (suffixes and name.endswith(suffixes)) or (names and name in names):
                yield os.path.join(folder, name)


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def strip_comments(text, cmake=False):
    if cmake:
        return re.sub(r"#[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def headers_below(root):
    """Each header's path below root, and its name, for include names of either form."""
    found = set()
    for path in walk(root, SUFFIXES):
        rel = os.path.relpath(path, root).replace(os.sep, "/")
        parts = rel.split("/")
        for i in range(len(parts)):
            found.add("/".join(parts[i:]))
    return found


def app_targets(source_root):
    targets = set()
    for path in walk(source_root, (".cmake",), {"CMakeLists.txt"}):
        rel = os.path.relpath(path, source_root).replace(os.sep, "/")
        if rel.startswith(("framework/", "cmake/", "build")) or "/build" in rel.split("/")[0]:
            continue
        text = strip_comments(read(path), cmake=True)
        for m in TARGET.finditer(text):
            targets.add(m.group(1))
        for m in COMMON_LIBRARY.finditer(text):
            targets.add("tarvel" + m.group(1))
        for m in NAMED.finditer(text):
            targets.add(m.group(2))
            if m.group(1) == "tarvel_add_plugin":
                targets.add(m.group(2) + "_obj")
    return {t for t in targets if "$" not in t}


def problems(source_root):
    framework = os.path.join(source_root, "framework")
    own = headers_below(framework)
    app = headers_below(os.path.join(source_root, "interfaces")) | headers_below(os.path.join(source_root, "common"))
    bad = []
    for path in walk(framework, SUFFIXES):
        rel = os.path.relpath(path, source_root)
        text = strip_comments(read(path))
        for m in INCLUDE.finditer(text):
            name = m.group(1)
            plain = re.sub(r"^(?:\.\./)+", "", name)
            if re.match(r"(?:interfaces|common)/", plain) or (name in app and name not in own):
                line = text.count("\n", 0, m.start()) + 1
                bad.append("%s:%d: includes \"%s\", a header of the application" % (rel, line, name))
    targets = app_targets(source_root)
    for path in walk(framework, (".cmake",), {"CMakeLists.txt"}):
        rel = os.path.relpath(path, source_root)
        text = strip_comments(read(path), cmake=True)
        for m in LINKING.finditer(text):
            for word in re.findall(r"[\w.+:-]+", m.group(1)):
                if word in targets:
                    line = text.count("\n", 0, m.start()) + 1
                    bad.append("%s:%d: links %s, a library of the application" % (rel, line, word))
        for m in INCLUDE_DIRS.finditer(text):
            for d in APP_DIRS.finditer(m.group(1)):
                line = text.count("\n", 0, m.start()) + 1
                bad.append("%s:%d: adds %s/ to its include folders" % (rel, line, d.group(1) or d.group(2)))
    return bad


def self_test(source_root):
    """Each break of the bound in a copy of the tree must fail the check."""
    some_interface = sorted(os.listdir(os.path.join(source_root, "interfaces")))[0]
    some_common = sorted(os.path.basename(p) for p in walk(os.path.join(source_root, "common"), (".h",)))[0]
    breaks = [
        ("framework/core/Application.cpp", "#include <%s>\n" % some_interface),
        ("framework/services/CProjectManager.cpp", '#include "%s"\n' % some_common),
        ("framework/services/CMakeLists.txt", "target_link_libraries(zefservices_obj PUBLIC\n  tarvelrecords)\n"),
        ("framework/CMakeLists.txt", "target_include_directories(Zef2 PUBLIC ${CMAKE_SOURCE_DIR}/interfaces)\n"),
    ]
    failed = []
    for target, line in breaks:
        with tempfile.TemporaryDirectory() as copy:
            for part in ("framework", "interfaces", "common", "components", "cmake", "shell", "tests"):
                if os.path.isdir(os.path.join(source_root, part)):
                    shutil.copytree(os.path.join(source_root, part), os.path.join(copy, part),
                                    ignore=shutil.ignore_patterns("*.png", "*.svg", "corpus", "data", "e2e"))
            if problems(copy):
                failed.append("the copy fails before it is broken: %s" % problems(copy)[0])
                break
            with open(os.path.join(copy, target), "a", encoding="utf-8") as f:
                f.write(line)
            found = problems(copy)
            print("%s + %r: %s" % (target, line.strip(), found[0] if found else "NOT FOUND"))
            if not found:
                failed.append("%s: %r passes" % (target, line.strip()))
    for f in failed:
        print(f)
    return 1 if failed else 0


def main():
    if len(sys.argv) > 2 and sys.argv[2] == "--self-test":
        return self_test(sys.argv[1])
    bad = problems(sys.argv[1])
    for b in bad:
        print(b)
    print("%d problems" % len(bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
