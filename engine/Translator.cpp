/*
 * Turns a parsed input deck into the lines of an ngspice circuit and turns ngspice's vector names
 * back into the user's. The constructor checks the deck and resolves nodes, parameter values,
 * output variables and power assignments; after that, netlist() renders each element's table lines
 * for the settings of one run. Rendering a current reads or digital level also records, from const
 * methods, that a sense source or a bridge is needed, and netlist() writes those recorded so far.
 * An expression must therefore be built before the netlist that is to serve it. Elements are known
 * by their position, written e1, e2 and so on, and analog and digital nodes by n<k> and d<k>.
 */
#include "Translator.h"
#include "EngineText.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>

namespace trv {

namespace {

bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Names that formula() passes through as functions, compared in lower case and accepted when "("
// follows; without it the same word is looked up as a terminal or a global.
const std::set<std::string> kFunctions = {"sin", "cos", "tan", "exp", "ln", "log", "sqrt", "abs", "pow",
                                          "min", "max", "tanh", "atan", "asin", "acos", "sinh", "cosh",
                                          "floor", "ceil", "u", "sgn", "pwr"};

// n of a generated name "<letter><n>" (decimal, no leading zero) with 1 <= n <= count;
// 0 for any other text.
size_t generatedNumber(const std::string& s, char letter, size_t count)
{
    // At most 19 characters means at most 18 digits, which a 64-bit size_t holds without overflow.
    // The test of s[1] refuses "n0" and "n012", so each number has one spelling and a name maps
    // back to one index.
    if (s.size() < 2 || s.size() > 19 || s[0] != letter || s[1] == '0') return 0;
    size_t n = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return 0;
        n = n * 10 + size_t(s[i] - '0');
    }
    return n <= count ? n : 0;
}

// Expects the card in lower case, at the very start and with one blank. It is asked both of a
// table line before rendering and of the rendered line.
bool isModelCard(std::string_view line) { return line.compare(0, 7, ".model ") == 0; }

// Each blank-separated word of line that is the first of a pair of renamed becomes its second.
void renameWords(std::string& line, const std::vector<std::pair<std::string, std::string>>& renamed)
{
    // Whole words are compared, so renaming "dm1" leaves "dm12" alone. The search goes on behind
    // the replacement, whose length may differ, so a word is replaced at most once even if its new
    // name is itself in the list.
    for (size_t at = 0; at < line.size();) {
        size_t end = std::min(line.find(' ', at), line.size());
        for (const auto& [from, to] : renamed)
            if (line.compare(at, end - at, from) == 0) {
                line.replace(at, end - at, to);
                end = at + to.size();
                break;
            }
        at = end + 1;
    }
}

} // namespace

// A plain number in the digits-and-exponent form: "-2.50e-3" as "-250e-5". Both of
// ngspice's number readers build that form's mantissa exactly (at most 15 digits) and
// scale it by the same power of ten. Empty for anything else (a scale suffix, more
// digits, no digits).
std::string exactNumberText(std::string_view t)
{
    size_t i = 0;
    std::string out;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        if (t[i] == '-') out += '-';
        ++i;
    }
    // Digits before and after the point are gathered in one string and each one after it lowers
    // the exponent: "0.0050" gives "00050" and -4, and without its leading zeros "50e-4".
    std::string digits;
    long exponent = 0;
    bool any = false;
    for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i, any = true) digits += t[i];
    if (i < t.size() && t[i] == '.')
        for (++i; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i, any = true) {
            digits += t[i];
            --exponent;
        }
    if (!any) return std::string();
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        const bool negative = i < t.size() && t[i] == '-';
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        long e = 0;
        const size_t from = i;
        // The bound on e keeps the sum far from overflow. An exponent with more digits than the
        // loop takes, as in "1e100000", leaves text unread and is refused below as not plain.
        for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])) && e < 10000; ++i) e = 10 * e + (t[i] - '0');
        if (i == from) return std::string();
        exponent += negative ? -e : e;
    }
    if (i != t.size()) return std::string();
    // Leading zeros do not count towards the 15 digits but trailing ones do. A mantissa of zeros
    // alone becomes "0", since an empty one would be no number.
    const size_t lead = digits.find_first_not_of('0');
    digits = lead == std::string::npos ? "0" : digits.substr(lead);
    if (digits.size() > 15) return std::string();
    return out + digits + "e" + std::to_string(exponent);
}

// Compares the two netlists line by line and writes one "alter" command for each changed value.
// False means that the difference cannot be expressed this way; commands may then already hold
// some of the changes, so a caller must use them only on true.
bool alterations(const Netlist& loaded, const Netlist& next, std::vector<std::string>& commands)
{
    commands.clear();
    if (loaded.size() != next.size()) return false;
    // Code models keep states of their own from one analysis to the next; coupling
    // lines read the inductances when the circuit is set up.
    bool coupled = false;
    // This pass runs over the whole netlist first, because a coupling line may stand after the
    // inductor it concerns, and because a code model rules out reuse even where the two netlists
    // are equal.
    for (size_t i = 0; i < next.size(); ++i) {
        const char kind = next[i].empty() ? ' ' : char(std::tolower(static_cast<unsigned char>(next[i][0])));
        if (kind == 'a') return false;
        coupled |= kind == 'k';
    }
    if (loaded == next) return true;
    std::vector<std::string_view> was, now;
    for (size_t i = 0; i < next.size(); ++i) {
        if (loaded[i] == next[i]) continue;
        splitViews(loaded[i], was);
        splitViews(next[i], now);
        // With the same name and the same number of words, word k of one line stands against word
        // k of the other. A renamed, added or moved device fails here.
        if (was.size() != now.size() || was.empty() || was[0] != now[0]) return false;
        const char kind = char(std::tolower(static_cast<unsigned char>(now[0][0])));
        if (kind != 'r' && kind != 'c' && kind != 'l' && kind != 'v' && kind != 'i') return false;
        if (kind == 'l' && coupled) return false;
        for (size_t k = 0; k < now.size(); ++k) {
            // In "re1 n1 n2 50" the value is word 3. In "ve1 n1 0 dc 5" it is word 4, right after
            // "dc", and a change to it gives "alter ve1 dc = 5e0". A change in any other word,
            // such as a node, cannot be altered and returns false.
            if (was[k] == now[k]) continue;
            // The value of R, C, L; the value after "dc" of a source.
            const bool value = (kind == 'r' || kind == 'c' || kind == 'l') ? k == 3 : k >= 4 && lower(std::string(now[k - 1])) == "dc";
            const std::string number = exactNumberText(now[k]);
            if (!value || number.empty()) return false;
            commands.push_back("alter " + lower(std::string(now[0])) + (kind == 'v' || kind == 'i' ? " dc = " : " = ") + number);
        }
    }
    return true;
}

