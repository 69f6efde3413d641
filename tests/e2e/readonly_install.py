#!/usr/bin/env python3
"""The stage copied and made read-only (as root a read-only bind mount in a mount namespace
of this test's own, else the copy's folders chmod'ed read-only), started from the copy on
the RC low-pass demo it ships:
- Run Solver runs: the results land in the per-user Output folder, and the log says once
  which folder was taken and why;
- Save as Sub-Circuit saves into the per-user subcircuit library, and the element explorer
  lists the new type;
- Publish with an engine that fails (a program of that name in the home folder) stops at
  the first simulation: no package is written; Publish with the shipped engine writes
  the package into the per-user PublishedProjects folder, the output page's default.
The per-user folder is XDG_DATA_HOME of the session's home.    readonly_install.py BUILD_DIR"""
import os
import re
import shutil
import time

from edit_road import open_explorer
from read_only_folder import in_own_mount_namespace, read_only, writable_again
from subcircuit_road import WIZARD, wizard_with_port
from tarvel_e2e import Failure, Session, run

TITLE = "^rc_lowpass.trvproj.* - TarvelGUI$"

NAME = "rofilter"
FAILING_ENGINE = "#!/bin/sh\necho 'engine stand-in: refusing every circuit'\nexit 3\n"


def run_solver(s, output):
    s.click(kind="tab", text="Circuit Editor")
    s.click(kind="widget", text="Run Solver", enabled=True, timeout=30)
    s.find(kind="widget", text="Output Files Tree", timeout=60)
    run = s.run_folder(output)
    s.wait_for(lambda: os.path.isfile(os.path.join(run, "rc_trns.dat")), "rc_trns.dat in %s" % run, timeout=60)
    lines = [l for l in s.output().splitlines() if "Using %s instead" % output in l]
    if len(lines) != 1 or "cannot be" not in lines[0]:
        raise Failure("the log does not say once where Output went: %s\n%s" % (lines, s.output()))
    print("Run Solver wrote into %s; the log: %s" % (output, lines[0]), flush=True)


def save_subcircuit(s, library):
    wizard_with_port(s)
    s.type_into(NAME, kind="widget", name="txtSCFileName")
    s.click(kind="widget", owner="buttonBox", text="OK")
    s.wait_gone(kind="window", text=re.compile(WIZARD), timeout=20)
    path = os.path.join(library, NAME + ".subckt")
    if not os.path.isfile(path):
        raise Failure("Save as Sub-Circuit wrote no %s (the log:\n%s)" % (path, s.output()))
    search = open_explorer(s)
    s.type_into(NAME, kind="widget", name=search["name"])
    s.find(kind="item", owner="elementTree", text=re.compile("^" + NAME))
    print("saved %s; the explorer lists it" % path, flush=True)


def publish(s, published, fails):
    """File > Publish through its pages with the output page's default folder."""
    s.menu("File", "Publish")
    s.find(kind="window", text="Publish Wizard")
    for page in range(2):
        s.click(kind="widget", cls="QPushButton", text=re.compile("Next"), enabled=True)
    field = s.find(kind="widget", name="txtOutputPath")
    if field["text"] != published:
        raise Failure("the output page proposes %r, not %r" % (field["text"], published))
    for page in range(2):
        s.click(kind="widget", cls="QPushButton", text=re.compile("Next"), enabled=True)
    if fails:
        s.wait_window("^Solver Error$", timeout=60)
        s.click(kind="widget", owner="qt_msgbox_buttonbox", text=re.compile("^&?OK$"))
        s.wait_gone(kind="window", text=re.compile("^Solver Error$"))
    s.find(kind="widget", cls="QPushButton", text="Finish", enabled=True, timeout=60)
    s.click(kind="widget", cls="QPushButton", text="Finish")
    s.wait_gone(kind="window", text="Publish Wizard")


def quit_answering_no(s):
    """File > Quit; "No" when it asks about the unsaved project; it must end with status 0."""
    s.menu("File", "Quit")
    end = time.monotonic() + 20
    while s.process.poll() is None:
        try:
            if s.find_all(kind="window", text="Unsaved Changes"):
                s.click(kind="widget", owner="qt_msgbox_buttonbox", text="No")
                break
        except Failure:  # it ended while the map was read
            break
        if time.monotonic() > end:
            raise Failure("the program neither ended nor asked about the project after File > Quit")
        time.sleep(s.poll)
    if s.process.wait(20) != 0:
        raise Failure("the program ended with status %d" % s.process.returncode)


def test(build):
    work = os.path.join(build, "e2e", "readonly_install")
    copy = os.path.join(build, "e2e", "readonly_install_stage")
    writable_again(copy)
    shutil.rmtree(copy, ignore_errors=True)
    shutil.copytree(os.path.join(build, "stage"), copy, symlinks=True)
    try:
        read_only(copy, Failure)
        with Session(build, work) as s:
            s.program = os.path.join(copy, "TarvelGUI")
            s.start(args=[os.path.join(copy, "data", "examples", "rc_lowpass.trvproj")])
            user = os.path.join(s.home, ".local", "share", "Kestrin", "TarvelGUI")
            s.wait_window(TITLE)
            # told once in the window, not only in the terminal
            note = s.find(kind="widget", name="perUserFolders", text=re.compile("^Your runs and libraries: "))
            print("the status bar says:", note["text"], flush=True)
            run_solver(s, os.path.join(user, "Output"))
            save_subcircuit(s, os.path.join(user, "SubCircuits"))

            published = os.path.join(user, "PublishedProjects")
            package = os.path.join(published, "rc_lowpass.ctrvproj")
            engine = os.path.join(s.home, "tarvel_fixed", "exec", "runtrvcpp_fixed")
            os.makedirs(os.path.dirname(engine))
            with open(engine, "w") as f:
                f.write(FAILING_ENGINE)
            os.chmod(engine, 0o755)
            publish(s, published, fails=True)
            left = os.listdir(published) if os.path.isdir(published) else []
            if left:
                raise Failure("the publish whose first simulation failed left %s in %s" % (left, published))
            os.remove(engine)
            publish(s, published, fails=False)
            if os.listdir(published) != ["rc_lowpass.ctrvproj"]:
                raise Failure("Publish left %s in %s, not the package" % (os.listdir(published), published))
            print("the failed publish wrote nothing; the next wrote %s (%d bytes)"
                  % (package, os.path.getsize(package)), flush=True)
            quit_answering_no(s)
    finally:
        writable_again(copy)


if __name__ == "__main__":
    in_own_mount_namespace()
    run(test)
