// runtrvcpp_fixed tmp.in: reads the solver input file, translates the circuit into an
// ngspice netlist, runs every solve block in-process and writes the output files.
#include "EngineText.h"
#include "ElementLibrary.h"
#include "InputDeck.h"
#include "OutputWriter.h"
#include "Simulator.h"
#include "SmallSignal.h"
#include "Translator.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>

using namespace trv;

namespace {

const char* kMarker = "TARVEL: Program completed";

// Where the run's time goes: ngspice's part (start, loading, analyses, vector
// expressions) and the engine's own phases. One phase runs at a time; a scope
// switches to its phase and back to the one before.
enum class Phase : int { Start, Reading, Translating, Spice, Output, Count };
const char* const kPhaseNames[] = {"start", "reading", "translating", "ngspice", "output"};
struct PhaseTimes {
    std::chrono::steady_clock::time_point mark = std::chrono::steady_clock::now();
    Phase current = Phase::Start;
    double seconds[int(Phase::Count)] = {};
    Phase switchTo(Phase next)
    {
        const auto now = std::chrono::steady_clock::now();
        seconds[int(current)] += std::chrono::duration<double>(now - mark).count();
        mark = now;
        const Phase was = current;
        current = next;
        return was;
    }
} g_times;
struct PhaseScope {
    explicit PhaseScope(Phase p) : was(g_times.switchTo(p)) {}
    ~PhaseScope() { g_times.switchTo(was); }
    PhaseScope(const PhaseScope&) = delete;
    PhaseScope& operator=(const PhaseScope&) = delete;
    Phase was;
};
struct SpiceClock : PhaseScope {
    SpiceClock() : PhaseScope(Phase::Spice) {}
};

// A page fault costs tens of microseconds on some virtual machines, and reading and
// translating a large circuit touches megabytes of new memory, page by page. So freed
// memory stays in the heap for reuse, and the heap the engine's own phases need (about
// 16 bytes per byte of input) is faulted in at once, in pieces small enough to come
// from the heap rather than from maps of their own.
void reserveHeap(const std::string& input)
{
#ifdef MADV_POPULATE_WRITE
    struct stat st;
    if (lstat(input.c_str(), &st) != 0 || st.st_size <= 0) return;
    const size_t piece = 16u << 20;
    mallopt(M_MMAP_THRESHOLD, int(2 * piece));
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const size_t want = std::min(size_t(st.st_size) * 16 + (2u << 20), size_t(512) << 20);
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    std::vector<void*> blocks;
    for (size_t have = 0; have < want; have += piece) {
        const size_t n = std::min(piece, want - have);
        void* b = std::malloc(n);
        if (!b) break;
        blocks.push_back(b);
        const uintptr_t from = (uintptr_t(b) + page - 1) & ~(page - 1), to = (uintptr_t(b) + n) & ~(page - 1);
        if (to > from && madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0) break;
    }
    for (void* b : blocks) std::free(b);
#else
    (void)input;
#endif
}

// A run ngspice cannot finish, or a period budget that runs out.
struct RunFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

int reportFailure(const std::string& why)
{
    std::fprintf(stderr, "error: the simulation failed: %s\n", why.c_str());
    return 3;
}

// What one ngspice run may keep: points of its scale (rows of the output files) and
// values (points times vectors, 8 bytes each in ngspice: 1 GiB). A run that would go
// past either ends the engine before its memory does. TARVEL_ENGINE_MAX_ROWS lowers
// the row limit for tests.
const long kMaxRunRows = 20000000;
const long kMaxRunValues = 1L << 27;
// One sweep has at most this many values, and the sweeps of one solve block make at
// most this many runs together.
const long kMaxSweepValues = 1000000;
const long kMaxBlockRuns = 1000000;

long maxRunRows()
{
    const char* env = std::getenv("TARVEL_ENGINE_MAX_ROWS");
    const long n = env ? std::atol(env) : 0;
    return n > 0 && n < kMaxRunRows ? n : kMaxRunRows;
}

std::string overLimit(const std::string& block, double rows)
{
    char text[160];
    std::snprintf(text, sizeof text, "the run would keep at least %.0f points, more than the engine's limit of %ld",
                  rows, maxRunRows());
    return block + ": " + text;
}

std::string dataDir(const char* argv0)
{
    if (const char* env = std::getenv("TARVEL_DATA_DIR")) return env;
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string exe = n > 0 ? std::string(buf, size_t(n)) : std::string(argv0);
    const size_t slash = exe.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : exe.substr(0, slash);
    return dir + "/../data";
}

// "ac lin <n> <lo> <hi>" of frequencies[from, from + count), an equally spaced run,
// with (stride - 1) points between two of them.
std::string acLin(const std::vector<double>& f, size_t from, size_t count, size_t stride = 1)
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

// Settings of one solve block, checked before anything runs.
struct BlockPlan {
    const SolveBlock* block = nullptr;
    int number = 0;
    std::map<std::string, std::string> methods; // set values only
    std::map<std::string, int> methodLines;
    // Each sweep's element (or "glbl") and parameter, and its values: 8 bytes a value.
    struct SweepLevel {
        std::pair<std::string, std::string> target;
        std::vector<double> values;
        size_t size() const { return values.size(); }
    };
    std::vector<SweepLevel> sweepPoints;
    std::vector<double> frequencies;
    std::vector<double> frequencyHalf; // half a unit of each written table value's last digit
    // The ngspice analyses of the frequencies, in order: each gives the points
    // frequencies[from, from + count) as every stride-th of its points, in the
    // opposite order when reversed.
    struct AcRun {
        std::string command;
        size_t from = 0, count = 0, stride = 1;
        bool reversed = false;
        // A grid recognised in rounded texts: ngspice's points lie within the texts'
        // rounding (frequencyHalf) of the written ones.
        bool rounded = false;
    };
    std::vector<AcRun> acRuns;
    bool keepSolution = false; // a solution output, or a later block starts from this one
};

class Engine {
public:
    Engine(const InputDeck& deck, const Translator& tr, Simulator& sim) : m_deck(deck), m_tr(tr), m_sim(sim) {}

