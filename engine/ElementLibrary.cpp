/*
 * Parses library text into entries and answers lookups on them. loadDirectory hands the files to
 * parse one by one; parse joins continued lines, gathers one entry at a time through addKey, and
 * stores it under "name.type" when its end line comes. Lookups by position rely on the
 * name-ordered arrays that parse fills at that moment, so an entry is complete only once it is
 * stored.
 */
#include "ElementLibrary.h"
#include "EngineText.h"

#include <dirent.h>
#include <algorithm>

namespace trv {

const LibTerminal* LibEntry::terminal(std::string_view n) const
{
    const int i = terminalIndex(n);
    return i < 0 ? nullptr : &terminals[size_t(i)];
}

int LibEntry::terminalIndex(std::string_view n) const
{
    for (size_t i = 0; i < terminals.size(); ++i)
        if (terminals[i].name == n) return int(i);
    return -1;
}

int LibEntry::paramIndex(std::string_view n) const
{
    // The binary search needs paramNames sorted, which holds because parse copies it from a map's
    // keys.
    const auto it = std::lower_bound(paramNames.begin(), paramNames.end(), n);
    return it != paramNames.end() && *it == n ? int(it - paramNames.begin()) : -1;
}

std::string libTypeOfPrefix(std::string_view prefix)
{
    if (prefix == "gm") return "gme";
    if (prefix == "e" || prefix == "d" || prefix == "g" || prefix == "t" || prefix == "x") return prefix + "ce";
    return std::string();
}

namespace {

struct NodeKey { const char* type; const char* key; char kind; bool aux; };
// The same key can mean different kinds by type: mainnodes gives electrical terminals in an ece
// entry but digital ones in a dce entry.
const NodeKey kNodeKeys[] = {
    {"ece", "mainnodes", 'e', false}, {"ece", "auxnodes", 'e', true}, {"ece", "digital_nodes", 'd', false},
    {"ece", "ind_nodes", 'e', false}, {"ece", "ind_branches", 'b', false}, {"ece", "main_var", 'g', false},
    {"ece", "xvar", 'x', false},
    {"dce", "mainnodes", 'd', false}, {"dce", "auxnodes", 'd', true}, {"dce", "analog_nodes", 'e', false},
    {"tce", "main_tmpr", 't', false}, {"tce", "aux_tmpr", 't', true}, {"tce", "main_pwr", 'p', false},
    {"tce", "aux_pwr", 'p', true},
    {"gce", "mainvars", 'g', false}, {"gce", "auxvars", 'g', true}, {"gce", "xvars", 'x', false},
    {"gme", "mainnodes_anlg", 'e', false}, {"gme", "auxnodes_anlg", 'e', true},
    {"gme", "mainnodes_dgtl", 'd', false}, {"gme", "auxnodes_dgtl", 'd', true},
    {"gme", "main_var", 'g', false}, {"gme", "aux_var", 'g', true},
    {"xce", "main_vars", 'x', false}, {"xce", "aux_vars", 'x', true}, {"xce", "gvars", 'g', false},
};

char paramKindOf(const std::string& key)
{
    if (key == "stparms" || key == "stparms_anlg" || key == "stparms_dgtl") return 's';
    if (key == "iparms" || startsWith(key, "igparms")) return 'i';
    if (key == "rparms") return 'r';
    if (key == "sparms") return 'S';
    return 0;
}

void addKey(LibEntry& e, const std::string& key, const std::string& value, int line)
{
    for (const auto& nk : kNodeKeys)
        if (e.type == nk.type && key == nk.key) {
            // Terminals are appended in the order of the file, and that order is what
            // terminalIndex returns; of two with the same name it finds the first.
            for (const auto& n : splitBlanks(value)) e.terminals.push_back({n, nk.kind, nk.aux});
            return;
        }
    if (char k = paramKindOf(key)) {
        for (const auto& tok : splitBlanks(value)) {
            std::string n, v;
            if (!splitKeyValue(tok, n, v)) throw InputError(line, "parameter \"" + tok + "\" has no default");
            // A parameter given twice keeps its last default and its last kind.
            e.defaults[n] = v;
            e.paramKind[n] = k;
        }
        return;
    }
    const bool ac = key == "outvar_ac" || key == "outvar ac";
    if (ac || key == "outvar" || key == "outvar_anlg" || key == "outvar_dgtl") {
        for (const auto& tok : splitBlanks(value)) {
            std::string n, v;
            // Where the split yields no name, the whole token is taken as the output's name.
            splitKeyValue(tok, n, v);
            (ac ? e.outvarsAc : e.outvars).insert(n.empty() ? tok : n);
        }
    }
    // Other keys (bias, #display, group data) do not concern the engine.
}

} // namespace

void ElementLibrary::parse(const std::string& text, const std::string& fileName)
{
    // First pass: joins continuations and keeps the number of the line each one began on, for
    // error messages.
    std::vector<std::pair<std::string, int>> lines;
    size_t pos = 0;
    int number = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        std::string raw = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++number;
        std::string t = trim(raw);
        if (t.empty()) continue;
        if (t[0] == '+' && !lines.empty()) {
            // A blank after the plus separates, none glues: "a=1" followed by "+ b=2" gives "a=1
            // b=2", while "+0" gives "a=10".
            const bool blank = t.size() > 1 && t[1] == ' ';
            lines.back().first += (blank ? " " : "") + trim(t.substr(1));
            continue;
        }
        lines.push_back({t, number});
    }
    LibEntry* cur = nullptr;
    LibEntry entry;
    for (const auto& [t, ln] : lines) {
        if (!cur) {
            if (t[0] == '#') continue;
            const auto tok = splitBlanks(t);
            if (tok.size() < 2 || !startsWith(tok[1], "name"))
                throw InputError(ln, fileName + ": unexpected line \"" + t + "\"");
            entry = LibEntry();
            entry.type = tok[0];
            // "name=r" has the name from its sixth character on; "name= r" leaves only five
            // characters in this token, so the name is the next one.
            std::string n = tok[1].size() > 5 ? tok[1].substr(5) : (tok.size() > 2 ? tok[2] : std::string());
            entry.name = n;
            cur = &entry;
            continue;
        }
        // The end line carries the type, so an ece entry closes with "endece". Only here are the
        // two parallel arrays filled, in the map's name order.
        if (t == "end" + cur->type) {
            for (const auto& [n, k] : cur->paramKind) {
                cur->paramNames.push_back(n);
                cur->paramKinds.push_back(k);
            }
            // A later entry with the same name and type replaces the earlier one.
            m_entries[cur->name + "." + cur->type] = *cur;
            cur = nullptr;
            continue;
        }
        // The first colon splits key from value, so a value may itself contain colons.
        const size_t colon = t.find(':');
        if (colon == std::string::npos) continue;
        addKey(*cur, trim(t.substr(0, colon)), trim(t.substr(colon + 1)), ln);
    }
    // Entries closed earlier in the text are already stored when this throws.
    if (cur) throw InputError(0, fileName + ": the entry " + cur->name + " is not closed");
}

void ElementLibrary::loadDirectory(const std::string& dir)
{
    DIR* d = opendir(dir.c_str());
    if (!d) throw InputError(0, "the element library folder " + dir + " cannot be read");
    std::vector<std::string> files;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".lib") == 0) files.push_back(n);
    }
    closedir(d);
    // readdir promises no order; sorting makes it certain which file's entry wins when two define
    // the same one.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        bool ok;
        const std::string text = readFile(dir + "/" + f, ok);
        if (ok) parse(text, f);
    }
}

const LibEntry* ElementLibrary::find(std::string_view type, std::string_view name) const
{
    auto it = m_entries.find(name + "." + type);
    // The pointer leads into the map, whose elements stay in place as others are added; parsing
    // the same entry again changes what it points to.
    return it == m_entries.end() ? nullptr : &it->second;
}

} // namespace trv
