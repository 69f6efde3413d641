// Translation of the circuit block into an ngspice netlist through the table
// data/engine/translations.tbl, and the mapping of names both ways.
#pragma once
#include "ElementLibrary.h"
#include "InputDeck.h"
#include "Netlist.h"
#include "TranslationTable.h"

#include <map>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

namespace trv {

struct RunSettings {
    std::string analysis = "dc";   // dc, ac, startup, trns, ssw
    std::string init = "initialize"; // initialize, previous, file
    std::map<std::string, double> solution; // ngspice vector name -> value (previous/file)
    std::map<std::pair<std::string, std::string>, std::string> params;  // (element, parameter) -> value
    std::map<std::string, std::string, std::less<>> globals; // global overrides
    std::vector<std::string> extra; // further netlist lines (.options)
};

// The ngspice commands that turn the circuit of netlist loaded into that of next in
// place: "alter <device> = <value>" for the value of a resistor, capacitor or inductor
// (no inductor where coupling lines refer to inductors), "alter <device> dc = <value>"
// for a source's DC value. The values are written as ngspice's netlist reader reads
// them (whole digits and an exponent), so the altered circuit is the one a load gives.
// False when any other line differs, a value has another form or the circuit holds
// code models (even the same circuit): it must be loaded again. An empty list means the
// two are the same circuit.
bool alterations(const Netlist& loaded, const Netlist& next, std::vector<std::string>& commands);

// A plain number in the digits-and-exponent form that both of ngspice's number readers
// read exactly ("-2.50e-3" as "-250e-5"); empty for any other text.
std::string exactNumberText(std::string_view text);

// The vectors an output expression reads, as "v(<node>)" and "i(<device>)", in order.
std::vector<std::string> vectorsOf(std::string_view expr);

class Translator {
public:
    Translator(const InputDeck& deck, const ElementLibrary& lib, const TranslationTable& table);

    // Netlist lines for one run, title first, ".end" last.
    Netlist netlist(const RunSettings& run) const;

    // ngspice expression of a circuit output variable; throws when unknown.
    std::string outvarExpression(const std::string& name, int line) const;
    bool hasOutvar(const std::string& name) const;

    // Solution variable names in the solution file form and back.
    std::string solutionName(const std::string& vector) const;
    std::string vectorOfSolutionName(const std::string& kind, const std::string& name) const;
    // An ngspice node as the user knows it: "node Out", "node between R1 (n) and C1 (p)"
    // for a name the program made, "node inside R1", or "node <ngspice name>".
    std::string userNode(const std::string& ngNode) const;
    // Checks a parameter override: element exists and has the parameter.
    void checkParameter(const std::string& element, const std::string& param, bool startup, int line) const;
    bool hasGlobal(const std::string& name) const;
    // The ngspice device (lower case) whose DC value the element's parameter is, written
    // as it is ("DC <v>" in one net line) and read by no other placeholder of the
    // element; empty for any other parameter.
    std::string dcValueDevice(const std::string& element, const std::string& param) const;
    double numberOf(std::string_view text, const RunSettings* run, const std::string& what, int line) const;
    const std::vector<std::string>& notes() const { return m_notes; }

private:
    struct Element {
        const ElementLine* line;
        const LibEntry* lib;
        const TableEntry* table;
        const ModelText* model;
        // Where the element's nodes and parameters begin in the stores below.
        size_t nodesAt, paramsAt;
    };
    struct Node { std::string ng; char kind; };
    // A template line cut into its pieces once.
    struct Piece {
        enum Kind { Text, Id, IdSuffix, Terminal, Param, Other } kind;
        std::string text; // literal, suffix, terminal/parameter name or the whole placeholder
        int index = -1;   // terminal or parameter position
    };

    const std::vector<Piece>& pieces(const std::string& tmpl, const Element& e) const;
    std::string render(const std::string& tmpl, const Element& e, const RunSettings* run, bool inNet) const;
    // Appends the rendered template to out, whose line began at lineStart.
    void renderInto(std::string& out, size_t lineStart, const std::string& tmpl, const Element& e, const RunSettings* run,
                    bool inNet) const;
    void renderOther(std::string& out, size_t lineStart, const std::string& ph, const Element& e,
                     const RunSettings* run) const;
    void appendId(std::string& out, const Element& e) const;
    std::string idOf(const Element& e) const;
    std::string_view node(const Element& e, const std::string& terminal) const;
    std::string_view node(const Element& e, size_t index) const { return m_nodeStore[e.nodesAt + index]; }
    std::string_view param(const Element& e, size_t index) const { return m_paramStore[e.paramsAt + index]; }
    // The element of a generated id ("e<n>"), or npos.
    size_t elementOfId(const std::string& id) const;
    // The user's name of a generated ngspice node ("n<k>", "d<k>"), or null.
    const std::string_view* userOfNode(const std::string& ng) const;
    std::string paramValue(const Element& e, const std::string& p, const RunSettings* run) const;
    std::string paramValue(const Element& e, int index, const RunSettings* run) const;
    // A parameter text that is no number of its own: a global's value, else an error
    // naming the element.
    double elementNumber(const Element& e, size_t index, std::string_view text, const RunSettings* run) const;
    void appendParam(std::string& out, const Element& e, int index, const RunSettings* run) const;
    std::string elementOutput(const Element& e, const std::string& key, int line) const;
    std::string formula(const Element& e, const std::string& expr) const;
    std::string finishExpression(std::string expr) const;
    const Element* element(std::string_view name) const;
    std::string senseName(const Element& e, const std::string& term) const;

    const InputDeck& m_deck;
    std::vector<Element> m_elements;
    // Keyed by views into the deck's texts.
    std::unordered_map<std::string_view, size_t> m_byName;
    std::unordered_map<std::string_view, Node> m_nodes; // user node -> ngspice
    std::vector<std::string_view> m_analogUsers, m_digitalUsers; // user node of n<k>, d<k> at k-1
    // Every element's nodes by terminal position (the ngspice node, "null" when open, or
    // the element a branch terminal names); its parameter texts by parameter position,
    // and their values when they are numbers of their own (else NaN).
    std::vector<std::string_view> m_nodeStore; // into m_nodes' values, or the deck's texts
    std::vector<std::string_view> m_paramStore;
    std::vector<double> m_numberStore;
    mutable std::set<std::pair<size_t, std::string>> m_senses;
    mutable std::set<std::string> m_digitalProbes;
    mutable std::unordered_map<const std::string*, std::vector<Piece>> m_pieces;
    std::map<std::string, std::string> m_outvars; // name -> expression
    std::vector<std::string> m_powerLines;
    std::vector<std::string> m_notes;
};

} // namespace trv
