#include "TimingTrace.h"

#include <QByteArray>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// -2: not looked at yet, -1: off.
int traceFile = -2;
} // namespace

namespace TimingTrace
{
bool enabled()
{
    if (traceFile == -2) {
        const QByteArray name = qgetenv("TARVEL_TIMING_TRACE");
        traceFile = name.isEmpty() ? -1 : ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    }
    return traceFile >= 0;
}

void mark(const char* event)
{
    if (!enabled())
        return;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[160];
    const int n = std::snprintf(line, sizeof line, "%lld.%06ld %s\n", static_cast<long long>(now.tv_sec),
                                now.tv_nsec / 1000, event);
    // One write per line: the plug-ins each hold their own copy of this file's state.
    if (n > 0 && ::write(traceFile, line, size_t(qMin(n, int(sizeof line) - 1))) < 0)
        traceFile = -1;
}
} // namespace TimingTrace
