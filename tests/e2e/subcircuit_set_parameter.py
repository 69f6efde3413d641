#!/usr/bin/env python3
"""The two-leg diode bridge (leg_fixture.py) with D3's n exposed as nTop: the solve block sets
X1's nTop to 3 ("Set Parameter"); "Run Solver" runs, and every row of bridge_trns.dat is the
row of the same circuit with X1's nTop set to 3 on the element itself (which differ from
those with nTop 1). The solver input sets the inner diode's n.
                                                        subcircuit_set_parameter.py BUILD_DIR"""
import os
import re

from leg_fixture import TITLE, legs_project, leg_subckt, trace_env, write_legs_project
from subcircuit_kept_connections import run_rows, same_rows
from tarvel_e2e import Failure, Session, run

SET = """      <Statement ID="set parameter">
        <Property Value="X1" Name="Element" Group="Parameter"/>
        <Property Value="nTop" Name="Parameter" Group="Parameter"/>
        <Property Value="3" Name="Value"/>
      </Statement>
"""


def rows_of(build, name, text):
    project = write_legs_project(build, name, text)
    with Session(build, os.path.join(build, "e2e", name)) as s:
        s.start(args=[project], private_install=True, library={"leg.subckt": leg_subckt(parameter="nTop")},
                env=trace_env(s))
        s.wait_window(TITLE)
        rows, why = run_rows(s)
        if rows is None:
            raise Failure("%s: the run was refused: %s" % (name, why))
        with open(os.path.join(s.run_folder(), "tmp.in")) as f:
            circuit = f.read()
        s.quit()
    return rows, circuit


def test(build):
    x1_value = '      <Property Value="3" Name="nTop" Group="rparams"/>\n'
    plain = legs_project(build).decode()
    on_element = re.sub(r'(<Property Value="X1" Name="Caption"/>\n(?:.*\n)*?)(    </CircuitElement>)',
                        lambda m: m.group(1) + x1_value + m.group(2), plain, count=1)
    if on_element == plain:
        raise Failure("X1's record not found")
    by_statement = plain.replace('      <Statement ID="initial sol">', SET + '      <Statement ID="initial sol">', 1)
    reference, _ = rows_of(build, "subcircuit_set_parameter_element", on_element.encode())
    unset, _ = rows_of(build, "subcircuit_set_parameter_unset", plain.encode())
    if unset["vout"] == reference["vout"]:
        raise Failure("nTop = 3 gives the rows of nTop = 1: the check would show nothing")
    rows, circuit = rows_of(build, "subcircuit_set_parameter_block", by_statement.encode())
    lines = [l.strip() for l in circuit.splitlines() if l.strip().startswith("set_parm")]
    if len(lines) != 1 or "_of_X1" in lines[0] or not lines[0].endswith("=3"):
        raise Failure("the solver input sets %r" % lines)
    print("solver input:", lines[0])
    same_rows(rows, reference, "X1's nTop set to 3 by the solve block")


if __name__ == "__main__":
    run(test)
