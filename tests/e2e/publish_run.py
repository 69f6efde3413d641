#!/usr/bin/env python3
"""A private copy of the RC low-pass demo published to the stand-in web service with a
publish key: File > Publish through the five pages (R1's r chosen, the stand-in's URL
typed); View > Published Projects, Fetch lists the project, Delete removes it from the
list and the store; the copy is unchanged. Leaves <build>/publish-1-welcome.png to
publish-5-publish.png and published-projects.png.   publish_run.py BUILD_DIR"""
import os
import re
import shutil
import tempfile

from remote_solver import start_standin, stop_standin
from tarvel_e2e import Failure, Session, run

KEY = "e2e-publish-key-2207"


def next_page(s):
    s.click(kind="widget", cls="QPushButton", text=re.compile("Next"), enabled=True)


def finish_wizard(s):
    s.click(kind="widget", cls="QPushButton", text="Finish")
    s.wait_gone(kind="window", text="Publish Wizard")


def fetch_published(s, url, name="rc_lowpass.ctrvproj"):
    """View > Published Projects, the server's URL typed, "Fetch ..": the list shows name."""
    s.menu("View", "Published Projects")
    s.find(kind="window", text="View Published Projects")
    s.type_into(url, kind="widget", name="txtPublishServer")
    s.click(kind="widget", name="cmdFetch")
    s.find(kind="item", owner="lstProjects", text=name)


def start_on_copy(s, copy, key):
    """Starts the program on the project copy with the publish key in its home folder."""
    s.start(args=[copy], private_install=True)
    path = os.path.join(s.home, ".tarvelgui2_publish_key")
    with open(path, "w") as f:
        f.write(key + "\n")
    os.chmod(path, 0o600)
    s.wait_window("^rc_lowpass.trvproj.* - TarvelGUI$")


def test(build):
    scratch = tempfile.mkdtemp(prefix="publish-run-", dir=os.path.join(build))
    store = os.path.join(scratch, "store")
    key_file = os.path.join(scratch, "server.key")
    with open(key_file, "w") as f:
        f.write(KEY)
    copy = os.path.join(scratch, "copy", "rc_lowpass.trvproj")
    os.makedirs(os.path.dirname(copy))
    shutil.copy(os.path.join(build, "stage", "data", "examples", "rc_lowpass.trvproj"), copy)
    before = open(copy, "rb").read()
    out = os.path.join(scratch, "out")
    standin, url = start_standin(build, "--store", store, "--key-file", key_file)
    try:
        with Session(build, os.path.join(build, "e2e", "publish_run")) as s:
            start_on_copy(s, copy, KEY)
            s.menu("File", "Publish")
            s.find(kind="window", text="Publish Wizard")
            s.screenshot(os.path.join(build, "publish-1-welcome.png"))
            next_page(s)
            s.find(kind="widget", name="editableVariableSelector")
            s.click(kind="graphic", name="editableVariableSelector", text=re.compile(r"^R1\b"))
            s.click(kind="action", text="r = 1k")
            s.wait_gone(kind="action", text="r = 1k")
            s.screenshot(os.path.join(build, "publish-2-variables.png"))
            next_page(s)
            s.type_into(out, kind="widget", name="txtOutputPath")
            s.type_into(url, kind="widget", name="txtPublishServer")
            s.screenshot(os.path.join(build, "publish-3-output.png"))
            next_page(s)
            s.screenshot(os.path.join(build, "publish-4-summary.png"))
            next_page(s)
            s.find(kind="widget", cls="QPushButton", text="Finish", enabled=True, timeout=60)
            s.screenshot(os.path.join(build, "publish-5-publish.png"))
            if not os.path.isfile(os.path.join(store, "rc_lowpass.ctrvproj")):
                raise Failure("the stand-in holds no rc_lowpass.ctrvproj")
            if os.listdir(out) != ["rc_lowpass.ctrvproj"]:
                raise Failure("the output path holds %s" % os.listdir(out))
            finish_wizard(s)

            fetch_published(s, url)
            s.screenshot(os.path.join(build, "published-projects.png"))
            s.click(kind="item", owner="lstProjects", text="rc_lowpass.ctrvproj")
            s.click(kind="widget", name="cmdDelete")
            s.wait_gone(kind="item", owner="lstProjects", text="rc_lowpass.ctrvproj")
            if os.listdir(store):
                raise Failure("the store still holds %s" % os.listdir(store))
            s.click(kind="widget", name="cmdDone")
            s.wait_gone(kind="window", text="View Published Projects")
            if open(copy, "rb").read() != before:
                raise Failure("the demo copy changed")
            s.quit()
    finally:
        stop_standin(standin)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    run(test)