    BlockPlan plan(const SolveBlock& sb, int number);
    void runBlock(const BlockPlan& plan);

private:
    double methodNumber(const BlockPlan& p, const std::string& key, double fallback, bool& given) const;
    bool methodYes(const BlockPlan& p, const std::string& key) const;
    std::vector<double> sweepValues(const BlockPlan& p, const Sweep& sw) const;
    void note(const std::string& text);
    // The output variable an entry of variables: reads ("mag_of_v" reads v).
    std::string outputName(const std::string& entry) const;
    // Gives ngspice the circuit of rs (translated: its netlist, when already made).
    void load(const RunSettings& rs, Netlist* translated = nullptr);
    bool loadSmallSignal();
    void analyse(const BlockPlan& p, RunSettings& rs, std::vector<std::vector<RunData>>& perOutput,
                 std::map<std::string, double>& solution);
    // The device whose DC value a sweep sets, where the whole sweep can be one ngspice
    // "dc" analysis: a dc block, values in equal steps, each the source's DC value, and
    // a circuit with one DC solution (so that starting each value from the one before
    // finds what a run of its own finds). Empty otherwise. first: the netlist at the
    // sweep's first value.
    std::string dcSweepDevice(const BlockPlan& p, const BlockPlan::SweepLevel& level, const RunSettings& rs,
                              Netlist& first) const;
    // Runs the sweep as that analysis, each value a run of the output; false (nothing
    // collected) when ngspice cannot finish it or its values are not the sweep's.
    bool analyseDcSweep(const BlockPlan& p, const BlockPlan::SweepLevel& level, RunSettings rs, const std::string& device,
                        Netlist* first, std::vector<std::vector<RunData>>& perOutput, std::map<std::string, double>& solution);
    // Each output expression is read once over the points [from, to) of x; perPoint
    // makes every point a run of its own (the values of a dc sweep).
    void collect(const BlockPlan& p, std::vector<std::vector<RunData>>& perOutput, const std::vector<double>& x,
                 size_t from, size_t to, double shift, bool appendPoints, const std::vector<double>& grid = {},
                 const std::vector<size_t>& pick = {}, bool perPoint = false);
    void writeSolution(const OutputBlock& ob, const std::map<std::string, double>& solution);
    // Refuses a run that keeps at least rows points before it starts.
    void checkRows(const BlockPlan& p, double rows) const;
    // Refuses a block whose runs would keep more than points in all.
    void checkBlock(const BlockPlan& p, double points) const;

