"""The diode bridge demo with its diodes in two subcircuit elements X1 and X2 of
"leg.subckt" (D1 and D3 in series: ports D1_k, ac and D3_a, D3's current exposed as
iD3), written as the program writes them."""
import os
import re
import shutil
import struct
import zlib
from base64 import b64encode

from subcircuit_road import output_names, read_table
from tarvel_e2e import Failure

ELEMENT = 10001  # the canvas's element items
TERMINAL = 10002  # their terminals
TITLE = "^legs.trvproj.* - TarvelGUI$"
REBUILT = r"leg.subckt changed; the circuit is rebuilt to follow it"
TRACE = "trace"  # the timing trace in the session's folder (see trace_env)

DIODE = """      <Property Value="" Name="Comment"/>
      <Property Value="%s" Name="Caption"/>
      <Property Value="3" Name="Rotation"/>
      <Property Value="0" Name="Flip"/>
      <Property Value="1e-14" Name="is" Group="rparams"/>
      <Property Value="1" Name="n" Group="rparams"/>
      <Property Value="0" Name="rs" Group="rparams"/>
"""


def _packed(data):
    """Bytes as the program stores them: a big-endian length, then the zlib stream."""
    return b64encode(struct.pack(">I", len(data)) + zlib.compress(data)).decode("ascii")


def _internal_project():
    return ("""<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE TarvelGUIProject>
<TarvelGUIProject>
  <ProjectPart ID="TarvelCircuit" Title="leg">
    <CircuitElement ElementType="diode.ece" ID="0" Y="0.00" X="0.00" ModelName="">
%s    </CircuitElement>
    <CircuitElement ElementType="diode.ece" ID="1" Y="200.00" X="0.00" ModelName="">
%s    </CircuitElement>
    <CircuitNode Name="ac" Y="0" X="0">
      <ElementNode Name="a" ElementID="0"/>
      <ElementNode Name="k" ElementID="1"/>
    </CircuitNode>
  </ProjectPart>
</TarvelGUIProject>
""" % (DIODE % "D1", DIODE % "D3")).encode()


def leg_subckt(bottom="D3_a", parameter=None):
    """The library file; `bottom` names the port on D3's anode, `parameter` (when given)
    the exposed parameter of D3's n (1 when not placed otherwise)."""
    element = """      <Element ElementType="diode.ece" ID="%d" ModelName="">
%s      </Element>
"""
    return ("""<!DOCTYPE TarvelSubCircuit>
<SubCircuit>
 <CircuitInfo>
  <Elements>
%s%s  </Elements>
  <Nodes>
   <Node Name="ac"><ElementNode ElementNodeName="a" ElementID="0"/><ElementNode ElementNodeName="k" ElementID="1"/></Node>
  </Nodes>
  <TarvelProjectFile><![CDATA[%s]]></TarvelProjectFile>
 </CircuitInfo>
 <SubCircuitInfo>
  <Nodes>
   <Node X="0" Y="-30" ElementID="0" ElementNodeOriginalName="D1_k" ElementNodeName="D1_k" ElementNodeType="e" Color="#0000ff"/>
   <Node X="-30" Y="0" ElementID="0" ElementNodeOriginalName="D1_a" ElementNodeName="ac" ElementNodeType="e" Color="#0000ff"/>
   <Node X="0" Y="30" ElementID="1" ElementNodeOriginalName="D3_a" ElementNodeName="%s" ElementNodeType="e" Color="#0000ff"/>
  </Nodes>
  <OutputVariables>
   <OutputVariable ElementID="1" Name="iD3" OriginalName="D3_i" OutVarType="OutVar" OutVarName="i"/>
  </OutputVariables>
  %s
 </SubCircuitInfo>
</SubCircuit>
""" % (element % (0, DIODE % "D1"), element % (1, DIODE % "D3"), _packed(_internal_project()), bottom,
       '<Parameters><Parameter ElementID="1" ParameterType="rparams" Name="%s" OriginalName="D3_n" '
       'ElementParameter="n" Group="0" ParameterValue="1"/></Parameters>' % parameter if parameter
       else "<Parameters/>")).encode()


def _bridge_project(build, records, ports, variable):
    """The diode bridge demo with `records` in place of its diodes, whose terminals become
    the ports (terminal, diode ID) -> (port, element ID) or None (left out), and D1's
    current the exposed variable (element caption, name)."""
    with open(os.path.join(build, "stage", "data", "examples", "diode_bridge.trvproj")) as f:
        text = f.read()
    text = re.sub(r'\s*<CircuitElement ElementType="diode\.ece".*?</CircuitElement>', "", text, flags=re.S)
    text = text.replace("<!--Circuit Element Information-->", "<!--Circuit Element Information-->" + records, 1)

    def terminal(match):
        key = (match.group(1), match.group(2))
        if key not in ports:
            return match.group(0)
        if ports[key] is None:
            return ""
        return '<ElementNode Name="%s" ElementID="%d"/>' % ports[key]

    text = re.sub(r'<ElementNode Name="(\w+)" ElementID="(\d+)"/>', terminal, text)
    text = text.replace('ElementVarName="i" Name="iD1" Element="D1"',
                        'ElementVarName="%s" Name="iD1" Element="%s"' % (variable[1], variable[0]))
    text = re.sub(r"\n\s*\n", "\n", text)
    return text.encode()