// Splits an expression into the single vectors it reads: "v(n1,n2)*i(vse1_p)" gives v(n1), v(n2)
// and i(vse1_p). A "v" or "i" that ends a longer word is passed over, a vector read twice is
// listed twice, and an unclosed bracket ends the scan.
std::vector<std::string> vectorsOf(std::string_view expr)
{
    std::vector<std::string> out;
    for (size_t i = 0; i + 1 < expr.size(); ++i) {
        const char c = expr[i];
        if ((c != 'v' && c != 'i') || expr[i + 1] != '(' || (i > 0 && identChar(expr[i - 1]))) continue;
        const size_t close = expr.find(')', i);
        if (close == std::string_view::npos) break;
        const std::string_view inner = expr.substr(i + 2, close - i - 2);
        const size_t comma = c == 'v' ? inner.find(',') : std::string_view::npos;
        for (std::string_view a : {inner.substr(0, comma), comma == std::string_view::npos ? std::string_view() : inner.substr(comma + 1)})
            if (!a.empty()) out.push_back(std::string(1, c) + "(" + a + ")");
        i = close;
    }
    return out;
}

// Each step uses what the ones before it made: nodes and parameters, then the number checks, then
// outputs and powers, which render table lines, and last the sense needs. An element keeps
// pointers into deck, lib and table, so these three must stay alive and unmoved as long as the
// translator. Bad input throws InputError with the line it came from.
Translator::Translator(const InputDeck& deck, const ElementLibrary& lib, const TranslationTable& table)
    : m_deck(deck)
{
    // Nodes first: every terminal property names a node.
    int nodeCount = 0, digitalCount = 0;
    m_elements.reserve(deck.elements.size());
    m_byName.reserve(deck.elements.size());
    // Three per element is only a guess, so these stores may still move while they grow. Elements
    // hold offsets into them for that reason, and the raw pointers below are taken after the
    // growth for the element at hand.
    m_nodeStore.reserve(deck.elements.size() * 3);
    m_paramStore.reserve(deck.elements.size() * 3);
    m_nodes.reserve(deck.elements.size());
    // Library and table entries by element kind and type, looked up once each.
    std::unordered_map<std::string, std::pair<const LibEntry*, const TableEntry*>> kinds;
    std::string kindKey;
    for (const auto& el : deck.elements) {
        // The blank between prefix and type keeps two pairs apart whose joined texts would
        // otherwise read alike.
        kindKey.assign(el.prefix).append(1, ' ').append(el.type);
        auto known = kinds.find(kindKey);
        if (known == kinds.end()) {
            const std::string libType = libTypeOfPrefix(el.prefix);
            const LibEntry* entry = lib.find(libType, el.type);
            if (!entry) throw InputError(el.line, "unknown element type " + el.type + " (" + el.prefix + "element)");
            const TableEntry* tr = table.find(el.type + "." + libType);
            if (!tr) throw InputError(el.line, "the element type " + el.type + " has no translation");
            known = kinds.emplace(kindKey, std::make_pair(entry, tr)).first;
        }
        Element e{&el, known->second.first, known->second.second, nullptr, m_nodeStore.size(), m_paramStore.size()};
        if (!el.model.empty()) {
            const std::string libType = libTypeOfPrefix(el.prefix);
            // The loop does not stop at the first match, so the last of several models with one
            // name is the one used.
            for (const auto& m : deck.models)
                if (m.name == el.model) e.model = &m;
            if (!e.model) throw InputError(el.line, "the model " + el.model + " of " + el.name + " is not defined");
            if (e.model->type != el.type || libTypeOfPrefix(e.model->keyword.substr(0, e.model->keyword.size() - 5)) != libType)
                throw InputError(el.line, "the model " + el.model + " is for " + e.model->type + ", not " + el.type);
        }
        // Values are laid down in order of rising priority: the library's defaults, then the
        // model's settings, then the element's own properties further down. The store holds views,
        // not copies, so the texts stay owned by the library and the deck.
        for (const auto& p : e.lib->paramNames) m_paramStore.push_back(e.lib->defaults.at(p));
        std::string_view* params = m_paramStore.data() + e.paramsAt;
        if (e.model)
            for (const auto& [k, v] : e.model->params) {
                const int pi = e.lib->paramIndex(k);
                if (pi < 0)
                    throw InputError(e.model->line, "the model " + e.model->name + " sets " + k + ", which " + el.type + " does not have");
                params[pi] = v;
            }
        // The new slots are empty views, and an empty slot after the properties are read is how an
        // unconnected terminal is recognised. An auxiliary terminal then gets "null"; any other
        // one is an error.
        m_nodeStore.resize(m_nodeStore.size() + e.lib->terminals.size());
        std::string_view* nodes = m_nodeStore.data() + e.nodesAt;
        for (const auto& [k, v] : deck.propsOf(el)) {
            const int ti = e.lib->terminalIndex(k);
            if (ti >= 0) {
                const LibTerminal* t = &e.lib->terminals[size_t(ti)];
                // A terminal of kind 'b' holds the name of a controlling element and not a node.
                // The text is kept as written and looked up by the <branch:...> placeholder.
                if (t->kind == 'b') { nodes[ti] = v; continue; }
                const char kind = (t->kind == 't' || t->kind == 'p') ? t->kind : t->kind;
                auto it = m_nodes.find(v);
                if (it == m_nodes.end()) {
                    // The first terminal met on a node fixes its kind and its ngspice name: "0"
                    // for a reference node, else the next number of its own series, so a circuit
                    // can hold both n1 and d1.
                    Node n;
                    n.kind = kind;
                    if (deck.refNodes.count(v)) n.ng = "0";
                    else if (kind == 'd') n.ng = "d" + std::to_string(++digitalCount);
                    else n.ng = "n" + std::to_string(++nodeCount);
                    if (kind == 'd' && n.ng == "0")
                        throw InputError(el.line, "the reference node " + v + " cannot be a digital node");
                    it = m_nodes.emplace(v, n).first;
                    // Pushed in the same order as the numbers are given out, so that position k -
                    // 1 holds the user's name of n<k> or d<k>. userOfNode() relies on this; the
                    // reference node takes no number and is left out.
                    if (n.ng != "0") (kind == 'd' ? m_digitalUsers : m_analogUsers).push_back(v);
                } else if ((it->second.kind == 'd') != (kind == 'd')) {
                    throw InputError(el.line, "the node " + v + " joins digital and analog terminals");
                }
                // The slot is a view of the name stored in m_nodes, so an entry there must not be
                // changed or removed once a terminal uses it.
                nodes[ti] = it->second.ng;
            } else if (const int pi = e.lib->paramIndex(k); pi >= 0) {
                params[pi] = v;
            } else {
                throw InputError(el.line, "the element " + el.name + " (" + el.type + ") has no property " + k);
            }
        }
        for (const auto& t : e.lib->terminals) {
            std::string_view& n = nodes[e.lib->terminalIndex(t.name)];
            if (n.empty()) {
                if (!t.aux) throw InputError(el.line, "the terminal " + t.name + " of " + el.name + " is not connected");
                n = "null";
            }
        }
        if (!m_byName.emplace(el.name, m_elements.size()).second)
            throw InputError(el.line, "the element name " + el.name + " is used twice");
        m_elements.push_back(std::move(e));
    }
    // ngspice solves nothing without its node 0; a circuit of digital nodes alone needs none.
    if (deck.refNodes.empty() && !m_analogUsers.empty())
        throw InputError(0, "the circuit has no ground: add the element \"ground\" from the Element Explorer and "
                            "connect it to the node that is to be 0 V");
    // Parameter values must be numbers or globals; supported values only.
    m_numberStore.assign(m_paramStore.size(), std::nan(""));
    for (const auto& e : m_elements) {
        for (size_t i = 0; i < e.lib->paramNames.size(); ++i) {
            if (e.lib->paramKinds[i] == 'S') continue;
            double v;
            // In the else branch the number itself is dropped; the call is made so that an
            // undefined global or a mistyped number is reported now and not during a run.
            if (parseNumber(param(e, i), v)) m_numberStore[e.paramsAt + i] = v;
            else elementNumber(e, i, param(e, i), nullptr);
        }
        // Names under "only" are parameters for which the translation holds at one value. The
        // deck's value is compared exactly, so a global is accepted too if it comes to that
        // number.
        for (const auto& [p, v] : e.table->only) {
            const int pi = e.lib->paramIndex(p);
            if (pi < 0) throw InputError(e.table->line, "translation table: unknown name " + p + " for " + e.table->key);
            double have = numberOf(param(e, size_t(pi)), nullptr, p, e.line->line), want = 0;
            parseNumber(v, want);
            if (have != want)
                throw InputError(e.line->line, "the engine supports " + e.line->type + " only with " + p + "=" + v);
        }
    }
    // Output variables.
    for (const auto& ov : deck.outvars) {
        const std::string& f = ov.form;
        // Tested before the general form, because "power_of_R1" also contains "_of_" and would
        // otherwise be split into an output called "power".
        if (startsWith(f, "power_of_")) {
            const Element* e = element(f.substr(9));
            if (!e) throw InputError(ov.line, "the output variable " + ov.name + " names no element: \"" + f + "\"");
            m_outvars[ov.name] = elementOutput(*e, "p", ov.line);
            continue;
        }
        std::string kind, target;
        // The split is at the first "_of_", so an element or node name may contain "_of_" itself.
        // Nothing before it or nothing after it is refused.
        const size_t at = f.find("_of_");
        if (at == std::string::npos || at == 0 || at + 4 >= f.size())
            throw InputError(ov.line, "the output variable " + ov.name + " has a degenerate form \"" + f + "\"");
        kind = f.substr(0, at);
        target = f.substr(at + 4);
        // These prefixes read a node; any other prefix is taken as an output of an element. Of the
        // letters, only 'd' against the rest matters below: a digital node must be read with dvar,
        // and dvar reads no other kind.
        static const std::map<std::string, char> nodeKinds = {
            {"nodev", 'e'}, {"nodev_ac", 'e'}, {"dvar", 'd'}, {"tmpr", 't'}, {"pwr", 'p'},
            {"var", 'g'}, {"var_ac", 'g'}, {"xvar", 'x'}, {"xvar_ac", 'x'}};
        auto nk = nodeKinds.find(kind);
        if (nk != nodeKinds.end()) {
            auto n = m_nodes.find(target);
            if (n == m_nodes.end())
                throw InputError(ov.line, "the output variable " + ov.name + " names the unknown node " + target);
            if ((n->second.kind == 'd') != (nk->second == 'd'))
                throw InputError(ov.line, "the output variable " + ov.name + " reads " + target + " as the wrong kind of node");
            // dig(...) is not ngspice's own form; finishExpression() replaces it and notes that
            // the node needs a bridge.
            m_outvars[ov.name] = finishExpression(nk->second == 'd' ? "dig(" + n->second.ng + ")" : "v(" + n->second.ng + ")");
            continue;
        }
        const Element* e = element(target);
        if (!e) throw InputError(ov.line, "the output variable " + ov.name + " names the unknown element " + target);
        m_outvars[ov.name] = elementOutput(*e, kind, ov.line);
    }
    // Power assignments: a voltage on the power node equal to the element's power.
    for (const auto& pa : deck.powers) {
        // The node must have kind 'p', the kind of the first terminal met on it. The source drives
        // it against node 0, with the element's power expression standing for the voltage.
        auto n = m_nodes.find(pa.node);
        if (n == m_nodes.end() || n->second.kind != 'p')
            throw InputError(pa.line, "the node " + pa.node + " of the power assignment is not a power node of the circuit");
        const Element* e = element(pa.element);
        if (!e) throw InputError(pa.line, "the power assignment names the unknown element " + pa.element);
        std::string expr = elementOutput(*e, "p", pa.line);
        m_powerLines.push_back("Bpw" + std::to_string(m_powerLines.size() + 1) + " " + n->second.ng + " 0 V=" + expr);
    }
    // A first rendering finds the current-controlled sources' sense needs.
    RunSettings probe;
    // The rendered text is thrown away; what counts is that <branch:...> records the sense
    // terminal of the controlling element. That element may stand earlier in the deck than the one
    // it controls, and its lines would then be written without the sense source if the need came
    // to light during netlist().
    for (const auto& e : m_elements)
        for (const auto& l : e.table->net)
            if (l.find("<branch:") != std::string::npos) render(l, e, &probe, true);
}

