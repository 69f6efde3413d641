// Where the engine's run time goes, phase by phase.
#pragma once
#include <chrono>

namespace trv {

// Where the run's time goes: ngspice's part (start, loading, analyses, vector
// expressions) and the engine's own phases. One phase runs at a time; a scope
// switches to its phase and back to the one before.
enum class Phase : int { Start, Reading, Translating, Spice, Output, Count };
inline const char* const kPhaseNames[] = {"start", "reading", "translating", "ngspice", "output"};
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
};
inline PhaseTimes g_times;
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

} // namespace trv
