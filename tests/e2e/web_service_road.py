#!/usr/bin/env python3
"""The README's road for remote solving and publishing, with the README's own commands:
the block marked "web-service-road" run by a shell (the publish key made, the stand-in
started as a background job, on a free port instead of 8080 and with an idle limit), then the RC low-pass demo
solved through File > Use Remote Solver, published through File > Publish with the URL the
README names, and listed in View > Published Projects; at the end the stand-in stops on
SIGTERM. Leaves <build>/web-service-road.png.   web_service_road.py BUILD_DIR"""
import os
import re
import select
import signal
import subprocess
import time

from publish_run import fetch_published, finish_wizard, next_page
from readme_blocks import ends_within, process_state, readme_block, readme_text
from tarvel_e2e import Failure, Session, run



def readme_road():
    """The commands of the marked block and the URL the README says to type."""
    commands = readme_block("web-service-road")
    if commands is None:
        raise Failure("README.md has no block marked web-service-road")
    text = readme_text()
    url = re.search(r"`(http://127\.0\.0\.1:8080/api)`", text[text.index("<!-- /web-service-road -->"):])
    if "--port 8080" not in commands or not url:
        raise Failure("the README's road names no port 8080 and URL: %r" % commands)
    return commands, url.group(1)


def start_road(commands, checkout, home, log):
    """Runs the commands as a shell script from checkout; the stand-in's process id and port."""
    # a free port; the idle limit ends the stand-in should this test be killed
    script = commands.replace("--port 8080", "--port 0 --idle-exit 300") + '\necho "pid $!"\n'
    shell = subprocess.Popen(["sh", "-e", "-c", script], cwd=checkout, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=log, env=dict(os.environ, HOME=home))
    output, pid, port = b"", None, None
    end = time.monotonic() + 20
    while pid is None or port is None:
        if time.monotonic() > end:
            raise Failure("the README's commands printed %r" % output)
        if select.select([shell.stdout], [], [], 0.2)[0]:
            chunk = os.read(shell.stdout.fileno(), 4096)
            if not chunk:
                raise Failure("the README's commands ended (%s) after %r" % (shell.wait(10), output))
            output += chunk
        found_pid, found_port = re.search(rb"pid (\d+)", output), re.search(rb"port (\d+)", output)
        pid = int(found_pid.group(1)) if found_pid else None
        port = int(found_port.group(1)) if found_port else None
    if shell.wait(10) != 0:
        raise Failure("the README's commands ended with %d" % shell.returncode)
    return shell, pid, port


def stop_standin(pid):
    """SIGTERM; the stand-in has to be gone within 10 s."""
    if process_state(pid) in (None, "Z"):
        raise Failure("the stand-in was gone before the end")
    os.kill(pid, signal.SIGTERM)
    if not ends_within(pid, 10):
        os.kill(pid, signal.SIGKILL)
        raise Failure("the stand-in still ran 10 s after SIGTERM")


def test(build):
    commands, readme_url = readme_road()
    pid = None
    with Session(build, os.path.join(build, "e2e", "web_service_road")) as s:
        s.start(args=[os.path.join(build, "stage", "data", "examples", "rc_lowpass.trvproj")],
                private_install=True)
        checkout = os.path.join(s.work, "checkout")
        os.makedirs(checkout)
        os.symlink(os.path.abspath(build), os.path.join(checkout, "build"))
        log = open(os.path.join(s.work, "standin.log"), "wb")
        try:
            shell, pid, port = start_road(commands, checkout, s.home, log)
            shell.stdout.close()
            url = readme_url.replace(":8080/", ":%d/" % port)
            key = os.path.join(s.home, ".tarvelgui2_publish_key")
            if os.stat(key).st_mode & 0o777 != 0o600:
                raise Failure("the key file's mode is %o" % (os.stat(key).st_mode & 0o777))
            store = os.path.join(s.home, "tarvel-published")
            s.wait_window("^rc_lowpass.trvproj.* - TarvelGUI$")

            # Use Remote Solver
            s.menu("File", "Use Remote Solver")
            s.find(kind="window", text="Use Remote Solver")
            s.type_into(url, kind="widget", name="txtRemoteSolverURL")
            s.click(kind="widget", name="cmdValidateRemoteSolver")
            s.find(kind="widget", name="lblRemoteSolverURLStatus", text="Solver Tarvel Solver Version 3.0 found!")
            s.click(kind="widget", name="cmdRunSolver", enabled=True)
            s.wait_gone(kind="window", text="Use Remote Solver", timeout=60)
            for name in ("stdout", "exitcode", "rc_trns.dat"):
                if not os.path.isfile(os.path.join(s.run_folder(), name)):
                    raise Failure("the run directory has no %s" % name)
            s.click(kind="tab", text="Graphs")
            s.find(kind="item", owner="lstOutputExp", text="rc_trns.dat", timeout=20)

            # Publish, with the wizard's own project path
            s.menu("File", "Publish")
            s.find(kind="window", text="Publish Wizard")
            next_page(s)
            s.find(kind="widget", name="editableVariableSelector")
            next_page(s)
            s.find(kind="widget", name="txtPublishServer", enabled=True)
            s.type_into(url, kind="widget", name="txtPublishServer")
            next_page(s)
            next_page(s)
            s.find(kind="widget", cls="QPushButton", text="Finish", enabled=True, timeout=60)
            if os.listdir(store) != ["rc_lowpass.ctrvproj"]:
                raise Failure("the stand-in's store holds %s" % os.listdir(store))
            finish_wizard(s)

            fetch_published(s, url)
            s.screenshot(os.path.join(build, "web-service-road.png"))
            s.click(kind="widget", name="cmdDone")
            s.wait_gone(kind="window", text="View Published Projects")
            s.quit()
            stop_standin(pid)
            pid = None
        finally:
            if pid and process_state(pid) not in (None, "Z"):
                os.kill(pid, signal.SIGKILL)
            log.close()


if __name__ == "__main__":
    run(test)
