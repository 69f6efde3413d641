// ngspice's shared library, loaded in this process and driven by commands.
#pragma once
#include "Translator.h"

#include <chrono>
#include <complex>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace trv {

class Simulator {
public:
    // Starts ngspice and makes sure the code models are loaded; false with a reason.
    bool start(std::string& error);
    // Hands ngspice the netlist as one array of lines.
    bool load(Netlist& lines, std::string& error);
    // Changes values of the loaded circuit ("alter ..." commands); false with ngspice's
    // reason when it refuses one.
    bool alter(const std::vector<std::string>& commands, std::string& error);
    // Keeps only these vectors ("v(node)", "i(device)") in the results of the analyses
    // that follow; all of them again when the list is empty.
    void keepOnly(const std::vector<std::string>& vectors);
    // Drops the results of earlier analyses.
    void dropPlots();
    // Runs one analysis command; false with ngspice's reason when it cannot finish.
    bool run(const std::string& command, std::string& error);
    // The values of an expression over the current plot.
    bool evaluate(const std::string& expr, std::vector<std::complex<double>>& out, std::string& error);
    // The X values of the current plot: time, frequency or a dc analysis's source values.
    std::vector<double> scale();
    // Every vector of the current plot: name -> values.
    std::map<std::string, std::vector<double>> allVectors();
    // The last value of every real vector of the current plot.
    std::map<std::string, double> lastValues();
    // The Newton iterations ngspice took for all circuits so far (operating points and
    // time steps): an operating point costs some tens, an AC analysis without one none.
    long newtonIterations();

    // What one run may keep: at most maxRows points and maxValues values (points
    // times vectors). A run that goes past either calls exceeded(points, vectors),
    // which does not return.
    void setRunLimit(long maxRows, long maxValues, std::function<void(long, long)> exceeded);
    // An analysis split into several runs: the points of the runs before this one and
    // of all of them, so that progress counts the whole (total 0: one run).
    void setSplitRun(long before, long total)
    {
        m_pointsBefore = before;
        m_pointsTotal = total;
    }
    // Lowers (or raises) the points the next runs may keep.
    void setRowLimit(long maxRows) { m_maxRows = maxRows; }

    // Called from ngspice's callbacks.
    void onText(const char* text);
    void onStatus(const char* text);
    void onExit(int status);
    void onRunStart(int vectors);
    void onPoint(const char* scaleName, double scaleValue);

private:
    // A progress line at most once a second: the last percentage, and the points so far.
    void progress(const char* scaleName, double scaleValue);

    std::vector<std::string> m_errors;
    std::string m_analysis;
    std::string m_percent; // "tran: 45%"
    std::string m_lastProgress;
    std::chrono::steady_clock::time_point m_lastLine;
    std::chrono::milliseconds m_interval{1000};
    long m_rows = 0;
    std::string m_scaleName; // of the run's last point
    double m_scaleValue = 0;
    long m_pointsBefore = 0, m_pointsTotal = 0;
    long m_vectors = 0;
    long m_maxRows = 0;
    long m_maxValues = 0;
    std::function<void(long, long)> m_exceeded;
    bool m_exited = false;
    bool m_collect = false;
    // The circuit's iteration count, as ngspice prints it.
    long circuitIterations();
    bool m_capture = false;
    std::vector<std::string> m_captured;
    bool m_hasCircuit = false;
    long m_iterationsBefore = 0; // of circuits no longer loaded
};

} // namespace trv
