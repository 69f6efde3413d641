#!/usr/bin/env python3
"""The two-leg diode bridge (leg_fixture.py): connections kept port by port, taken away only
by the user's steps and given back by Undo. Each part runs the unedited circuit first.
- wire_undo: D3_a renamed "bot"; X1's bot wired to X2's bot in manual connection mode (both
  marks go); Ctrl+Z: both marked again, the run refused naming both, Save as Sub-Circuit
  refused; the good file back: every row as unedited.
- one_port: D3_a renamed "bot" and D1_k "top"; each bot wired to neg (RL's n): both still
  marked for D1_k and the run refused; Ctrl+S keeps the D1_k connections and no D3_a one.
  Then only D3_a renamed and X1's bot wired to pos (RL's p), where D3_a never was: still
  marked, the run refused.
- node_delete: D3_a renamed; the node neg deleted from its menu; Ctrl+S names none of its
  terminals in a kept connection; the good file back: no box, RL's n, C1's n and GND stay
  apart and apart from the D3_a, as deleting neg leaves them on the unchanged file.
SUBCIRCUIT_KEPT_PORTS_PARTS (e.g. "one_port") runs some parts.
                                                        subcircuit_kept_ports.py BUILD_DIR"""
import contextlib
import os
import re

from leg_fixture import box_text, close_boxes, element, leg_subckt, settle_rebuilds, terminal, write_legs_project
from new_divider import wire
from subcircuit_kept_connections import LOST, refused, reference_rows, same_rows, run_rows, start, write
from tarvel_e2e import Failure, Session, run

NODE = 10003  # the canvas's node items


def two_lost_subckt():
    """leg.subckt with D3_a renamed "bot" and D1_k "top"."""
    return leg_subckt(bottom="bot").replace(b'ElementNodeOriginalName="D1_k" ElementNodeName="D1_k"',
                                            b'ElementNodeOriginalName="D1_k" ElementNodeName="top"')


def lose(s, library, data, *ports):
    write(library, data)
    text = box_text(s, LOST)
    for caption in ("X1", "X2"):
        for port in ports:
            if not re.search(r"%s \(leg\.subckt\): [^\n]*\b%s\b" % (caption, port), text):
                raise Failure("the box does not name %s's lost %s:\n%s" % (caption, port, text))
    settle_rebuilds(s)
    s.click(kind="tab", text="Circuit Editor")


@contextlib.contextmanager
def lost_session(build, name, data, *ports):
    """The program on a fresh legs project, its unedited run done, then leg.subckt written
    as `data` (losing `ports`): the session, the project, the library file and the rows."""
    project = write_legs_project(build, name)
    with Session(build, os.path.join(build, "e2e", name)) as s:
        start(s, project)
        reference = reference_rows(s)
        library = os.path.join(s.install_dir, "SubCircuits", "leg.subckt")
        lose(s, library, data, *ports)
        yield s, project, library, reference


def marked(s, caption, *ports):
    """Fails unless the element's tool tip says it cannot be run for exactly these ports
    (none: not marked)."""
    text = s.wait_for(lambda: element(s, caption)["text"], "%s's tool tip" % caption)
    if bool(ports) != ("Cannot be run" in text):
        raise Failure("%s is %smarked: %r" % (caption, "not " if ports else "", text))
    for port in ("D3_a", "D1_k"):
        if ports and (port in ports) != (port in text):
            raise Failure("%s's tool tip %s %s: %r" % (caption, "lacks" if port in ports else "names", port, text))


def saved_project(s, project):
    stamp = os.path.getmtime(project)
    s.key("ctrl+s")
    s.wait_for(lambda: os.path.getmtime(project) != stamp, "the project saved by Ctrl+S")
    with open(project) as f:
        return f.read()


def records(saved):
    """The element records of a saved project: (caption, ID, {property: value})."""
    found = []
    for record in re.findall(r"<CircuitElement .*?</CircuitElement>", saved, re.S):
        properties = {}
        for attributes in re.findall(r"<Property ([^>]*?)/?>", record):
            a = dict(re.findall(r'(\w+)="([^"]*)"', attributes))
            properties[a.get("Name")] = a.get("Value", "")
        found.append((properties.get("Caption"), re.search(r' ID="(\d+)"', record).group(1), properties))
    return found


def kept_terminals(text):
    """The terminals of a "KeptConnections" text: each connection's first field."""
    return [part.split(",")[0] for part in text.split("|")[1:]]


