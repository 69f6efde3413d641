#!/usr/bin/env python3
"""Fails when a product object file calls a way of opening a file by path that is not
the one opener (Zef::RegularFile) or the one saver (Zef::saveFile), unless its source
is on the reasoned list (object_opens.txt).

What the compiler produced is read, not how a line is spelled: the undefined symbols of
every object file of the build tree (nm), but those of tests and test support, are
matched against the opening calls below; the calls of an object that has any are then
placed in their source file and line by the object's relocations (objdump) and its
line table (addr2line), a header's line when the call was inlined from one. A picture, an icon or a file read from a Qt resource (a ":/" name written on
the line of the call) passes. An entry names the source file (from the source root)
and the kind of call; an entry that no longer occurs fails too, so that the list stays
the true one.

  object_opens.py SOURCE_ROOT BUILD_DIR LIST
"""
import os
import re
import subprocess
import sys

import built_objects

# Kinds of call, by their demangled symbols.
CALLS = [
    ("QFile", r"QFile::QFile\(QString const&"),
    ("QFile", r"QFile::setFileName\("),
    ("QFile", r"QFile::open\(QFlags<"),
    ("QFile", r"QSaveFile::QSaveFile\(QString const&"),
    ("QFile", r"QSaveFile::setFileName\("),
    ("QFile", r"QFile::copy\("),
    ("fstream", r"std::(?:__cxx11::)?basic_(?:i|o)?fstream<.*>::(?:basic_(?:i|o)?fstream|open)\((?:char const\*|std::)"),
    ("fstream", r"std::basic_filebuf<.*>::open\("),
    ("fopen", r"(?:fopen|fopen64|freopen|freopen64)"),
    ("open", r"(?:open|open64|__open_2|__open64_2|openat|openat64|__openat_2|__openat64_2|creat|creat64)"),
    ("picture", r"QPixmap::QPixmap\(QString const&"),
    ("picture", r"QPixmap::load\("),
    ("picture", r"QImage::QImage\(QString const&"),
    ("picture", r"QImage::load\(QString const&"),
    ("picture", r"QImageReader::QImageReader\(QString const&"),
    ("picture", r"QImageReader::setFileName\("),
    ("picture", r"QIcon::QIcon\(QString const&"),
    ("picture", r"QIcon::addFile\("),
    ("picture", r"QSvgRenderer::QSvgRenderer\(QString const&"),
    ("picture", r"QSvgRenderer::load\(QString const&"),
    ("picture", r"QMovie::QMovie\(QString const&"),
    ("settings", r"QSettings::QSettings\(QString const&"),
    ("document", r"QTextDocumentWriter::QTextDocumentWriter\(QString const&"),
    ("document", r"QTextDocumentWriter::setFileName\("),
]
PATTERNS = [(kind, re.compile(pattern + ("" if pattern.endswith("&") or "\\(" in pattern else "$")))
            for kind, pattern in CALLS]
# Folders of the build tree that hold no product.
NOT_PRODUCT = ("tests/", "framework/testsupport/", "CMakeFiles/")
RESOURCE = re.compile(r'(?:QStringLiteral\(|QLatin1String\()?\s*":/')


def kind_of(symbol):
    for kind, pattern in PATTERNS:
        if pattern.match(symbol):
            return kind
    return None


def product_objects(build_dir):
    made = built_objects.current(build_dir)
    found = []
    for folder, dirs, files in os.walk(build_dir):
        rel = os.path.relpath(folder, build_dir).replace(os.sep, "/") + "/"
        if rel.startswith(NOT_PRODUCT) or "/CMakeFiles/3." in rel:
            dirs[:] = []
            continue
        found += [os.path.join(folder, f) for f in files
                  if f.endswith(".o") and (made is None or os.path.normpath(os.path.join(folder, f)) in made)]
    return sorted(found)


def undefined_symbols(objects):
    """{object: set of demangled undefined symbols}, nm run in batches."""
    symbols = {}
    for start in range(0, len(objects), 200):
        batch = objects[start:start + 200]
        out = subprocess.run(["nm", "-C", "--undefined-only"] + batch, check=True, capture_output=True,
                             text=True).stdout
        current = batch[0] if len(batch) == 1 else None
        for line in out.splitlines():
            if line.endswith(":") and line[:-1] in batch:
                current = line[:-1]
                continue
            m = re.match(r"\s+U (.*)$", line)
            if m and current:
                symbols.setdefault(current, set()).add(m.group(1).split("@")[0])
    return symbols


