// Small text helpers shared by the engine's readers and writers.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace trv {

// A fault in an input the engine reads; line is 0 when it belongs to no line.
struct InputError : std::runtime_error {
    InputError(int l, const std::string& m) : std::runtime_error(m), line(l) {}
    int line;
};

std::string trim(const std::string& s);
std::vector<std::string> splitBlanks(const std::string& s);
// The same words as views into s (which must outlive them), into a reused vector.
void splitViews(const std::string& s, std::vector<std::string_view>& out);
bool startsWith(const std::string& s, const std::string& prefix);
// Splits "key=value" at the first '='; false when there is none.
bool splitKeyValue(const std::string& token, std::string& key, std::string& value);
// Parses a number with an optional scale suffix (t g meg k m u n p f mil, any case).
bool parseNumber(const std::string& text, double& value);
// C-locale text of a number, round-trip exact for the netlist and output files.
std::string formatNumber(double v);
// A bare file name: no directory parts, not empty, not "." or "..".
bool isPlainFileName(const std::string& name);
std::string readFile(const std::string& path, bool& ok);

} // namespace trv