def _record(type_name, ident, x, caption, ports, values=""):
    return """
    <CircuitElement ElementType="%s" ID="%d" Y="100.00" X="%d.00" ModelName="">
      <Property Value="" Name="Comment"/>
      <Property Value="%s" Name="Caption"/>
      <Property Value="0" Name="Rotation"/>
      <Property Value="0" Name="Flip"/>
%s%s    </CircuitElement>""" % (type_name, ident, x, caption, "".join(
        '      <Property Value="sc_e$%d%d" Name="%s" Group="Nodes"/>\n' % (ident, i, p) for i, p in enumerate(ports)),
        values)


def legs_project(build, x2_values=""):
    """The diode bridge demo with X1 (D1, D3) and X2 (D2, D4) in place of its diodes;
    X2's record ends with the property records `x2_values`."""
    legs = "".join(_record("leg.subckt", ident, x, caption, ("D1_k", "ac", "D3_a"), values)
                   for caption, ident, x, values in (("X1", 6, 140, ""), ("X2", 8, 260, x2_values)))
    # The diodes' terminals become the legs' ports: D1/D2 k -> D1_k, D1/D2 a and
    # D3/D4 k -> ac (one per leg), D3/D4 a -> D3_a.
    ports = {("k", "6"): ("D1_k", 6), ("k", "8"): ("D1_k", 8), ("a", "6"): ("ac", 6), ("k", "7"): None,
             ("a", "8"): ("ac", 8), ("k", "9"): None, ("a", "7"): ("D3_a", 6), ("a", "9"): ("D3_a", 8)}
    # D1's current is X1's iD3 now.
    return _bridge_project(build, legs, ports, ("X1", "iD3"))


def fb_subckt():
    """Both legs in one subcircuit file: ports ac1, ac2 (X1's and X2's ac), pos (their D1_k)
    and neg (their D3_a); X1's iD3 exposed as iD3."""
    inner = "".join("""   <Element ElementType="leg.subckt" ID="%d" ModelName=""><Property Name="Caption" Value="%s"/></Element>
""" % (i, c) for i, c in ((0, "X1"), (1, "X2")))
    port = '   <Node X="%d" Y="%d" ElementID="%d" ElementNodeOriginalName="%s" ElementNodeName="%s" ElementNodeType="e" Color="#0000ff"/>\n'
    return ("""<!DOCTYPE TarvelSubCircuit>
<SubCircuit>
 <CircuitInfo>
  <Elements>
%s  </Elements>
  <Nodes>
   <Node Name="pos"><ElementNode ElementNodeName="D1_k" ElementID="0"/><ElementNode ElementNodeName="D1_k" ElementID="1"/></Node>
   <Node Name="neg"><ElementNode ElementNodeName="D3_a" ElementID="0"/><ElementNode ElementNodeName="D3_a" ElementID="1"/></Node>
  </Nodes>
 </CircuitInfo>
 <SubCircuitInfo>
  <Nodes>
%s  </Nodes>
  <OutputVariables>
   <OutputVariable ElementID="0" Name="iD3" OriginalName="X1_iD3" OutVarType="OutVar" OutVarName="iD3"/>
  </OutputVariables>
  <Parameters/>
 </SubCircuitInfo>
</SubCircuit>
""" % (inner, "".join(port % p for p in ((-30, -10, 0, "X1_ac", "ac1"), (-30, 10, 1, "X2_ac", "ac2"),
                                         (30, -10, 0, "X1_D1_k", "pos"), (30, 10, 0, "X1_D3_a", "neg"))))).encode()


def fb_project(build):
    """The diode bridge demo with one fb.subckt element XF in place of its diodes."""
    ports = {("a", "6"): ("ac1", 6), ("k", "7"): None, ("a", "8"): ("ac2", 6), ("k", "9"): None,
             ("k", "6"): ("pos", 6), ("k", "8"): None, ("a", "7"): ("neg", 6), ("a", "9"): None}
    return _bridge_project(build, _record("fb.subckt", 6, 200, "XF", ("ac1", "ac2", "pos", "neg")), ports,
                           ("XF", "iD3"))