    const InputDeck& m_deck;
    const Translator& m_tr;
    Simulator& m_sim;
    std::map<std::string, double> m_previous;
    std::set<std::string> m_noted;
    // The circuit ngspice holds.
    Netlist m_loaded;
    bool m_isLoaded = false;
    // What the running block keeps across its runs: points, and values per point (its
    // entries of all output blocks).
    long m_blockPoints = 0;
    long m_blockEntries = 1;
};

// "solve block 2 (output block hw.dat)": whose run went past the limit.
std::string blockName(const BlockPlan& p)
{
    std::string name = "solve block " + std::to_string(p.number);
    const auto& outputs = p.block->outputs;
    for (size_t i = 0; i < outputs.size(); ++i)
        name += (i ? ", " : outputs.size() > 1 ? " (output blocks " : " (output block ") + outputs[i].fileName;
    return outputs.empty() ? name : name + ")";
}

void Engine::checkRows(const BlockPlan& p, double rows) const
{
    if (!(rows <= double(maxRunRows()))) throw RunFailure(overLimit(blockName(p), rows));
}

// What one block keeps across its runs (sweep values): the same bounds as one run,
// points and points times entries.
double maxBlockPoints(long entries) { return std::min(double(maxRunRows()), double(kMaxRunValues) / double(entries)); }

std::string overBlockLimit(const std::string& block, double points, long entries)
{
    char text[240];
    if (points > double(maxRunRows()))
        std::snprintf(text, sizeof text,
                      "its runs would keep at least %.0f points in all, more than the engine's limit of %ld for one "
                      "solve block", points, maxRunRows());
    else
        std::snprintf(text, sizeof text,
                      "its runs would keep at least %.0f values in all (%.0f points of %ld entries), more than the "
                      "engine's limit of %ld for one solve block", points * double(entries), points, entries, kMaxRunValues);
    return block + ": " + text;
}

void Engine::checkBlock(const BlockPlan& p, double points) const
{
    if (!(points <= maxBlockPoints(m_blockEntries))) throw RunFailure(overBlockLimit(blockName(p), points, m_blockEntries));
}

void Engine::note(const std::string& text)
{
    if (m_noted.insert(text).second) std::printf("note: %s\n", text.c_str());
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

double Engine::methodNumber(const BlockPlan& p, const std::string& key, double fallback, bool& given) const
{
    auto it = p.methods.find(key);
    given = it != p.methods.end() && it->second != "yes" && it->second != "no";
    if (!given) return fallback;
    return m_tr.numberOf(it->second, nullptr, "method " + key, p.methodLines.at(key));
}

bool Engine::methodYes(const BlockPlan& p, const std::string& key) const
{
    auto it = p.methods.find(key);
    return it != p.methods.end() && it->second == "yes";
}

std::string Engine::outputName(const std::string& entry) const
{
    std::string name;
    entryPart(entry, name);
    return m_tr.hasOutvar(name) ? name : entry;
}

void Engine::collect(const BlockPlan& p, std::vector<std::vector<RunData>>& perOutput, const std::vector<double>& x,
                     size_t from, size_t to, double shift, bool appendPoints, const std::vector<double>& grid,
                     const std::vector<size_t>& pick, bool perPoint)
{
    PhaseScope phase(Phase::Output);
    const auto& outs = p.block->outputs;
    const size_t points = !grid.empty() ? grid.size() : x.empty() ? 1 : std::min(to, x.size()) - std::min(from, to);
    checkBlock(p, double(m_blockPoints) + double(points));
    m_blockPoints += long(points);
    std::map<std::string, std::vector<std::complex<double>>> cache;
    for (size_t o = 0; o < outs.size(); ++o) {
        const OutputBlock& ob = outs[o];
        if (!ob.variables.empty() && ob.variables.back() == "solution") continue;
        if (!appendPoints || perOutput[o].empty()) perOutput[o].push_back(RunData());
        RunData& rd = perOutput[o].back();
        rd.values.resize(ob.variables.size());
        if (!grid.empty())
            for (double t : grid) rd.x.push_back(t - shift);
        else
            for (size_t k = from; k < to && k < x.size(); ++k) rd.x.push_back(x[k] - shift);
        for (size_t c = 0; c < ob.variables.size(); ++c) {
            const std::string name = outputName(ob.variables[c]);
            auto it = cache.find(name);
            if (it == cache.end()) {
                std::vector<std::complex<double>> vals;
                std::string err;
                const std::string expr = m_tr.outvarExpression(name, ob.line);
                if (expr == "0") vals.assign(std::max<size_t>(x.size(), 1), 0.0);
                else if (SpiceClock clock; !m_sim.evaluate(expr, vals, err))
                    throw RunFailure("the output variable " + name + " cannot be read: " + err);
                it = cache.emplace(name, vals).first;
            }
            const auto& vals = it->second;
            if (!grid.empty()) {
                // Values at the grid times, interpolated between ngspice's points.
                for (double t : grid) {
                    size_t i = size_t(std::lower_bound(x.begin(), x.end(), t) - x.begin());
                    if (i >= vals.size()) i = vals.size() - 1;
                    if (i == 0 || x[i] == t) { rd.values[c].push_back(vals[i]); continue; }
                    const double w = (t - x[i - 1]) / (x[i] - x[i - 1]);
                    rd.values[c].push_back(vals[i - 1] + (vals[i] - vals[i - 1]) * w);
                }
                continue;
            }
            const size_t end = x.empty() ? vals.size() : std::min(to, vals.size());
            if (!pick.empty()) {
                // Rows from ngspice's points at these places.
                for (size_t k : pick) rd.values[c].push_back(vals[std::min(k, vals.size() - 1)]);
                continue;
            }
            for (size_t k = x.empty() ? 0 : from; k < end; ++k) rd.values[c].push_back(vals[k]);
        }
        if (perPoint) {
            // One run per point, without X values, as a dc run of its own writes it.
            RunData all = std::move(rd);
            perOutput[o].pop_back();
            for (size_t k = 0; k < all.x.size(); ++k) {
                RunData one;
                for (const auto& column : all.values) one.values.push_back({column[k]});
                perOutput[o].push_back(std::move(one));
            }
        }
    }
}

// Gives ngspice the circuit of rs: a circuit whose values alone differ from the loaded
// one is changed in place, an unchanged one is kept. Every analysis starts afresh from
// the circuit's values and start-up settings, so the results are those of a new load.
void Engine::load(const RunSettings& rs, Netlist* translated)
{
    Netlist lines;
    std::vector<std::string> changes;
    bool inPlace;
    {
        PhaseScope phase(Phase::Translating);
        lines = translated ? std::move(*translated) : m_tr.netlist(rs);
        inPlace = m_isLoaded && alterations(m_loaded, lines, changes);
    }
    std::string err;
    SpiceClock clock;
    if (inPlace && m_sim.alter(changes, err)) {
        m_sim.dropPlots();
        m_loaded = std::move(lines);
        return;
    }
    m_isLoaded = false;
    {
        PhaseScope phase(Phase::Translating);
        m_loaded = lines; // before ngspice reads it
    }
    if (!m_sim.load(lines, err)) throw RunFailure("ngspice refused the circuit: " + err);
    m_isLoaded = true;
}

// Loads the small-signal copy of the loaded circuit at the operating point ngspice
// holds; false (keeping the circuit) where the circuit has a device without one.
bool Engine::loadSmallSignal()
{
    Netlist copy;
    std::string why, err;
    const auto value = [&](std::string_view device, const char* name, double& v) {
        std::vector<std::complex<double>> vals;
        std::string e;
        if (!m_sim.evaluate("@" + std::string(device) + "[" + name + "]", vals, e) || vals.size() != 1) return false;
        v = vals[0].real();
        return true;
    };
    SpiceClock clock;
    if (!smallSignalCopy(m_loaded, value, copy, why)) return false;
    m_isLoaded = false;
    if (!m_sim.load(copy, err)) throw RunFailure("ngspice refused the small-signal circuit: " + err);
    m_loaded = std::move(copy);
    m_isLoaded = true;
    return true;
}

// ngspice keeps every vector of every point of an analysis (a node voltage or a branch
// current, a few per netlist line): a dc sweep runs as analyses of at most this many
// values, so that one keeps an eighth of a run's values at most, and the engine's copies
// of its points stay small.
size_t dcSweepChunk(const Netlist& circuit)
{
    const double vectors = 5.0 * double(std::max<size_t>(circuit.size(), 1));
    return size_t(std::max(2.0, std::min({double(kMaxRunValues) / 8 / vectors, 10000.0, double(maxRunRows())})));
}

std::string Engine::dcSweepDevice(const BlockPlan& p, const BlockPlan::SweepLevel& level, const RunSettings& rs,
                                  Netlist& first) const
{
    const auto& v = level.values;
    if (p.block->type != "dc" || v.size() < 2 || level.target.first == "glbl") return {};
    const double a = v.front(), b = v.back(), step = (b - a) / double(v.size() - 1);
    const double scale = std::max(std::fabs(a), std::fabs(b));
    if (!(step != 0) || !std::isfinite(step)) return {};
    for (size_t k = 0; k < v.size(); ++k)
        if (std::fabs(v[k] - (a + step * double(k))) > 1e-12 * scale) return {};
    const std::string device = m_tr.dcValueDevice(level.target.first, level.target.second);
    if (device.empty()) return {};
    PhaseScope phase(Phase::Translating);
    RunSettings at = rs;
    at.params[level.target] = formatNumber(a);
    first = m_tr.netlist(at);
    return hasOneDcSolution(first) ? device : std::string();
}

bool Engine::analyseDcSweep(const BlockPlan& p, const BlockPlan::SweepLevel& level, RunSettings rs,
                            const std::string& device, Netlist* first, std::vector<std::vector<RunData>>& perOutput,
                            std::map<std::string, double>& solution)
{
    const auto& v = level.values;
    rs.params[level.target] = formatNumber(v.front());
    load(rs, first);
    const double step = (v.back() - v.front()) / double(v.size() - 1);
    auto text = [](double x) {
        const std::string t = exactNumberText(formatNumber(x));
        return t.empty() ? formatNumber(x) : t;
    };
    // ngspice ends where the value it adds up passes the end: half a step beyond the last
    // value, the last point is that value, whatever the rounding of the step.
    const std::string cmd = "dc " + device + " " + text(v.front()) + " " + text(v.back() + step / 2) + " " + text(step);
    std::string err;
    bool ok;
    { SpiceClock clock; ok = m_sim.run(cmd, err); }
    if (!ok) return false;
    // ngspice adds the step to the value point by point: its values must be the sweep's.
    std::vector<double> x;
    { SpiceClock clock; x = m_sim.scale(); }
    const double scale = std::max(std::fabs(v.front()), std::fabs(v.back()));
    bool same = x.size() == v.size();
    for (size_t k = 0; same && k < v.size(); ++k) same = std::fabs(x[k] - v[k]) <= 1e-9 * scale;
    if (!same) return false;
    collect(p, perOutput, x, 0, x.size(), 0, false, {}, {}, true);
    if (p.keepSolution) {
        solution = m_sim.lastValues();
        for (const char* scaleName : {"v-sweep", "i-sweep"}) solution.erase(scaleName);
    }
    return true;
}

void Engine::analyse(const BlockPlan& p, RunSettings& rs, std::vector<std::vector<RunData>>& perOutput,
                     std::map<std::string, double>& solution)
{
    const SolveBlock& sb = *p.block;
    std::string err;
    auto explain = [&](const std::string& why) {
        const size_t at = why.find("check node");
        if (at == std::string::npos) return why;
        // ngspice names the node it could not solve: a node without a DC path.
        std::string node = trim(why.substr(at + 10));
        node = node.substr(0, node.find_first_of(" \n"));
        return "floating " + m_tr.userNode(node) + ": it has no DC path to the ground";
    };
    auto lastValues = [&]() {
        if (!p.keepSolution) return;
        solution = m_sim.lastValues();
        solution.erase("time");
        solution.erase("frequency");
    };
    if (sb.type == "dc" || sb.type == "startup") {
        load(rs);
        bool ok;
        { SpiceClock clock; ok = m_sim.run("op", err); }
        if (!ok) throw RunFailure(explain(err));
        collect(p, perOutput, {}, 0, 0, 0, false);
        lastValues();
        return;
    }
    if (sb.type == "ac") {
        // The analyses of the plan, on the circuit loaded once. A linear circuit needs
        // no operating point (noopac: ngspice skips it where no device is nonlinear).
        // The analyses keep only the vectors the outputs read, as ngspice makes room
        // for many points of every vector it keeps; when the outputs read more, the
        // first analysis shows it and all are kept.
        rs.extra.push_back(".options noopac");
        load(rs);
        std::set<std::string> exprs;
        std::vector<std::string> kept;
        for (const auto& ob : sb.outputs)
            for (const auto& v : ob.variables) exprs.insert(m_tr.outvarExpression(outputName(v), ob.line));
        for (const auto& e : exprs)
            for (auto& v : vectorsOf(e))
                if (std::find(kept.begin(), kept.end(), v) == kept.end()) kept.push_back(std::move(v));
        bool first = true;
        auto runAc = [&](const std::string& cmd) {
            SpiceClock clock;
            if (first) m_sim.keepOnly(kept);
            else m_sim.dropPlots();
            bool ok = m_sim.run(cmd, err);
            std::vector<std::complex<double>> vals;
            std::string why;
            for (auto e = exprs.begin(); ok && first && !kept.empty() && e != exprs.end(); ++e)
                ok = *e == "0" || m_sim.evaluate(*e, vals, why);
            if (!ok && first && !kept.empty()) {
                kept.clear();
                m_sim.keepOnly(kept);
                m_sim.dropPlots();
                ok = m_sim.run(cmd, err);
            }
            if (!ok) throw RunFailure(explain(err));
        };
        const std::vector<double>& f = p.frequencies;
        bool appendPoints = false;
        // ngspice computes the operating point of a nonlinear circuit anew for every
        // analysis: after the first, the later ones sweep its small-signal copy.
        bool linearise = p.acRuns.size() > 1 && hasNonlinearDevice(m_loaded);
        for (const auto& run : p.acRuns) {
            if (p.acRuns.size() > 1) m_sim.setSplitRun(long(run.from), long(f.size()));
            if (linearise && !first) {
                linearise = false;
                if (loadSmallSignal()) first = true;
            }
            runAc(run.command);
            first = false;
            // ngspice's points must be the plan's; else each point is an analysis of its own.
            const auto x = m_sim.scale();
            std::vector<size_t> pick(run.count);
            for (size_t k = 0; k < run.count; ++k) pick[k] = (run.reversed ? run.count - 1 - k : k) * run.stride;
            bool same = x.size() == (run.count - 1) * run.stride + 1;
            const double low = std::min(f[run.from], f[run.from + run.count - 1]);
            const double lowHalf = run.rounded ? std::max(p.frequencyHalf[run.from], p.frequencyHalf[run.from + run.count - 1]) : 0;
            for (size_t k = 0; same && k < run.count; ++k) {
                const double fk = f[run.from + k];
                const double rounding = run.rounded ? 2 * (p.frequencyHalf[run.from + k] + lowHalf * std::max(1.0, fk / low)) : 0;
                same = std::fabs(x[pick[k]] - fk) <= 1e-10 * fk + rounding;
            }
            const std::vector<double> own(f.begin() + long(run.from), f.begin() + long(run.from + run.count));
            if (same) {
                collect(p, perOutput, own, 0, run.count, 0, appendPoints, {}, pick);
                appendPoints = true;
                continue;
            }
            for (size_t k = 0; k < run.count; ++k) {
                m_sim.setSplitRun(long(run.from + k), long(f.size()));
                runAc(acLin(f, run.from + k, 1));
                collect(p, perOutput, {own[k]}, 0, 1, 0, appendPoints);
                appendPoints = true;
            }
        }
        m_sim.setSplitRun(0, 0);
        if (!kept.empty()) {
            SpiceClock clock;
            m_sim.keepOnly({});
        }
        return;
    }
    // Transient and periodic steady state.
    bool given;
    if (methodYes(p, "gear2")) rs.extra.push_back(".options method=gear maxord=2");
    else if (methodYes(p, "back_euler")) rs.extra.push_back(".options method=gear maxord=1");
    else if (methodYes(p, "trapezoidal")) rs.extra.push_back(".options method=trap");
    const double reltol = methodNumber(p, "norm_spice_rel", 0, given);
    if (given) rs.extra.push_back(".options reltol=" + formatNumber(reltol));
    const double vntol = methodNumber(p, "norm_spice_nodev", 0, given);
    if (given) rs.extra.push_back(".options vntol=" + formatNumber(vntol));
    const double abstol = methodNumber(p, "norm_spice_cur", 0, given);
    if (given) rs.extra.push_back(".options abstol=" + formatNumber(abstol));
    const double itl1 = methodNumber(p, "itmax_newton", 0, given);
    if (given) rs.extra.push_back(".options itl1=" + formatNumber(itl1));
    const double itl4 = methodNumber(p, "itmax_trns", 0, given);
    if (given) rs.extra.push_back(".options itl4=" + formatNumber(itl4));

    if (sb.type == "trns") {
        const double t0 = methodNumber(p, "t_start", 0, given);
        const double t1 = methodNumber(p, "t_end", 0, given);
        if (t1 <= t0) throw InputError(sb.line, "t_end must lie after t_start");
        bool hasStep, hasMax;
        const double step = methodNumber(p, "delt_const", (t1 - t0) / 500, hasStep);
        double tmax = methodNumber(p, "delt_max", 0, hasMax);
        if (!hasMax && methodYes(p, "constant_step")) { tmax = step; hasMax = true; }
        if (step <= 0 || (hasMax && tmax <= 0)) throw InputError(sb.line, "delt_const and delt_max must be above zero");
        // ngspice's steps are at most delt_max, else at most the smaller of the step
        // and a fiftieth of the span: each is a point kept.
        const double rows = (t1 - t0) / (hasMax ? tmax : std::min(step, (t1 - t0) / 50));
        checkRows(p, rows);
        checkBlock(p, double(m_blockPoints) + rows);
        std::string cmd = "tran " + formatNumber(step) + " " + formatNumber(t1) + " " + formatNumber(t0);
        if (hasMax) cmd += " " + formatNumber(tmax);
        cmd += " uic";
        load(rs);
        bool ok;
        { SpiceClock clock; ok = m_sim.run(cmd, err); }
        if (!ok) throw RunFailure(explain(err));
        const auto x = m_sim.scale();
        collect(p, perOutput, x, 0, x.size(), 0, false);
        lastValues();
        return;
    }
    // ssw: transients over whole periods until the last two periods agree.
    bool gp, gf;
    double period = methodNumber(p, "ssw_period", 0, gp);
    const double freq = methodNumber(p, "ssw_frequency", 0, gf);
    if (!gp) period = freq > 0 ? 1 / freq : 0;
    if (period <= 0) throw InputError(sb.line, "the ssw period must be above zero");
    const double ndiv = std::floor(std::max(8.0, methodNumber(p, "ssw_ndiv", 100, given)));
    const double norm = methodNumber(p, "ssw_norm", 1e-3, given);
    const double budget = methodNumber(p, "ssw_itmax_newton", 256, given);
    if (!(ndiv <= 1e6)) throw InputError(sb.line, "ssw_ndiv must be at most 1000000");
    if (!(budget <= 1e6)) throw InputError(sb.line, "ssw_itmax_newton must be at most 1000000");
    double diff = 0;
    for (long periods = 8;; periods *= 2) {
        if (double(periods) > budget) periods = long(budget);
        if (periods < 2) periods = 2;
        checkRows(p, double(periods) * ndiv);
        const std::string cmd = "tran " + formatNumber(period / ndiv) + " " + formatNumber(period * double(periods)) + " 0 " +
                                formatNumber(period / ndiv) + " uic";
        load(rs);
        bool ok;
        { SpiceClock clock; ok = m_sim.run(cmd, err); }
        if (!ok) throw RunFailure(explain(err));
        const auto x = m_sim.scale();
        const auto all = m_sim.allVectors();
        diff = 0;
        const double a = period * double(periods - 2), b = period * double(periods - 1);
        for (const auto& entry : all) {
            const auto& name = entry.first;
            const auto& v = entry.second;
            if (name == "time" || name.find('#') != std::string::npos || v.size() != x.size()) continue;
            for (long k = 0; k < long(ndiv); ++k) {
                const double t = double(k) * period / ndiv;
                auto at = [&](double tt) {
                    size_t i = size_t(std::lower_bound(x.begin(), x.end(), tt) - x.begin());
                    if (i == 0) return v.front();
                    if (i >= x.size()) return v.back();
                    const double s = x[i] - x[i - 1];
                    return s > 0 ? v[i - 1] + (v[i] - v[i - 1]) * (tt - x[i - 1]) / s : v[i];
                };
                diff = std::max(diff, std::fabs(at(a + t) - at(b + t)));
            }
        }
        if (diff < norm) {
            // The last period on its own grid of ssw_ndiv steps.
            std::vector<double> grid;
            for (long k = 0; k <= long(ndiv); ++k) grid.push_back(b + period * double(k) / ndiv);
            collect(p, perOutput, x, 0, x.size(), b, false, grid);
            lastValues();
            std::printf("progress: ssw converged after %ld periods\n", periods);
            return;
        }
        if (double(periods) >= budget)
            throw RunFailure("the periodic steady state did not converge within " + std::to_string(periods) +
                             " periods (the last two periods differ by " + formatNumber(diff) + ", ssw_norm is " +
                             formatNumber(norm) + ")");
    }
}

void Engine::writeSolution(const OutputBlock& ob, const std::map<std::string, double>& solution)
{
    std::vector<std::string> vs, is;
    for (const auto& [name, value] : solution) {
        const std::string s = m_tr.solutionName(name);
        if (s.empty()) continue;
        (s[0] == 'v' ? vs : is).push_back(s + " " + formatNumber(value));
    }
    std::sort(vs.begin(), vs.end());
    std::sort(is.begin(), is.end());
    std::string text;
    for (const auto& l : vs) text += l + "\n";
    for (const auto& l : is) text += l + "\n";
    std::string why;
    FILE* out = openOutputFile(ob.fileName, false, why);
    if (!out) throw RunFailure("the solution file " + ob.fileName + " cannot be written: " + why);
    if (!writeAndClose(out, text)) throw RunFailure("the solution file " + ob.fileName + " cannot be written");
}

void Engine::runBlock(const BlockPlan& p)
{
    const SolveBlock& sb = *p.block;
    std::printf("Solve block %d (%s)\n", p.number, sb.type.c_str());
    std::fflush(stdout);
    RunSettings base;
    base.analysis = sb.type;
    base.init = sb.initialSol;
    if (sb.initialSol == "previous") {
        base.solution = m_previous;
        if (m_previous.empty()) base.init = "initialize";
    } else if (sb.initialSol == "file") {
        bool ok;
        const std::string text = readFile(sb.initialFile, ok);
        if (!ok) throw InputError(sb.line, "the initial solution file " + sb.initialFile + " cannot be read");
        std::istringstream in(text);
        std::string line;
        int n = 0;
        while (std::getline(in, line)) {
            ++n;
            const auto tok = splitBlanks(line);
            if (tok.empty()) continue;
            double v;
            if (tok.size() != 3 || !parseNumber(tok[2], v))
                throw InputError(sb.line, sb.initialFile + " line " + std::to_string(n) + " is not a solution line");
            const std::string vec = m_tr.vectorOfSolutionName(tok[0], tok[1]);
            if (!vec.empty()) base.solution[vec] = v;
        }
    }
    for (const auto& sp : sb.setParms) {
        if (sp.target == "glbl") base.globals[sp.param] = sp.value;
        else base.params[{sp.target, sp.param}] = sp.value;
    }
    std::vector<std::vector<RunData>> perOutput(sb.outputs.size());
    std::vector<OutputSpool> spools;
    for (const auto& ob : sb.outputs) spools.emplace_back(ob, sb.type);
    std::map<std::string, double> solution;
    // The block's runs: every combination of its sweeps. Dc, startup and ac runs keep
    // a known number of points; transients count theirs as they come.
    m_blockPoints = 0;
    m_blockEntries = 1;
    long entries = 0;
    for (const auto& ob : sb.outputs)
        if (ob.variables.empty() || ob.variables.back() != "solution") entries += long(ob.variables.size());
    m_blockEntries = std::max(1L, entries);
    const std::string name = blockName(p);
    double runs = 1;
    for (const auto& level : p.sweepPoints) runs *= double(level.size());
    if (runs > double(kMaxBlockRuns)) {
        char text[160];
        std::snprintf(text, sizeof text, "its sweeps make %.0f runs, more than the engine's limit of %ld runs of one solve block",
                      runs, kMaxBlockRuns);
        throw RunFailure(name + ": " + text);
    }
    if (sb.type == "dc" || sb.type == "startup") checkBlock(p, runs);
    if (sb.type == "ac") checkBlock(p, runs * double(p.frequencies.size()));
    // Past a limit ngspice is in the middle of its run: the engine ends there. A
    // transient also stops where the block's points would pass its limit.
    const long entriesKept = m_blockEntries;
    const long& keptBefore = m_blockPoints;
    m_sim.setRunLimit(maxRunRows(), kMaxRunValues, [name, entriesKept, &keptBefore](long rows, long vectors) {
        std::fflush(stdout);
        if (rows > maxRunRows())
            reportFailure(overLimit(name, double(rows)));
        else if (double(rows) * double(vectors) > double(kMaxRunValues))
            reportFailure(name + ": the run would keep more than " + std::to_string(kMaxRunValues) + " values (" +
                          std::to_string(rows) + " points of " + std::to_string(vectors) +
                          " vectors), the engine's limit");
        else
            reportFailure(overBlockLimit(name, double(keptBefore + rows), entriesKept));
        std::fflush(stderr);
        std::_Exit(3);
    });
    PhaseScope phase(Phase::Translating);
    // Each run's lines go to its spool at once: the block's memory stays that of one run.
    auto spool = [&]() {
        PhaseScope output(Phase::Output);
        for (size_t o = 0; o < perOutput.size(); ++o) {
            for (const RunData& rd : perOutput[o]) spools[o].add(rd);
            std::vector<RunData>().swap(perOutput[o]);
        }
    };
    // Every combination of the sweeps, the first sweep outermost.
    std::function<void(size_t, RunSettings)> sweep = [&](size_t level, RunSettings rs) {
        if (level == p.sweepPoints.size()) {
            if (sb.type == "trns")
                m_sim.setRowLimit(std::min<long>(maxRunRows(), long(maxBlockPoints(m_blockEntries)) - m_blockPoints));
            analyse(p, rs, perOutput, solution);
            spool();
            return;
        }
        const auto& target = p.sweepPoints[level].target;
        const auto& values = p.sweepPoints[level].values;
        size_t done = 0; // values run by dc analyses
        if (level + 1 == p.sweepPoints.size()) {
            // The innermost sweep of a source's DC value: one dc analysis (a long one
            // several) as far as ngspice finishes them; the rest value by value.
            Netlist first;
            const std::string device = dcSweepDevice(p, p.sweepPoints[level], rs, first);
            if (!device.empty()) {
                const size_t chunk = dcSweepChunk(first);
                const size_t analyses = (values.size() + chunk - 1) / chunk;
                std::printf("progress: %s_of_%s from %s to %s, %zu values in %s dc analys%s\n", target.second.c_str(),
                            target.first.c_str(), formatNumber(values.front()).c_str(),
                            formatNumber(values.back()).c_str(), values.size(),
                            analyses == 1 ? "one" : std::to_string(analyses).c_str(), analyses == 1 ? "is" : "es");
                for (; done + 2 <= values.size(); done += chunk) {
                    const auto from = values.begin() + long(done), to = from + long(std::min(chunk, values.size() - done));
                    const BlockPlan::SweepLevel part{target, std::vector<double>(from, to)};
                    if (!analyseDcSweep(p, part, rs, device, done == 0 ? &first : nullptr, perOutput, solution)) break;
                    spool();
                }
                done = std::min(done, values.size());
            }
        }
        for (size_t k = done; k < values.size(); ++k) {
            const std::string value = formatNumber(values[k]);
            RunSettings next = rs;
            if (target.first == "glbl") next.globals[target.second] = value;
            else next.params[target] = value;
            std::printf("progress: %s_of_%s=%s\n", target.second.c_str(), target.first.c_str(), value.c_str());
            sweep(level + 1, next);
        }
    };
    sweep(0, base);
    g_times.switchTo(Phase::Output);
    for (size_t o = 0; o < sb.outputs.size(); ++o) {
        const OutputBlock& ob = sb.outputs[o];
        if (!ob.variables.empty() && ob.variables.back() == "solution") writeSolution(ob, solution);
        else spools[o].writeTo(".");
    }
    if (sb.type != "ac" && !solution.empty()) m_previous = solution;
}

int usage()
{
    std::fprintf(stderr, "usage: runtrvcpp_fixed <input file> [--netlist]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return usage();
    std::string input = argv[1];
    bool printNetlist = argc > 2 && std::strcmp(argv[2], "--netlist") == 0;
    if (argc > 2 && !printNetlist) return usage();
    const std::string base = dataDir(argv[0]);
    // Output and data files of the run lie beside the input.
    const size_t slash = input.rfind('/');
    if (slash != std::string::npos) {
        if (chdir(input.substr(0, slash + 1).c_str()) != 0) {
            std::fprintf(stderr, "error: the folder of %s cannot be entered\n", input.c_str());
            return 2;
        }
        input = input.substr(slash + 1);
    }
    reserveHeap(input);
    ElementLibrary lib;
    TranslationTable table;
    try {
        lib.loadDirectory(base + "/elements");
        bool ok;
        const std::string t = readFile(base + "/engine/translations.tbl", ok);
        if (!ok) throw InputError(0, "the translation table " + base + "/engine/translations.tbl cannot be read");
        table.parse(t);
    } catch (const InputError& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    g_times.switchTo(Phase::Reading);
    bool ok;
    std::string why;
    std::string text = readRegularFile(input, ok, why);
    if (!ok) {
        std::fprintf(stderr, "error: the input file %s cannot be read: %s\n", input.c_str(), why.c_str());
        return 2;
    }
    try {
        InputDeck deck = parseInputDeck(std::move(text));
        g_times.switchTo(Phase::Translating);
        Translator tr(deck, lib, table);
        Simulator sim;
        Engine engine(deck, tr, sim);
        std::vector<BlockPlan> plans;
        for (size_t i = 0; i < deck.blocks.size(); ++i) plans.push_back(engine.plan(deck.blocks[i], int(i + 1)));
        for (size_t i = 0; i < plans.size(); ++i) {
            for (const auto& ob : deck.blocks[i].outputs)
                if (!ob.variables.empty() && ob.variables.back() == "solution") plans[i].keepSolution = true;
            for (size_t j = i + 1; j < plans.size(); ++j)
                if (deck.blocks[j].initialSol == "previous") plans[i].keepSolution = true;
        }
        for (const auto& n : deck.notes) std::printf("note: %s\n", n.c_str());
        if (printNetlist) {
            RunSettings rs;
            if (!deck.blocks.empty()) rs.analysis = deck.blocks.front().type;
            const Netlist lines = tr.netlist(rs);
            for (size_t i = 0; i < lines.size(); ++i) {
                std::fwrite(lines[i].data(), 1, lines[i].size(), stdout);
                std::fputc('\n', stdout);
            }
            return 0;
        }
        std::string err;
        bool started_ok;
        { SpiceClock clock; started_ok = sim.start(err); }
        if (!started_ok) {
            std::fprintf(stderr, "error: %s\n", err.c_str());
            return 1;
        }
        std::printf("Circuit: %zu elements, %zu solve blocks\n", deck.elements.size(), deck.blocks.size());
        for (const auto& p : plans) engine.runBlock(p);
        long iterations;
        { SpiceClock clock; iterations = sim.newtonIterations(); }
        g_times.switchTo(Phase::Output);
        double total = 0;
        for (double s : g_times.seconds) total += s;
        const double spice = g_times.seconds[int(Phase::Spice)];
        std::printf("timing: %.3f s in all, %.3f s in ngspice, %.3f s reading, translating and writing (", total, spice,
                    total - spice);
        for (int i = 0; i < int(Phase::Count); ++i)
            if (Phase(i) != Phase::Spice)
                std::printf("%s%s %.3f", i ? ", " : "", kPhaseNames[i], g_times.seconds[i]);
        std::printf("), %ld Newton iterations in ngspice\n", iterations);
        std::printf("%s\n", kMarker);
        std::fflush(stdout);
        return 0;
    } catch (const InputError& e) {
        if (e.line > 0) std::fprintf(stderr, "%s:%d: error: %s\n", input.c_str(), e.line, e.what());
        else std::fprintf(stderr, "%s: error: %s\n", input.c_str(), e.what());
        return 2;
    } catch (const RunFailure& e) {
        return reportFailure(e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 3;
    }
}
