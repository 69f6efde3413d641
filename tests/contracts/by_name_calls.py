#!/usr/bin/env python3
"""Fails when a method is invoked, a component looked up, or another part's signal or
slot connected by name outside the list of contracts that are made by name
(by_name_calls.txt).

A call given a member pointer or a lambda is typed and passes; a call by name passes
only when listed, on `this` too. Calls by name are QMetaObject::invokeMethod with a
name (a text or a variable), a method looked up by its signature (indexOfMethod,
indexOfSlot, indexOfSignal) and QMetaMethod::invoke on a method not got from a member
pointer; these names used other than as a call (a macro, a pointer) fail too. A text
spelled as SIGNAL() and SLOT() make it ("2name(...)", "1name(...)") counts as one. A SIGNAL() or SLOT() text names either a signal or
slot declared in the same part (the plug-in folder, the common/ folder or shell/), one
of Qt's (a name its headers declare), or one of another part, which must be listed
with its file. A listed entry that no longer occurs, a listed name that no header
declares, and a SIGNAL() or SLOT() text that names nothing declared anywhere fail too,
so that the list stays the true one.

Usage: by_name_calls.py SOURCE_ROOT LIST [HEADER_FOLDER ...]; the header folders are
Qt's and the libraries' whose signals and slots are connected by name."""
import os
import re
import sys

ROOTS = ("components", "common", "shell")
# Where the names a SIGNAL() or SLOT() text may give are declared.
DECLARING = ROOTS + ("framework", "interfaces")
SUFFIXES = (".cpp", ".h")
CALL = re.compile(r"\b(invokeMethod|findComponent|indexOfMethod|indexOfSlot|indexOfSignal)\s*\(")
# QMetaMethod::invoke, on an object (std::invoke is typed).
INVOKE = re.compile(r"(\.|->)\s*invoke\s*\(")
# The names of calls by name, used other than as a call: through a macro or a pointer.
ALIAS = re.compile(r"\b(invokeMethod|indexOfMethod|indexOfSlot|indexOfSignal)\b(?!\s*\()")
# A SIGNAL() or SLOT() text, or a whole literal of the form those make ("2name(args)").
BY_NAME = re.compile(r"\b(SIGNAL|SLOT)\s*\(\s*(\w+)\s*\(|\"([12])([A-Za-z_]\w*)\([^\"()]*\)\"")
NAME = re.compile(r"\b(\w+)\s*\(")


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


def signature_name(arg):
    """The method a signature argument names: of its first text, the name before '(';
    else the argument itself, without spaces (a variable, a call)."""
    m = re.search(r'"[12]?\s*(\w+)', arg)
    return m.group(1) if m else re.sub(r"\s+", "", arg)


def receiver(text, dot):
    """The name of what QMetaMethod::invoke is called on: the variable, or the call
    that gave the method, ending just before dot."""
    i = dot
    while i > 0 and text[i - 1].isspace():
        i -= 1
    if i > 0 and text[i - 1] == ")":
        depth = 0
        while i > 0:
            i -= 1
            depth += {")": 1, "(": -1}.get(text[i], 0)
            if depth == 0:
                break
    end = i
    while i > 0 and (text[i - 1].isalnum() or text[i - 1] == "_"):
        i -= 1
    return text[i:end] or "?", text[i:dot]


def typed_method(text, name, expression):
    """Whether the method invoked comes from a member pointer: QMetaMethod::fromSignal(&...)."""
    if re.search(r"fromSignal\s*\(\s*&", expression):
        return True
    return re.search(r"\b%s\s*=\s*QMetaMethod::fromSignal\s*\(\s*&" % re.escape(name), text) is not None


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


def uncommented(text):
    """The text with its comments blanked, line numbers kept."""
    text = re.sub(r"/\*.*?\*/", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.S)
    return re.sub(r"//[^\n]*", lambda m: " " * len(m.group(0)), text)


def part(rel):
    """The part a source belongs to: its plug-in folder, its common/ folder, or its top folder."""
    pieces = rel.split(os.sep)
    if pieces[0] in ("components", "common") and len(pieces) > 2:
        return os.path.join(pieces[0], pieces[1])
    return pieces[0]


def typed_functor(text, arg):
    """Whether the invoked argument is a member pointer, a lambda, or a name the file binds to one."""
    if arg.startswith(("&", "[")):
        return True
    return re.fullmatch(r"\w+", arg) is not None and re.search(r"\bauto\s+%s\s*=\s*\[" % arg, text) is not None


