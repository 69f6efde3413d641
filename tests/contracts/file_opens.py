#!/usr/bin/env python3
"""Fails when a file is opened by path anywhere but in the one opener
(Zef::RegularFile, framework/core) and the one saver (framework/core/SaveFile), or outside the
reasoned list beside it (file_opens.txt).

An open by path is a QFile or QSaveFile made with a name, QFile::copy, a std::ifstream/ofstream/fstream made or opened with a
name, fopen/freopen and a plain ::open. A QFile made without a name (the opener opens
it) and a Qt resource (":/...") pass. A listed entry that no longer occurs fails too,
so that the list stays the true one. Entries name the file, the kind of open and its
first argument with the spaces taken out."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from by_name_calls import arguments, listed, sources  # noqa: E402

ROOTS = ("components", "common", "framework", "engine", "postproc", "shell", "webservice")
SUFFIXES = (".cpp", ".h", ".c", ".cc")
# The opener and the saver themselves.
OWN = {"framework/core/RegularFile.cpp", "framework/core/SaveFile.cpp"}

OPENS = [
    ("QFile", re.compile(r"\b(?:QFile|QSaveFile)\s+\w+\s*[({]")),
    ("QFile", re.compile(r"(?<![\w:<])(?:QFile|QSaveFile)\s*\(")),
    ("QFile", re.compile(r"\bnew\s+(?:QFile|QSaveFile)\s*\(")),
    ("QFile", re.compile(r"\bmake_(?:shared|unique)<(?:QFile|QSaveFile)>\s*\(")),
    ("copy", re.compile(r"\bQFile::copy\s*\(")),
    ("fstream", re.compile(r"\bstd::(?:i|o)?fstream\s+\w+\s*[({]")),
    ("fstream", re.compile(r"\bstd::(?:i|o)?fstream\s*\(")),
    ("fstream", re.compile(r"\.open\s*\((?=[^;]*std::ios)")),
    ("fopen", re.compile(r"\b(?:std::)?f(?:re)?open\s*\(")),
    ("open", re.compile(r"(?<![\w.>])::open\s*\(")),
]


def blank_comments(text):
    """Comments become spaces (line numbers stay); strings are kept."""
    out, i, quote = [], 0, None
    while i < len(text):
        c = text[i]
        if quote:
            out.append(c)
            if c == "\\" and i + 1 < len(text):
                out.append(text[i + 1])
                i += 1
            elif c == quote or c == "\n":
                quote = None
        elif text.startswith("//", i):
            end = text.find("\n", i)
            end = len(text) if end < 0 else end
            out.append(" " * (end - i))
            i = end
            continue
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = len(text) if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
            continue
        else:
            if c in "\"'" and not (c == "'" and text[i - 1:i].isalnum()):
                quote = c
            out.append(c)
        i += 1
    return "".join(out)


def found_opens(source_root):
    opens = []
    for rel, text in sources(source_root, ROOTS, SUFFIXES):
        if rel in OWN:
            continue
        text = blank_comments(text)
        taken = set()
        for kind, pattern in OPENS:
            for m in pattern.finditer(text):
                paren = m.end() - 1
                if paren in taken:
                    continue
                taken.add(paren)
                args = arguments(text, m.end())
                raw = args[0] if args else ""
                first = re.sub(r"\s+", "", raw)
                if not first:
                    continue  # made without a name
                if re.fullmatch(r"(?:const\s+)?[\w:<>]+[\s*&]+\w+", raw):
                    continue  # a function's declaration
                if re.match(r'(?:QStringLiteral\(|QLatin1String\()?":/', first):
                    continue  # a Qt resource
                line = text.count("\n", 0, m.start()) + 1
                opens.append((rel, kind, first, line))
    return opens


def main():
    source_root, list_path = sys.argv[1], sys.argv[2]
    entries = listed(list_path, "file kind argument")
    opens = found_opens(source_root)
    left = {key: list(numbers) for key, numbers in entries.items()}
    bad = []
    for rel, kind, what, line in opens:
        key = (rel, kind, what)
        if left.get(key):
            left[key].pop(0)
        else:
            bad.append("%s:%d: %s of \"%s\" opens a path outside Zef::RegularFile and Zef::saveFile and is not listed"
                       % (rel, line, kind, what))
    for key, numbers in sorted(left.items()):
        for number in numbers:
            bad.append("%s:%d: listed %s of \"%s\" in %s occurs no more" % (list_path, number, key[1], key[2], key[0]))
    for b in bad:
        print(b)
    print("%d opens by path, %d listed, %d problems" % (len(opens), sum(map(len, entries.values())), len(bad)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
