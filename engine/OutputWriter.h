// Writing the output files that the output blocks name.
#pragma once
#include "InputDeck.h"

#include <complex>
#include <string>
#include <vector>

namespace trv {

// One solution run: the X values (time or frequency; empty for dc and startup)
// and one series per entry of "variables:".
struct RunData {
    std::vector<double> x;
    std::vector<std::vector<std::complex<double>>> values;
};

// What an entry of "variables:" reads of its output variable.
enum class EntryPart { Value, Magnitude, Phase };
EntryPart entryPart(const std::string& entry, std::string& outvar);

// Writes the runs into the file, beside the input; throws InputError for a bad
// control value and std::runtime_error when the file cannot be written.
void writeOutputFile(const std::string& dir, const OutputBlock& ob, const std::string& analysis,
                     const std::vector<RunData>& runs);

// The lines as they go into the file (no trailing blank line).
std::vector<std::string> formatOutput(const OutputBlock& ob, const std::string& analysis,
                                      const std::vector<RunData>& runs);

} // namespace trv
