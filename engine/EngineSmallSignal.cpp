#include "Engine.h"
#include "RunLimits.h"
#include "RunPhases.h"
#include "SmallSignal.h"

namespace trv {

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

} // namespace trv
