// The translation table (data/engine/translations.tbl): for each element type, the
// netlist lines that stand for it and the names of what it gives.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace trv {

struct TableEntry {
    std::string key; // <name>.<type>
    std::vector<std::string> sense;
    std::vector<std::string> net, startup;
    std::map<std::string, std::string> out;
    std::map<std::string, std::string> only;
    int line = 0;
};

class TranslationTable {
public:
    void parse(const std::string& text);
    const TableEntry* find(const std::string& key) const;
    const std::map<std::string, TableEntry>& entries() const { return m_entries; }

private:
    std::map<std::string, TableEntry> m_entries;
};

} // namespace trv
