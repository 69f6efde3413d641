"""The diode bridge demo with its diodes in two subcircuit elements X1 and X2 of
"leg.subckt" (D1 and D3 in series: ports D1_k, ac and D3_a, D3's current exposed as
iD3), written as the program writes them."""
import os
import re
import shutil
import struct
import zlib
from base64 import b64encode

ELEMENT = 10001  # the canvas's element items
TITLE = "^legs.trvproj.* - TarvelGUI$"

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


def leg_subckt(bottom="D3_a"):
    """The library file; `bottom` names the port on D3's anode."""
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
  <Parameters/>
 </SubCircuitInfo>
</SubCircuit>
""" % (element % (0, DIODE % "D1"), element % (1, DIODE % "D3"), _packed(_internal_project()), bottom)).encode()


def legs_project(build):
    """The diode bridge demo with X1 (D1, D3) and X2 (D2, D4) in place of its diodes."""
    with open(os.path.join(build, "stage", "data", "examples", "diode_bridge.trvproj")) as f:
        text = f.read()
    text = re.sub(r'\s*<CircuitElement ElementType="diode\.ece".*?</CircuitElement>', "", text, flags=re.S)
    legs = ""
    for caption, ident, x in (("X1", 6, 140), ("X2", 8, 260)):
        legs += """
    <CircuitElement ElementType="leg.subckt" ID="%d" Y="100.00" X="%d.00" ModelName="">
      <Property Value="" Name="Comment"/>
      <Property Value="%s" Name="Caption"/>
      <Property Value="0" Name="Rotation"/>
      <Property Value="0" Name="Flip"/>
      <Property Value="sc_e$%d1" Name="D1_k" Group="Nodes"/>
      <Property Value="sc_e$%d2" Name="ac" Group="Nodes"/>
      <Property Value="sc_e$%d3" Name="D3_a" Group="Nodes"/>
    </CircuitElement>""" % (ident, x, caption, ident, ident, ident)
    text = text.replace("<!--Circuit Element Information-->", "<!--Circuit Element Information-->" + legs, 1)
    # The diodes' terminals become the legs' ports: D1/D2 k -> D1_k, D1/D2 a and
    # D3/D4 k -> ac (one per leg), D3/D4 a -> D3_a.
    ports = {("k", "6"): ("D1_k", 6), ("k", "8"): ("D1_k", 8), ("a", "6"): ("ac", 6), ("k", "7"): None,
             ("a", "8"): ("ac", 8), ("k", "9"): None, ("a", "7"): ("D3_a", 6), ("a", "9"): ("D3_a", 8)}

    def terminal(match):
        key = (match.group(1), match.group(2))
        if key not in ports:
            return match.group(0)
        if ports[key] is None:
            return ""
        return '<ElementNode Name="%s" ElementID="%d"/>' % ports[key]

    text = re.sub(r'<ElementNode Name="(\w+)" ElementID="(\d+)"/>', terminal, text)
    # D1's current is X1's iD3 now.
    text = text.replace('ElementVarName="i" Name="iD1" Element="D1"', 'ElementVarName="iD3" Name="iD1" Element="X1"')
    text = re.sub(r"\n\s*\n", "\n", text)
    return text.encode()


def write_legs_project(build, test):
    """legs.trvproj in a fresh folder of the build's e2e folder, named after the test."""
    folder = os.path.join(build, "e2e", test + "_project")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    project = os.path.join(folder, "legs.trvproj")
    with open(project, "wb") as f:
        f.write(legs_project(build))
    return project


def element(s, caption):
    """The canvas's element item of that caption (its tool tip begins with it)."""
    return s.find(kind="graphic", name="circuitEditor", type=ELEMENT, text=re.compile("^" + caption + r"\b"))
