// Translation of the circuit block into an ngspice netlist through the table
// data/engine/translations.tbl, and the mapping of names both ways.
#pragma once
#include "ElementLibrary.h"
#include "InputDeck.h"

#include <map>
#include <set>
#include <unordered_map>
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

struct RunSettings {
    std::string analysis = "dc";   // dc, ac, startup, trns, ssw
    std::string init = "initialize"; // initialize, previous, file
    std::map<std::string, double> solution; // ngspice vector name -> value (previous/file)
    std::map<std::pair<std::string, std::string>, std::string> params;  // (element, parameter) -> value
    std::map<std::string, std::string> globals; // global overrides
    std::vector<std::string> extra; // further netlist lines (.options)
};

class Translator {
public:
    Translator(const InputDeck& deck, const ElementLibrary& lib, const TranslationTable& table);

    // Netlist lines for one run, title first, ".end" last.
    std::vector<std::string> netlist(const RunSettings& run) const;

    // ngspice expression of a circuit output variable; throws when unknown.
    std::string outvarExpression(const std::string& name, int line) const;
    bool hasOutvar(const std::string& name) const;

    // Solution variable names in the solution file form and back.
    std::string solutionName(const std::string& vector) const;
    std::string vectorOfSolutionName(const std::string& kind, const std::string& name) const;
    // The user's name of an ngspice node, or the node itself.
    std::string userNode(const std::string& ngNode) const;
    // Checks a parameter override: element exists and has the parameter.
    void checkParameter(const std::string& element, const std::string& param, bool startup, int line) const;
    bool hasGlobal(const std::string& name) const;
    double numberOf(const std::string& text, const RunSettings* run, const std::string& what, int line) const;
    const std::vector<std::string>& notes() const { return m_notes; }

private:
    struct Element {
        const ElementLine* line;
        const LibEntry* lib;
        const TableEntry* table;
        const ModelText* model;
        std::string id;
        std::map<std::string, std::string> nodes;  // terminal -> ngspice node ("null" when open)
        std::map<std::string, std::string> params; // merged parameter texts
    };
    struct Node { std::string ng; char kind; };

    std::string render(const std::string& tmpl, const Element& e, const RunSettings* run, bool inNet,
                       const std::string& device) const;
    std::string paramValue(const Element& e, const std::string& p, const RunSettings* run) const;
    std::string elementOutput(const Element& e, const std::string& key, int line) const;
    std::string formula(const Element& e, const std::string& expr) const;
    std::string finishExpression(std::string expr) const;
    const Element* element(const std::string& name) const;
    std::string senseName(const Element& e, const std::string& term) const;

    const InputDeck& m_deck;
    std::vector<Element> m_elements;
    std::unordered_map<std::string, size_t> m_byName;
    std::unordered_map<std::string, Node> m_nodes;       // user node -> ngspice
    std::unordered_map<std::string, std::string> m_back; // ngspice node -> user node
    std::unordered_map<std::string, size_t> m_byId;
    mutable std::set<std::pair<size_t, std::string>> m_senses;
    mutable std::set<std::string> m_digitalProbes;
    std::map<std::string, std::string> m_outvars; // name -> expression
    std::vector<std::string> m_powerLines;
    std::vector<std::string> m_notes;
};

} // namespace trv
