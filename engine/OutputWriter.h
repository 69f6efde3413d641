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

// The lines of one output block's runs as they come, kept in an unnamed file in the run
// folder until the block ends: what a block keeps in memory does not grow with its runs.
// The file itself is written (replaced or appended to) only by writeTo, so a block that
// fails leaves it as it was.
class OutputSpool {
public:
    OutputSpool(const OutputBlock& ob, const std::string& analysis) : m_ob(&ob), m_analysis(analysis) {}
    ~OutputSpool();
    OutputSpool(const OutputSpool&) = delete;
    OutputSpool& operator=(const OutputSpool&) = delete;
    OutputSpool(OutputSpool&& o) noexcept;
    // Adds a run; throws InputError for a bad control value, std::runtime_error when
    // the spool cannot be written.
    void add(const RunData& run);
    // Writes the runs into the file, beside the input.
    void writeTo(const std::string& dir);
    // Empty unless the block's line limit cut the file: then which file, where and why.
    std::string cutNote() const;

private:
    void put(const std::string& text);
    const OutputBlock* m_ob;
    std::string m_analysis;
    FILE* m_spool = nullptr;
    long m_data = 0;
    bool m_any = false, m_full = false;
    std::string m_lastX; // the first number of the last line kept
};

// The lines as they go into the file (no trailing blank line).
std::vector<std::string> formatOutput(const OutputBlock& ob, const std::string& analysis,
                                      const std::vector<RunData>& runs);

} // namespace trv
