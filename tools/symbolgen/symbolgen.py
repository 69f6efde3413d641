#!/usr/bin/env python3
"""Builds the element symbol files of the installation from plain SVG drawings.

    symbolgen.py [--check] [SYMBOLS_TXT] [SVG_DIR] [OUT_DIR]

Defaults: symbols.txt and svg/ beside this script, data/symbols/ of the source tree.
Each line of symbols.txt describes one element type:

    <complete name>  <drawing.svg>  [label=TEXT]  <terminal> ...

    terminal := name:type:x,y[>x,y>...]

The terminal sits at (x, y) in the drawing's own coordinates; the optional points
after '>' draw its lead from there into the body, in the colour of its node type.
'@LABEL@' in a drawing is replaced by the label. Every drawing must have its
viewBox centred on (0, 0), so that the hotspot is the origin and terminal points
are drawing coordinates; terminals must lie on the 10-unit grid.

The output file <complete name>_symbol.xml holds the SVG bytes in the byte text
form of the XML utilities (base64 in a CDATA section) and one ElementNode per
terminal. With --check nothing is written; the script fails when a generated
file differs from the one on disk.
"""
import base64
import os
import re
import shlex
import sys
import xml.dom.minidom
from xml.sax.saxutils import escape, quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
GRID = 10

# Default terminal colours by node-type letter (the element library's colours).
TYPE_COLORS = {
    "t": "#ff0000",  # thermal
    "e": "#0000ff",  # electrical / analog
    "d": "#0cb498",  # digital
    "g": "#808000",  # general variable
    "p": "#800000",  # power
    "x": "#a0a0a4",  # explicit variable
    "a": "#000000",
}

NAME_OK = re.compile(r"^[A-Za-z0-9_]+\.[a-z]+$")


class SymbolError(Exception):
    pass


def parse_point(text, where):
    try:
        x, y = text.split(",")
        return float(x), float(y)
    except ValueError:
        raise SymbolError("%s: bad point '%s'" % (where, text))


def fmt(v):
    return ("%g" % v)


def parse_line(line, where):
    parts = shlex.split(line)
    if len(parts) < 3:
        raise SymbolError("%s: need a name, a drawing and terminals" % where)
    name, drawing = parts[0], parts[1]
    if not NAME_OK.match(name):
        raise SymbolError("%s: bad element name '%s'" % (where, name))
    label = ""
    terminals = []
    for item in parts[2:]:
        if item.startswith("label="):
            label = item[len("label="):]
            continue
        fields = item.split(":")
        if len(fields) != 3 or fields[1] not in TYPE_COLORS:
            raise SymbolError("%s: bad terminal '%s'" % (where, item))
        points = [parse_point(p, where) for p in fields[2].split(">")]
        x, y = points[0]
        if x % GRID or y % GRID:
            raise SymbolError("%s: terminal %s at %s,%s is off the grid" % (where, fields[0], fmt(x), fmt(y)))
        terminals.append({"name": fields[0], "type": fields[1], "points": points})
    names = [t["name"] for t in terminals]
    if len(set(names)) != len(names):
        raise SymbolError("%s: duplicate terminal names" % where)
    return {"name": name, "drawing": drawing, "label": label, "terminals": terminals}


def read_table(path):
    entries = []
    with open(path, encoding="utf-8") as f:
        for no, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if line:
                entries.append(parse_line(line, "%s:%d" % (os.path.basename(path), no)))
    seen = set()
    for e in entries:
        if e["name"] in seen:
            raise SymbolError("element %s listed twice" % e["name"])
        seen.add(e["name"])
    return entries


def leads_svg(terminals):
    out = []
    for t in terminals:
        pts = t["points"]
        if len(pts) < 2:
            continue
        coords = " ".join("%s,%s" % (fmt(x), fmt(y)) for x, y in pts)
        out.append('<polyline points="%s" fill="none" stroke="%s" stroke-width="1.5" '
                   'stroke-linecap="round" stroke-linejoin="round"/>' % (coords, TYPE_COLORS[t["type"]]))
    return "\n".join(out)


def build_svg(entry, svg_dir):
    path = os.path.join(svg_dir, entry["drawing"])
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = text.replace("@LABEL@", escape(entry["label"]))
    end = text.rfind("</svg>")
    if end < 0:
        raise SymbolError("%s: no </svg>" % entry["drawing"])
    text = text[:end] + leads_svg(entry["terminals"]) + "\n" + text[end:]
    try:
        doc = xml.dom.minidom.parseString(text.encode("utf-8"))
    except Exception as ex:  # parse errors of the drawing
        raise SymbolError("%s: %s" % (entry["drawing"], ex))
    box = doc.documentElement.getAttribute("viewBox").split()
    if len(box) != 4:
        raise SymbolError("%s: no viewBox" % entry["drawing"])
    x, y, w, h = (float(v) for v in box)
    if abs(x + w / 2) > 1e-9 or abs(y + h / 2) > 1e-9:
        raise SymbolError("%s: viewBox not centred on the origin" % entry["drawing"])
    for t in entry["terminals"]:
        tx, ty = t["points"][0]
        if not (x <= tx <= x + w and y <= ty <= y + h):
            raise SymbolError("%s: terminal %s outside the viewBox" % (entry["name"], t["name"]))
    return text.encode("utf-8")


def byte_form(data):
    # base64 in one CDATA section, lines of 76 characters
    b64 = base64.b64encode(data).decode("ascii")
    lines = [b64[i:i + 76] for i in range(0, len(b64), 76)]
    return "<![CDATA[" + "\n".join(lines) + "]]>"


def symbol_file(entry, svg_bytes):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<ElementSymbol Element=%s>' % quoteattr(entry["name"]),
           ' <SymbolSVG X="0" Y="0">%s</SymbolSVG>' % byte_form(svg_bytes)]
    for t in entry["terminals"]:
        x, y = t["points"][0]
        out.append(' <ElementNode Name=%s Color="%s" X="%s" Y="%s"/>'
                   % (quoteattr(t["name"]), TYPE_COLORS[t["type"]], fmt(x), fmt(y)))
    out.append('</ElementSymbol>')
    return ("\n".join(out) + "\n").encode("utf-8")


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    table = args[0] if len(args) > 0 else os.path.join(HERE, "symbols.txt")
    svg_dir = args[1] if len(args) > 1 else os.path.join(HERE, "svg")
    out_dir = args[2] if len(args) > 2 else os.path.join(HERE, "..", "..", "data", "symbols")
    try:
        entries = read_table(table)
        os.makedirs(out_dir, exist_ok=True)
        stale = []
        for e in entries:
            data = symbol_file(e, build_svg(e, svg_dir))
            path = os.path.join(out_dir, e["name"] + "_symbol.xml")
            if check:
                try:
                    with open(path, "rb") as f:
                        if f.read() != data:
                            stale.append(path)
                except OSError:
                    stale.append(path)
            else:
                with open(path, "wb") as f:
                    f.write(data)
    except SymbolError as ex:
        print("symbolgen: %s" % ex, file=sys.stderr)
        return 1
    if stale:
        print("symbolgen: out of date: %s" % ", ".join(stale), file=sys.stderr)
        return 1
    print("symbolgen: %d symbol files %s" % (len(entries), "checked" if check else "written"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
