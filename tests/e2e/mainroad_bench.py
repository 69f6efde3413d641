#!/usr/bin/env python3
"""Times the main road on the RC low-pass demo in the staged TarvelGUI, driven with real
input events: the click on "Run Solver", the Graphs tab, the output file, X and Y, and
"New Graph", up to the first painted frame that holds the graph's curve.

The program writes a timing trace (TARVEL_TIMING_TRACE, see common/diagnostics/TimingTrace.h): the
pointer events it receives, its own steps and each painted frame. Each click's step is
the program's from the press to the frame that shows its outcome; from that frame to the
next press the driver is noticing the state and moving the pointer. The widget map's
walks inside the program's steps are the driver's too, and counted apart. The engine's
share is its run inside the program's run (started to finished); it is also timed alone
on the same circuit file. Best of RUNS fresh starts.
Target: under 1 s of program time; fails only at ten times that.  mainroad_bench.py BUILD_DIR"""
import os
import re
import subprocess
import time

from tarvel_e2e import Failure, Session, run

TARGET = 1.0
RUNS = 3
BLUE = (65, 147, 255)
STEPS = ("Run Solver", "Graphs tab", "output file", "X value", "Y value", "New Graph")


def read_trace(path, since):
    marks = []
    with open(path) as f:
        for line in f:
            stamp, _, event = line.rstrip("\n").partition(" ")
            if float(stamp) >= since:
                marks.append((float(stamp), event))
    return marks


def first(marks, event, after, before=float("inf")):
    for t, e in marks:
        if e == event and after <= t < before:
            return t
    return None


def overlap(marks, begin, end):
    """Time of the widget map's walks inside [begin, end]."""
    total, opened = 0.0, None
    for t, e in marks:
        if e == "widget map":
            opened = t
        elif e == "widget map done" and opened is not None:
            total += max(0.0, min(t, end) - max(opened, begin))
            opened = None
    return total


def graph_marked(marks):
    """Whether the trace holds what the analysis reads of "New Graph": after its press
    the curve drawn and the page's slide over (the curve may come after the slide)."""
    presses = [t for t, e in marks if e == "press"]
    if len(presses) < len(STEPS):
        return False
    last = presses[len(STEPS) - 1]
    return all(first(marks, mark, last) is not None for mark in ("curve drawn", "slide finished"))


def analyse(marks):
    """The steps' times from the trace: a dict of figures (seconds)."""
    presses = [t for t, e in marks if e == "press"]
    if len(presses) < len(STEPS):
        raise Failure("the trace holds %d presses, not %d" % (len(presses), len(STEPS)))
    presses = presses[:len(STEPS)]
    bounds = presses[1:] + [float("inf")]
    f = {}
    ready = []
    for k, (press, before) in enumerate(zip(presses, bounds)):
        if k == 0:
            done = first(marks, "output files tree filled", press, before)
            what = "the output files tree"
        elif k == len(STEPS) - 1:
            done = first(marks, "curve drawn", press, before)
            what = "the curve"
        else:
            done = first(marks, "release", press, before)
            what = "the release"
        if done is None:
            raise Failure("no mark of %s after the click on %s" % (what, STEPS[k]))
        # The frame that shows it, before the pointer moves on to the next click;
        # a step that paints nothing is over with its mark.
        moved = first(marks, "move", done, before)
        frame = first(marks, "frame", done, moved if moved is not None else before)
        ready.append(frame if frame is not None else done)
    run_press = presses[0]
    action = first(marks, "run action", run_press, bounds[0])
    written = first(marks, "circuit file written", run_press, bounds[0])
    started = first(marks, "solver started", run_press, bounds[0])
    finished = first(marks, "solver finished", run_press, bounds[0])
    tree = first(marks, "output files tree filled", run_press, bounds[0])
    window = first(marks, "graph window created", presses[-1])
    drawn = first(marks, "curve drawn", presses[-1])
    slid = first(marks, "slide finished", presses[-1])
    if None in (action, written, started, finished, window, slid):
        raise Failure("the trace lacks a step of the run or of \"New Graph\":\n%s" % marks)
    f["program"] = sum(r - p for r, p in zip(ready, presses))
    f["map"] = sum(overlap(marks, p, r) for r, p in zip(ready, presses))
    f["driver"] = sum(n - r for r, n in zip(ready, presses[1:]))
    f["wall"] = ready[-1] - presses[0]
    f["engine"] = finished - started
    f["steps"] = [r - p for r, p in zip(ready, presses)]
    f["run"] = [("press to the run action", action - run_press),
                ("circuit file written", written - action),
                ("solver process started", started - written),
                ("engine ran", finished - started),
                ("output files tree filled", tree - finished),
                ("tree painted", ready[0] - tree)]
    f["graph"] = [("press to the graph window (file read, window, plot)", window - presses[-1]),
                  ("slide frames until the curve is drawn", drawn - window),
                  ("frame shown", ready[-1] - drawn),
                  ("(the page's slide over, after the press)", slid - presses[-1])]
    return f


