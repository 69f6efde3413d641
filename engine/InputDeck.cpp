#include "InputDeck.h"
#include "EngineText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>

namespace trv {

std::vector<LogicalLine> logicalLines(const std::string& text, std::deque<std::string>& joined)
{
    std::vector<LogicalLine> out;
    out.reserve(text.size() / 40 + 16);
    int depth = 0;
    bool lastWasComment = false;
    bool lastJoined = false; // the last line already lies in joined
    bool ended = false;
    size_t pos = 0;
    int number = 0;
    const std::string_view all(text);
    while (pos <= text.size() && !ended) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        const size_t lineStart = pos;
        pos = nl + 1;
        ++number;
        if (nl == text.size() && nl == lineStart) break;
        size_t b = lineStart;
        while (b < nl && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r')) ++b;
        if (std::memchr(text.data() + lineStart, '\0', nl - lineStart))
            throw InputError(number, "the line holds a NUL byte");
        std::string_view body = all.substr(b, nl - b);
        if (body.empty()) continue;
        if (body[0] == '+') {
            if (lastWasComment) continue;
            if (out.empty()) throw InputError(number, "a continuation line follows no line");
            const std::string_view rest = body.substr(1);
            // The writer puts "+", two blanks per level, then the piece, which starts
            // with the blank the line was broken at: keep that one blank.
            size_t blanks = 0;
            while (blanks < rest.size() && rest[blanks] == ' ') ++blanks;
            const size_t strip = blanks ? std::min(blanks - 1, size_t(2 * (depth > 0 ? depth : 0))) : 0;
            if (!lastJoined) joined.emplace_back(out.back().text);
            lastJoined = true;
            joined.back() += rest.substr(strip);
            out.back().text = joined.back();
            continue;
        }
        if (body[0] == '#') { lastWasComment = true; continue; }
        lastWasComment = false;
        lastJoined = false;
        // Trailing blanks carry no meaning; a continuation brings its own blank.
        while (!body.empty() && (body.back() == ' ' || body.back() == '\t' || body.back() == '\r')) body.remove_suffix(1);
        if (startsWith(body, "begin_")) ++depth;
        else if (startsWith(body, "end_")) {
            --depth;
            if (body == "end_cf") ended = true;
        }
        out.push_back({body, number});
    }
    if (!ended) throw InputError(number, "the file is truncated: \"end_cf\" is missing");
    return out;
}

namespace {

const std::set<std::string> kSolveTypes = {"dc", "ac", "startup", "trns", "ssw"};

bool yesNo(const std::string& v, int line, const std::string& key)
{
    if (v == "yes") return true;
    if (v == "no") return false;
    throw InputError(line, key + " must be yes or no, not \"" + v + "\"");
}

// "P_of_E" split at the first "_of_".
void splitOf(const std::string& s, std::string& p, std::string& e, int line)
{
    const size_t at = s.find("_of_");
    if (at == std::string::npos || at == 0 || at + 4 >= s.size())
        throw InputError(line, "\"" + s + "\" is not of the form <parameter>_of_<element>");
    p = s.substr(0, at);
    e = s.substr(at + 4);
}

Sweep parseSweep(const std::vector<std::string>& tok, size_t first, int line, bool isFreq)
{
    Sweep sw;
    sw.line = line;
    size_t i = first;
    if (i >= tok.size()) return sw; // bare head
    if (tok[i] == "from") {
        // A value the user typed with blanks in it spans several words; the words up
        // to "to" (or the settings) are kept as one text, which the engine refuses.
        auto value = [&](size_t& j) {
            std::string v;
            for (; j < tok.size() && tok[j] != "to" && tok[j].find('=') == std::string::npos; ++j)
                v += (v.empty() ? "" : " ") + tok[j];
            return v;
        };
        size_t j = i + 1;
        const std::string a = value(j);
        const bool hasTo = j < tok.size() && tok[j] == "to";
        std::string b;
        if (hasTo) b = value(++j);
        if (a.empty() || (hasTo ? b.empty() : a.find(' ') == std::string::npos))
            throw InputError(line, "a sweep needs \"from <a> to <b> type=...\"");
        sw.values = {a};
        if (hasTo) sw.values.push_back(b);
        i = j;
        if (i >= tok.size()) throw InputError(line, "the sweep has no type=");
        std::string k, v;
        if (!splitKeyValue(tok[i], k, v) || k != "type" || (v != "linear" && v != "log"))
            throw InputError(line, "the sweep type must be type=linear or type=log");
        sw.type = v;
        ++i;
        if (i >= tok.size() || !splitKeyValue(tok[i], k, v) || (k != "n_points" && k != "div") ||
            (k == "div" && (isFreq || sw.type != "linear")))
            throw InputError(line, "the sweep needs n_points=<n>" + std::string(isFreq ? "" : " or div=<step>"));
        if (k == "n_points") sw.nPoints = v; else sw.div = v;
        ++i;
    } else {
        std::string k, v;
        if (!splitKeyValue(tok[i], k, v) || k != "type" || v != "table")
            throw InputError(line, "unknown sweep form \"" + tok[i] + "\"");
        sw.type = "table";
        for (++i; i < tok.size(); ++i) sw.values.push_back(tok[i]);
        if (sw.values.empty()) throw InputError(line, "a table sweep needs values");
    }
    if (i < tok.size()) throw InputError(line, "unexpected \"" + tok[i] + "\" in the sweep");
    return sw;
}

OutputBlock parseOutput(const std::vector<LogicalLine>& lines, size_t& i)
{
    OutputBlock ob;
    ob.line = lines[i].line;
    bool sawSettings = false, sawVariables = false;
    for (++i; i < lines.size(); ++i) {
        const std::string_view t = lines[i].text;
        const int ln = lines[i].line;
        if (t == "end_output") {
            if (!sawSettings || !sawVariables)
                throw InputError(ob.line, "the output block needs its filename= and variables: lines");
            return ob;
        }
        if (startsWith(t, "variables:")) {
            sawVariables = true;
            ob.variables = splitBlanks(t.substr(10));
            for (size_t k = 0; k < ob.variables.size(); ++k)
                if (ob.variables[k] == "solution" && k + 1 != ob.variables.size())
                    throw InputError(ln, "\"solution\" must be the last output variable");
            continue;
        }
        if (startsWith(t, "control:")) {
            static const std::set<std::string> keys = {"fixed_interval", "out_tstart", "out_tend", "n_fourier",
                                                       "delta_phase", "min_phase", "max_phase"};
            for (const auto& tok : splitBlanks(t.substr(8))) {
                std::string k, v;
                if (!splitKeyValue(tok, k, v) || !keys.count(k) || v.empty())
                    throw InputError(ln, "unknown control setting \"" + tok + "\"");
                ob.control[k] = v;
            }
            continue;
        }
        if (startsWith(t, "filename=")) {
            sawSettings = true;
            for (const auto& tok : splitBlanks(t)) {
                std::string k, v;
                if (!splitKeyValue(tok, k, v)) throw InputError(ln, "unexpected \"" + tok + "\" in the output block");
                if (k == "filename") {
                    if (!isPlainFileName(v))
                        throw InputError(ln, "the output file name \"" + v + "\" must be a plain file name (no \"/\", \"\\\" or \"..\")");
                    ob.fileName = v;
                } else if (k == "limit_lines") {
                    double d;
                    if (!parseNumber(v, d) || !(d >= 0 && d <= 1e15) || d != std::floor(d))
                        throw InputError(ln, "limit_lines must be a whole number");
                    ob.limitLines = long(d);
                } else if (k == "append") ob.append = yesNo(v, ln, k);
                else if (k == "fourier") ob.fourier = yesNo(v, ln, k);
                else if (k == "output_hz") ob.outputHz = yesNo(v, ln, k);
                else if (k == "nyquist") ob.nyquist = yesNo(v, ln, k);
                else throw InputError(ln, "unknown output setting \"" + k + "\"");
            }
            continue;
        }
        throw InputError(ln, "unexpected line in the output block: \"" + std::string(t) + "\"");
    }
    throw InputError(ob.line, "the output block has no \"end_output\"");
}

SolveBlock parseSolve(const std::vector<LogicalLine>& lines, size_t& i)
{
    SolveBlock sb;
    sb.line = lines[i].line;
    for (++i; i < lines.size(); ++i) {
        const std::string_view t = lines[i].text;
        const int ln = lines[i].line;
        const auto tok = splitBlanks(t);
        if (t == "end_solve") {
            if (sb.type.empty()) throw InputError(sb.line, "the solve block has no solve_type=");
            return sb;
        }
        if (startsWith(t, "solve_type=")) {
            sb.type = trim(t.substr(11));
            if (!kSolveTypes.count(sb.type)) throw InputError(ln, "unknown solve type \"" + sb.type + "\"");
        } else if (startsWith(t, "method:")) {
            const std::string rest = trim(t.substr(7));
            std::string k, v;
            if (!splitKeyValue(rest, k, v) || k.empty() || k.find(' ') != std::string::npos)
                throw InputError(ln, "a method line reads \"method: <keyword>=<value>\"");
            sb.methods.push_back({k, trim(v)});
            sb.methodLines.push_back(ln);
        } else if (tok[0] == "set_parm" || tok[0] == "set_stparm") {
            std::string k, v;
            if (tok.size() != 2 || !splitKeyValue(tok[1], k, v))
                throw InputError(ln, tok[0] + " reads \"" + tok[0] + " <parameter>_of_<element>=<value>\"");
            SolveBlock::SetParm sp;
            splitOf(k, sp.param, sp.target, ln);
            sp.value = v;
            sp.startup = tok[0] == "set_stparm";
            sp.line = ln;
            if (sp.startup && sp.target == "glbl") throw InputError(ln, "set_stparm needs an element, not glbl");
            if (v.empty()) throw InputError(ln, "the value of " + k + " is empty");
            sb.setParms.push_back(sp);
        } else if (tok[0] == "vary_parm") {
            if (tok.size() < 2) throw InputError(ln, "vary_parm needs <parameter>_of_<element>");
            Sweep sw = parseSweep(tok, 2, ln, false);
            splitOf(tok[1], sw.param, sw.target, ln);
            sb.sweeps.push_back(sw);
        } else if (tok[0] == "set_freq") {
            sb.setFreq = tok.size() > 1 ? tok[1] : std::string();
            sb.setFreqLine = ln;
            if (tok.size() > 2) throw InputError(ln, "set_freq takes one frequency");
        } else if (tok[0] == "vary_freq") {
            sb.freqSweep = parseSweep(tok, 1, ln, true);
            sb.hasFreqSweep = true;
        } else if (tok[0] == "initial_sol") {
            if (tok.size() == 1 || (tok.size() == 2 && tok[1] == "initialize")) sb.initialSol = "initialize";
            else if (tok.size() == 2 && tok[1] == "previous") sb.initialSol = "previous";
            else if (tok.size() == 3 && tok[1] == "file" && startsWith(tok[2], "filename=")) {
                sb.initialSol = "file";
                sb.initialFile = tok[2].substr(9);
                if (!isPlainFileName(sb.initialFile))
                    throw InputError(ln, "the initial solution file \"" + sb.initialFile + "\" must be a plain file name");
            } else if (tok.size() == 2 && tok[1] == "file")
                throw InputError(ln, "initial_sol file needs filename=<file>");
            else throw InputError(ln, "unknown initial_sol form \"" + std::string(t) + "\"");
        } else if (t == "begin_output") {
            sb.outputs.push_back(parseOutput(lines, i));
        } else {
            throw InputError(ln, "unknown statement in the solve block: \"" + std::string(t) + "\"");
        }
    }
    throw InputError(sb.line, "the solve block has no \"end_solve\"");
}

// An element line: "<kind>element type=<t> name=<n>[ model=<m>]( <key>=<value>)*".
ElementLine elementLine(const std::vector<std::string_view>& tok, int ln, std::vector<Property>& props)
{
    const std::string_view w = tok[0];
    ElementLine el;
    el.prefix = w.substr(0, w.size() - 7);
    el.line = ln;
    if (el.prefix != "e" && el.prefix != "d" && el.prefix != "g" && el.prefix != "t" && el.prefix != "x" && el.prefix != "gm")
        throw InputError(ln, "unknown element kind \"" + std::string(w) + "\"");
    if (tok.size() < 3 || !startsWith(tok[1], "type=") || !startsWith(tok[2], "name="))
        throw InputError(ln, "an element line reads \"" + std::string(w) + " type=<element> name=<name> ...\"");
    el.type = tok[1].substr(5);
    el.name = tok[2].substr(5);
    if (el.type.empty() || el.name.empty()) throw InputError(ln, "the element's type or name is empty");
    size_t from = 3;
    if (tok.size() > 3 && startsWith(tok[3], "model=")) {
        el.model = tok[3].substr(6);
        from = 4;
    }
    el.propsAt = props.size();
    for (size_t k = from; k < tok.size(); ++k) {
        const size_t eq = tok[k].find('=');
        if (eq == std::string_view::npos || eq == 0)
            throw InputError(ln, "\"" + std::string(tok[k]) + "\" is not of the form <key>=<value>");
        if (eq + 1 == tok[k].size()) throw InputError(ln, "the value of " + std::string(tok[k].substr(0, eq)) + " is empty");
        props.emplace_back(tok[k].substr(0, eq), tok[k].substr(eq + 1));
    }
    el.propCount = props.size() - el.propsAt;
    return el;
}

std::vector<std::pair<std::string, std::string>> keyValues(const std::vector<std::string>& tok, size_t from, int ln)
{
    std::vector<std::pair<std::string, std::string>> kv;
    for (size_t k = from; k < tok.size(); ++k) {
        std::string key, value;
        if (!splitKeyValue(tok[k], key, value) || key.empty())
            throw InputError(ln, "\"" + tok[k] + "\" is not of the form <key>=<value>");
        if (value.empty()) throw InputError(ln, "the value of " + key + " is empty");
        kv.push_back({key, value});
    }
    return kv;
}

void parseCircuit(const std::vector<LogicalLine>& lines, size_t& i, InputDeck& deck)
{
    const auto head = splitBlanks(lines[i].text);
    if (head.size() > 2 || (head.size() == 2 && head[1] != "realtime"))
        throw InputError(lines[i].line, "unknown circuit block flag \"" + lines[i].text + "\"");
    if (head.size() == 2) {
        deck.realtime = true;
        deck.notes.push_back("the realtime flag of the circuit block is not used");
    }
    deck.elements.reserve(lines.size() - i);
    deck.props.reserve(3 * (lines.size() - i));
    std::vector<std::string_view> views;
    for (++i; i < lines.size(); ++i) {
        const std::string_view t = lines[i].text;
        const int ln = lines[i].line;
        if (t == "end_circuit") return;
        splitViews(t, views);
        if (views[0].size() > 7 && views[0].substr(views[0].size() - 7) == "element") {
            deck.elements.push_back(elementLine(views, ln, deck.props));
            continue;
        }
        const std::vector<std::string> tok(views.begin(), views.end());
        const std::string& w = tok[0];
        if (w == "emodel" || w == "dmodel" || w == "tmodel" || w == "gmodel" || w == "gmmodel") {
            ModelText m;
            m.keyword = w;
            m.line = ln;
            if (tok.size() < 3 || !startsWith(tok[2], "type="))
                throw InputError(ln, "a model reads \"" + w + " <name> type=<element> <parameter>=<value> ...\"");
            m.name = tok[1];
            m.type = tok[2].substr(5);
            m.params = keyValues(tok, 3, ln);
            for (const auto& other : deck.models)
                if (other.name == m.name) throw InputError(ln, "the model " + m.name + " is defined twice");
            deck.models.push_back(std::move(m));
        } else if (startsWith(t, "refnode=")) {
            deck.refNodes.emplace(t.substr(8));
        } else if (startsWith(t, "x_refnode=")) {
            deck.refNodes.emplace(t.substr(10));
        } else if (w == "assign_power") {
            std::string k, v;
            if (tok.size() != 2 || !splitKeyValue(tok[1], k, v) || k.empty() || !startsWith(v, "power_of_") || v.size() == 9)
                throw InputError(ln, "a power line reads \"assign_power <node>=power_of_<element>\"");
            deck.powers.push_back({k, v.substr(9), ln});
        } else if (startsWith(t, "outvar:")) {
            const std::string rest = trim(t.substr(7));
            std::string k, v;
            if (!splitKeyValue(rest, k, v) || k.empty()) {
                deck.notes.push_back("line " + std::to_string(ln) + ": an incomplete output variable is ignored");
                continue;
            }
            for (const auto& o : deck.outvars)
                if (o.name == k) throw InputError(ln, "the output variable " + k + " is defined twice");
            deck.outvars.push_back({k, v, ln});
        } else {
            throw InputError(ln, "unknown line in the circuit block: \"" + std::string(t) + "\"");
        }
    }
    throw InputError(lines.back().line, "the circuit block has no \"end_circuit\"");
}

} // namespace

InputDeck parseInputDeck(std::string text)
{
    InputDeck deck;
    deck.texts.push_back(std::move(text));
    const auto lines = logicalLines(deck.texts.front(), deck.texts);
    bool sawCircuit = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view t = lines[i].text;
        const int ln = lines[i].line;
        const auto tok = splitBlanks(t);
        if (t == "end_cf") break;
        if (startsWith(t, "title:")) {
            deck.title = trim(t.substr(6));
        } else if (tok[0] == "greal" || tok[0] == "ginteger" || tok[0] == "gstring") {
            std::string k, v;
            const std::string rest = trim(t.substr(tok[0].size()));
            if (!splitKeyValue(rest, k, v) || k.empty())
                throw InputError(ln, tok[0] + " reads \"" + tok[0] + " <name>=<value>\"");
            if (tok[0] == "gstring" && v == "none") v.clear();
            double d;
            if (tok[0] != "gstring" && !parseNumber(v, d))
                throw InputError(ln, "the global " + k + " has no number: \"" + v + "\"");
            auto it = deck.globals.find(k);
            if (it != deck.globals.end()) {
                if (it->second.value != v || it->second.kind != tok[0])
                    throw InputError(ln, "the global " + k + " is defined twice with different values: " +
                                             it->second.kind + " " + k + "=" + it->second.value + " (line " +
                                             std::to_string(it->second.line) + ") and " + tok[0] + " " + k + "=" + v);
                continue;
            }
            deck.globals[k] = {tok[0], v, ln};
        } else if (tok[0] == "begin_circuit") {
            if (sawCircuit) throw InputError(ln, "a second circuit block");
            sawCircuit = true;
            parseCircuit(lines, i, deck);
        } else if (t == "begin_solve") {
            deck.blocks.push_back(parseSolve(lines, i));
        } else {
            throw InputError(ln, "unknown line: \"" + std::string(t) + "\"");
        }
    }
    if (!sawCircuit) throw InputError(0, "the file has no circuit block");
    return deck;
}

} // namespace trv
