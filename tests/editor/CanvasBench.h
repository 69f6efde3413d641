#pragma once
// What the canvas benchmarks share: a counter of paint events (a step and the event-loop
// turn after it were timed with their frame only when the canvas painted), the
// processor time of the thread, and the machine's load to print beside the figures.
#include <BenchSupport.h>

#include <QEvent>
#include <QObject>
#include <QString>

#include <ctime>

namespace EditorFixture
{
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

// The processor time of this thread in ms: what the canvas spends, apart from the load.
inline double threadMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The load averages, printed beside the figures.
inline QString loadAverage()
{
    return QString::fromLatin1(ZefTest::loadAverage());
}
} // namespace EditorFixture
