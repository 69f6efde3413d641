#!/usr/bin/env python3
"""Window switches and File > Quit timed with a large project open: an RC ladder (each
capacitor on the one ground net) of 5,000 and 25,000 elements, written as a project file
and opened from the command line. The input focus is moved by the window system from the
program's window to a window of the bench and back (SWITCHES times each way) while the
pointer moves over the menu bar: the longest pause between two moves the program takes in
(its timing trace), less the walks of the driver's widget map in it, is how long a switch
keeps it from the user.
Then File > Quit through the menu: the time from the press on "Quit" as the program takes
it in to the program's exit, less the widget map's walks (also printed: from the press as
sent). Before the switches the pointer moves until the program takes in each move at once
(its first frames and walks of the map over). Targets at the larger size: a switch under
0.1 s, Quit under 0.5 s at 25,000 elements (1 s at 50,000: it grows linearly); fails only
at ten times a target. QUIT_BENCH_SIZES (e.g. "10000,50000") sets other sizes. (At 50,000
the widget map's walk of the canvas takes seconds and follows the last at once: the
switches then take the bench half a minute.)"""
import ctypes
import os
import re
import statistics
import sys
import time

from tarvel_e2e import Failure, Session, run

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from xinput import x11  # noqa: E402

QUIT_TARGET_S_PER_ELEMENT = 1.0 / 50000
SWITCH_TARGET_S = 0.1
SWITCHES = 4
WATCH_S = 0.4  # how long at least the pointer moves after each switch
STEP_S = 0.005
SETTLED_S = 0.3  # before the switches: this long with no pause over SETTLED_GAP_S
SETTLED_GAP_S = 0.1
COLUMNS = 100

x11.XCreateSimpleWindow.restype = ctypes.c_ulong
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                    ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x11.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]


