#!/usr/bin/env python3
"""The README's application server commands as written (the block marked "server-road"),
run by bash from a checkout whose build tree is a private installation of the staged
TarvelServer, on a free port instead of 8642: the project opens, the diagram and the plot
come back as PNG pictures in a scratch folder (none in the checkout; copies are left in the
build folder as server-diagram.png and server-plot.png), the listing names the parameters
and the element query component answers, and the commands end the server themselves.
                                                                server_readme.py SOURCE_DIR STAGE_DIR"""
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile

SOURCE, STAGE = (os.path.abspath(p) for p in sys.argv[1:3])
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from readme_blocks import ends_within, readme_block  # noqa: E402


class Failure(Exception):
    pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def install(checkout):
    """checkout/data is the sources' data, checkout/build/stage holds a copy of the program
    beside links to the staged libraries, plug-ins, data and engine."""
    os.symlink(os.path.join(SOURCE, "data"), os.path.join(checkout, "data"))
    stage = os.path.join(checkout, "build", "stage")
    plugins = os.path.join(stage, "server", "plugins")
    os.makedirs(plugins)
    shutil.copy2(os.path.join(STAGE, "TarvelServer"), stage)
    staged = os.path.join(STAGE, "server", "plugins")
    for lib in os.listdir(staged):
        os.symlink(os.path.realpath(os.path.join(staged, lib)), os.path.join(plugins, lib))
    for name in ("data", "engine", "lib"):
        os.symlink(os.path.join(STAGE, name), os.path.join(stage, name))
    # The linked plug-ins' run path from the links' folder: $ORIGIN/../lib, as in the stage.
    os.symlink(os.path.join(STAGE, "lib"), os.path.join(stage, "server", "lib"))


def main():
    commands = readme_block("server-road")
    if not commands or "127.0.0.1:8642" not in commands:
        raise Failure("the README's server commands name no 127.0.0.1:8642")
    work = tempfile.mkdtemp(prefix="server-readme-")
    pid = None
    try:
        checkout = os.path.join(work, "checkout")
        os.makedirs(checkout)
        install(checkout)
        script = commands.replace("127.0.0.1:8642", "127.0.0.1:%d" % free_port()) + '\necho "pid $server"\n'
        scratch = os.path.join(work, "tmp")
        os.makedirs(scratch)
        # files, not pipes: the server started with & keeps them open
        with open(os.path.join(work, "out"), "wb+") as out_file, open(os.path.join(work, "err"), "wb+") as err_file:
            code = subprocess.run(["bash", "-e", "-c", script], cwd=checkout, stdin=subprocess.DEVNULL,
                                  stdout=out_file, stderr=err_file, timeout=300 if os.environ.get("TARVEL_SANITIZED") else 60,
                                  env=dict(os.environ, HOME=work, TMPDIR=scratch)).returncode
            out_file.seek(0)
            err_file.seek(0)
            out, err = (f.read().decode("utf-8", "replace") for f in (out_file, err_file))
        found = re.search(r"pid (\d+)", out)
        pid = int(found.group(1)) if found else None
        if code != 0 or not pid:
            raise Failure("the commands ended with %d:\n%s\n%s" % (code, out, err))
        for wanted in ('"bool loadFile(QString circuitFile)"',
                       '"QPixmap plotGraph(QString fileName, QString yAxisColumnName, QString xAxisColumnName, '
                       'QColor backgroundColor)"',
                       '"QStringList elementDescList(QString category)"',
                       '{"result":true}', '"status":"ok"'):
            if wanted not in out:
                raise Failure("the answers hold no %s:\n%s" % (wanted, out))
        if not re.search(r'\{"result":\["[^"]+"', out):
            raise Failure("no element categories in:\n%s" % out)
        if not ends_within(pid, 20):
            raise Failure("TarvelServer still ran 20 s after the commands ended it")
        pid = None
        # mktemp's folder (the server keeps its runtime folder beside it)
        folders = [f for f in os.listdir(scratch) if f.startswith("tmp.")]
        if len(folders) != 1:
            raise Failure("the commands made %s in the scratch folder, not one folder" % os.listdir(scratch))
        for picture in ("diagram.png", "plot.png"):
            path = os.path.join(scratch, folders[0], picture)
            if not os.path.isfile(path) or open(path, "rb").read(8) != b"\x89PNG\r\n\x1a\n":
                raise Failure("%s is no PNG picture" % path)
            if os.path.exists(os.path.join(checkout, picture)):
                raise Failure("the commands wrote %s into the checkout" % picture)
            # left in the build folder for the user guide (server-diagram.png, server-plot.png)
            shutil.copyfile(path, os.path.join(os.path.dirname(STAGE), "server-" + picture))
    finally:
        if pid:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if not shutil.which("curl"):
        print("SKIP: no curl")
        sys.exit(77)
    try:
        main()
    except (Failure, subprocess.TimeoutExpired) as failure:
        print("FAIL: %s" % failure)
        sys.exit(1)
    print("PASS")
