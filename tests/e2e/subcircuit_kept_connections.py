#!/usr/bin/env python3
"""The two-leg diode bridge (leg_fixture.py): connections of a port its file lost, kept with
the elements on every road. Each part runs the unedited circuit first and compares every row
of bridge_trns.dat with it, not only the vout peak.
- unusable: D3_a renamed in leg.subckt (box, refused run), then the file deleted, made a
  folder, made a pipe, or emptied and written again 0.5 s later as a save that is not atomic;
  then the good file back: every row as unedited. The same after 50 writes in 5 s with
  deletions among them, and for a project saved with the lost ports and opened while the
  file is away.
- wizard: X1 and X2 marked; Circuit > Save as Sub-Circuit... is refused with a box naming
  both, and no file is written.
- undo: X1 marked, deleted (Delete key) and back with Ctrl+Z: still marked, the run refused;
  the good file back, every row as unedited. X1 and X2 each deleted and undone: refused.
SUBCIRCUIT_KEPT_PARTS (e.g. "undo") runs some parts.
                                                        subcircuit_kept_connections.py BUILD_DIR"""
import os
import re
import shutil
import time

from leg_fixture import (ELEMENT, TITLE, box_text, close_boxes, element, leg_subckt, run_bridge, settle_rebuilds,
                         trace_env, write_legs_project)
from subcircuit_road import output_names, read_table
from tarvel_e2e import Failure, Session, run

LOST = "Subcircuit Connections Lost"
MISSING = "Subcircuit Files Missing"


def run_rows(s):
    """"Run Solver": every column of bridge_trns.dat, else None and the refusal's text."""
    peak, text = run_bridge(s)
    if peak is None:
        return None, text
    tree = s.run_folder()
    return read_table(os.path.join(tree, "bridge_trns.dat"),
                      output_names(os.path.join(tree, "tmp.in"), "bridge_trns.dat")), ""


def same_rows(rows, reference, what):
    if rows is None:
        raise Failure("%s: the run was refused" % what)
    for name, values in reference.items():
        got = rows.get(name)
        if got is None or len(got) != len(values):
            raise Failure("%s: %s has %s rows, the unedited run %d" % (what, name, None if got is None else len(got),
                                                                       len(values)))
        for i, (a, b) in enumerate(zip(got, values)):
            if abs(a - b) > 1e-9 * max(1.0, abs(b)):
                raise Failure("%s: %s row %d is %r, unedited %r" % (what, name, i, a, b))
    print("%s: every row of %s as unedited" % (what, ", ".join(sorted(reference))))


def refused(s, what, *captions):
    rows, text = run_rows(s)
    if rows is not None:
        raise Failure("%s: the run was allowed" % what)
    for caption in captions:
        if "%s (leg.subckt)" % caption not in text:
            raise Failure("%s: the refusal does not name %s:\n%s" % (what, caption, text))
    print("%s: refused naming %s" % (what, ", ".join(captions)))


def start(s, project, library=True):
    s.start(args=[project], private_install=True, library={"leg.subckt": leg_subckt()} if library else {},
            env=trace_env(s))
    s.wait_window(TITLE)


def reference_rows(s):
    rows, text = run_rows(s)
    if rows is None:
        raise Failure("the unedited circuit is refused: " + text)
    return rows


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def clear(path):
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path)
    elif os.path.lexists(path):
        os.remove(path)


def lose_port(s, library):
    write(library, leg_subckt(bottom="bot"))
    text = box_text(s, LOST)
    if "X1 (leg.subckt): D3_a" not in text or "X2 (leg.subckt): D3_a" not in text:
        raise Failure("the box does not name both lost D3_a:\n" + text)
    settle_rebuilds(s)


def good_back(s, library):
    clear(library)
    write(library, leg_subckt())
    settle_rebuilds(s)
    close_boxes(s, LOST)
    close_boxes(s, MISSING)


