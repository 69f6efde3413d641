/*
 * Drives ngspice through text commands and judges each one by what comes back: its return code,
 * the stderr lines gathered while m_collect is on, and whether a new plot appeared. The callbacks
 * get the object as their user pointer and feed it text, percentages and points, from which it
 * prints progress and enforces the run limit. start comes first, then load, then alter, keepOnly
 * and run; evaluate, scale, allVectors and lastValues read the plot that is current, so they must
 * be called before dropPlots or the next load, which destroy it.
 */
#include "Simulator.h"
#include "EngineText.h"

#include <ngspice/sharedspice.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace trv {

namespace {

int sendChar(char* text, int, void* self)
{
    static_cast<Simulator*>(self)->onText(text);
    return 0;
}

int sendStat(char* text, int, void* self)
{
    static_cast<Simulator*>(self)->onStatus(text);
    return 0;
}

int controlledExit(int status, NG_BOOL, NG_BOOL, int, void* self)
{
    static_cast<Simulator*>(self)->onExit(status);
    return 0;
}

int initData(pvecinfoall info, int, void* self)
{
    static_cast<Simulator*>(self)->onRunStart(info ? info->veccount : 0);
    return 0;
}

int sendData(pvecvaluesall values, int, int, void* self)
{
    const char* name = "";
    double value = 0;
    // Takes the value of the scale vector, such as time. Without one the name stays empty, and the
    // point still counts towards the limit.
    for (int i = 0; values && i < values->veccount; ++i)
        if (values->vecsa[i]->is_scale) {
            name = values->vecsa[i]->name;
            value = values->vecsa[i]->creal;
            break;
        }
    static_cast<Simulator*>(self)->onPoint(name, value);
    return 0;
}

int command(const std::string& c)
{
    // ngSpice_Command takes a writable char*, so it gets a terminated copy of its own.
    std::vector<char> buf(c.begin(), c.end());
    buf.push_back('\0');
    return ngSpice_Command(buf.data());
}

} // namespace

void Simulator::onText(const char* text)
{
    if (!text) return;
    // ngspice marks each line with the stream it belongs to; both prefixes are 7 characters long
    // and are cut off before the line is kept.
    if (m_capture && std::strncmp(text, "stdout ", 7) == 0) m_captured.push_back(text + 7);
    if (std::strncmp(text, "stderr ", 7) == 0) {
        const std::string line = text + 7;
        if (m_collect) m_errors.push_back(line);
    }
}

void Simulator::onStatus(const char* text)
{
    if (!text) return;
    // "tran: 45.3%", kept to the whole percent.
    std::string s = text;
    if (s.find('%') == std::string::npos) return;
    const size_t dot = s.find('.');
    if (dot != std::string::npos) s = s.substr(0, dot) + "%";
    m_percent = s;
    // No point comes with a status text, so the null name leaves the point count out of the line.
    progress(nullptr, 0);
}

void Simulator::onRunStart(int vectors)
{
    m_rows = 0;
    m_vectors = vectors;
}

void Simulator::onPoint(const char* scaleName, double scaleValue)
{
    ++m_rows;
    m_scaleName = scaleName ? scaleName : "";
    m_scaleValue = scaleValue;
    // With 100 vectors and a limit of 2^27 values, the 1,342,178th point is the first past it.
    // Until setRunLimit gives a callback, nothing is checked.
    if (m_exceeded && (m_rows > m_maxRows || m_rows * m_vectors > m_maxValues)) m_exceeded(m_rows, m_vectors);
    progress(scaleName, scaleValue);
}

void Simulator::progress(const char* scaleName, double scaleValue)
{
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastLine < m_interval) return;
    std::string line = m_percent.empty() ? m_analysis : m_percent;
    // In a split analysis the percentage covers all its runs: 200 points before, 50 in this run
    // and 1000 in total give 25%. The cap keeps it from passing 100% when a run yields more points
    // than planned.
    const long rows = m_pointsTotal > 0 ? std::min(m_pointsBefore + m_rows, m_pointsTotal) : m_rows;
    if (m_pointsTotal > 0 && rows > 0)
        line = m_analysis + ": " + std::to_string(100 * rows / m_pointsTotal) + "%";
    if (scaleName && *scaleName) {
        char points[96];
        std::snprintf(points, sizeof points, " (%ld point%s, %s=%g)", rows, rows == 1 ? "" : "s", scaleName, scaleValue);
        line += points;
    }
    // An unchanged line is dropped without restarting the interval, so the next change shows at
    // once.
    if (line == m_lastProgress) return;
    m_lastProgress = line;
    m_lastLine = now;
    std::printf("progress: %s\n", line.c_str());
    std::fflush(stdout);
}

void Simulator::setRunLimit(long maxRows, long maxValues, std::function<void(long, long)> exceeded)
{
    m_maxRows = maxRows;
    m_maxValues = maxValues;
    m_exceeded = std::move(exceeded);
}