const Translator::Element* Translator::element(std::string_view name) const
{
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : &m_elements[it->second];
}

bool Translator::hasGlobal(const std::string& name) const { return m_deck.globals.count(name) > 0; }

// A literal number wins over everything, then the run's value of a global, then the deck's. The
// value of a global must itself be a number: a global that names another global is not followed.
// With run null the deck's values count.
double Translator::numberOf(std::string_view text, const RunSettings* run, const std::string& what, int line) const
{
    double v;
    if (parseNumber(text, v)) return v;
    std::string gv;
    bool found = false;
    if (run) {
        auto o = run->globals.find(text);
        if (o != run->globals.end()) { gv = o->second; found = true; }
    }
    auto g = m_deck.globals.find(text);
    if (!found && g != m_deck.globals.end()) { gv = g->second.value; found = true; }
    if (!found && looksNumeric(text))
        throw InputError(line, "value \"" + text + "\" is not a number (" + what + ")");
    if (!found) throw InputError(line, "undefined global \"" + text + "\" (" + what + ")");
    // Checked against the deck's declaration even when the run supplies the value, so a run cannot
    // turn a text global into a number.
    if (g != m_deck.globals.end() && g->second.kind == "gstring")
        throw InputError(line, "the global " + text + " is a text, not a number (" + what + ")");
    if (!parseNumber(gv, v)) throw InputError(line, "the value of the global " + text + " is not a number");
    return v;
}