def unusable(build):
    project = write_legs_project(build, "subcircuit_kept_unusable")
    with Session(build, os.path.join(build, "e2e", "subcircuit_kept_unusable")) as s:
        start(s, project)
        reference = reference_rows(s)
        library = os.path.join(s.install_dir, "SubCircuits", "leg.subckt")
        for kind in ("deleted", "folder", "pipe", "emptied"):
            lose_port(s, library)
            clear(library)
            if kind == "folder":
                os.mkdir(library)
            elif kind == "pipe":
                os.mkfifo(library)
            elif kind == "emptied":
                write(library, b"")
                time.sleep(0.5)  # the rest of a save that is not atomic
                write(library, leg_subckt())
            settle_rebuilds(s)
            close_boxes(s, MISSING)
            if kind != "emptied":
                refused(s, "file " + kind, "X1", "X2")
            good_back(s, library)
            same_rows(run_rows(s)[0], reference, "renamed, then " + kind + ", then good")
        lose_port(s, library)
        for i in range(50):
            clear(library)
            if i % 3 != 0:
                write(library, leg_subckt() if i % 2 else leg_subckt(bottom="bot"))
            time.sleep(0.1)
        good_back(s, library)
        same_rows(run_rows(s)[0], reference, "50 writes with deletions, then good")
        # Saved with the ports lost, opened while the file is away.
        lose_port(s, library)
        s.click(kind="tab", text="Circuit Editor")
        stamp = os.path.getmtime(project)
        s.key("ctrl+s")
        s.wait_for(lambda: os.path.getmtime(project) != stamp, "the project saved by Ctrl+S")
        s.quit()
    with Session(build, os.path.join(build, "e2e", "subcircuit_kept_unusable")) as s:
        start(s, project, library=False)
        close_boxes(s, MISSING)
        refused(s, "opened while the file is away", "X1", "X2")
        good_back(s, os.path.join(s.install_dir, "SubCircuits", "leg.subckt"))
        same_rows(run_rows(s)[0], reference, "opened while away, then good")
        s.quit_discarding()


def wizard(build):
    project = write_legs_project(build, "subcircuit_kept_wizard")
    with Session(build, os.path.join(build, "e2e", "subcircuit_kept_wizard")) as s:
        s.start(args=[project], private_install=True, library={"leg.subckt": leg_subckt(bottom="bot")},
                env=trace_env(s))
        s.wait_window(TITLE)
        box_text(s, LOST)
        s.click(kind="tab", text="Circuit Editor")
        s.menu("Circuit", "Save as Sub-Circuit...")
        text = box_text(s, "Save as Sub-Circuit")
        for caption in ("X1", "X2"):
            if "%s (leg.subckt)" % caption not in text:
                raise Failure("the refusal does not name %s:\n%s" % (caption, text))
        if s.find_all(kind="window", text="^Save as Sub-Circuit$", cls=re.compile("Dialog")):
            raise Failure("the wizard opened")
        written = [n for n in os.listdir(os.path.join(s.install_dir, "SubCircuits")) if n != "leg.subckt"]
        if written:
            raise Failure("files written: %s" % written)
        print("Save as Sub-Circuit refused naming X1, X2; nothing written")
        s.quit()


def delete_and_undo(s, caption):
    s.click(kind="tab", text="Circuit Editor")
    s.click(element(s, caption))
    s.key("Delete")
    s.wait_gone(kind="graphic", name="circuitEditor", type=ELEMENT, text=re.compile("^" + caption + r"\b"))
    s.key("ctrl+z")
    item = element(s, caption)
    if "Cannot be run" not in item["text"] or "D3_a" not in item["text"]:
        raise Failure("%s came back unmarked: %r" % (caption, item["text"]))


def undo(build):
    project = write_legs_project(build, "subcircuit_kept_undo")
    with Session(build, os.path.join(build, "e2e", "subcircuit_kept_undo")) as s:
        start(s, project)
        reference = reference_rows(s)
        library = os.path.join(s.install_dir, "SubCircuits", "leg.subckt")
        lose_port(s, library)
        delete_and_undo(s, "X1")
        refused(s, "X1 deleted and undone", "X1", "X2")
        good_back(s, library)
        same_rows(run_rows(s)[0], reference, "X1 deleted and undone, then good")
        lose_port(s, library)
        delete_and_undo(s, "X1")
        delete_and_undo(s, "X2")
        refused(s, "X1 and X2 deleted and undone", "X1", "X2")
        good_back(s, library)
        same_rows(run_rows(s)[0], reference, "X1 and X2 deleted and undone, then good")
        s.quit_discarding()


def test(build):
    parts = os.environ.get("SUBCIRCUIT_KEPT_PARTS", "unusable,wizard,undo").split(",")
    for part in parts:
        {"unusable": unusable, "wizard": wizard, "undo": undo}[part](build)


if __name__ == "__main__":
    run(test)
