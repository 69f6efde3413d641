#include "OutputWriter.h"
#include "EngineText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace trv {

EntryPart entryPart(const std::string& entry, std::string& outvar)
{
    if (startsWith(entry, "mag_of_") && entry.size() > 7) { outvar = entry.substr(7); return EntryPart::Magnitude; }
    if (startsWith(entry, "phase_of_") && entry.size() > 9) { outvar = entry.substr(9); return EntryPart::Phase; }
    outvar = entry;
    return EntryPart::Value;
}

namespace {

double control(const OutputBlock& ob, const char* key, double fallback, bool& given)
{
    auto it = ob.control.find(key);
    given = it != ob.control.end();
    if (!given) return fallback;
    double v;
    if (!parseNumber(it->second, v)) throw InputError(ob.line, std::string(key) + " must be a number, not \"" + it->second + "\"");
    return v;
}

double interpolate(const std::vector<double>& x, const std::vector<double>& y, double t)
{
    if (x.empty()) return 0;
    if (t <= x.front()) return y.front();
    if (t >= x.back()) return y.back();
    size_t lo = 0, hi = x.size() - 1;
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        (x[mid] <= t ? lo : hi) = mid;
    }
    const double span = x[hi] - x[lo];
    return span > 0 ? y[lo] + (y[hi] - y[lo]) * (t - x[lo]) / span : y[hi];
}

} // namespace

std::vector<std::string> formatOutput(const OutputBlock& ob, const std::string& analysis, const std::vector<RunData>& runs)
{
    bool given;
    const bool timeAxis = analysis == "trns" || analysis == "ssw";
    const double fixedDt = control(ob, "fixed_interval", 0, given);
    const bool fixed = given && fixedDt > 0;
    if (given && fixedDt <= 0) throw InputError(ob.line, "fixed_interval must be above zero");
    bool hasStart, hasEnd, hasDelta, hasMin, hasMax;
    const double t0 = control(ob, "out_tstart", 0, hasStart);
    const double t1 = control(ob, "out_tend", 0, hasEnd);
    const double nFourier = control(ob, "n_fourier", 10, given);
    const double deltaPhase = control(ob, "delta_phase", 180, hasDelta);
    const double minPhase = control(ob, "min_phase", -180, hasMin);
    const double maxPhase = control(ob, "max_phase", 180, hasMax);
    if (ob.fourier && (nFourier < 1 || nFourier > 100000)) throw InputError(ob.line, "n_fourier must be between 1 and 100000");

    std::vector<std::string> lines;
    for (size_t r = 0; r < runs.size(); ++r) {
        const RunData& run = runs[r];
        if (r > 0) lines.push_back(std::string());
        // Real columns per entry.
        std::vector<std::vector<double>> cols(ob.variables.size());
        for (size_t c = 0; c < ob.variables.size(); ++c) {
            std::string name;
            const EntryPart part = entryPart(ob.variables[c], name);
            const auto& series = run.values[c];
            cols[c].resize(series.size());
            double prev = 0;
            for (size_t k = 0; k < series.size(); ++k) {
                const auto z = series[k];
                double v;
                if (part == EntryPart::Value) v = analysis == "ac" ? std::abs(z) : z.real();
                else if (ob.nyquist) v = part == EntryPart::Magnitude ? z.real() : z.imag();
                else if (part == EntryPart::Magnitude) v = std::abs(z);
                else {
                    v = std::arg(z) * 180.0 / M_PI;
                    if (hasDelta && k > 0) // unwrap jumps larger than delta_phase
                        while (std::fabs(v - prev) > deltaPhase && deltaPhase > 0) v += v > prev ? -360 : 360;
                    if (hasMin || hasMax) {
                        const double lo = hasMin ? minPhase : maxPhase - 360;
                        while (v < lo) v += 360;
                        while (v >= lo + 360) v -= 360;
                    }
                    prev = v;
                }
                cols[c][k] = v;
            }
        }
        std::vector<double> x = run.x;
        if (analysis == "ac" && !ob.outputHz)
            for (auto& f : x) f *= 2 * M_PI;
        if (timeAxis && (fixed || ob.fourier) && x.size() > 1) {
            const double a = hasStart ? t0 : x.front(), b = hasEnd ? t1 : x.back();
            std::vector<double> grid;
            if (ob.fourier) {
                const size_t n = std::max<size_t>(256, size_t(16 * nFourier));
                for (size_t k = 0; k < n; ++k) grid.push_back(a + (b - a) * double(k) / double(n));
            } else {
                for (double t = a; t <= b + fixedDt * 1e-9; t = a + fixedDt * double(grid.size())) grid.push_back(t);
            }
            for (auto& col : cols) {
                std::vector<double> g(grid.size());
                for (size_t k = 0; k < grid.size(); ++k) g[k] = interpolate(x, col, grid[k]);
                col = g;
            }
            x = grid;
        }
        if (ob.fourier && timeAxis) {
            const size_t n = x.size();
            const long harmonics = long(nFourier);
            for (long h = 0; h <= harmonics; ++h) {
                std::string line = std::to_string(h);
                for (const auto& col : cols) {
                    std::complex<double> acc = 0;
                    for (size_t k = 0; k < n; ++k) acc += col[k] * std::polar(1.0, -2 * M_PI * double(h) * double(k) / double(n));
                    const double amp = n ? std::abs(acc) / double(n) * (h == 0 ? 1 : 2) : 0;
                    line += ' ';
                    appendNumber(line, amp);
                }
                lines.push_back(line);
            }
            continue;
        }
        const size_t points = x.empty() ? (cols.empty() ? 1 : cols[0].size()) : x.size();
        for (size_t k = 0; k < points; ++k) {
            if (timeAxis && !fixed && !x.empty() && ((hasStart && x[k] < t0) || (hasEnd && x[k] > t1))) continue;
            std::string line;
            if (!x.empty()) appendNumber(line, x[k]);
            for (const auto& col : cols) {
                if (!line.empty() || &col != &cols.front()) line += ' ';
                appendNumber(line, k < col.size() ? col[k] : 0.0);
            }
            lines.push_back(line);
        }
    }
    return lines;
}

