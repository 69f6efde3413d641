"""Drives the staged TarvelGUI on a private X server with real input events.

    with Session(build_dir, work_dir) as s:
        s.start()                                   # Xvfb, then the program
        s.wait_window(r"TarvelGUI")
        s.menu("Graph", "Open Graph...")
        s.wait_window("Select a file to open")
        s.type("/path/to/file\\n")
        s.click(kind="item", owner="lstXValues", text="time")
        s.screenshot(build_dir + "/picture.png")
        s.quit()                                    # File > Quit, checks the exit

Things on the screen are found in the widget map the program writes when
TARVEL_WIDGET_MAP is set (see shell/WidgetMap.h): entries with kind (window,
menu, widget, action, tab, item), class, name, owner, window, text, enabled and
the rectangle x, y, w, h. Every finder waits until a matching entry shows.
"""
import glob
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from xinput import XInput  # noqa: E402


class Failure(Exception):
    pass


def _matches(entry, criteria):
    for key, wanted in criteria.items():
        value = entry.get(key)
        if isinstance(wanted, re.Pattern):
            if not isinstance(value, str) or not wanted.search(value):
                return False
        elif value != wanted:
            return False
    return True


class Session:
    def __init__(self, build_dir, work_dir, screen="1280x800x24"):
        self.build = os.path.abspath(build_dir)
        self.work = os.path.abspath(work_dir)
        self.screen = screen
        self.program = os.path.join(self.build, "stage", "TarvelGUI")
        self.map_file = os.path.join(self.work, "widgets.json")
        self.log_file = os.path.join(self.work, "program.log")
        self.tmp = os.path.join(self.work, "tmp")
        self.home = os.path.join(self.work, "home")
        self.install_dir = os.path.join(self.work, "install")
        self.runtime = os.path.join(self.work, "runtime")
        self.xvfb = None
        self.process = None
        self.input = None
        self.display = None
        self.log = None
        self.poll = 0.1  # seconds between looks at the widget map

    # -- life cycle ---------------------------------------------------------
    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self, args=(), env=None, private_install=False, library=None):
        """Starts Xvfb and the program on it (arguments `args`, extra environment `env`).
        With `private_install` the program runs from `install_dir` (a copy of the
        program beside links to the staged folders), so that what it writes into its
        own folder (Output, SubCircuits) stays in the work folder; `library` (file name
        -> bytes) is written into its SubCircuits folder first."""
        stage = os.path.dirname(self.program)
        if not os.access(self.program, os.X_OK):
            raise Failure("no %s: build first" % self.program)
        if os.path.isdir(self.work):
            shutil.rmtree(self.work)
        for folder in (self.work, self.tmp, self.home, self.runtime):
            os.makedirs(folder, mode=0o700)
        program = self.program
        if private_install:
            os.makedirs(self.install_dir)
            for name in os.listdir(stage):
                if name not in ("TarvelGUI", "Output", "SubCircuits"):
                    os.symlink(os.path.join(stage, name), os.path.join(self.install_dir, name))
            program = shutil.copy2(self.program, self.install_dir)
            os.makedirs(os.path.join(self.install_dir, "SubCircuits"))
            for name, data in (library or {}).items():
                with open(os.path.join(self.install_dir, "SubCircuits", name), "wb") as f:
                    f.write(data)
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", self.screen,
                                      "-nolisten", "tcp", "-noreset"], pass_fds=(write,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.display = ":" + number
        os.environ["DISPLAY"] = self.display
        self.input = XInput()
        width, height = self.screen.split("x")[:2]
        environment = dict(os.environ, QT_QPA_PLATFORM="xcb", TARVEL_WIDGET_MAP=self.map_file,
                           TMPDIR=self.tmp, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                           XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                           XDG_RUNTIME_DIR=self.runtime, QT_LOGGING_RULES="qt.qpa.*=false")
        environment.update(env or {})
        self.log = open(self.log_file, "w")
        # No window manager here to maximise the window: give it the whole screen.
        self.process = subprocess.Popen([program, *args, "-qwindowgeometry",
                                         "%sx%s+0+0" % (width, height)],
                                        env=environment, stdout=self.log, stderr=subprocess.STDOUT)

    def run_folder(self, parent=None, wait=True, timeout=60):
        """This program instance's own run folder below `parent` (the installation's
        Output); it is made at the first run. Without `wait`, None while it is missing."""
        parent = parent or os.path.join(self.install_dir, "Output")

        def found():
            folders = glob.glob(os.path.join(glob.escape(parent), "run-*-%d" % self.process.pid))
            if len(folders) > 1:
                raise Failure("more than one run folder of the program: %s" % folders)
            return folders[0] if folders else None
        if not wait:
            return found()
        return self.wait_for(found, "the program's run folder in " + parent, timeout)

    def quit(self):
        """Ends the program as a user does (File > Quit); fails unless it exits with status 0."""
        self.menu("File", "Quit")
        try:
            code = self.process.wait(20)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end after File > Quit")
        if code != 0:
            raise Failure("the program ended with status %d" % code)

    def stop(self):
        """Ends the program (when still running) and the X server."""
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.input:
            self.input.close()
            self.input = None
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.terminate()
            self.xvfb.wait()
        if self.log:
            self.log.close()
            self.log = None

    def _alive(self):
        if self.process.poll() is not None:
            raise Failure("the program ended (status %s); its output:\n%s" % (self.process.returncode, self.output()))

    # -- looking -----------------------------------------------------------
    def output(self):
        """What the program printed so far."""
        with open(self.log_file, errors="replace") as f:
            return f.read()

    def widgets(self):
        """The latest widget map (a list of entries)."""
        try:
            with open(self.map_file) as f:
                return json.load(f)
        except (OSError, ValueError):
            return []

    def find_all(self, **criteria):
        """Every entry matching the criteria ("cls" stands for "class")."""
        criteria = {("class" if k == "cls" else k): v for k, v in criteria.items()}
        return [e for e in self.widgets() if _matches(e, criteria)]

    def wait_for(self, condition, what, timeout=15):
        end = time.time() + timeout
        while True:
            self._alive()
            result = condition()
            if result:
                return result
            if time.time() > end:
                raise Failure("timed out waiting for " + what)
            time.sleep(self.poll)

    def find(self, timeout=15, **criteria):
        """The first entry matching every criterion (a value, or a compiled pattern for texts)."""
        try:
            return self.wait_for(lambda: (self.find_all(**criteria) or [None])[0], str(criteria), timeout)
        except Failure as failure:
            shown = sorted({(e["kind"], e["owner"], e["text"]) for e in self.widgets() if e["text"]})
            raise Failure("%s\nshown now:\n%s" % (failure, "\n".join("  %s %r %r" % s for s in shown)))

    def wait_gone(self, timeout=15, **criteria):
        self.wait_for(lambda: not self.find_all(**criteria), "%s to go" % criteria, timeout)

    def wait_window(self, title, timeout=30):
        """A visible top-level window whose title matches `title` (a pattern)."""
        return self.find(timeout, kind="window", text=re.compile(title))

    def wait_log(self, pattern, timeout=15):
        """Waits until the program's output holds a line matching `pattern`; returns the match."""
        expression = re.compile(pattern, re.M)
        return self.wait_for(lambda: expression.search(self.output()), "output " + pattern, timeout)

    # -- acting ------------------------------------------------------------
    @staticmethod
    def centre(entry):
        """Where a press reaches the entry: its middle, or its point "px", "py" (canvas items)."""
        if "px" in entry:
            return entry["px"], entry["py"]
        return entry["x"] + entry["w"] // 2, entry["y"] + entry["h"] // 2

    def click(self, entry=None, held="", count=1, **criteria):
        """Clicks the middle of an entry (found by `criteria` when none is given)."""
        entry = entry or self.find(**criteria)
        self.input.click(*self.centre(entry), count=count, held=held)
        return entry

    def click_at(self, x, y, held="", count=1):
        self.input.click(x, y, count=count, held=held)

    def double_click(self, entry=None, **criteria):
        return self.click(entry, count=2, **criteria)

    def drag(self, source, target, held=""):
        self.input.drag(*self.centre(source), *self.centre(target), held=held)

    def move_to(self, entry):
        self.input.move(*self.centre(entry))

    def menu(self, *path):
        """Opens a menu of the menu bar and clicks through the entries of `path`."""
        self.click(kind="action", owner="menubar", text=path[0], enabled=True)
        for parent, text in zip(path, path[1:]):
            self.click(kind="action", owner=parent, text=text, enabled=True)

    def type(self, text):
        self.input.type(text)

    def type_into(self, text, attempts=3, **criteria):
        """Clicks a line edit and types `text` until the widget map shows it: while the docks
        still settle, a press can land beside the field and the keys get lost."""
        for attempt in range(attempts):
            entry = self.click(**criteria)
            self.key("ctrl+a")
            self.type(text)
            try:
                return self.wait_for(lambda: [e for e in self.find_all(**criteria) if e["text"] == text],
                                     "%r in %s" % (text, criteria), timeout=5)[0]
            except Failure:
                if attempt == attempts - 1:
                    raise
        return entry

    def key(self, combination):
        self.input.key(combination)

    def close_window(self, title):
        """Asks the window titled `title` to close as a window manager's close button does
        (WM_DELETE_WINDOW); fails when there is none."""
        if not self.input.close_window(title):
            raise Failure("no window titled %r to close" % title)

    def quit_discarding(self):
        """File > Quit, "No" to saving the unsaved project; the program must end with status 0."""
        self.menu("File", "Quit")
        self.find(kind="window", text="Unsaved Changes")
        self.click(kind="widget", owner="qt_msgbox_buttonbox", text="No")
        if self.process.wait(20) != 0:
            raise Failure("the program ended with status %d" % self.process.returncode)

    def screenshot(self, path):
        """Saves the whole screen as a picture; fails when it is blank."""
        subprocess.run(["import", "-display", self.display, "-window", "root", path], check=True)
        spread = subprocess.run(["convert", path, "-format", "%[fx:standard_deviation]", "info:"],
                                check=True, capture_output=True, text=True).stdout
        if float(spread or 0) < 0.01:
            raise Failure("the picture %s is blank" % path)
        return path

    @staticmethod
    def count_colour(path, entry, rgb, fuzz=10):
        """How many pixels of the picture inside the entry's rectangle have the colour (r, g, b)."""
        colour = "rgb(%d,%d,%d)" % tuple(rgb)
        # The matching pixels made transparent: the count does not hang on the colour itself.
        out = subprocess.run(["convert", path, "-crop", "%(w)dx%(h)d+%(x)d+%(y)d" % entry, "+repage",
                              "-alpha", "off", "-fuzz", "%d%%" % fuzz, "-transparent", colour,
                              "-alpha", "extract", "-format", "%[fx:(1-mean)*w*h]", "info:"],
                             check=True, capture_output=True, text=True).stdout
        return int(round(float(out or 0)))

    @staticmethod
    def colour_box(path, entry, rgb, fuzz=30):
        """The screen rectangle (x, y, w, h) around the pixels of the picture inside the entry's
        rectangle whose colour is within `fuzz` (summed over r, g, b) of (r, g, b); None when none is."""
        ppm = subprocess.run(["convert", path, "-crop", "%(w)dx%(h)d+%(x)d+%(y)d" % entry, "+repage",
                              "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
        _, size, _, pixels = ppm.split(b"\n", 3)
        width, height = map(int, size.split())
        xs, ys = [], []
        for i in range(width * height):
            r, g, b = pixels[3 * i:3 * i + 3]
            if abs(r - rgb[0]) + abs(g - rgb[1]) + abs(b - rgb[2]) <= fuzz:
                xs.append(i % width)
                ys.append(i // width)
        if not xs:
            return None
        return {"x": entry["x"] + min(xs), "y": entry["y"] + min(ys),
                "w": max(xs) - min(xs) + 1, "h": max(ys) - min(ys) + 1}


def run(test):
    """Runs `test(build_dir)` from the command line (build folder as first argument)."""
    if len(sys.argv) != 2:
        sys.exit("usage: %s BUILD_DIR" % sys.argv[0])
    try:
        test(os.path.abspath(sys.argv[1]))
    except Failure as failure:
        sys.exit("FAIL: %s" % failure)
    print("PASS")
