// The solver input file "tmp.in" as the engine reads it.
#pragma once
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace trv {

struct Global {
    std::string kind; // greal, ginteger, gstring
    std::string value;
    int line = 0;
};

// An element line's words are views into the deck's texts; its properties lie in
// InputDeck::props, in line order.
using Property = std::pair<std::string_view, std::string_view>;
struct ElementLine {
    std::string_view prefix; // e, d, g, t, x, gm
    std::string_view type;   // description name
    std::string_view name;
    std::string_view model;
    size_t propsAt = 0, propCount = 0;
    int line = 0;
};

struct ModelText {
    std::string keyword; // emodel, dmodel, tmodel, gmodel, gmmodel
    std::string name, type;
    std::vector<std::pair<std::string, std::string>> params;
    int line = 0;
};

struct OutVar {
    std::string name, form;
    int line = 0;
};

struct PowerAssign {
    std::string node, element;
    int line = 0;
};

struct Sweep {
    std::string param, target; // target "glbl" for a global
    std::string type;          // linear, log, table; empty: bare head
    std::vector<std::string> values; // from/to, or the table
    std::string nPoints, div;
    int line = 0;
};

struct OutputBlock {
    std::string fileName = "output.dat";
    long limitLines = 100000;
    bool append = false, fourier = false, outputHz = true, nyquist = false;
    std::vector<std::string> variables;
    std::map<std::string, std::string> control;
    int line = 0;
};

struct SolveBlock {
    std::string type; // dc, ac, startup, trns, ssw
    std::vector<std::pair<std::string, std::string>> methods; // keyword, value (may be empty)
    std::vector<int> methodLines;
    struct SetParm { std::string param, target, value; bool startup = false; int line = 0; };
    std::vector<SetParm> setParms;
    std::vector<Sweep> sweeps;
    std::string setFreq;
    int setFreqLine = 0;
    Sweep freqSweep; bool hasFreqSweep = false;
    std::string initialSol = "initialize"; // initialize, previous, file
    std::string initialFile;
    std::vector<OutputBlock> outputs;
    int line = 0;
};

struct InputDeck {
    InputDeck() = default;
    InputDeck(InputDeck&&) = default;
    InputDeck& operator=(InputDeck&&) = default;
    // A copy's views would point into the original's texts.
    InputDeck(const InputDeck&) = delete;
    InputDeck& operator=(const InputDeck&) = delete;

    // The file's text first, then the lines joined from continuations.
    std::deque<std::string> texts;
    std::string title;
    std::map<std::string, Global, std::less<>> globals;
    bool realtime = false;
    std::vector<ModelText> models;
    std::vector<ElementLine> elements;
    std::vector<Property> props;
    struct Properties {
        const Property *b, *e;
        const Property* begin() const { return b; }
        const Property* end() const { return e; }
    };
    Properties propsOf(const ElementLine& el) const
    {
        const Property* at = props.data() + el.propsAt;
        return {at, at + el.propCount};
    }
    // Nodes of every refnode= and x_refnode= line (inlined subcircuits add their own):
    // all of them are the reference.
    std::set<std::string, std::less<>> refNodes;
    std::vector<PowerAssign> powers;
    std::vector<OutVar> outvars;
    std::vector<SolveBlock> blocks;
    std::vector<std::string> notes; // things accepted but not used, reported once
};

// Joins the logical lines of the file: indentation stripped, continuation lines
// joined, comments and empty lines dropped, reading stops at "end_cf". The lines are
// views into text, or into a joined line added to joined.
struct LogicalLine { std::string_view text; int line; };
std::vector<LogicalLine> logicalLines(const std::string& text, std::deque<std::string>& joined);

// Reads the whole file; throws InputError naming the line.
InputDeck parseInputDeck(std::string text);

} // namespace trv
