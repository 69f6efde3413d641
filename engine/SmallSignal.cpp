/*
 * Rewrites a circuit so that its diodes become the linear elements they amount to at a known
 * operating point, and tells beforehand whether a circuit is nonlinear or has a single DC
 * solution. Lines are sorted by their first letter, and whatever is not known to be linear counts
 * as nonlinear. The copy is all or nothing: any device or model parameter it cannot represent
 * exactly makes it return false with a reason, and out may then hold only part of the circuit.
 */
#include "SmallSignal.h"

#include "EngineText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <map>

namespace trv {

namespace {

// The shortest text that reads back as the same double.
std::string exactText(double v)
{
    // The shortest form of a double takes at most 24 characters, so 40 are enough. to_chars writes
    // no terminator; r.ptr marks the end.
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

char kindOf(std::string_view line)
{
    // An empty line gives ' ', which counts as linear. The cast is needed because tolower is
    // undefined for negative char values.
    return line.empty() ? ' ' : char(std::tolower(static_cast<unsigned char>(line[0])));
}

// Controlled sources in a form whose gain depends on the operating point.
bool behaviouralSource(std::string_view line)
{
    const std::string l = lower(std::string(line));
    // The words are looked for anywhere in the line, so a node name containing one also counts;
    // that errs towards nonlinear.
    for (const char* word : {"value", "poly", "table", "vol=", "cur=", "laplace"})
        if (l.find(word) != std::string::npos) return true;
    return false;
}

bool nonlinearLine(std::string_view line)
{
    switch (kindOf(line)) {
    case 'r': case 'c': case 'l': case 'k': case 'v': case 'i': case '*': case '.': case ' ':
        return false;
    case 'e': case 'f': case 'g': case 'h':
        return behaviouralSource(line);
    default:
        return true;
    }
}

// The parameters of a ".model <name> D(k=v ...)" line, keyed by the lower-case name.
bool diodeModels(const Netlist& circuit, std::map<std::string, std::map<std::string, std::string>>& models,
                 std::string& why)
{
    std::vector<std::string_view> words;
    for (size_t i = 0; i < circuit.size(); ++i) {
        const std::string_view line = circuit[i];
        if (!startsWith(lower(std::string(line.substr(0, 7))), ".model ")) continue;
        const size_t open = line.find('('), close = line.rfind(')');
        // In ".model dx D(is=1e-14)" the part before the bracket splits into ".model", "dx" and
        // "D".
        splitViews(line.substr(0, open), words);
        if (words.size() < 2) continue;
        const std::string name = lower(std::string(words[1]));
        const std::string type = words.size() > 2 ? lower(std::string(words[2])) : std::string();
        // Models of other types are passed over here; smallSignalCopy refuses the devices that use
        // them.
        if (type != "d") continue;
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
            why = "the model " + name + " is not in the form the engine writes";
            return false;
        }
        auto& params = models[name];
        splitViews(line.substr(open + 1, close - open - 1), words);
        for (std::string_view w : words) {
            std::string key, value;
            if (!splitKeyValue(w, key, value)) {
                why = "the model " + name + " is not in the form the engine writes";
                return false;
            }
            params[lower(key)] = value;
        }
    }
    return true;
}

} // namespace

bool hasNonlinearDevice(const Netlist& circuit)
{
    // The first line of a netlist is its title, whatever letter it begins with.
    for (size_t i = 1; i < circuit.size(); ++i)
        if (nonlinearLine(circuit[i])) return true;
    return false;
}

// A diode's current only rises with its voltage, so diodes among resistors and independent sources
// settle at one point. A controlled source can feed back around a diode and allow several, so the
// two together give false, as does any other nonlinear device.
bool hasOneDcSolution(const Netlist& circuit)
{
    bool diodes = false, controlled = false;
    for (size_t i = 1; i < circuit.size(); ++i) {
        const char kind = kindOf(circuit[i]);
        if (kind == 'd') diodes = true;
        else if (nonlinearLine(circuit[i])) return false;
        controlled |= kind == 'e' || kind == 'f' || kind == 'g' || kind == 'h';
    }
    return !(diodes && controlled);
}

bool smallSignalCopy(const Netlist& circuit, const OperatingPointValue& value, Netlist& out, std::string& why)
{
    std::map<std::string, std::map<std::string, std::string>> models;
    if (!diodeModels(circuit, models, why)) return false;
    out = Netlist();
    std::vector<std::string_view> words;
    for (size_t i = 0; i < circuit.size(); ++i) {
        const std::string_view line = circuit[i];
        if (i == 0 || !nonlinearLine(line)) {
            out.add(line);
            continue;
        }
        splitViews(line, words);
        // Exactly name, anode, cathode and model are accepted. A further word, such as an area
        // factor, would change the device in ways the copy does not carry over.
        if (kindOf(line) != 'd' || words.size() != 4) {
            why = "the device " + std::string(words.empty() ? line : words[0]) + " has no small-signal form here";
            return false;
        }
        const std::string device(words[0]), anode(words[1]), cathode(words[2]);
        const auto model = models.find(lower(std::string(words[3])));
        if (model == models.end()) {
            why = "the model of " + device + " is not a diode model of the circuit";
            return false;
        }
        double rs = 0;
        for (const auto& [key, text] : model->second) {
            double v;
            if (!parseNumber(text, v) || !std::isfinite(v)) {
                why = "the model of " + device + " has a value that is not a number";
                return false;
            }
            // rs stays 0 when the model does not set it, and then no resistor is added.
            if (key == "rs") rs = v;
            // Parameters that scale or add to what the AC analysis stamps.
            else if (key != "is" && key != "n" && key != "bv" && key != "ibv") {
                why = "the model of " + device + " sets " + key;
                return false;
            }
        }
        double gd = 0, cd = 0;
        // gd and cd are the diode's conductance and capacitance at the operating point, which
        // value must be able to supply for each diode.
        if (!value(device, "gd", gd) || !value(device, "cd", cd) || !std::isfinite(gd) || !std::isfinite(cd)) {
            why = "the operating point of " + device + " cannot be read";
            return false;
        }
        // ngspice puts no inner node where the series resistance is zero.
        std::string inner = anode;
        if (rs != 0) {
            if (!(rs > 0)) {
                why = "the series resistance of " + device + " is below zero";
                return false;
            }
            inner = "ss_" + device;
            // A G source controlled by its own two nodes acts as a conductance. For D1 from a to k
            // with rs = 10 this writes "GD1_rs a ss_D1 a ss_D1 0.1", and gd and cd then sit
            // between ss_D1 and k.
            out.add("G" + device + "_rs " + anode + " " + inner + " " + anode + " " + inner + " " + exactText(1 / rs));
        }
        out.add("G" + device + "_gd " + inner + " " + cathode + " " + inner + " " + cathode + " " + exactText(gd));
        if (cd != 0) out.add("C" + device + "_cd " + inner + " " + cathode + " " + exactText(cd));
    }
    return true;
}

} // namespace trv