std::string Translator::paramValue(const Element& e, const std::string& p, const RunSettings* run) const
{
    const int i = e.lib->paramIndex(p);
    if (i < 0) throw InputError(e.table->line, "translation table: unknown name " + p + " for " + e.table->key);
    return paramValue(e, i, run);
}

// The run's setting for this element and parameter comes first, then the number parsed once by the
// constructor, and last the text, looked up as a global. A parameter of kind 'S' is returned as
// written, before any attempt to read it as a number.
std::string Translator::paramValue(const Element& e, int index, const RunSettings* run) const
{
    const size_t i = size_t(index);
    const std::string& p = e.lib->paramNames[i];
    std::string_view text = param(e, i);
    bool overridden = false;
    if (run && !run->params.empty()) {
        auto o = run->params.find({std::string(e.line->name), p});
        if (o != run->params.end()) { text = o->second; overridden = true; }
    }
    if (e.lib->paramKinds[i] == 'S') return std::string(text);
    const double number = m_numberStore[e.paramsAt + i];
    if (!overridden && !std::isnan(number)) return formatNumber(number);
    double v;
    if (parseNumber(text, v)) return formatNumber(v);
    return formatNumber(elementNumber(e, i, text, run));
}

// Text that looks like a number but cannot be read as one gets a message naming the element and
// the accepted forms. The test for a global comes first, so a global whose name looks numeric
// still resolves.
double Translator::elementNumber(const Element& e, size_t index, std::string_view text, const RunSettings* run) const
{
    const std::string& p = e.lib->paramNames[index];
    const bool global = m_deck.globals.find(text) != m_deck.globals.end() ||
                        (run && run->globals.find(text) != run->globals.end());
    if (!global && looksNumeric(text))
        throw InputError(e.line->line, e.line->name + ": value \"" + text + "\" is not a number (" + p +
                                           "; numbers are written like 1.5k, 2.5 or 1e-3)");
    return numberOf(text, run, p + " of " + e.line->name, e.line->line);
}

std::string_view Translator::node(const Element& e, const std::string& terminal) const
{
    const int i = e.lib->terminalIndex(terminal);
    if (i < 0) throw InputError(e.table->line, "translation table: unknown terminal " + terminal + " for " + e.table->key);
    return node(e, size_t(i));
}

// Ids count from 1 and positions from 0, so "e3" gives 2. An id beyond the last element, like any
// other text, gives npos.
size_t Translator::elementOfId(const std::string& id) const
{
    const size_t k = generatedNumber(id, 'e', m_elements.size());
    return k ? k - 1 : std::string::npos;
}

// Null for the reference node "0", for nodes inside an element such as "e3_m" and for numbers
// beyond those given out.
const std::string_view* Translator::userOfNode(const std::string& ng) const
{
    if (size_t k = generatedNumber(ng, 'n', m_analogUsers.size())) return &m_analogUsers[k - 1];
    if (size_t k = generatedNumber(ng, 'd', m_digitalUsers.size())) return &m_digitalUsers[k - 1];
    return nullptr;
}

void Translator::checkParameter(const std::string& element, const std::string& param, bool startup, int line) const
{
    const Element* e = this->element(element);
    if (!e) throw InputError(line, "the element " + element + " is not in the circuit");
    // Kind 's' marks a start-up parameter. A start-up setting needs that kind, while an ordinary
    // one takes a parameter of any kind.
    auto k = e->lib->paramKind.find(param);
    if (k == e->lib->paramKind.end() || (startup && k->second != 's'))
        throw InputError(line, "the element " + element + " (" + e->line->type + ") has no " +
                                   (startup ? "start-up " : "") + "parameter " + param);
}

