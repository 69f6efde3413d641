// Small text helpers shared by the engine's readers and writers.
#pragma once
#include <cstdio>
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

// Texts joined with views (element line words), for messages and netlist lines.
inline std::string operator+(std::string a, std::string_view b) { return a.append(b); }
inline std::string operator+(std::string_view a, const std::string& b) { return std::string(a).append(b); }
inline std::string operator+(const char* a, std::string_view b) { return std::string(a).append(b); }
inline std::string operator+(std::string_view a, const char* b) { return std::string(a).append(b); }
inline std::string operator+(std::string_view a, std::string_view b) { return std::string(a).append(b); }

std::string trim(std::string_view s);
std::vector<std::string> splitBlanks(std::string_view s);
// The same words as views into s (which must outlive them), into a reused vector.
void splitViews(std::string_view s, std::vector<std::string_view>& out);
bool startsWith(std::string_view s, std::string_view prefix);
// The text in lower case (ASCII), as ngspice folds names.
std::string lower(std::string s);
// Splits "key=value" at the first '='; false when there is none.
bool splitKeyValue(std::string_view token, std::string& key, std::string& value);
// Parses a number with an optional scale suffix (t g meg k m u n p f mil, any case).
bool parseNumber(std::string_view text, double& value);
// Whether the text is meant as a number rather than a name: it starts with a digit, or
// with a sign or a point before one ("1,5k", "2..5", "1e", "-.5x").
bool looksNumeric(std::string_view text);
// C-locale text of a number, round-trip exact for the netlist and output files.
std::string formatNumber(double v);
// The same text appended to out.
void appendNumber(std::string& out, double v);
// A bare file name: no directory parts, not empty, not "." or "..".
bool isPlainFileName(std::string_view name);
// The most a file read by the engine may hold (its input, models, solutions, tables):
// a larger one is not read.
constexpr long long kMaxReadSize = 256LL << 20;
// The whole of a regular file, links followed; a pipe, a device or a folder is not
// read (ok false), nor waited on.
std::string readFile(const std::string& path, bool& ok);
// The same for a file that must be a regular file itself (no link, pipe or device);
// why says what stopped it.
std::string readRegularFile(const std::string& path, bool& ok, std::string& why);
// A file of the run folder being written, replacing or appending. A symbolic link in its
// place is never written through, dangling or not, and a pipe, a device or a folder there
// is refused without waiting on it. A replacement is written beside the file and renamed
// over it by commit; an append that fails is cut back to the file's old end. So a write
// that fails (a full disk) leaves the file as it was. Each step answers false with the
// reason in why.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();
    bool open(const std::string& path, bool append, std::string& why);
    bool write(const char* data, size_t size, std::string& why);
    bool write(const std::string& text, std::string& why) { return write(text.data(), text.size(), why); }
    bool commit(std::string& why);
    // Drops what was written (also what the destructor does before a commit).
    void discard();
    // The file's size when it was opened for appending (0 for a new file).
    long long keptSize() const { return m_keptSize; }

private:
    FILE* m_file = nullptr;
    std::string m_path, m_temp;
    bool m_append = false, m_made = false;
    long long m_keptSize = -1;
};

} // namespace trv