void writeOutputFile(const std::string& dir, const OutputBlock& ob, const std::string& analysis, const std::vector<RunData>& runs)
{
    const std::vector<std::string> lines = formatOutput(ob, analysis, runs);
    const std::string path = dir + "/" + ob.fileName;
    std::string why;
    OutputFile out;
    if (!out.open(path, ob.append, why)) throw std::runtime_error("the output file " + ob.fileName + " cannot be written: " + why);
    const bool nonEmpty = out.keptSize() > 0;
    // The whole text first, then one write.
    size_t bytes = 1;
    for (const auto& l : lines) bytes += l.size() + 1;
    std::string text;
    text.reserve(bytes);
    if (nonEmpty) text += '\n';
    long data = 0;
    for (const auto& l : lines) {
        if (!l.empty() && ++data > ob.limitLines) break;
        text += l;
        text += '\n';
    }
    if (!out.write(text, why) || !out.commit(why))
        throw std::runtime_error("the output file " + ob.fileName + " cannot be written: " + why);
}

OutputSpool::OutputSpool(OutputSpool&& o) noexcept
    : m_ob(o.m_ob), m_analysis(std::move(o.m_analysis)), m_spool(o.m_spool), m_data(o.m_data), m_any(o.m_any),
      m_full(o.m_full)
{
    o.m_spool = nullptr;
}

OutputSpool::~OutputSpool()
{
    if (m_spool) std::fclose(m_spool);
}

void OutputSpool::put(const std::string& text)
{
    if (!m_spool) {
        // Unnamed, in the run folder (a /tmp in memory would hold it all again).
        const int fd = ::open(".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        m_spool = fd >= 0 ? fdopen(fd, "w+b") : std::tmpfile();
        if (!m_spool && fd >= 0) ::close(fd);
        if (!m_spool) throw std::runtime_error("the output file " + m_ob->fileName + " cannot be written: no room for its lines");
    }
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), m_spool) != text.size())
        throw std::runtime_error("the output file " + m_ob->fileName + " cannot be written: its lines cannot be kept: " +
                                 (errno ? std::strerror(errno) : "the system gave no reason"));
}

void OutputSpool::add(const RunData& run)
{
    if (m_full) return;
    const std::vector<std::string> lines = formatOutput(*m_ob, m_analysis, {run});
    std::string text;
    if (m_any) text += '\n';
    m_any = true;
    for (const auto& l : lines) {
        // limit_lines counts the data lines of one writing; nothing follows the last.
        if (!l.empty() && ++m_data > m_ob->limitLines) {
            m_full = true;
            break;
        }
        if (!l.empty()) m_lastX = l.substr(0, l.find(' '));
        text += l;
        text += '\n';
    }
    put(text);
}

std::string OutputSpool::cutNote() const
{
    if (!m_full) return std::string();
    const std::string limit = std::to_string(m_ob->limitLines);
    std::string where = "after its first " + limit + " lines";
    if (m_ob->fourier) where = "after its first " + limit + " harmonics";
    else if (!m_lastX.empty() && (m_analysis == "trns" || m_analysis == "ssw")) where = "at time " + m_lastX + " s";
    else if (!m_lastX.empty() && m_analysis == "ac") where = "at frequency " + m_lastX;
    return "the output file " + m_ob->fileName + " was cut " + where + ": it holds " + limit +
           " lines, the line limit of its output block (limit_lines=" + limit +
           "); the rest of the run is not in it. Raise the block's line limit to keep it all";
}

void OutputSpool::writeTo(const std::string& dir)
{
    const std::string path = dir + "/" + m_ob->fileName;
    std::string why;
    OutputFile out;
    if (!out.open(path, m_ob->append, why))
        throw std::runtime_error("the output file " + m_ob->fileName + " cannot be written: " + why);
    bool written = out.keptSize() <= 0 || out.write("\n", why);
    if (m_spool && written) {
        errno = 0;
        written = std::fflush(m_spool) == 0 && std::fseek(m_spool, 0, SEEK_SET) == 0;
        if (!written) why = std::string("its lines cannot be kept: ") + (errno ? std::strerror(errno) : "the system gave no reason");
        std::vector<char> buf(1 << 16);
        for (size_t n; written && (n = std::fread(buf.data(), 1, buf.size(), m_spool)) > 0;)
            written = out.write(buf.data(), n, why);
        if (written && std::ferror(m_spool)) {
            written = false;
            why = "its lines cannot be read back";
        }
    }
    // A file not written whole stays as it was.
    if (!written || !out.commit(why))
        throw std::runtime_error("the output file " + m_ob->fileName + " cannot be written: " + why);
}

} // namespace trv