// Names the one device whose DC value is all that the parameter changes, or gives an empty string.
// With the net line "V<id> <p> <n> DC <v>" the parameter v of the third element gives "ve3". A
// parameter that the table fixes with "only" is refused at once.
std::string Translator::dcValueDevice(const std::string& element, const std::string& param) const
{
    const Element* e = this->element(element);
    if (!e || e->table->only.count(param)) return {};
    // Every placeholder naming the parameter ("<v>", "<if:v:...>"): the one allowed is
    // "DC <v>" in a net line.
    const std::string plain = "<" + param + ">";
    std::string device;
    int uses = 0;
    auto scan = [&](const std::string& text, bool net) {
        for (size_t open = text.find('<'); open != std::string::npos; open = text.find('<', open + 1)) {
            const size_t close = text.find('>', open);
            if (close == std::string::npos) break;
            const std::string inner = text.substr(open + 1, close - open - 1);
            bool names = false;
            // The placeholder is cut at ":" and "=" and compared word by word, so "v" is found in
            // "<if:v:...>" but not in "<v0>".
            for (size_t from = 0; from <= inner.size();) {
                const size_t to = std::min(inner.find_first_of(":=", from), inner.size());
                names |= inner.compare(from, to - from, param) == 0 && to - from == param.size();
                from = to + 1;
            }
            if (!names) continue;
            ++uses;
            const bool dcValue = net && text.compare(open, plain.size(), plain) == 0 && open >= 3 &&
                                 lower(text.substr(open - 3, 3)) == "dc " &&
                                 (open + plain.size() == text.size() || text[open + plain.size()] == ' ');
            if (!dcValue) return false;
            // The device name is the line's first word. It may hold <id> and no other placeholder,
            // since no other one is filled in here.
            const std::string first = text.substr(0, text.find(' '));
            const size_t id = first.find("<id>");
            if (id == std::string::npos || first.find('<', id + 4) != std::string::npos ||
                first.find('<') != id)
                return false;
            device = lower(first.substr(0, id) + idOf(*e) + first.substr(id + 4));
        }
        return true;
    };
    for (const auto& l : e->table->net)
        if (!scan(l, true)) return {};
    // Start-up lines and output expressions are scanned with net false, so a single mention of the
    // parameter there gives up: the source's value would not be the only thing that depends on it.
    for (const auto& l : e->table->startup)
        if (!scan(l, false)) return {};
    for (const auto& [key, expr] : e->table->out)
        if (!scan(expr, false)) return {};
    // Two "DC <v>" places would mean two sources, or one value used twice, and changing a single
    // device would not follow the parameter.
    return uses == 1 ? device : std::string();
}

std::string Translator::senseName(const Element& e, const std::string& term) const
{
    // Asking for the name also records the need: netlist() then puts a 0 V source into this
    // terminal, whose current is the one read. The position comes from pointer arithmetic, so e
    // must be the element inside m_elements and not a copy of it.
    m_senses.insert({size_t(&e - m_elements.data()), term});
    return "vs" + idOf(e) + "_" + term;
}

std::string Translator::elementOutput(const Element& e, const std::string& key, int line) const
{
    // The library must list the output and the table must say how to get it. The power "p" is
    // enough if the table alone gives it.
    const bool known = e.lib->outvars.count(key) || e.lib->outvarsAc.count(key) || (key == "p" && e.table->out.count("p"));
    auto it = e.table->out.find(key);
    if (!known || it == e.table->out.end())
        throw InputError(line, "the element " + e.line->name + " (" + e.line->type + ") has no output variable " + key);
    return finishExpression(render(it->second, e, nullptr, false));
}

std::string Translator::formula(const Element& e, const std::string& expr) const
{
    // Characters outside this set are refused before anything is copied, so a formula cannot bring
    // a line break, a quote or a placeholder into the netlist line.
    for (unsigned char c : expr)
        if (!(std::isalnum(c) || c == '_' || c == '.' || c == '+' || c == '-' || c == '*' || c == '/' ||
              c == '^' || c == '(' || c == ')' || c == ',' || c == ' '))
            throw InputError(e.line->line, "the formula of " + e.line->name + " holds the character '" +
                                               std::string(1, char(c)) + "'");
    std::string out;
    for (size_t i = 0; i < expr.size();) {
        if (std::isalpha(static_cast<unsigned char>(expr[i])) || expr[i] == '_') {
            size_t j = i;
            while (j < expr.size() && identChar(expr[j])) ++j;
            // A name is tried as a function, then as a connected terminal, then as a global: with
            // terminal x on node n3, "sin(x)" becomes "(sin(v(n3)))". An auxiliary terminal left
            // unconnected is "null" and does not count as a terminal here.
            const std::string id = expr.substr(i, j - i);
            size_t k = j;
            while (k < expr.size() && expr[k] == ' ') ++k;
            if (k < expr.size() && expr[k] == '(' && kFunctions.count(lower(id))) out += id;
            else if (const LibTerminal* t = e.lib->terminal(id); t && t->kind != 'b' && node(e, id) != "null")
                out += "v(" + node(e, id) + ")";
            else if (m_deck.globals.count(id)) out += formatNumber(numberOf(id, nullptr, "formula", e.line->line));
            else throw InputError(e.line->line, "the formula of " + e.line->name + " uses the unknown name " + id);
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(expr[i])) || expr[i] == '.') {
            size_t j = i;
            // A sign belongs to the number only right after "e" or "E": "1e-3" is read whole,
            // while "2-x" stops at the minus. The first character is a digit or a point, so expr[j
            // - 1] is not read before i.
            while (j < expr.size() && (identChar(expr[j]) || expr[j] == '.' ||
                                       ((expr[j] == '+' || expr[j] == '-') && (expr[j - 1] == 'e' || expr[j - 1] == 'E'))))
                ++j;
            double v;
            if (!parseNumber(expr.substr(i, j - i), v))
                throw InputError(e.line->line, "the formula of " + e.line->name + " has the bad number " + expr.substr(i, j - i));
            out += formatNumber(v);
            i = j;
        } else {
            out += expr[i++];
        }
    }
    // The outer brackets keep the formula one operand when the table line puts it beside other
    // operators.
    return "(" + out + ")";
}

const std::vector<Translator::Piece>& Translator::pieces(const std::string& tmpl, const Element& e) const
{
    // The key is the address of the template and not its text, so templates must be strings that
    // stay in the table; a temporary would leave an entry that a later string at the same address
    // could match. The stored indices come from the library entry of e, which suits every element
    // that shares the template.
    auto it = m_pieces.find(&tmpl);
    if (it != m_pieces.end()) return it->second;
    std::vector<Piece> out;
    for (size_t i = 0; i < tmpl.size();) {
        if (tmpl[i] != '<') {
            const size_t next = std::min(tmpl.find('<', i), tmpl.size());
            out.push_back({Piece::Text, tmpl.substr(i, next - i)});
            i = next;
            continue;
        }
        const size_t close = tmpl.find('>', i);
        if (close == std::string::npos) throw InputError(e.table->line, "translation table: unclosed <");
        std::string ph = tmpl.substr(i + 1, close - i - 1);
        i = close + 1;
        // The order decides what a name means: the id, a node inside the element, a form with
        // arguments, a terminal, then a parameter. For the third element <id> gives "e3" and <#m>
        // gives "e3_m".
        if (ph == "id") out.push_back({Piece::Id, std::string()});
        else if (!ph.empty() && ph[0] == '#') out.push_back({Piece::IdSuffix, "_" + ph.substr(1)});
        else if (ph.find(':') != std::string::npos) out.push_back({Piece::Other, std::move(ph)});
        else if (const int t = e.lib->terminalIndex(ph); t >= 0) out.push_back({Piece::Terminal, std::move(ph), t});
        else if (const int p = e.lib->paramIndex(ph); p >= 0) out.push_back({Piece::Param, std::move(ph), p});
        else throw InputError(e.table->line, "translation table: unknown name <" + ph + "> for " + e.table->key);
    }
    return m_pieces.emplace(&tmpl, std::move(out)).first->second;
}

