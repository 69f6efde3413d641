#include "Engine.h"
#include "EngineText.h"
#include "OutputWriter.h"
#include "RunLimits.h"
#include "SweepPlan.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

namespace trv {

std::string acLin(const std::vector<double>& f, size_t from, size_t count, size_t stride)
{
    const double a = f[from], b = f[from + count - 1];
    return "ac lin " + std::to_string((count - 1) * stride + 1) + " " + formatNumber(std::min(a, b)) + " " +
           formatNumber(std::max(a, b));
}

// The significant digits of a written number ("1.259k": 4, "0.0050": 2); 0 for a text
// that is no written number (a global's name).
int significantDigits(const std::string& text)
{
    int digits = 0;
    bool leading = true;
    for (char c : text) {
        if (c == '+' || c == '-' || c == '.') continue;
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        if (c == '0' && leading) continue;
        leading = false;
        ++digits;
    }
    return looksNumeric(text) ? std::max(digits, 1) : 0;
}

// Half a unit of the last digit of each table value, as written with the table's most
// digits (trailing zeros are often left out): the rounding a printed grid holds. Tables
// of fewer than 4 digits are taken as exact ("1 3 4" is no rounded "1 2.5 4").
std::vector<double> writtenRounding(const std::vector<std::string>& texts, const std::vector<double>& values)
{
    int most = 0;
    for (const auto& t : texts) most = std::max(most, significantDigits(t));
    if (most < 4) return {};
    std::vector<double> half;
    for (double v : values)
        half.push_back(v == 0 ? 0 : 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(v))) - double(most - 1)));
    return half;
}

// One ngspice analysis where the frequencies are one of ngspice's forms, within the
// rounding of their written texts (half, per point; empty: exact): a logarithmic grid
// with a whole number of points per decade (or octave) is "ac dec" ("ac oct"), a linear
// one "ac lin". Else every run of equally spaced frequencies is one "ac lin" (any two
// frequencies are such a run; ngspice's "ac lin 2" gives one point, so two take
// "ac lin 3" and skip the middle). The points are the engine's own; ngspice's must lie
// on them within their rounding (Engine::analyse checks).
template <class AcRun>
std::vector<AcRun> planAcRuns(const std::vector<double>& f, const std::vector<double>& half)
{
    const size_t n = f.size();
    auto slack = [&](size_t k) { return (half.empty() ? 0.0 : half[k]) + 1e-12 * std::fabs(f[k]); };
    if (n >= 3 && f.front() != f.back()) {
        const bool rising = f.front() < f.back();
        const double a = rising ? f.front() : f.back(), b = rising ? f.back() : f.front();
        const size_t ia = rising ? 0 : n - 1;
        // The grid starts at the lowest point; its own rounding moves every point alike.
        auto fits = [&](const std::function<double(size_t)>& grid, bool relative) {
            for (size_t k = 0; k < n; ++k) {
                const size_t at = rising ? k : n - 1 - k;
                const double g = grid(k);
                if (std::fabs(f[at] - g) > slack(at) + (relative ? slack(ia) * g / a : slack(ia))) return false;
            }
            return true;
        };
        const std::pair<const char*, double> spans[] = {{"dec", std::log10(b / a)}, {"oct", std::log2(b / a)}};
        for (const auto& [word, span] : spans) {
            const double per = double(n - 1) / span, whole = std::round(per);
            if (!(whole >= 1 && whole <= 1e6)) continue;
            const double base = word[0] == 'd' ? 10.0 : 2.0;
            auto grid = [&, whole = whole, base](size_t k) { return a * std::pow(base, double(k) / whole); };
            if (!fits(grid, true)) continue;
            const double top = grid(n - 1);
            return {AcRun{std::string("ac ") + word + " " + std::to_string(long(whole)) + " " + formatNumber(a) + " " +
                              formatNumber(top),
                          0, n, 1, !rising, !half.empty()}};
        }
        const double step = (b - a) / double(n - 1);
        if (fits([&](size_t k) { return a + step * double(k); }, false))
            return {AcRun{"ac lin " + std::to_string(n) + " " + formatNumber(a) + " " + formatNumber(b), 0, n, 1, !rising,
                          !half.empty()}};
    }
    std::vector<AcRun> runs;
    for (size_t i = 0; i < n;) {
        size_t j = i + 1; // the run is [i, j)
        if (j < n && f[j] != f[i]) {
            const double step = f[j] - f[i];
            const double scale = std::max(std::fabs(f[i]), std::fabs(f[j]));
            for (++j; j < n && std::fabs((f[j] - f[j - 1]) - step) <= 1e-13 * std::max(scale, std::fabs(f[j])); ++j) {}
        }
        const size_t stride = j - i == 2 ? 2 : 1;
        runs.push_back(AcRun{acLin(f, i, j - i, stride), i, j - i, stride, f[j - 1] < f[i], false});
        i = j;
    }
    return runs;
}

