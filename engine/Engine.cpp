#include "Engine.h"
#include "EngineText.h"
#include "OutputWriter.h"
#include "RunLimits.h"
#include "RunPhases.h"
#include "SmallSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

namespace trv {

void Engine::checkRows(const BlockPlan& p, double rows) const
{
    if (!(rows <= double(maxRunRows()))) throw RunFailure(overLimit(blockName(p), rows));
}

void Engine::checkBlock(const BlockPlan& p, double points) const
{
    if (!(points <= maxBlockPoints(m_blockEntries))) throw RunFailure(overBlockLimit(blockName(p), points, m_blockEntries));
}

void Engine::note(const std::string& text)
{
    if (m_noted.insert(text).second) std::printf("note: %s\n", text.c_str());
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

std::set<std::string> Engine::outputExpressions(const SolveBlock& sb, bool solutionsLeftOut) const
{
    std::set<std::string> exprs;
    for (const auto& ob : sb.outputs)
        if (!solutionsLeftOut || ob.variables.empty() || ob.variables.back() != "solution")
            for (const auto& v : ob.variables) exprs.insert(m_tr.outvarExpression(outputName(v), ob.line));
    return exprs;
}

std::vector<std::string> vectorsRead(const std::set<std::string>& exprs)
{
    std::vector<std::string> kept;
    for (const auto& e : exprs)
        for (auto& v : vectorsOf(e))
            if (std::find(kept.begin(), kept.end(), v) == kept.end()) kept.push_back(std::move(v));
    return kept;
}

bool Engine::runKeeping(const std::string& cmd, const std::set<std::string>& exprs, std::vector<std::string>& kept,
                        std::string& err)
{
    m_sim.keepOnly(kept);
    bool ok = m_sim.run(cmd, err);
    std::vector<std::complex<double>> vals;
    std::string why;
    for (auto e = exprs.begin(); ok && !kept.empty() && e != exprs.end(); ++e)
        ok = *e == "0" || m_sim.evaluate(*e, vals, why);
    if (!ok && !kept.empty()) {
        kept.clear();
        m_sim.keepOnly(kept);
        m_sim.dropPlots();
        ok = m_sim.run(cmd, err);
    }
    return ok;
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
    // ngspice hands every vector it keeps to the engine at each point: the sweep keeps
    // only what the outputs read, but for a block whose solution is kept.
    const std::set<std::string> exprs = outputExpressions(*p.block, true);
    std::vector<std::string> kept = p.keepSolution ? std::vector<std::string>() : vectorsRead(exprs);
    bool ok;
    std::vector<double> x;
    {
        SpiceClock clock;
        ok = runKeeping(cmd, exprs, kept, err);
        if (ok) x = m_sim.scale();
        if (!kept.empty()) m_sim.keepOnly({});
    }
    if (!ok) return false;
    // ngspice adds the step to the value point by point: its values must be the sweep's.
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
        const std::set<std::string> exprs = outputExpressions(sb, false);
        std::vector<std::string> kept = vectorsRead(exprs);
        bool first = true;
        auto runAc = [&](const std::string& cmd) {
            SpiceClock clock;
            bool ok;
            if (first) {
                ok = runKeeping(cmd, exprs, kept, err);
            } else {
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
        // ngspice hands every vector it keeps to the engine at each time point: a large
        // circuit's transient keeps only what the outputs read, but for a block whose
        // solution is kept.
        const std::set<std::string> exprs = outputExpressions(sb, true);
        std::vector<std::string> kept = p.keepSolution ? std::vector<std::string>() : vectorsRead(exprs);
        bool ok;
        { SpiceClock clock; ok = runKeeping(cmd, exprs, kept, err); }
        if (!ok) throw RunFailure(explain(err));
        const auto x = m_sim.scale();
        collect(p, perOutput, x, 0, x.size(), 0, false);
        lastValues();
        if (!kept.empty()) {
            SpiceClock clock;
            m_sim.keepOnly({});
        }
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
    OutputFile out;
    if (!out.open(ob.fileName, false, why) || !out.write(text, why) || !out.commit(why))
        throw RunFailure("the solution file " + ob.fileName + " cannot be written: " + why);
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
        else {
            spools[o].writeTo(".");
            const std::string cut = spools[o].cutNote();
            if (!cut.empty()) std::printf("note: %s\n", cut.c_str());
        }
    }
    if (sb.type != "ac" && !solution.empty()) m_previous = solution;
}

} // namespace trv
