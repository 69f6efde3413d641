// The small-signal circuit of a nonlinear one at its operating point.
#pragma once
#include "Translator.h"

#include <functional>
#include <string>
#include <string_view>

namespace trv {

// Reads a device's value at the operating point ngspice holds ("gd", "cd" of a diode).
using OperatingPointValue = std::function<bool(std::string_view device, const char* name, double& value)>;

// The circuit with every diode replaced by what its AC analysis stamps at the operating
// point: the series resistance as a conductance, the junction's conductance gd (with
// gmin) as a conductance and its capacitance cd as a capacitor. Every other line is kept.
// The copy is linear, so ngspice sweeps it without an operating point of its own (noopac)
// and gives the values of the nonlinear circuit at that point. False with why when the
// circuit holds a device this does not replace (switch, behavioural source, code model)
// or a model with parameters beyond those of the element library.
bool smallSignalCopy(const Netlist& circuit, const OperatingPointValue& value, Netlist& out, std::string& why);

// Whether the circuit holds a device whose AC values depend on the operating point.
bool hasNonlinearDevice(const Netlist& circuit);

// Whether the circuit has one DC solution, whatever its source values: it is linear, or
// its nonlinear devices are diodes among resistors, reactances and independent sources
// (no controlled source: with gain, diodes can make a circuit with several solutions).
// Then a DC sweep that starts each point from the one before finds the same solutions
// as operating points computed afresh.
bool hasOneDcSolution(const Netlist& circuit);

} // namespace trv
