// Runs the solve blocks of an input deck on ngspice and writes their output files.
#pragma once
#include "InputDeck.h"
#include "OutputWriter.h"
#include "Simulator.h"
#include "SweepPlan.h"
#include "Translator.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace trv {

// The vectors ("v(node)", "i(device)") the expressions read, each once.
std::vector<std::string> vectorsRead(const std::set<std::string>& exprs);

class Engine {
public:
    Engine(const InputDeck& deck, const Translator& tr, Simulator& sim) : m_deck(deck), m_tr(tr), m_sim(sim) {}

    BlockPlan plan(const SolveBlock& sb, int number);
    void runBlock(const BlockPlan& plan);

private:
    double methodNumber(const BlockPlan& p, const std::string& key, double fallback, bool& given) const;
    bool methodYes(const BlockPlan& p, const std::string& key) const;
    std::vector<double> sweepValues(const BlockPlan& p, const Sweep& sw) const;
    void note(const std::string& text);
    // The output variable an entry of variables: reads ("mag_of_v" reads v).
    std::string outputName(const std::string& entry) const;
    // Gives ngspice the circuit of rs (translated: its netlist, when already made).
    void load(const RunSettings& rs, Netlist* translated = nullptr);
    bool loadSmallSignal();
    void analyse(const BlockPlan& p, RunSettings& rs, std::vector<std::vector<RunData>>& perOutput,
                 std::map<std::string, double>& solution);
    // The expressions the block's outputs read, those of solution outputs left out or not
    // (an output variable "solution" is then refused as undefined).
    std::set<std::string> outputExpressions(const SolveBlock& sb, bool solutionsLeftOut) const;
    // Runs cmd keeping only the vectors `kept` (every vector when empty); where the
    // expressions read more, runs it again keeping every vector and empties `kept`.
    bool runKeeping(const std::string& cmd, const std::set<std::string>& exprs, std::vector<std::string>& kept,
                    std::string& err);
    // The device whose DC value a sweep sets, where the whole sweep can be one ngspice
    // "dc" analysis: a dc block, values in equal steps, each the source's DC value, and
    // a circuit with one DC solution (so that starting each value from the one before
    // finds what a run of its own finds). Empty otherwise. first: the netlist at the
    // sweep's first value.
    std::string dcSweepDevice(const BlockPlan& p, const BlockPlan::SweepLevel& level, const RunSettings& rs,
                              Netlist& first) const;
    // Runs the sweep as that analysis, each value a run of the output; false (nothing
    // collected) when ngspice cannot finish it or its values are not the sweep's.
    bool analyseDcSweep(const BlockPlan& p, const BlockPlan::SweepLevel& level, RunSettings rs, const std::string& device,
                        Netlist* first, std::vector<std::vector<RunData>>& perOutput, std::map<std::string, double>& solution);
    // Each output expression is read once over the points [from, to) of x; perPoint
    // makes every point a run of its own (the values of a dc sweep).
    void collect(const BlockPlan& p, std::vector<std::vector<RunData>>& perOutput, const std::vector<double>& x,
                 size_t from, size_t to, double shift, bool appendPoints, const std::vector<double>& grid = {},
                 const std::vector<size_t>& pick = {}, bool perPoint = false);
    void writeSolution(const OutputBlock& ob, const std::map<std::string, double>& solution);
    // Refuses a run that keeps at least rows points before it starts.
    void checkRows(const BlockPlan& p, double rows) const;
    // Refuses a block whose runs would keep more than points in all.
    void checkBlock(const BlockPlan& p, double points) const;

    const InputDeck& m_deck;
    const Translator& m_tr;
    Simulator& m_sim;
    std::map<std::string, double> m_previous;
    std::set<std::string> m_noted;
    // The circuit ngspice holds.
    Netlist m_loaded;
    bool m_isLoaded = false;
    // What the running block keeps across its runs: points, and values per point (its
    // entries of all output blocks).
    long m_blockPoints = 0;
    long m_blockEntries = 1;
};

} // namespace trv
