#!/usr/bin/env python3
"""File > Quit timed with a large project open: an RC ladder (each capacitor on the one
ground net) of 10,000 and 50,000 elements, written as a project file, opened from the
command line and quit through the menu. Prints the time from the press on "Quit" to the
program's exit at both sizes; target under 2 s at 50,000 elements, fails only at ten
times that. QUIT_BENCH_SIZES (e.g. "1000,10000") sets other sizes."""
import os
import time

from tarvel_e2e import Failure, Session, run

TARGET_S = 2.0
COLUMNS = 100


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


def quit_time(build, work, elements):
    os.makedirs(work, exist_ok=True)
    name = "ladder-%d.trvproj" % elements
    project = os.path.join(work, "..", name)
    ladder_project(project, elements)
    with Session(build, work) as s:
        began = time.monotonic()
        s.start(args=[os.path.abspath(project)])
        s.wait_window("^%s.* - TarvelGUI$" % name.replace(".", r"\."), timeout=600)
        s.find(kind="tab", text="Circuit Editor", timeout=120)
        opened = time.monotonic() - began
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
        pressed = time.monotonic()
        s.click(entry)
        try:
            code = s.process.wait(10 * TARGET_S + 30)
        except Exception:
            raise Failure("the program did not end after File > Quit")
        ended = time.monotonic() - pressed
        if code != 0:
            raise Failure("the program ended with status %d" % code)
    return opened, ended


def bench(build):
    sizes = [int(n) for n in os.environ.get("QUIT_BENCH_SIZES", "10000,50000").split(",")]
    root = os.path.join(build, "e2e", "quit-bench")
    results = []
    for elements in sizes:
        opened, ended = quit_time(build, os.path.join(root, "run-%d" % elements), elements)
        results.append((elements, ended))
        print("quit_bench: %d elements: opened in %.1f s, File > Quit to the exit %.2f s (target under %.0f s "
              "at 50,000)" % (elements, opened, ended, TARGET_S), flush=True)
    if len(results) > 1 and results[0][1] > 0:
        print("quit_bench: %d / %d elements: x%.1f; linear is x%.0f"
              % (results[-1][0], results[0][0], results[-1][1] / results[0][1], results[-1][0] / results[0][0]))
    for elements, ended in results:
        if ended > 10 * TARGET_S:
            raise Failure("quitting with %d elements took %.1f s: ten times the target" % (elements, ended))


if __name__ == "__main__":
    run(bench)
