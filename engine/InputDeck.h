// The solver input file "tmp.in" as the engine reads it.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

namespace trv {

struct Global {
    std::string kind; // greal, ginteger, gstring
    std::string value;
    int line = 0;
};

struct ElementLine {
    std::string prefix; // e, d, g, t, x, gm
    std::string type;   // description name
    std::string name;
    std::string model;
    std::vector<std::pair<std::string, std::string>> props; // in line order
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
    std::string title;
    std::map<std::string, Global> globals;
    bool realtime = false;
    std::vector<ModelText> models;
    std::vector<ElementLine> elements;
    // Nodes of every refnode= and x_refnode= line (inlined subcircuits add their own):
    // all of them are the reference.
    std::set<std::string> refNodes;
    std::vector<PowerAssign> powers;
    std::vector<OutVar> outvars;
    std::vector<SolveBlock> blocks;
    std::vector<std::string> notes; // things accepted but not used, reported once
};

// Joins the logical lines of the file: indentation stripped, continuation lines
// joined, comments and empty lines dropped, reading stops at "end_cf".
struct LogicalLine { std::string text; int line; };
std::vector<LogicalLine> logicalLines(const std::string& text);

// Reads the whole file; throws InputError naming the line.
InputDeck parseInputDeck(const std::string& text);

} // namespace trv
