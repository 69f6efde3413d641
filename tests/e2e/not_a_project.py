#!/usr/bin/env python3
"""A file of plain text opened as a project or a circuit, on every road the desktop opens
one (the command line, File > Open Project..., Circuit > Open Circuit...): the box says
what the file should have been, then the parser's reason and its place; OK closes it and
the program goes on.                                             not_a_project.py BUILD_DIR"""
import os
import re

from tarvel_e2e import Failure, Session, run

REASON = r"Start tag expected\. at line 1, column \d+"
PROJECT = ("^Open Project$", r'^"%s" is not a TarvelGUI project file: ' + REASON + r"\.$")
CIRCUIT = ("^Load failed$", r'^Cannot load the circuit "%s": not a TarvelGUI circuit file: ' + REASON + "$")

# road, file name, the box's title and text
ROWS = [
    ("command line", "notes.trvproj") + PROJECT,
    ("command line", "notes.ckt") + CIRCUIT,
    (("File", "Open Project..."), "notes.trvproj") + PROJECT,
    (("Circuit", "Open Circuit..."), "notes.ckt") + CIRCUIT,
]


def box_says(s, title, text):
    s.wait_window(title)
    shown = lambda: [e["text"] for e in s.find_all(kind="widget", window=re.compile(title), cls="QLabel") if e["text"]]
    try:
        s.wait_for(lambda: any(re.search(text, t) for t in shown()), "the box", timeout=10)
    except Failure:
        raise Failure("the box %r reads %r, not %r" % (title, shown(), text))
    s.click(kind="widget", owner="qt_msgbox_buttonbox", text=re.compile("^&?OK$"))
    s.wait_gone(kind="window", text=re.compile(title))


def test(build):
    work = os.path.join(build, "e2e", "not_a_project")
    files = os.path.join(build, "e2e", "not_a_project_files")
    os.makedirs(files, exist_ok=True)
    for name in {row[1] for row in ROWS}:
        with open(os.path.join(files, name), "w") as f:
            f.write("Design notes: not a project\n")

    for road, name, title, text in [row for row in ROWS if row[0] == "command line"]:
        path = os.path.join(files, name)
        with Session(build, work) as s:
            s.start(args=[path])
            box_says(s, title, text % re.escape(path))
            s.wait_window("TarvelGUI$")
            s.quit()
        print("%s, %s: said what it expected" % (road, name), flush=True)

    with Session(build, work) as s:
        s.start()
        s.wait_window("TarvelGUI$")
        for road, name, title, text in [row for row in ROWS if row[0] != "command line"]:
            path = os.path.join(files, name)
            s.menu(*road)
            s.find(kind="widget", name="fileNameEdit", timeout=20)
            s.type_into(path, kind="widget", name="fileNameEdit")
            s.key("Return")
            s.wait_gone(kind="widget", name="fileNameEdit")  # the file dialog bears the box's title too
            box_says(s, title, text % re.escape(path))
            print("%s, %s: said what it expected" % (" > ".join(road), name), flush=True)
        s.quit()


if __name__ == "__main__":
    run(test)
