/*
 * Sets how much one run or one solve block may keep and words the messages for going past that. A
 * block is measured twice, by its points and by points times entries, and the text names whichever
 * bound was passed. Nothing is stopped here; callers compare and act.
 */
#include "RunLimits.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace trv {

int reportFailure(const std::string& why)
{
    std::fprintf(stderr, "error: the simulation failed: %s\n", why.c_str());
    return 3;
}

long maxRunRows()
{
    const char* env = std::getenv("TARVEL_ENGINE_MAX_ROWS");
    const long n = env ? std::atol(env) : 0;
    // Unreadable text counts as 0, and 0, negatives and larger values fall back to kMaxRunRows.
    return n > 0 && n < kMaxRunRows ? n : kMaxRunRows;
}

std::string overLimit(const std::string& block, double rows)
{
    char text[160];
    std::snprintf(text, sizeof text, "the run would keep at least %.0f points, more than the engine's limit of %ld",
                  rows, maxRunRows());
    return block + ": " + text;
}

// With 10 entries, 2^27 / 10 is about 13.4 million points, so the values decide.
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

} // namespace trv
