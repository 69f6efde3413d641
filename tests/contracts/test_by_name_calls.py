#!/usr/bin/env python3
"""The by-name guard on a copy of the sources: it passes on the tree as it is, and fails
on each contract renamed on one side only.

Usage: test_by_name_calls.py SOURCE_ROOT [HEADER_FOLDER ...]"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
GUARD = os.path.join(HERE, "by_name_calls.py")
LIST = os.path.join(HERE, "by_name_calls.txt")
COPIED = ("components", "common", "shell", "framework", "interfaces")


def headers_declaring(root, name):
    found = []
    for top in COPIED:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for f in files:
                path = os.path.join(folder, f)
                if f.endswith(".h") and re.search(r"\b%s\s*\(" % name, open(path, encoding="utf-8").read()):
                    found.append(os.path.relpath(path, root))
    return found


def rename_in_headers(name, new):
    """Renames name in every header that declares it (both sides of a typed contract)."""
    def edit(root):
        files = headers_declaring(root, name)
        assert files, "no header declares " + name
        return [(f, lambda t: re.sub(r"\b%s\b" % name, new, t)) for f in files]
    return edit


def by_name_study_call(root):
    """The menu entry's queued call by name again, its slot renamed in the header only."""
    return [
        ("components/editor/CCircuitEditorElementItem.cpp",
         lambda t: t.replace("QMetaObject::invokeMethod(this, &CCircuitEditorElementItem::studySubCircuit,",
                             'QMetaObject::invokeMethod(this, "studySubCircuit",')),
        ("components/editor/CCircuitEditorElementItem.h",
         lambda t: re.sub(r"\bstudySubCircuit\b", "studySubCircuitNow", t)),
    ]


TYPED_STUDY = "QMetaObject::invokeMethod(this, &CCircuitEditorElementItem::studySubCircuit, Qt::QueuedConnection);"


def study_call_spelled(spelling):
    """The menu entry's queued call on this, spelled another way by name."""
    return lambda root: [("components/editor/CCircuitEditorElementItem.cpp",
                          lambda t: t.replace(TYPED_STUDY, spelling, 1))]


# Calls by name on this, each spelling the guard must see; the text it reports.
SPELLINGS = [
    ("through QMetaMethod::invoke of a method looked up by signature",
     'metaObject()->method(metaObject()->indexOfMethod("studySubCircuit()")).invoke(this, Qt::QueuedConnection);',
     'indexOfMethod by name "studySubCircuit"'),
    ("through QMetaMethod::invoke of a method kept in a variable",
     "const QMetaMethod m = metaObject()->method(studyIndex); m.invoke(this, Qt::QueuedConnection);",
     'invoke by name "m"'),
    ("through invokeMethod with a name in a variable",
     'const char* slot = "studySubCircuit"; QMetaObject::invokeMethod(this, slot, Qt::QueuedConnection);',
     'invokeMethod by name "slot"'),
    ("through invokeMethod with a QByteArray name",
     'QMetaObject::invokeMethod(this, QByteArray("studySubCircuit").constData(), Qt::QueuedConnection);',
     'invokeMethod by name "QByteArray("studySubCircuit").constData()"'),
    ("through a slot looked up by a normalized signature",
     'metaObject()->method(metaObject()->indexOfSlot(QMetaObject::normalizedSignature("studySubCircuit()")))'
     '.invoke(this);', 'indexOfSlot by name "studySubCircuit"'),
    ("through invokeMethod behind a macro",
     '\n#define CALL_LATER QMetaObject::invokeMethod\n CALL_LATER(this, "studySubCircuit", Qt::QueuedConnection);',
     'alias by name "invokeMethod"'),
]


def unlisted_connection(root):
    """A connection by name to another part's signal that the list does not give."""
    return [
        ("components/graphs/CGraphDisplayWidget.cpp",
         lambda t: t.replace("SIGNAL(solverFinished(bool, QString))", "SIGNAL(solverAborted())")
                    .replace("SLOT(setEnabled(bool))", "SLOT(toggle())")),
    ]


# Each case: what it does, its edits of the copy, and a text the guard's output must hold.
CASES = [
    ("by-name call on this, slot renamed in its header only", by_name_study_call,
     'CCircuitEditorElementItem.cpp:%d: invokeMethod by name "studySubCircuit" is not a listed contract'),
    ("listed slot contract renamed in the elements only", rename_in_headers("connectionNotify", "connectionNotified"),
     'listed invokeMethod "connectionNotify" is declared in no header'),
    ("solver run signal renamed in interface and component, not in the publish run",
     rename_in_headers("solverStarted", "solverBegun"),
     'listed signal "solverStarted" is declared in no header'),
    ("another part's signal connected by name, not listed", unlisted_connection,
     'CGraphDisplayWidget.cpp:%d: signal by name "solverAborted" is not a listed contract'),
]


CASES += [("by-name call on this " + what, study_call_spelled(spelling),
           "CCircuitEditorElementItem.cpp:%d: " + expected + " is not a listed contract")
          for what, spelling, expected in SPELLINGS]
CASES += [
    ("another part's signal connected by the text SIGNAL() makes, not listed",
     lambda root: [("components/graphs/CGraphDisplayWidget.cpp",
                    lambda t: t.replace("SIGNAL(solverFinished(bool, QString))", '"2solverAborted()"'))],
     'CGraphDisplayWidget.cpp:%d: signal by name "solverAborted" is not a listed contract'),
    ("a typed call through QMetaMethod::invoke of a signal's member pointer passes the guard",
     study_call_spelled("QMetaMethod::fromSignal(&CCircuitEditorElementItem::moved).invoke(this, Q_ARG(QPointF, QPointF()));"),
     None),
]


def run_guard(root, outside):
    p = subprocess.run([sys.executable, GUARD, root, LIST] + outside, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, universal_newlines=True, timeout=60)
    return p.returncode, p.stdout


def main():
    source_root, outside = sys.argv[1], sys.argv[2:]
    failures = []
    code, out = run_guard(source_root, outside)
    if code != 0 or not out.rstrip().endswith(" 0 problems"):
        failures.append("the guard fails on the tree:\n" + out)
    with tempfile.TemporaryDirectory(prefix="by_name_calls.") as scratch:
        for top in COPIED:
            shutil.copytree(os.path.join(source_root, top), os.path.join(scratch, top))
        for what, edits, expected in CASES:
            saved = {}
            for rel, change in edits(scratch):
                path = os.path.join(scratch, rel)
                text = saved.setdefault(rel, open(path, encoding="utf-8").read())
                changed = change(open(path, encoding="utf-8").read())
                assert changed != text, "%s: the edit of %s changes nothing" % (what, rel)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(changed)
            code, out = run_guard(scratch, outside)
            if expected is None:
                if code != 0:
                    failures.append("%s: expected no failure, got exit %d:\n%s" % (what, code, out))
            elif code == 0 or not re.search(re.escape(expected).replace("%d", r"\d+"), out):
                failures.append("%s: expected a failure with '%s', got exit %d:\n%s" % (what, expected, code, out))
            for rel, text in saved.items():
                with open(os.path.join(scratch, rel), "w", encoding="utf-8") as f:
                    f.write(text)
    for f in failures:
        print("FAIL: " + f)
    print("%d cases, %d failures" % (len(CASES) + 1, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
