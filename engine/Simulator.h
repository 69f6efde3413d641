// ngspice's shared library, loaded in this process and driven by commands.
#pragma once
#include "Translator.h"

#include <complex>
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
    // Runs one analysis command; false with ngspice's reason when it cannot finish.
    bool run(const std::string& command, std::string& error);
    // The values of an expression over the current plot.
    bool evaluate(const std::string& expr, std::vector<std::complex<double>>& out, std::string& error);
    std::vector<double> scale();
    // Every vector of the current plot: name -> values.
    std::map<std::string, std::vector<double>> allVectors();
    // The last value of every real vector of the current plot.
    std::map<std::string, double> lastValues();

    // Called from ngspice's callbacks.
    void onText(const char* text);
    void onStatus(const char* text);
    void onExit(int status);

private:
    std::vector<std::string> m_errors;
    std::string m_lastProgress;
    bool m_exited = false;
    bool m_collect = false;
};

} // namespace trv
