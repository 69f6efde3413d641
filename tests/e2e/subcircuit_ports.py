#!/usr/bin/env python3
"""A two-port subcircuit file copied into the library folder of a private installation
before the program starts; the new type placed from the element explorer beside a DC source,
whose p is wired to the left port and the right port to its n in manual connection mode.
Each wire must end on the ports it joins: the rectangle of each wire holds its ends and
reaches no lower, and the second one, a straight run from the right port across the opaque
picture, shows over the picture up to the port.
Leaves <build>/subcircuit-ports.png.                       subcircuit_ports.py BUILD_DIR"""
import base64
import os
import re
import struct

from edit_road import open_explorer
from new_divider import ELEMENT, NODE, TERMINAL, node_name, settled, status, wire, PLACE
from tarvel_e2e import Failure, Session, run

NAME = "twoport"
WIDTH, HEIGHT = 60, 40  # the symbol's picture; the ports sit on its left and right edges
BLUE = (0, 0, 255)  # the ports' colour, which their wires take
CYAN = (0, 255, 255)  # the picture's inside


def picture():
    """ARGB words, rows from the top: a cyan box with a dark frame."""
    rows = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            edge = x in (0, WIDTH - 1) or y in (0, HEIGHT - 1)
            rows.append(0xff202020 if edge else 0xff00ffff)
    return base64.b64encode(struct.pack("<%dI" % len(rows), *rows)).decode()


def document():
    """R1 between the ports "in" (left edge) and "out" (right edge)."""
    return """<SubCircuit>
 <CircuitInfo>
  <Elements>
   <Element ElementType="resistor.ece" ID="0" ModelName=""><Property Name="Caption" Value="R1"/></Element>
  </Elements>
  <Nodes/>
 </CircuitInfo>
 <SubCircuitInfo>
  <Nodes>
   <Node X="-30" Y="0" ElementID="0" ElementNodeOriginalName="R1_p" ElementNodeName="in" ElementNodeType="e" Color="#0000ff"/>
   <Node X="30" Y="0" ElementID="0" ElementNodeOriginalName="R1_n" ElementNodeName="out" ElementNodeType="e" Color="#0000ff"/>
  </Nodes>
  <OutputVariables/>
  <Parameters/>
 </SubCircuitInfo>
 <Pixmap Width="%d" Height="%d"><![CDATA[%s]]></Pixmap>
</SubCircuit>
""" % (WIDTH, HEIGHT, picture())


def place_at(s, name, x, y):
    """Searches the type in the explorer, picks it and double-clicks the canvas at (x, y)."""
    before = {e["text"] for e in s.find_all(kind="graphic", type=ELEMENT)}
    search = open_explorer(s)
    s.type_into(name, kind="widget", name=search["name"])
    s.click(kind="item", owner="elementTree", text=re.compile("^" + re.escape(name)), timeout=30)
    s.click_at(x, y, count=2)
    return s.wait_for(lambda: [e for e in s.find_all(kind="graphic", type=ELEMENT) if e["text"] not in before],
                      "the placed %s on the canvas" % name)[0]


def terminal(s, element, name):
    return s.find(kind="graphic", type=TERMINAL, owner=element["text"], text=re.compile(r"\(%s\)$" % name))


def holds(box, point, slack=3):
    x, y = point
    return box["x"] - slack <= x <= box["x"] + box["w"] + slack and box["y"] - slack <= y <= box["y"] + box["h"] + slack


def the_wire(s, end):
    """The wire of the node a terminal is on."""
    name = node_name(end)
    return s.wait_for(lambda: [e for e in s.find_all(kind="graphic", type=NODE) if e["text"] == name],
                      "the wire of %s" % name)[0]


def test(build):
    with Session(build, os.path.join(build, "e2e", "subcircuit_ports")) as s:
        s.start(private_install=True, library={NAME + ".subckt": document().encode()})
        s.wait_window("TarvelGUI")
        settled(s)

        s.click(kind="tab", text="Circuit Editor")
        status(s, PLACE)
        canvas = s.find(kind="widget", name="circuitEditor")
        middle_y = canvas["y"] + canvas["h"] // 2
        source = place_at(s, "vsrc_dc", canvas["x"] + canvas["w"] // 4, middle_y)
        block = place_at(s, NAME, canvas["x"] + canvas["w"] // 2, middle_y)
        print("placed:", source["text"], block["text"])

        plus, minus = terminal(s, source, "p"), terminal(s, source, "n")
        left, right = terminal(s, block, "in"), terminal(s, block, "out")
        if not s.centre(left)[0] < s.centre(right)[0]:
            raise Failure("the port in is not left of out: %s, %s" % (left, right))
        wire(s, plus, left)
        wire(s, terminal(s, block, "out"), terminal(s, source, "n"))
        picture_path = os.path.join(build, "subcircuit-ports.png")
        s.screenshot(picture_path)

        block = s.find(kind="graphic", type=ELEMENT, text=block["text"])
        right, minus = terminal(s, block, "out"), terminal(s, source, "n")
        left, plus = terminal(s, block, "in"), terminal(s, source, "p")
        if node_name(right) == node_name(left):
            raise Failure("both ports are on one node %s" % node_name(right))
        for a, b in ((plus, left), (right, minus)):
            box = the_wire(s, b)
            print("wire %s: %s" % (box["text"], {k: box[k] for k in ("x", "y", "w", "h")}))
            for end in (a, b):
                if not holds(box, s.centre(end)):
                    raise Failure("the wire %s does not reach %s at %s (its box %s; see %s)"
                                  % (box["text"], end["text"], s.centre(end),
                                     {k: box[k] for k in ("x", "y", "w", "h")}, picture_path))
            # a wire that runs to the symbol's lower corner reaches below the ports
            if box["y"] + box["h"] > max(s.centre(a)[1], s.centre(b)[1]) + 10:
                raise Failure("the wire %s reaches below its ends (its box %s; see %s)"
                              % (box["text"], {k: box[k] for k in ("x", "y", "w", "h")}, picture_path))
        # the run from the right port across the picture shows up to the port: the wire's
        # blue inside the box (the dots on its edges left out)
        box = s.colour_box(picture_path, block, CYAN)
        if not box:
            raise Failure("the symbol's picture is not drawn (see %s)" % picture_path)
        inner = {"x": box["x"] + 3, "y": box["y"] + 3, "w": box["w"] - 6, "h": box["h"] - 6}
        shown = s.count_colour(picture_path, inner, BLUE, fuzz=25)
        print("wire pixels inside the symbol: %d" % shown)
        if shown < 10:
            raise Failure("the wire from the right port is hidden under the symbol: %d of its pixels show inside "
                          "the box %s (see %s)" % (shown, inner, picture_path))
        s.quit_discarding()


if __name__ == "__main__":
    run(test)
