#pragma once
// The straight runs of a net's wires for drawing far out: runs on one line that meet
// end to end become one (the two halves of a straight wire). Overlapping runs stay
// apart, as the stroker draws them darker. Sorted per line, so a net of thousands of
// wires joins its runs in n log n.
#include <QLineF>
#include <QVector>

namespace AxisRuns
{
// Each run horizontal or vertical (a run of no length lies on both lines). In the
// runs' order, each run takes in, repeatedly, the first later run that just meets it;
// a run so grown is given from its top left to its bottom right, the others as they were.
QVector<QLineF> joinMeeting(const QVector<QLineF>& runs);
} // namespace AxisRuns
