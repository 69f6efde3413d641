#!/usr/bin/env python3
"""The RC low-pass demo run, its logarithmic frequency sweep graphed: the window opens with
"Log Scale" chosen for the X axis and the X axis titled with the column; the transient of
the same run still opens on a linear X axis. Leaves <build>/graph-axes.png.
                                                                graph_axes.py BUILD_DIR"""
import os
import re

from tarvel_e2e import Failure, Session, run


def x_scale(s, title):
    """The checked entry of the graph window's X axis scale menu, read with the menu open."""
    # the page slides in after New Graph: a press during the slide can miss the button
    def button():
        for window in s.find_all(kind="widget", cls="QMdiSubWindow", text=title):
            for e in s.find_all(kind="widget", text="X Axis Scale"):
                if window["x"] <= e["x"] < window["x"] + window["w"] and window["y"] <= e["y"] < window["y"] + window["h"]:
                    return e
        return None

    for attempt in range(3):
        s.click(s.wait_for(button, "the X Axis Scale button of %r" % title))
        try:
            s.find(kind="menu", text="X Axis Scale", timeout=4)
            break
        except Failure:
            if attempt == 2:
                raise
    try:
        checked = s.find(kind="action", owner="X Axis Scale", checked=True)
    finally:
        s.key("Escape")
        s.wait_gone(kind="action", owner="X Axis Scale")
    return checked["text"]


def graph(s, output, x, y, title):
    """A new graph of `output`'s column `y` over `x` (None: the X the page proposes); the
    graph window's entry."""
    # the explorer page may still be sliding in: pressed again until its columns show
    shown = re.compile("^%s" % x) if x else re.compile("^%s\\b" % y)
    for attempt in range(3):
        s.click(kind="item", owner="lstOutputExp", text=output)
        try:
            s.find(kind="item", owner="lstXValues" if x else "lstYValues", text=shown, timeout=4)
            break
        except Failure:
            if attempt == 2:
                raise
    if x:
        s.click(kind="item", owner="lstXValues", text=shown)
    s.click(kind="item", owner="lstYValues", text=re.compile("^%s\\b" % y))
    s.click(kind="widget", text="New Graph", enabled=True)
    return s.find(kind="widget", cls="CGraphDisplayWidget", text=title, timeout=20)


def test(build):
    demo = os.path.join(build, "stage", "data", "examples", "rc_lowpass.trvproj")
    with Session(build, os.path.join(build, "e2e", "graph_axes")) as s:
        s.start(args=[demo], private_install=True)
        s.wait_window("^rc_lowpass.trvproj.* - TarvelGUI$")
        s.click(kind="widget", text="Run Solver", enabled=True)
        s.find(kind="widget", text="Output Files Tree", timeout=60)
        s.click(kind="tab", text="Graphs")

        ac = "rc_ac : frequency, mag_of_vout_ac"
        graph(s, "rc_ac.dat", "frequency", "mag_of_vout_ac", ac)
        scale = x_scale(s, ac)
        if scale != "Log Scale":
            raise Failure("the logarithmic frequency sweep opened on the X axis's %r" % scale)
        s.screenshot(os.path.join(build, "graph-axes.png"))

        s.click(kind="widget", text="Back", enabled=True)
        trns = "rc_trns : time, vout"
        graph(s, "rc_trns.dat", "time", "vout", trns)
        scale = x_scale(s, trns)
        if scale != "Linear Scale":
            raise Failure("the transient opened on the X axis's %r" % scale)
        s.quit()


if __name__ == "__main__":
    run(test)