void Simulator::onExit(int status)
{
    // This is never set back: from here on load, alter and run report failure. The message is
    // added even when m_collect is off.
    m_exited = true;
    m_errors.push_back("ngspice stopped with status " + std::to_string(status));
}

bool Simulator::start(std::string& error)
{
    // For tests only: progress lines as often as this many milliseconds.
    if (const char* env = std::getenv("TARVEL_ENGINE_PROGRESS_MS"))
        if (std::atol(env) >= 0 && std::atol(env) < 1000) m_interval = std::chrono::milliseconds(std::atol(env));
    if (ngSpice_Init(sendChar, sendStat, controlledExit, sendData, initData, nullptr, this) != 0) {
        error = "ngspice cannot be started";
        return false;
    }
    // The code models come with the init file; load them when it did not.
    m_collect = true;
    m_errors.clear();
    // d_and belongs to the digital code models, so a complaint about it on stderr shows that they
    // are not loaded yet.
    command("devhelp d_and");
    bool missing = false;
    for (const auto& e : m_errors)
        if (e.find("not found") != std::string::npos || e.find("Error") != std::string::npos) missing = true;
    m_collect = false;
    if (missing)
        for (const char* cm : {"analog", "digital", "xtradev", "xtraevt"})
            command(std::string("codemodel ") + NGSPICE_CM_DIR + "/" + cm + ".cm");
    return true;
}

// ngspice only prints this count, so the stdout lines of the command are captured and the number
// is read from them. Without a circuit there is nothing to ask, and the count is 0.
long Simulator::circuitIterations()
{
    if (!m_hasCircuit) return 0;
    m_captured.clear();
    m_capture = true;
    command("rusage totiter");
    m_capture = false;
    long n = 0;
    // 18 is the length of "Total iterations ="; atol skips the spaces before the number.
    for (const auto& line : m_captured)
        if (const size_t at = line.find("Total iterations ="); at != std::string::npos) n = std::atol(line.c_str() + at + 18);
    m_captured.clear();
    return n;
}

long Simulator::newtonIterations() { return m_iterationsBefore + circuitIterations(); }

bool Simulator::load(Netlist& lines, std::string& error)
{
    dropPlots();
    // The old circuit's count must be read before remcirc takes the circuit away. m_hasCircuit
    // then stays false until the new one is accepted, so a failed load adds nothing to the total.
    m_iterationsBefore += circuitIterations();
    command("remcirc");
    m_hasCircuit = false;
    std::vector<char*> ptrs = lines.pointers();
    m_errors.clear();
    m_collect = true;
    const int rc = ngSpice_Circ(ptrs.data());
    m_collect = false;
    // Only lines that speak of an error refuse the circuit; other stderr text, such as warnings,
    // lets the load go on.
    for (const auto& e : m_errors)
        if (e.find("Error") != std::string::npos || e.find("error") != std::string::npos) {
            error = e;
            return false;
        }
    if (rc != 0 || m_exited) {
        error = m_errors.empty() ? "ngspice refused the circuit" : m_errors.front();
        return false;
    }
    m_hasCircuit = true;
    return true;
}

bool Simulator::alter(const std::vector<std::string>& commands, std::string& error)
{
    m_errors.clear();
    m_collect = true;
    int rc = 0;
    // Stops at the first command that fails or writes anything to stderr. The changes made before
    // it stay in the circuit.
    for (const auto& c : commands)
        if (rc == 0 && m_errors.empty()) rc = command(c);
    m_collect = false;
    if (rc == 0 && m_errors.empty() && !m_exited) return true;
    error = m_errors.empty() ? "ngspice refused to change the circuit" : m_errors.front();
    return false;
}

void Simulator::keepOnly(const std::vector<std::string>& vectors)
{
    // "delete all" clears the saves given earlier, and with none ngspice keeps every vector.
    std::string c = vectors.empty() ? "delete all" : "save";
    for (const auto& v : vectors) c += " " + v;
    command(lower(c));
}

void Simulator::dropPlots() { command("destroy all"); }