def own_sources(obj, source_root, build_dir):
    """The sources compiled into an object: its own, or those of a unity file."""
    rel = os.path.relpath(obj, build_dir).replace(os.sep, "/")
    m = re.match(r"(?:(.*)/)?CMakeFiles/[^/]+\.dir/(.*)\.o$", rel)
    if not m:
        return [rel]
    folder, source = m.group(1) or "", m.group(2)
    if source.startswith("Unity/"):
        unity = os.path.join(build_dir, folder, "CMakeFiles", os.path.basename(os.path.dirname(obj)), source)
        try:
            text = open(unity).read()
        except OSError:
            return [rel]
        return [os.path.relpath(p, source_root) for p in re.findall(r'#include "([^"]+)"', text)]
    return [os.path.normpath(os.path.join(folder, source))]


def placed_calls(obj, source_root, build_dir):
    """(source, line, kind, symbol) of each opening call in obj: its relocations, placed
    by the line table (the innermost inlined place, a header's line too)."""
    out = subprocess.run(["objdump", "-r", "-C", obj], check=True, capture_output=True, text=True).stdout
    wanted, section = {}, None
    for line in out.splitlines():
        m = re.match(r"^RELOCATION RECORDS FOR \[(.*)\]:$", line)
        if m:
            section = m.group(1)
            continue
        m = re.match(r"^([0-9a-f]+) +R_\S+ +(.*?)(?:[-+]0x[0-9a-f]+)?$", line)
        if m and section:
            symbol = m.group(2).split("@")[0]
            if kind_of(symbol):
                wanted.setdefault(section, []).append((m.group(1), symbol))
    root = os.path.realpath(source_root) + os.sep
    calls = []
    for section, relocations in wanted.items():
        if section.startswith(".debug"):
            continue
        places = subprocess.run(["addr2line", "-j", section, "-e", obj]
                                    + ["0x" + offset for offset, _ in relocations], capture_output=True,
                                    text=True).stdout.splitlines()
        for i, (_, symbol) in enumerate(relocations):
            m = re.match(r"^(/.*):(\d+)", places[i]) if i < len(places) else None
            path = os.path.realpath(m.group(1)) if m else ""
            if path.startswith(root):
                calls.append((os.path.relpath(path, root), int(m.group(2)), kind_of(symbol), symbol))
            else:
                for source in own_sources(obj, source_root, build_dir):
                    calls.append((source, 0, kind_of(symbol), symbol))
    return calls


def from_resource(source_root, source, line):
    if not line:
        return False
    try:
        with open(os.path.join(source_root, source), errors="replace") as f:
            text = f.read().splitlines()
    except OSError:
        return False
    return line <= len(text) and bool(RESOURCE.search(text[line - 1]))


def listed(list_path):
    entries = {}
    with open(list_path) as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("--", 1)[0].strip()
            if line and not raw.lstrip().startswith("#"):
                source, kind = line.split()
                entries[(source, kind)] = number
    return entries


def problems(source_root, build_dir, entries):
    """The calls not listed, and the entries no call needs."""
    objects = product_objects(build_dir)
    symbols = undefined_symbols(objects)
    seen, bad = set(), []
    for obj in objects:
        called = {s for s in symbols.get(obj, ()) if kind_of(s)}
        if not called:
            continue
        calls = placed_calls(obj, source_root, build_dir)
        placed = {symbol for _, _, _, symbol in calls}
        for symbol in sorted(called - placed):  # referred to outside code (a table, say)
            calls += [(source, 0, kind_of(symbol), symbol) for source in own_sources(obj, source_root, build_dir)]
        for source, line, kind, symbol in calls:
            if kind in ("picture", "QFile") and from_resource(source_root, source, line):
                continue
            seen.add((source, kind))
            if (source, kind) not in entries:
                bad.append("%s:%d: %s (%s, in %s) opens a path outside Zef::RegularFile and Zef::saveFile and is "
                           "not listed" % (source, line, symbol, kind, os.path.relpath(obj, build_dir)))
    for (source, kind), number in sorted(entries.items()):
        if (source, kind) not in seen:
            bad.append("listed %s of %s (entry %d) occurs no more" % (kind, source, number))
    return sorted(set(bad)), len(objects)


def main():
    source_root, build_dir, list_path = sys.argv[1:4]
    bad, count = problems(source_root, build_dir, listed(list_path))
    for b in bad:
        print(b)
    print("%d product object files, %d problems" % (count, len(bad)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