def ladder_project(path, elements):
    """Resistors in a row, a capacitor from each rung to the ground net; on a grid."""
    stages = elements // 2
    rows = (2 * stages + COLUMNS - 1) // COLUMNS
    step = min(120, 36000 // max(rows, 1))
    out = ['<?xml version="1.0" encoding="UTF-8"?>', "<!DOCTYPE TarvelGUIProject>", "<TarvelGUIProject>",
           ' <ProjectPart ID="TarvelCircuit" Title="ladder">']
    for i in range(2 * stages):
        kind = "resistor.ece" if i % 2 == 0 else "capacitor.ece"
        out.append('  <CircuitElement ElementType="%s" ID="%d" X="%.2f" Y="%.2f" ModelName=""/>'
                   % (kind, i, (i % COLUMNS) * 150 - 7500, (i // COLUMNS) * step - rows * step // 2))
    for k in range(stages):
        ends = ['   <ElementNode Name="n" ElementID="%d"/>' % (2 * k),
                '   <ElementNode Name="p" ElementID="%d"/>' % (2 * k + 1)]
        if k + 1 < stages:
            ends.append('   <ElementNode Name="p" ElementID="%d"/>' % (2 * k + 2))
        out += ['  <CircuitNode Name="r%d" X="0" Y="0">' % k] + ends + ["  </CircuitNode>"]
    out.append('  <CircuitNode Name="gnd" X="0" Y="0">')
    out += ['   <ElementNode Name="n" ElementID="%d"/>' % (2 * k + 1) for k in range(stages)]
    out += ["  </CircuitNode>", " </ProjectPart>", "</TarvelGUIProject>", ""]
    with open(path, "w") as f:
        f.write("\n".join(out))


def program_window(s, title):
    """The program's top-level X window titled so (no window manager: no frame)."""
    display = s.input.display
    root, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    x11.XQueryTree(display, x11.XDefaultRootWindow(display), ctypes.byref(root), ctypes.byref(parent),
                   ctypes.byref(children), ctypes.byref(count))
    windows = [children[i] for i in range(count.value)]
    if children:
        x11.XFree(children)
    for window in windows:
        if title in s.input._title(window):
            return window
    raise Failure("no X window titled %r" % title)


def read_marks(path, since):
    marks = []
    with open(path) as f:
        for line in f:
            stamp, _, event = line.rstrip("\n").partition(" ")
            if float(stamp) >= since:
                marks.append((float(stamp), event))
    return marks


def read_moves(path, since):
    """The program's pointer moves after `since`, and its widget map walks (start, end)."""
    moves, walks, walk = [], [], None
    with open(path) as f:
        for line in f:
            stamp, _, event = line.rstrip("\n").partition(" ")
            t = float(stamp)
            if event == "widget map":
                walk = t
            elif event == "widget map done" and walk is not None:
                if t >= since:
                    walks.append((walk, t))
                walk = None
            elif event == "move" and t >= since:
                moves.append(t)
    return moves, walks


def busy(a, b, walks):
    """The time from a to b less the widget map's walks in it: the map is the driver's."""
    return (b - a) - sum(max(0.0, min(b, e) - max(a, w)) for w, e in walks)


def settle(s, trace, x, y, bound=30):
    """Moves the pointer until the program has taken in the moves of the last SETTLED_S
    with no pause over SETTLED_GAP_S (the widget map's walks left out)."""
    began = time.monotonic()
    k, looked = 0, began
    while True:
        s.input.move(x + k % 2, y)
        k += 1
        time.sleep(STEP_S)
        now = time.monotonic()
        if now - began < SETTLED_S or now - looked < 0.1:
            continue
        looked = now
        since = now - SETTLED_S
        moves, walks = read_moves(trace, since)
        stamps = [since] + moves + [now]
        if moves and max(busy(a, b, walks) for a, b in zip(stamps, stamps[1:])) <= SETTLED_GAP_S:
            return
        if now - began > bound:
            raise Failure("the program did not take in the pointer's moves at once within %d s" % bound)


def switch_pauses(s, trace, title):
    """Moves the focus away and back SWITCHES times; the longest pause in the program's
    moves after each change (seconds), for activations and deactivations."""
    display = s.input.display
    own = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), 1180, 760, 90, 30, 0, 0, 0xffffff)
    x11.XMapRaised(display, own)
    x11.XSync(display, 0)
    window = program_window(s, title)
    # the free end of the menu bar, right of its last entry
    menus = s.find_all(kind="action", owner="menubar")
    if not menus:
        raise Failure("no menu bar in the widget map")
    main = s.find(kind="window", text=re.compile(re.escape(title)))
    x, y = main["x"] + main["w"] - 60, menus[0]["y"] + menus[0]["h"] // 2
    settle(s, trace, x, y)
    pauses = {"activation": [], "deactivation": []}
    try:
        for i in range(2 * SWITCHES + 1):
            target, kind = (own, "deactivation") if i % 2 == 0 else (window, "activation")
            began = time.monotonic()
            x11.XSetInputFocus(display, target, 2, 0)  # RevertToParent, CurrentTime
            x11.XSync(display, 0)
            k = 0
            # at least WATCH_S, and on until the program takes in the moves again
            while True:
                s.input.move(x + k % 2, y)
                k += 1
                time.sleep(STEP_S)
                now = time.monotonic()
                if now - began >= WATCH_S:
                    moves, _ = read_moves(trace, now - 0.1)
                    if moves or now - began > 30:
                        break
            ended = time.monotonic()
            moves, walks = read_moves(trace, began)
            moves = [t for t in moves if t <= ended]
            if not moves:
                raise Failure("the program took in no pointer move within %.1f s of a focus change" % WATCH_S)
            stamps = [began] + moves
            if i > 0:  # the first change leaves the state the program started in
                pauses[kind].append(max(busy(a, b, walks) for a, b in zip(stamps, stamps[1:])))
    finally:
        x11.XDestroyWindow(display, own)
        x11.XSync(display, 0)
    x11.XSetInputFocus(display, window, 2, 0)
    x11.XSync(display, 0)
    return pauses


def quit_time(build, work, elements, target):
    os.makedirs(work, exist_ok=True)
    name = "ladder-%d.trvproj" % elements
    project = os.path.join(work, "..", name)
    ladder_project(project, elements)
    trace = os.path.join(work, "..", "trace-%d.txt" % elements)
    if os.path.exists(trace):
        os.remove(trace)
    with Session(build, work) as s:
        began = time.monotonic()
        s.start(args=[os.path.abspath(project)], env={"TARVEL_TIMING_TRACE": os.path.abspath(trace)})
        s.wait_window("^%s.* - TarvelGUI$" % name.replace(".", r"\."), timeout=600)
        s.find(kind="tab", text="Circuit Editor", timeout=120)
        opened = time.monotonic() - began
        s.find(kind="action", owner="menubar", text="File", enabled=True, timeout=60)
        pauses = switch_pauses(s, trace, name)
        # A large canvas may still be busy after its first frame: the menu is asked again
        # until it opens.
        for attempt in range(10):
            s.click(kind="action", owner="menubar", text="File", enabled=True)
            try:
                entry = s.find(kind="action", owner="File", text="Quit", enabled=True, timeout=20)
                break
            except Failure:
                if attempt == 9:
                    raise
        sent = time.monotonic()
        s.click(entry)
        try:
            code = s.process.wait(10 * target + 30)
        except Exception:
            raise Failure("the program did not end after File > Quit")
        exited = time.monotonic()
        if code != 0:
            raise Failure("the program ended with status %d" % code)
    # From the program's press on "Quit" (a walk of the widget map may hold the press back)
    # to its end, less the map's walks on the way: the driver's, not the user's.
    presses = [t for t, e in read_marks(trace, sent) if e == "press"]
    if not presses:
        raise Failure("the trace holds no press on Quit")
    _, walks = read_moves(trace, presses[0])
    ended = busy(presses[0], exited, walks)
    return opened, ended, exited - sent, pauses


def met(seconds, target):
    return "met" if seconds < target else "MISSED"


def bench(build):
    sizes = [int(n) for n in os.environ.get("QUIT_BENCH_SIZES", "5000,25000").split(",")]
    largest = max(sizes)
    target = QUIT_TARGET_S_PER_ELEMENT * largest
    root = os.path.join(build, "e2e", "quit-bench")
    results = []
    for elements in sizes:
        opened, ended, sent, pauses = quit_time(build, os.path.join(root, "run-%d" % elements), elements, target)
        worst = max(pauses["activation"] + pauses["deactivation"])
        results.append((elements, ended, worst))
        for kind in ("activation", "deactivation"):
            print("quit_bench: %d elements: window %s: median %.3f s, longest %.3f s of %d (target under %.1f s "
                  "at %s, %s)" % (elements, kind, statistics.median(pauses[kind]), max(pauses[kind]),
                                  len(pauses[kind]), SWITCH_TARGET_S, format(largest, ","),
                                  met(max(pauses[kind]), SWITCH_TARGET_S)), flush=True)
        print("quit_bench: %d elements: opened in %.1f s, File > Quit to the exit %.2f s (target under %.2f s "
              "at %s, %s; %.2f s from the press as sent)"
              % (elements, opened, ended, target, format(largest, ","), met(ended, target), sent), flush=True)
    if len(results) > 1 and results[0][1] > 0:
        print("quit_bench: %d / %d elements: Quit x%.1f; linear is x%.0f"
              % (results[-1][0], results[0][0], results[-1][1] / results[0][1], results[-1][0] / results[0][0]))
    for elements, ended, worst in results:
        if ended > 10 * target:
            raise Failure("quitting with %d elements took %.1f s: ten times the target" % (elements, ended))
        if worst > 10 * SWITCH_TARGET_S:
            raise Failure("a window switch with %d elements kept the program busy %.2f s: ten times the target"
                          % (elements, worst))

if __name__ == "__main__":
    run(bench)
