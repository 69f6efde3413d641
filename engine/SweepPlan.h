// The settings of one solve block, checked before anything runs: its sweeps, its
// frequencies and the ngspice analyses that give them.
#pragma once
#include "InputDeck.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace trv {

// Settings of one solve block, checked before anything runs.
struct BlockPlan {
    const SolveBlock* block = nullptr;
    int number = 0;
    std::map<std::string, std::string> methods; // set values only
    std::map<std::string, int> methodLines;
    // Each sweep's element (or "glbl") and parameter, and its values: 8 bytes a value.
    struct SweepLevel {
        std::pair<std::string, std::string> target;
        std::vector<double> values;
        size_t size() const { return values.size(); }
    };
    std::vector<SweepLevel> sweepPoints;
    std::vector<double> frequencies;
    std::vector<double> frequencyHalf; // half a unit of each written table value's last digit
    // The ngspice analyses of the frequencies, in order: each gives the points
    // frequencies[from, from + count) as every stride-th of its points, in the
    // opposite order when reversed.
    struct AcRun {
        std::string command;
        size_t from = 0, count = 0, stride = 1;
        bool reversed = false;
        // A grid recognised in rounded texts: ngspice's points lie within the texts'
        // rounding (frequencyHalf) of the written ones.
        bool rounded = false;
    };
    std::vector<AcRun> acRuns;
    bool keepSolution = false; // a solution output, or a later block starts from this one
};

// "solve block 2 (output block hw.dat)": whose run went past the limit.
std::string blockName(const BlockPlan& p);
// "ac lin <n> <lo> <hi>" of frequencies[from, from + count), an equally spaced run,
// with (stride - 1) points between two of them.
std::string acLin(const std::vector<double>& f, size_t from, size_t count, size_t stride = 1);

} // namespace trv