bool Simulator::run(const std::string& cmd, std::string& error)
{
    // ngspice keeps some hundred bytes of every command it was given until told to
    // let them go: without this a sweep's memory grows by kilobytes per run.
    ngSpice_Command(nullptr);
    // The plot's name is copied now, to be compared after the run: an analysis that really ran
    // leaves a new current plot.
    const char* before = ngSpice_CurPlot();
    const std::string prev = before ? before : "";
    m_errors.clear();
    m_collect = true;
    // Cleared so that this run can print a line equal to the last one of the run before.
    m_lastProgress.clear();
    m_percent.clear();
    // "tran 1n 1u" gives "tran", the label of the progress lines.
    m_analysis = cmd.substr(0, cmd.find(' '));
    m_rows = 0;
    m_scaleName.clear();
    const int rc = command(cmd);
    m_collect = false;
    const char* after = ngSpice_CurPlot();
    const std::string now = after ? after : "";
    std::string fatal;
    for (const auto& e : m_errors)
        // A singular matrix fails the run even when gmin stepping finds an answer:
        // that answer rests on a node without a DC path.
        if (fatal.empty() && (e.find("aborted") != std::string::npos || e.find("too small") != std::string::npos ||
                              e.find("singular matrix") != std::string::npos ||
                              e.find("Error") != std::string::npos || e.find("error:") != std::string::npos))
            fatal = e;
    // A zero return code is not enough: the run also fails when the current plot is still the old
    // one. With no telling line found, the last stderr line serves as the reason.
    if (fatal.empty() && (rc != 0 || m_exited || now == prev))
        fatal = m_errors.empty() ? "ngspice could not finish the analysis" : m_errors.back();
    if (fatal.empty()) {
        // A run shorter than the interval between lines ends with its whole count.
        if (m_rows > 0) {
            // A zero time makes the interval count as over, so progress prints now unless the line
            // is unchanged.
            m_lastLine = {};
            progress(m_scaleName.c_str(), m_scaleValue);
        }
        return true;
    }
    // A singular matrix names its node: the most telling reason.
    error = fatal;
    for (const auto& s : m_errors)
        if (s.find("singular matrix") != std::string::npos) { error = s; break; }
    while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
    return false;
}

// The expression is stored as a vector named trvvalue in the current plot, copied out and removed
// again. Any stderr line makes it fail, even if the vector exists.
bool Simulator::evaluate(const std::string& expr, std::vector<std::complex<double>>& out, std::string& error)
{
    m_errors.clear();
    m_collect = true;
    // ngspice folds names to lower case anyway; given in lower case, its reading of
    // i(NAME) also frees what it allocates.
    command("let trvvalue = " + lower(expr));
    m_collect = false;
    char name[] = "trvvalue";
    vector_info* v = ngGet_Vec_Info(name);
    if (!v || !m_errors.empty()) {
        error = m_errors.empty() ? "cannot evaluate " + expr : m_errors.front();
        return false;
    }
    out.resize(size_t(v->v_length));
    // Real vectors come out with a zero imaginary part, so callers handle one type for every
    // analysis.
    for (int i = 0; i < v->v_length; ++i)
        out[size_t(i)] = v->v_compdata ? std::complex<double>(v->v_compdata[i].cx_real, v->v_compdata[i].cx_imag)
                                       : std::complex<double>(v->v_realdata ? v->v_realdata[i] : 0.0, 0.0);
    // Left in the plot, it would turn up in allVectors and lastValues as if it were a result.
    command("unlet trvvalue");
    return true;
}

std::vector<double> Simulator::scale()
{
    std::vector<double> x;
    // A dc analysis of a voltage or current source sweeps "v-sweep" or "i-sweep".
    for (const char* n : {"time", "frequency", "v-sweep", "i-sweep"}) {
        std::vector<char> buf(n, n + std::strlen(n) + 1);
        vector_info* v = ngGet_Vec_Info(buf.data());
        if (!v) continue;
        // An AC plot may hold its frequencies as complex numbers; the real part is the X value.
        for (int i = 0; i < v->v_length; ++i)
            x.push_back(v->v_realdata ? v->v_realdata[i] : (v->v_compdata ? v->v_compdata[i].cx_real : 0.0));
        // The first name found wins; a plot with none of them gives an empty list.
        break;
    }
    return x;
}

std::map<std::string, std::vector<double>> Simulator::allVectors()
{
    std::map<std::string, std::vector<double>> all;
    char* plot = ngSpice_CurPlot();
    if (!plot) return all;
    char** names = ngSpice_AllVecs(plot);
    for (int i = 0; names && names[i]; ++i) {
        vector_info* v = ngGet_Vec_Info(names[i]);
        // Complex vectors are skipped, so results of an AC analysis do not appear here.
        if (!v || !v->v_realdata) continue;
        all[names[i]].assign(v->v_realdata, v->v_realdata + v->v_length);
    }
    return all;
}

} // namespace trv

namespace trv {

// Reads one number per vector instead of copying whole waveforms as allVectors does. Complex and
// empty vectors get no entry.
std::map<std::string, double> Simulator::lastValues()
{
    std::map<std::string, double> last;
    char* plot = ngSpice_CurPlot();
    char** names = plot ? ngSpice_AllVecs(plot) : nullptr;
    for (int i = 0; names && names[i]; ++i) {
        vector_info* v = ngGet_Vec_Info(names[i]);
        if (v && v->v_realdata && v->v_length > 0) last[names[i]] = v->v_realdata[v->v_length - 1];
    }
    return last;
}

} // namespace trv
