// The shipped element library (data/elements/*.lib): terminals, defaults, outputs.
#pragma once
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace trv {

struct LibTerminal {
    std::string name;
    char kind;  // e electrical, d digital, t temperature, p power, g general, x explicit, b branch
    bool aux;   // optional
};

struct LibEntry {
    std::string name, type; // type: ece, dce, tce, gce, gme, xce
    std::vector<LibTerminal> terminals;
    std::map<std::string, std::string> defaults; // parameter -> default text
    std::map<std::string, char> paramKind;       // s start-up, i integer, r real, S text
    std::set<std::string> outvars, outvarsAc;
    // The parameters in name order, for lookups by position.
    std::vector<std::string> paramNames;
    std::vector<char> paramKinds;
    const LibTerminal* terminal(std::string_view n) const;
    int terminalIndex(std::string_view n) const; // -1 when there is none
    int paramIndex(std::string_view n) const;       // -1 when there is none
};

class ElementLibrary {
public:
    // Reads every *.lib file of the folder; throws InputError on a broken file.
    void loadDirectory(const std::string& dir);
    void parse(const std::string& text, const std::string& fileName);
    const LibEntry* find(std::string_view type, std::string_view name) const;
    const std::map<std::string, LibEntry>& entries() const { return m_entries; }

private:
    std::map<std::string, LibEntry> m_entries; // key "<name>.<type>"
};

// Library type of an element-line prefix (e -> ece, gm -> gme, ...).
std::string libTypeOfPrefix(std::string_view prefix);

} // namespace trv