def road(build, work):
    demo = os.path.join(build, "stage", "data", "examples", "rc_lowpass.trvproj")
    trace = os.path.join(work, "trace.txt")
    with Session(build, work) as s:
        s.poll = 0.02
        s.start(args=[demo], private_install=True, env={"TARVEL_TIMING_TRACE": trace})
        s.wait_window("^rc_lowpass.trvproj.* - TarvelGUI$")  # the project is open
        s.find(kind="tab", text="Circuit Editor")
        button = s.find(kind="widget", text="Run Solver", enabled=True)
        began = time.monotonic()
        s.click(button)
        s.find(kind="item", owner="lstOutputExp", text="rc_trns.dat", timeout=60)
        s.click(kind="tab", text="Graphs")
        s.click(kind="item", owner="lstOutputExp", text="rc_trns.dat")
        s.click(kind="item", owner="lstXValues", text=re.compile("^time"))
        s.click(kind="item", owner="lstYValues", text=re.compile(r"^vout\b"))
        s.click(kind="widget", text="New Graph", enabled=True)
        s.wait_for(lambda: graph_marked(read_trace(trace, began)), "the curve drawn and the page's slide over", 60)
        figures = analyse(read_trace(trace, began))

        # The curve is on the screen (checked after the timing).
        picture = os.path.join(build, "e2e", "mainroad-bench.png")
        graph = s.find(kind="widget", cls="CGraphDisplayWidget", text="rc_trns : time, vout")
        if s.count_colour(s.screenshot(picture), graph, BLUE) < 100:
            raise Failure("no curve in the graph window (see %s)" % picture)

        engine = os.path.join(build, "stage", "engine", "runtrvcpp_fixed")
        alone = time.monotonic()
        subprocess.run([engine, "tmp.in"], cwd=s.run_folder(), check=True,
                       capture_output=True)
        figures["alone"] = time.monotonic() - alone
        s.quit()
    return figures


def test(build):
    runs = [road(build, os.path.join(build, "e2e", "mainroad_bench")) for _ in range(RUNS)]
    load = subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip()
    best = min(runs, key=lambda f: f["program"] - f["map"])
    program = best["program"] - best["map"]
    print("main road on the RC low-pass, \"Run Solver\" to the first painted curve (best of %d; %s):"
          % (RUNS, load))
    print("  program %.3f s (target %.1f s); engine %.3f s = %.0f %% of it (alone %.3f s)"
          % (program, TARGET, best["engine"], 100 * best["engine"] / program, best["alone"]))
    print("  driver: %.3f s noticing and moving, %.3f s walking the widget map; wall %.3f s"
          % (best["driver"], best["map"], best["wall"]))
    print("  steps: " + ", ".join("%s %.3f s" % s for s in zip(STEPS, best["steps"])))
    for name, value in best["run"] + best["graph"]:
        print("    %-55s %.3f s" % (name, value))
    print("  every run (program s): " + ", ".join("%.3f" % (f["program"] - f["map"]) for f in runs))
    if program > 10 * TARGET:
        raise Failure("%.2f s is over ten times the target" % program)


if __name__ == "__main__":
    run(test)
