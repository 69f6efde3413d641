#!/usr/bin/env python3
"""Fails when a method is invoked, or a component looked up, by name outside the list
of contracts that are made by name (by_name_calls.txt).

A call on `this`, and one given a member pointer or a lambda, is typed and passes.
Every other QMetaObject::invokeMethod and every findComponent in components/, common/
and shell/ must be listed with its file and name; a listed entry that no longer occurs
fails too, so that the list stays the true one."""
import os
import re
import sys

ROOTS = ("components", "common", "shell")
SUFFIXES = (".cpp", ".h")
CALL = re.compile(r"\b(invokeMethod|findComponent)\s*\(")


def arguments(text, start):
    """The top-level arguments of the call whose '(' ends at start, as texts."""
    depth, args, cur, i = 1, [], [], start
    quote = None
    while i < len(text) and depth:
        c = text[i]
        if quote:
            cur.append(c)
            if c == "\\":
                cur.append(text[i + 1])
                i += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            quote = c
            cur.append(c)
        elif c in "([{<" and not (c == "<" and text[i + 1:i + 2] in "<="):
            depth += c != "<"
            cur.append(c)
        elif c in ")]}":
            depth -= 1
            if depth:
                cur.append(c)
        elif c == "," and depth == 1:
            args.append("".join(cur).strip())
            cur = []
        else:
            cur.append(c)
        i += 1
    args.append("".join(cur).strip())
    return args


def literal(arg):
    m = re.fullmatch(r'(?:QStringLiteral\(|QLatin1String\()?\s*"([^"]*)"\s*\)?', arg)
    return m.group(1) if m else None


def sources(source_root, roots=ROOTS, suffixes=SUFFIXES):
    """Each source file below the roots: its path from source_root, and its text."""
    for root in roots:
        for folder, _, files in os.walk(os.path.join(source_root, root)):
            for name in sorted(files):
                if not name.endswith(suffixes):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    yield os.path.relpath(path, source_root), f.read()


def found_calls(source_root):
    calls = []
    for rel, text in sources(source_root):
        # Comments are not calls.
        text = re.sub(r"//[^\n]*", lambda m: " " * len(m.group(0)), text)
        for m in CALL.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            args = arguments(text, m.end())
            if m.group(1) == "invokeMethod":
                if len(args) < 2 or args[0] == "this" or args[1].startswith(("&", "[")):
                    continue
                what = literal(args[1]) or args[1]
            else:
                what = literal(args[0]) or args[0]
            calls.append((rel, m.group(1), what, line))
    return calls


def listed(list_path, form="file kind name"):
    """The entries of a list of 'file kind name -- why' lines, each with the numbers
    of the lines that give it."""
    entries = {}
    with open(list_path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            head, sep, why = line.partition(" -- ")
            parts = head.split()
            if not sep or len(parts) != 3 or not why.strip():
                sys.exit("%s:%d: expected '%s -- why'" % (list_path, number, form))
            entries.setdefault(tuple(parts), []).append(number)
    return entries


def allowed(list_path):
    return {key: numbers[0] for key, numbers in listed(list_path).items()}


def main():
    source_root, list_path = sys.argv[1], sys.argv[2]
    entries = allowed(list_path)
    calls = found_calls(source_root)
    seen = set()
    bad = []
    for rel, kind, what, line in calls:
        key = (rel, kind, what)
        if key in entries:
            seen.add(key)
        else:
            bad.append("%s:%d: %s by name \"%s\" is not a listed contract" % (rel, line, kind, what))
    for key, number in sorted(entries.items(), key=lambda kv: kv[1]):
        if key not in seen:
            bad.append("%s:%d: listed %s \"%s\" in %s occurs no more" % (list_path, number, key[1], key[2], key[0]))
    for b in bad:
        print(b)
    print("%d by-name calls, %d listed, %d problems" % (len(calls), len(entries), len(bad)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
