#pragma once
// Counts the paint events of the objects it filters: a benchmark's step and the
// event-loop turn after it were timed with their frame only when the canvas painted.
#include <QEvent>
#include <QObject>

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
} // namespace EditorFixture
