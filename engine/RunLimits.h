// The bounds of what one run and one solve block may keep, and the failure of a run.
#pragma once
#include <stdexcept>
#include <string>

namespace trv {

// A run ngspice cannot finish, or a period budget that runs out.
struct RunFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Tells why the simulation failed; the program's exit code for it.
int reportFailure(const std::string& why);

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

long maxRunRows();
// "<block>: the run would keep at least <rows> points, ...".
std::string overLimit(const std::string& block, double rows);
// What one block keeps across its runs (sweep values): the same bounds as one run,
// points and points times entries.
double maxBlockPoints(long entries);
std::string overBlockLimit(const std::string& block, double points, long entries);

} // namespace trv