void Translator::appendId(std::string& out, const Element& e) const
{
    // One letter and the at most 20 digits of a 64-bit number fit in the buffer. The result is not
    // terminated, so the end that to_chars returns bounds the append.
    char buf[24];
    buf[0] = 'e';
    const auto r = std::to_chars(buf + 1, buf + sizeof buf, size_t(&e - m_elements.data()) + 1);
    out.append(buf, r.ptr);
}

std::string Translator::idOf(const Element& e) const
{
    std::string s;
    appendId(s, e);
    return s;
}

void Translator::appendParam(std::string& out, const Element& e, int index, const RunSettings* run) const
{
    const size_t i = size_t(index);
    // The shortcut skips the search for an override and the making of a string. It holds when no
    // parameter is overridden in the run and the text was a literal number; everything else goes
    // through paramValue().
    if ((!run || run->params.empty()) && e.lib->paramKinds[i] != 'S') {
        const double number = m_numberStore[e.paramsAt + i];
        if (!std::isnan(number)) return appendNumber(out, number);
    }
    out += paramValue(e, index, run);
}

std::string Translator::render(const std::string& tmpl, const Element& e, const RunSettings* run, bool inNet) const
{
    std::string out;
    out.reserve(tmpl.size() + 16);
    renderInto(out, 0, tmpl, e, run, inNet);
    return out;
}

// Appends to out, which may already hold earlier lines; lineStart is where the present line
// begins, needed by placeholders that read back the device name just written.
void Translator::renderInto(std::string& out, size_t lineStart, const std::string& tmpl, const Element& e,
                            const RunSettings* run, bool inNet) const
{
    const size_t idx = size_t(&e - m_elements.data());
    for (const Piece& piece : pieces(tmpl, e)) {
        switch (piece.kind) {
        case Piece::Text: out += piece.text; break;
        case Piece::Id: appendId(out, e); break;
        case Piece::IdSuffix: appendId(out, e); out += piece.text; break;
        case Piece::Terminal:
            // In a netlist line a sensed terminal moves to an inner node, such as "e3_sp" for
            // terminal p, and the 0 V source joins that to the real node. In output expressions
            // inNet is false and the terminal keeps its outer node.
            if (inNet && !m_senses.empty() && m_senses.count({idx, piece.text})) {
                appendId(out, e);
                out += "_s";
                out += piece.text;
            } else {
                out += node(e, size_t(piece.index));
            }
            break;
        case Piece::Param: appendParam(out, e, piece.index, run); break;
        case Piece::Other: renderOther(out, lineStart, piece.text, e, run); break;
        }
    }
}

// Placeholders of the form <head:argument>.
void Translator::renderOther(std::string& out, size_t lineStart, const std::string& ph, const Element& e,
                             const RunSettings* run) const
{
    const size_t colon = ph.find(':');
    const std::string head = ph.substr(0, colon);
    const std::string arg = ph.substr(colon + 1);
    // For terminal p of the third element this gives "i(vse3_p)" and records that the source is
    // needed.
    if (head == "I") { out += "i(" + senseName(e, arg) + ")"; return; }
    if (head == "ic" || head == "icb") {
        // When initialising, both forms write the parameter's value, except in the start-up
        // analysis. When going on from a solution, "ic" writes nothing, and "icb" takes the
        // device's own branch current from it.
        const bool init = !run || run->init == "initialize";
        if (init && run && run->analysis != "startup") out += "ic=" + paramValue(e, arg, run);
        else if (head == "icb" && run && !init) {
            // The device name is the first word of the line being rendered: "Le3 ..." is looked up
            // as "le3#branch". The name and the blank after it must therefore stand before this
            // placeholder in the table line.
            std::string dev = lower(out.substr(lineStart, out.find(' ', lineStart) - lineStart));
            auto s = run->solution.find(dev + "#branch");
            if (s != run->solution.end()) out += "ic=" + formatNumber(s->second);
        }
        return;
    }
    if (head == "branch") {
        // The terminal holds an element name here. The current is read at the first sense terminal
        // the table lists for that element; an element with none cannot control another.
        const Element* target = element(node(e, arg));
        if (!target) throw InputError(e.line->line, "the control branch " + node(e, arg) + " of " + e.line->name + " is not an element");
        if (target->table->sense.empty())
            throw InputError(e.line->line, "the current of " + target->line->name + " cannot control " + e.line->name);
        out += senseName(*target, target->table->sense.front());
        return;
    }
    const size_t c2 = arg.find(':');
    const std::string a1 = arg.substr(0, c2);
    const std::string a2 = c2 == std::string::npos ? std::string() : arg.substr(c2 + 1);
    if (head == "bit") {
        // The value is rounded to a whole number first. With 5, bit 2 is (5 >> 2) & 1 = 1 and bit
        // 1 is 0.
        const long v = std::lround(numberOf(paramValue(e, a1, run), run, a1, e.line->line));
        out += ((v >> std::stoi(a2)) & 1) ? "1" : "0";
    } else if (head == "sel" || head == "if") {
        const double v = numberOf(paramValue(e, a1, run), run, a1, e.line->line);
        const size_t c3 = a2.find(':');
        // "if" writes its text when the value is not zero and nothing otherwise. "sel" writes the
        // text before the second colon for zero and the one after it for any other value. The text
        // goes out as it stands, without a further search for placeholders.
        if (head == "if") { if (v != 0) out += a2; }
        else out += v == 0 ? a2.substr(0, c3) : a2.substr(c3 + 1);
    } else if (head == "expr") {
        out += formula(e, paramValue(e, arg, run));
    } else if (head == "pwl") {
        const std::string file = paramValue(e, arg, run);
        if (!isPlainFileName(file))
            throw InputError(e.line->line, "the file " + file + " of " + e.line->name + " must be a plain file name");
        bool ok;
        const std::string text = readFile(file, ok);
        // Without a run, a file that cannot be read or holds too few values is let pass, and the
        // numbers "0 0" stand in if none were found, so output expressions can be built before the
        // data is there.
        if (!ok && run) throw InputError(e.line->line, "the file " + file + " of " + e.line->name + " cannot be read");
        std::vector<std::string> nums;
        for (const auto& tok : splitBlanks(text + " ")) {
            for (const auto& t : splitBlanks(tok)) {
                std::string piece = t;
                // Line breaks and commas become blanks and the piece is split again: "0,0" and
                // "1m,5" on two lines give four numbers, the pairs (0, 0) and (1m, 5).
                for (auto& c : piece) if (c == '\n' || c == ',') c = ' ';
                for (const auto& p : splitBlanks(piece)) {
                    double d;
                    if (!parseNumber(p, d)) throw InputError(e.line->line, "the file " + file + " holds \"" + p + "\", not a number");
                    nums.push_back(formatNumber(d));
                }
            }
        }
        if (run && (nums.size() < 2 || nums.size() % 2))
            throw InputError(e.line->line, "the file " + file + " must hold pairs of time and value");
        if (nums.empty()) nums = {"0", "0"};
        for (size_t k = 0; k < nums.size(); ++k) out += (k ? " " : "") + nums[k];
    } else {
        throw InputError(e.table->line, "translation table: unknown placeholder <" + ph + ">");
    }
}