def write_legs_project(build, test, text=None):
    """legs.trvproj (or another project's text) in a fresh folder of the build's e2e
    folder, named after the test."""
    folder = os.path.join(build, "e2e", test + "_project")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    project = os.path.join(folder, "legs.trvproj")
    with open(project, "wb") as f:
        f.write(text or legs_project(build))
    return project


def element(s, caption):
    """The canvas's element item of that caption (its tool tip begins with it)."""
    return s.find(kind="graphic", name="circuitEditor", type=ELEMENT, text=re.compile("^" + caption + r"\b"))


def rewired_leg_subckt():
    """The file after Edit took away the port D1_a ("ac") and added D3's k as D3_k, on the
    same inner node."""
    return leg_subckt().replace(b'ElementID="0" ElementNodeOriginalName="D1_a" ElementNodeName="ac"',
                                b'ElementID="1" ElementNodeOriginalName="D3_k" ElementNodeName="D3_k"')


def trace_env(s):
    """The environment that has the program write its timing trace into the session's folder."""
    return {"TARVEL_TIMING_TRACE": os.path.join(s.work, TRACE)}


def terminal(s, caption, name):
    """The canvas's terminal item `name` of the element of that caption."""
    return s.find(kind="graphic", name="circuitEditor", type=TERMINAL, owner=re.compile("^" + caption + r"\b"),
                  text=re.compile(r"\(%s\)$" % re.escape(name)))


def modified(s):
    """Whether the main window's title, as the window system shows it, marks the project modified."""
    titles = [t for t in s.input.titles() if t.startswith("legs.trvproj")]
    if not titles:
        raise Failure("no window titled legs.trvproj: %s" % s.input.titles())
    return "*" in titles[0]


def box_text(s, title):
    """The text of the message box of that title; the box is closed with OK."""
    s.find(kind="window", text=title, timeout=20)
    label = s.find(kind="widget", name="qt_msgbox_label", window=title)
    s.click(kind="widget", owner="qt_msgbox_buttonbox", text="OK", window=title)
    s.wait_gone(kind="window", text=title)
    return label["text"]


def close_boxes(s, title, attempts=10):
    """Closes every box of that title still open (a box brought up to date while it is open
    can move under the press: pressed again)."""
    for _ in range(attempts):
        if not s.find_all(kind="window", text=title):
            return
        try:
            box_text(s, title)
        except Failure:
            pass
    raise Failure("the box %r stays open" % title)


def settle_rebuilds(s, quiet=2.0, timeout=30):
    """Waits until no rebuild has been logged for `quiet` seconds; the number logged."""
    import time
    last = [-1, time.time()]

    def still():
        count = len(re.findall(REBUILT, s.output()))
        if count != last[0]:
            last[:] = [count, time.time()]
        return time.time() - last[1] >= quiet
    s.wait_for(still, "the rebuilds to end", timeout)
    return last[0]


def run_bridge(s, timeout=90):
    """"Run Solver" from the circuit page (the session started with trace_env): the peak of
    vout in bridge_trns.dat when the run has ended, else (a refused run) None and the text of
    the box "Circuit Error", which is closed; a refused run writes nothing for the solver."""
    tree = s.run_folder(wait=False)
    for name in ("bridge_trns.dat", "tmp.in"):
        if tree and os.path.exists(os.path.join(tree, name)):
            os.remove(os.path.join(tree, name))
    trace = os.path.join(s.work, TRACE)

    def finished():
        if not os.path.exists(trace):
            return 0
        with open(trace) as f:
            return f.read().count(" solver finished")
    before = finished()
    s.click(kind="tab", text="Circuit Editor")
    s.click(kind="widget", text="Run Solver", enabled=True, timeout=30)
    how = s.wait_for(lambda: ("refused" if s.find_all(kind="window", text="Circuit Error")
                              else "ran" if finished() > before else None), "the run to end or be refused", timeout)
    if how == "refused":
        text = box_text(s, "Circuit Error")
        tree = s.run_folder(wait=False)
        if tree and os.path.exists(os.path.join(tree, "tmp.in")):
            raise Failure("the refused run wrote %s" % os.path.join(tree, "tmp.in"))
        return None, text
    tree = s.run_folder()
    circuit = os.path.join(tree, "tmp.in")
    data = os.path.join(tree, "bridge_trns.dat")
    if not os.path.isfile(data):
        raise Failure("the run wrote no bridge_trns.dat; the program's output:\n" + s.output()[-3000:])
    return max(read_table(data, output_names(circuit, "bridge_trns.dat"))["vout"]), ""


def same_peak(peak, reference, what):
    """Fails unless the run's vout peak is the reference run's."""
    if peak is None or abs(peak - reference) > 1e-9 * abs(reference):
        raise Failure("%s: vout peaks at %r, the unedited circuit at %r" % (what, peak, reference))
    print("%s: vout peaks at %.6g V, as unedited" % (what, peak))