def found_calls(source_root, texts=None):
    calls = []
    for rel, text in texts if texts is not None else uncommented_sources(source_root):
        for m in CALL.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            args = arguments(text, m.end())
            if m.group(1) == "invokeMethod":
                if len(args) < 2 or typed_functor(text, args[1]):
                    continue
                what = literal(args[1]) or re.sub(r"\s+", "", args[1])
            elif m.group(1) == "findComponent":
                what = literal(args[0]) or args[0]
            else:
                what = signature_name(args[0])
            calls.append((rel, m.group(1), what, line))
        for m in INVOKE.finditer(text):
            name, expression = receiver(text, m.start())
            if not typed_method(text, name, expression):
                calls.append((rel, "invoke", name, text.count("\n", 0, m.start()) + 1))
        for m in ALIAS.finditer(text):
            calls.append((rel, "alias", m.group(1), text.count("\n", 0, m.start()) + 1))
    return calls


def uncommented_sources(source_root, roots=ROOTS):
    return [(rel, uncommented(text)) for rel, text in sources(source_root, roots)]


def declared_names(texts):
    """Each name followed by '(' outside SIGNAL() and SLOT() texts, with the parts that give it."""
    names = {}
    for rel, text in texts:
        text = re.sub(r"\b(?:SIGNAL|SLOT)\s*\([^()]*\([^()]*\)\s*\)", " ", text)
        text = re.sub(r'"(?:[^"\\\n]|\\.)*"', '""', text)
        for m in NAME.finditer(text):
            names.setdefault(m.group(1), set()).add(part(rel))
    return names


def outside_names(folders):
    """The names the headers below the folders give (Qt's, the libraries')."""
    names = set()
    for folder in folders:
        for where, _, files in os.walk(folder):
            for name in files:
                if name.endswith(".h"):
                    with open(os.path.join(where, name), encoding="utf-8", errors="replace") as f:
                        names.update(NAME.findall(f.read()))
    return names


def found_connections(texts, ours, theirs):
    """SIGNAL() and SLOT() texts naming another part's signal or slot, and those naming nothing."""
    across, unknown = [], []
    for rel, text in texts:
        own = part(rel)
        for m in BY_NAME.finditer(text):
            name = m.group(2) or m.group(4)
            line = text.count("\n", 0, m.start()) + 1
            kind = m.group(1).lower() if m.group(1) else ("signal" if m.group(3) == "2" else "slot")
            parts = ours.get(name, set())
            if own in parts or name in theirs:
                continue
            if parts:
                across.append((rel, kind, name, line))
            else:
                unknown.append((rel, kind, name, line))
    return across, unknown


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
    source_root, list_path, outside = sys.argv[1], sys.argv[2], sys.argv[3:]
    for folder in outside:
        if not os.path.isdir(folder):
            sys.exit("%s: no such header folder" % folder)
    entries = allowed(list_path)
    texts = uncommented_sources(source_root)
    ours = declared_names(uncommented_sources(source_root, DECLARING))
    headers = declared_names([(rel, text) for rel, text in uncommented_sources(source_root, DECLARING)
                              if rel.endswith(".h")])
    calls = found_calls(source_root, texts)
    across, unknown = found_connections(texts, ours, outside_names(outside))
    seen = set()
    bad = []
    for rel, kind, what, line in calls + across:
        key = (rel, kind, what)
        if key in entries:
            seen.add(key)
        else:
            bad.append("%s:%d: %s by name \"%s\" is not a listed contract" % (rel, line, kind, what))
    for rel, kind, what, line in unknown:
        bad.append("%s:%d: %s \"%s\" names nothing declared" % (rel, line, kind, what))
    for key, number in sorted(entries.items(), key=lambda kv: kv[1]):
        if key not in seen:
            bad.append("%s:%d: listed %s \"%s\" in %s occurs no more" % (list_path, number, key[1], key[2], key[0]))
        elif key[1] not in ("findComponent", "alias") and re.fullmatch(r"\w+", key[2]) and key[2] not in headers:
            bad.append("%s:%d: listed %s \"%s\" is declared in no header" % (list_path, number, key[1], key[2]))
    for b in bad:
        print(b)
    print("%d by-name calls, %d by-name connections to other parts, %d listed, %d problems"
          % (len(calls), len(across), len(entries), len(bad)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
