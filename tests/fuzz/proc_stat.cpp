// A process's /proc stat line as the run's keeper reads it (any name a process may
// give itself): a line is taken exactly when the two fields after the state, behind
// the last ')', are process IDs, and then gives those.
#include "FuzzSupport.h"
#include <SolverProcess.h>

#include <QList>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text = FuzzSupport::bytes(data, size);
    pid_t parent = -1, group = -1;
    const bool taken = SolverProcess::parentAndGroup(text.constData(), text.size(), &parent, &group);
    const int close = text.lastIndexOf(')');
    QList<QByteArray> fields;
    for (const QByteArray& f : text.mid(close + 1).split(' '))
        if (!f.isEmpty())
            fields << f;
    auto id = [](const QByteArray& f, long* n) {
        bool ok = f.size() <= 9;
        for (char c : f)
            ok = ok && c >= '0' && c <= '9';
        *n = ok ? f.toLong() : -1;
        return ok;
    };
    long p = -1, g = -1;
    const bool expected = close >= 0 && fields.size() >= 3 && id(fields.at(1), &p) && id(fields.at(2), &g);
    if (taken != expected || (taken && (parent != p || group != g)))
        std::abort();
    return 0;
}