std::string blockName(const BlockPlan& p)
{
    std::string name = "solve block " + std::to_string(p.number);
    const auto& outputs = p.block->outputs;
    for (size_t i = 0; i < outputs.size(); ++i)
        name += (i ? ", " : outputs.size() > 1 ? " (output blocks " : " (output block ") + outputs[i].fileName;
    return outputs.empty() ? name : name + ")";
}

std::vector<double> Engine::sweepValues(const BlockPlan& p, const Sweep& sw) const
{
    for (const auto& t : sw.values)
        if (t.find(' ') != std::string::npos)
            throw InputError(sw.line, blockName(p) + ": the sweep value \"" + t +
                                          "\" is not one number (values are separated by commas)");
    std::vector<double> v;
    auto num = [&](const std::string& t) { return m_tr.numberOf(t, nullptr, "sweep", sw.line); };
    if (sw.type == "table") {
        for (const auto& t : sw.values) v.push_back(num(t));
        return v;
    }
    const double a = num(sw.values.front()), b = num(sw.values.back());
    if (!sw.div.empty()) {
        const double d = num(sw.div);
        // The steps from a towards b, counted before any value is made: a step of the
        // wrong sign or of zero never reaches b.
        const double steps = (b - a) / d;
        if (d == 0 || !(steps > -1e-9))
            throw InputError(sw.line, "the sweep step div=" + sw.div + " does not reach the end");
        if (!(steps < double(kMaxSweepValues)))
            throw InputError(sw.line, "the sweep step div=" + sw.div + " makes more than " + std::to_string(kMaxSweepValues) +
                                          " values, the engine's limit for one sweep");
        const long count = long(std::floor(steps + 1e-9)) + 1;
        for (long k = 0; k < count; ++k) v.push_back(a + d * double(k));
        return v;
    }
    const double n = num(sw.nPoints);
    if (n < 1 || n != std::floor(n)) throw InputError(sw.line, "n_points must be a whole number of at least 1");
    if (n > double(kMaxSweepValues))
        throw InputError(sw.line, "n_points=" + sw.nPoints + " is more than " + std::to_string(kMaxSweepValues) +
                                      ", the engine's limit for one sweep");
    if (sw.type == "log" && (a <= 0 || b <= 0)) throw InputError(sw.line, "a logarithmic sweep needs values above zero");
    for (long k = 0; k < long(n); ++k) {
        const double f = n == 1 ? 0 : double(k) / (n - 1);
        v.push_back(sw.type == "log" ? a * std::pow(b / a, f) : a + (b - a) * f);
    }
    return v;
}