std::string Translator::finishExpression(std::string expr) const
{
    // dig(node): the digital node's level, read through a bridge to an analog node.
    for (size_t at; (at = expr.find("dig(")) != std::string::npos;) {
        const size_t close = expr.find(')', at);
        const std::string node = expr.substr(at + 4, close - at - 4);
        // Like senseName(), this leaves a note for netlist(), which writes the bridge from the
        // digital node d3 to the analog node d3_a. The replacement holds no "dig(", so the loop
        // comes to an end.
        m_digitalProbes.insert(node);
        expr.replace(at, close - at + 1, "v(" + node + "_a)");
    }
    // v(...) of the reference node.
    std::string out;
    for (size_t i = 0; i < expr.size();) {
        if (expr[i] == 'v' && i + 1 < expr.size() && expr[i + 1] == '(' && (i == 0 || !identChar(expr[i - 1]))) {
            const size_t close = expr.find(')', i);
            const std::string inner = expr.substr(i + 2, close - i - 2);
            const size_t comma = inner.find(',');
            const std::string a = inner.substr(0, comma);
            const std::string b = comma == std::string::npos ? std::string() : inner.substr(comma + 1);
            // A missing second node counts as the reference: v(n1,0) becomes v(n1), v(0,n2)
            // becomes (-v(n2)) and v(0,0) becomes 0. The brackets keep the minus sign apart from
            // an operator in front of it.
            const bool za = a == "0", zb = b.empty() || b == "0";
            if (za && zb) out += "0";
            else if (za) out += "(-v(" + b + "))";
            else if (zb) out += "v(" + a + ")";
            else out += "v(" + a + "," + b + ")";
            i = close + 1;
        } else {
            out += expr[i++];
        }
    }
    return out;
}

// Renders the whole circuit anew for one run. The title stands first because ngspice does not read
// the first line as a device; then come the elements with their sense sources, the power sources,
// the bridges, the starting values, the run's extra lines and ".end".
Netlist Translator::netlist(const RunSettings& run) const
{
    Netlist lines;
    // An estimate of lines and characters that saves regrowing the buffer; a larger circuit is
    // still written in full.
    const size_t count = m_elements.size() * 2 + m_powerLines.size() + run.solution.size() + 16;
    lines.reserve(32 * count, count);
    lines.add("* tarvel circuit");
    std::string& text = lines.text();
    const bool startup = run.analysis == "startup";
    // Elements whose model cards read alike share the first one's card: ngspice sets a
    // model up once for all its instances. The card's text after its name -> its name.
    std::unordered_map<std::string, std::string> cards;
    std::vector<std::pair<std::string, std::string>> renamed;
    std::vector<std::string> own;
    for (const auto& e : m_elements) {
        // The start-up analysis uses an element's own start-up lines where the table has them and
        // falls back to the ordinary ones where it does not.
        const auto& tmpl = (startup && !e.table->startup.empty()) ? e.table->startup : e.table->net;
        if (std::none_of(tmpl.begin(), tmpl.end(), isModelCard)) {
            for (const auto& l : tmpl) {
                // Without a model card the line is rendered straight into the netlist's buffer,
                // which is why its start is the buffer's present length; lines.end() then closes
                // it.
                renderInto(text, text.size(), l, e, &run, true);
                lines.end();
            }
        } else {
            // The strings are reused from element to element to keep their memory. Only the first
            // kept of them belong to the present element; the rest may hold old text.
            if (own.size() < tmpl.size()) own.resize(tmpl.size());
            renamed.clear();
            size_t kept = 0;
            for (const auto& l : tmpl) {
                std::string& line = own[kept];
                line.clear();
                renderInto(line, 0, l, e, &run, true);
                if (isModelCard(line)) {
                    // The name runs from character 7 to the next blank, and the text behind it is
                    // what is compared. If ".model dme2 X" follows ".model dme1 X", the second
                    // card is dropped and dme2 is noted as dme1. The continue leaves kept as it
                    // is, so the next line overwrites the card.
                    const size_t end = line.find(' ', 7);
                    if (end != std::string::npos && end + 1 < line.size()) {
                        const auto card = cards.emplace(line.substr(end + 1), line.substr(7, end - 7));
                        if (!card.second) {
                            renamed.emplace_back(line.substr(7, end - 7), card.first->second);
                            continue;
                        }
                    }
                }
                ++kept;
            }
            // Renaming waits until every line of the element is rendered, because a device line
            // may stand before the card it refers to.
            for (size_t i = 0; i < kept; ++i) {
                if (!renamed.empty()) renameWords(own[i], renamed);
                lines.add(own[i]);
            }
        }
        if (m_senses.empty()) continue;
        const size_t idx = size_t(&e - m_elements.data());
        // Rendering has already moved each recorded terminal to its inner node, and this source
        // joins it to the outer one. A terminal read through <I:...> must thus be listed under
        // "sense" in the table, or nothing would connect it.
        for (const auto& t : e.table->sense)
            if (m_senses.count({idx, t})) {
                const std::string id = idOf(e);
                lines.add("vs" + id + "_" + t + " " + node(e, t) + " " + id + "_s" + t + " 0");
            }
    }
    for (const auto& l : m_powerLines) lines.add(l);
    if (!m_digitalProbes.empty()) {
        // The bridges turn levels into 0 and 1, and an undefined level into 0.5, on the nodes that
        // finishExpression() wrote into the expressions. One card serves all of them.
        lines.add(".model trvprobe dac_bridge(out_low=0 out_high=1 out_undef=0.5 t_rise=1e-12 t_fall=1e-12)");
        for (const auto& d : m_digitalProbes) lines.add("abr_" + d + " [" + d + "] [" + d + "_a] trvprobe");
    }
    if (run.init != "initialize") {
        // A transient or steady-state run must start from the stored voltages, which ".ic" sets;
        // elsewhere ".nodeset" offers them as a first guess for the operating point.
        const bool ic = run.analysis == "trns" || run.analysis == "ssw";
        for (const auto& [name, value] : run.solution) {
            // Branch currents hold a "#" and are no node voltages; <icb:...> uses them instead.
            // Time and frequency are the scales of the vectors.
            if (name.find('#') != std::string::npos || name == "time" || name == "frequency") continue;
            const bool user = userOfNode(name) != nullptr;
            const size_t us = name.find('_');
            // Besides the user's nodes, those inside an element pass, "e3_m" if there is a third
            // element. Others, such as the bridge node "d3_a", are left out.
            const bool internal = us != std::string::npos && elementOfId(name.substr(0, us)) != std::string::npos;
            if (!user && !internal) continue;
            lines.add(std::string(ic ? ".ic" : ".nodeset") + " v(" + name + ")=" + formatNumber(value));
        }
    }
    for (const auto& l : run.extra) lines.add(l);
    lines.add(".end");
    return lines;
}

