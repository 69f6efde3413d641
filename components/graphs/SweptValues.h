#pragma once
// The value a sweep takes in each run of its solve block, made as the solver makes
// them: several sweeps nest, the first outermost, and each value is one run.
#include <QString>
#include <QStringList>
#include <QVector>

namespace SweptValues
{
// The most values one sweep makes (as the solver allows).
constexpr int MaxValues = 1000000;

// The values of one sweep line after its name ("from 0 to 5 type=linear div=1",
// "from 1 to 1k type=log n_points=4", "type=table 1 2 5"); false when a value is no
// written number (a global's name) or the line is no sweep the solver runs.
bool values(const QString& line, QVector<double>& out);

// The value of sweep `level` of `lines` in each of the first `runs` runs; false as above
// or when the sweeps make fewer runs.
bool perRun(const QStringList& lines, int level, int runs, QVector<double>& out);
} // namespace SweptValues