BlockPlan Engine::plan(const SolveBlock& sb, int number)
{
    BlockPlan p;
    p.block = &sb;
    p.number = number;
    static const std::set<std::string> used = {"t_start", "t_end", "delt_const", "delt_max", "trapezoidal", "gear2",
                                               "back_euler", "constant_step", "norm_spice_rel", "norm_spice_nodev",
                                               "norm_spice_cur", "itmax_newton", "itmax_trns", "ssw_period",
                                               "ssw_frequency", "ssw_ndiv", "ssw_norm", "ssw_itmax_newton"};
    for (size_t i = 0; i < sb.methods.size(); ++i) {
        const auto& [k, v] = sb.methods[i];
        if (v.empty()) continue;
        if (v != "yes" && v != "no") m_tr.numberOf(v, nullptr, "method " + k, sb.methodLines[i]);
        p.methods[k] = v;
        p.methodLines[k] = sb.methodLines[i];
        if (!used.count(k)) note("the method setting " + k + " is not used");
    }
    for (const auto& sp : sb.setParms) {
        if (sp.target == "glbl") {
            if (!m_tr.hasGlobal(sp.param)) throw InputError(sp.line, "undefined global \"" + sp.param + "\"");
        } else {
            m_tr.checkParameter(sp.target, sp.param, sp.startup, sp.line);
        }
        m_tr.numberOf(sp.value, nullptr, sp.param, sp.line);
    }
    for (const auto& sw : sb.sweeps) {
        if (sw.target == "glbl") {
            if (!m_tr.hasGlobal(sw.param)) throw InputError(sw.line, "undefined global \"" + sw.param + "\"");
        } else {
            m_tr.checkParameter(sw.target, sw.param, false, sw.line);
        }
        // Without values the block would run at the element's own value, which is not
        // what the sweep asks for.
        if (sw.type.empty())
            throw InputError(sw.line, blockName(p) + ": the sweep \"vary_parm " + sw.param + "_of_" + sw.target +
                                          "\" has no values (a linear or logarithmic sweep needs its first and last "
                                          "value, a table at least one)");
        p.sweepPoints.push_back({{sw.target, sw.param}, sweepValues(p, sw)});
        p.sweepPoints.back().values.shrink_to_fit();
    }
    if (sb.type == "ac") {
        if (sb.hasFreqSweep && !sb.freqSweep.type.empty()) {
            const Sweep& fs = sb.freqSweep;
            p.frequencies = sweepValues(p, fs);
            if (fs.type == "table") p.frequencyHalf = writtenRounding(fs.values, p.frequencies);
        } else if (!sb.setFreq.empty()) {
            p.frequencies = {m_tr.numberOf(sb.setFreq, nullptr, "set_freq", sb.setFreqLine)};
        } else {
            throw InputError(sb.line, "the ac solve block needs a frequency: set_freq <f> or vary_freq");
        }
        for (double f : p.frequencies)
            if (f <= 0) throw InputError(sb.line, "frequencies must be above zero");
        p.acRuns = planAcRuns<BlockPlan::AcRun>(p.frequencies, p.frequencyHalf);
    }
    if (sb.type == "trns") {
        bool given;
        methodNumber(p, "t_end", 0, given);
        if (!given) throw InputError(sb.line, "the transient solve block needs method: t_end=<global>");
    }
    if (sb.type == "ssw") {
        bool gp, gf;
        methodNumber(p, "ssw_period", 0, gp);
        methodNumber(p, "ssw_frequency", 0, gf);
        if (!gp && !gf) throw InputError(sb.line, "the ssw solve block needs ssw_period or ssw_frequency");
    }
    if (sb.initialSol == "previous" && number == 1) note("initial_sol previous in the first solve block starts from the start-up values");
    for (const auto& ob : sb.outputs)
        for (const auto& v : ob.variables) {
            if (v == "solution") {
                if (sb.type == "ac") throw InputError(ob.line, "an ac solve block has no \"solution\" output");
                continue;
            }
            std::string name;
            entryPart(v, name);
            if (!m_tr.hasOutvar(name) && !m_tr.hasOutvar(v)) m_tr.outvarExpression(name, ob.line);
        }
    return p;
}

} // namespace trv