def kept_texts(saved):
    """The "KeptConnections" property values of the saved project, by element caption."""
    return {caption: p["KeptConnections"] for caption, _, p in records(saved) if "KeptConnections" in p}


def wire_undo(build):
    with lost_session(build, "subcircuit_kept_wire_undo", leg_subckt(bottom="bot"), "D3_a") as (s, _, library,
                                                                                               reference):
        wire(s, terminal(s, "X1", "bot"), terminal(s, "X2", "bot"))
        marked(s, "X1")
        marked(s, "X2")
        s.key("ctrl+z")
        s.wait_for(lambda: "Cannot be run" in element(s, "X1")["text"], "X1 marked again")
        marked(s, "X1", "D3_a")
        marked(s, "X2", "D3_a")
        refused(s, "wired and undone", "X1", "X2")
        s.click(kind="tab", text="Circuit Editor")
        s.menu("Circuit", "Save as Sub-Circuit...")
        text = box_text(s, "Save as Sub-Circuit")
        if "X1 (leg.subckt)" not in text or "X2 (leg.subckt)" not in text:
            raise Failure("Save as Sub-Circuit is not refused naming X1 and X2:\n" + text)
        write(library, leg_subckt())
        settle_rebuilds(s)
        close_boxes(s, LOST)
        same_rows(run_rows(s)[0], reference, "wired and undone, then good")
        s.quit_discarding()


def one_port(build):
    with lost_session(build, "subcircuit_kept_one_port", two_lost_subckt(), "D3_a", "D1_k") as (s, project, _, _):
        for caption in ("X1", "X2"):
            wire(s, terminal(s, caption, "bot"), terminal(s, "RL", "n"))
            marked(s, caption, "D1_k")
        refused(s, "each bot wired to neg", "X1", "X2")
        s.click(kind="tab", text="Circuit Editor")
        kept = kept_texts(saved_project(s, project))
        for caption in ("X1", "X2"):
            text = kept.get(caption, "")
            if kept_terminals(text) != ["D1_k"] or "RL" not in text:
                raise Failure("%s saved kept connections %r, not D1_k's to pos alone" % (caption, text))
        print("each bot wired to neg: D1_k kept on disk for X1 and X2")
        s.quit()
    with lost_session(build, "subcircuit_kept_one_port", leg_subckt(bottom="bot"), "D3_a") as (s, _, _, _):
        wire(s, terminal(s, "X1", "bot"), terminal(s, "RL", "p"))
        marked(s, "X1", "D3_a")
        refused(s, "bot wired to pos", "X1", "X2")
        s.quit_discarding()


def node_delete(build):
    with lost_session(build, "subcircuit_kept_node_delete", leg_subckt(bottom="bot"), "D3_a") as (s, project, library,
                                                                                                 _):
        s.input.click(*s.centre(s.find(kind="graphic", name="circuitEditor", type=NODE, text="neg")), button=3)
        s.click(kind="action", text="Delete Node", enabled=True)
        s.wait_gone(kind="graphic", name="circuitEditor", type=NODE, text="neg")
        kept = kept_texts(saved_project(s, project))
        for caption, text in kept.items():
            if re.search(r"\b(RL|C1|GND)\b", text):
                raise Failure("%s keeps connections to the deleted node: %r" % (caption, text))
        print("neg deleted: no kept connection names its terminals (%r)" % kept)
        write(library, leg_subckt())
        settle_rebuilds(s)
        if s.find_all(kind="window", text=LOST):
            raise Failure("a box came with the good file")
        saved = saved_project(s, project)
        ids = {caption: ident for caption, ident, _ in records(saved)}
        for node in re.findall(r"<CircuitNode .*?</CircuitNode>", saved, re.S):
            joined = re.findall(r'<ElementNode Name="(\w+)" ElementID="(\d+)"/>', node)
            for caption, name in (("RL", "n"), ("C1", "n"), ("GND", "ground"), ("X1", "D3_a"), ("X2", "D3_a")):
                if (name, ids.get(caption)) in joined:
                    raise Failure("%s.%s is on a node again after the good file came back:\n%s" % (caption, name, node))
        if kept_texts(saved):
            raise Failure("kept connections after the good file came back: %r" % kept_texts(saved))
        print("the good file back: neg's terminals stay apart")
        s.quit()


def test(build):
    parts = os.environ.get("SUBCIRCUIT_KEPT_PORTS_PARTS", "wire_undo,one_port,node_delete").split(",")
    for part in parts:
        {"wire_undo": wire_undo, "one_port": one_port, "node_delete": node_delete}[part](build)


if __name__ == "__main__":
    run(test)