bool Translator::hasOutvar(const std::string& name) const { return m_outvars.count(name) > 0; }

std::string Translator::outvarExpression(const std::string& name, int line) const
{
    auto it = m_outvars.find(name);
    if (it == m_outvars.end()) throw InputError(line, "the output variable " + name + " is not defined in the circuit block");
    return it->second;
}

// Describes an ngspice node for a message, trying the user's name, then the terminals on the node,
// then the element it lies in, and last the name as given.
std::string Translator::userNode(const std::string& ngNode) const
{
    if (const std::string_view* user = userOfNode(lower(ngNode))) {
        // A name the program made ("e$2") means nothing to the user: the terminals on it do.
        if (user->find('$') == std::string_view::npos) return "node " + *user;
        const std::string& ng = m_nodes.at(*user).ng;
        std::vector<std::string> terminals;
        for (const auto& e : m_elements)
            for (size_t t = 0; t < e.lib->terminals.size(); ++t)
                if (node(e, t) == ng) terminals.push_back(e.line->name + " (" + e.lib->terminals[t].name + ")");
        if (terminals.empty()) return "node " + *user;
        std::string text = terminals.size() == 1 ? "node at " : "node between ";
        // At most four terminals are named. Three read "a, b and c"; six read "a, b, c, d and 2
        // more", where the "and" is left to the count.
        const size_t shown = std::min<size_t>(terminals.size(), 4);
        for (size_t i = 0; i < shown; ++i)
            text += (i == 0 ? "" : i + 1 == shown && shown == terminals.size() ? " and " : ", ") + terminals[i];
        if (shown < terminals.size()) text += " and " + std::to_string(terminals.size() - shown) + " more";
        return text;
    }
    const size_t us = ngNode.find('_');
    if (us != std::string::npos) {
        const size_t e = elementOfId(lower(ngNode.substr(0, us)));
        if (e != std::string::npos) return "node inside " + m_elements[e].line->name;
    }
    return "node " + ngNode;
}

// Writes a vector under the user's names in place of the generated numbers, so that it can be
// found again in a circuit numbered differently. For an inductor L1 that is the third element,
// "le3#branch" becomes "i L1:l@" and "e3_m" becomes "v L1:m". Empty for a vector that belongs to
// neither a user's node nor an element.
std::string Translator::solutionName(const std::string& vector) const
{
    const std::string v = lower(vector);
    const size_t hash = v.find("#branch");
    if (hash != std::string::npos) {
        const std::string dev = v.substr(0, hash);
        // Device names are letters, the element id (e<digits>) and a suffix.
        size_t p = 0;
        while (p < dev.size() && !(dev[p] == 'e' && p + 1 < dev.size() && std::isdigit(static_cast<unsigned char>(dev[p + 1])))) ++p;
        size_t q = p + 1;
        while (q < dev.size() && std::isdigit(static_cast<unsigned char>(dev[q]))) ++q;
        // If no id was found, p is the length of dev; substr allows that position and gives an
        // empty text, which elementOfId() refuses.
        const size_t e = elementOfId(dev.substr(p, q - p));
        if (p >= dev.size() || e == std::string::npos) return std::string();
        return "i " + m_elements[e].line->name + ":" + dev.substr(0, p) + "@" + dev.substr(q);
    }
    if (const std::string_view* user = userOfNode(v)) return "v " + *user;
    const size_t us = v.find('_');
    if (us != std::string::npos) {
        const size_t e = elementOfId(v.substr(0, us));
        if (e != std::string::npos) return "v " + m_elements[e].line->name + ":" + v.substr(us + 1);
    }
    return std::string();
}

// The way back from solutionName(), with the kind and the name given apart: "i" and "L1:l@" give
// "le3#branch" if L1 is now the third element. Empty when the node or element is not in this
// circuit.
std::string Translator::vectorOfSolutionName(const std::string& kind, const std::string& name) const
{
    // The last colon is taken, so an element name may contain one, while the part behind it may
    // not.
    const size_t colon = name.rfind(':');
    if (kind == "v") {
        // A whole node name is tried before the split, so a node whose own name holds a colon is
        // found.
        auto n = m_nodes.find(name);
        if (n != m_nodes.end()) return n->second.ng;
        if (colon == std::string::npos) return std::string();
        const Element* e = element(name.substr(0, colon));
        return e ? idOf(*e) + "_" + name.substr(colon + 1) : std::string();
    }
    if (kind == "i" && colon != std::string::npos) {
        const Element* e = element(name.substr(0, colon));
        const std::string dev = name.substr(colon + 1);
        const size_t at = dev.find('@');
        if (!e || at == std::string::npos) return std::string();
        return dev.substr(0, at) + idOf(*e) + dev.substr(at + 1) + "#branch";
    }
    return std::string();
}

} // namespace trv
