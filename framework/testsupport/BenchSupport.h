#pragma once
// Helpers for the benchmark programs.
#include <QByteArray>

namespace ZefTest
{
// The machine's load averages over 1, 5 and 15 minutes ("6.02 5.10 4.87"), "?" when
// unknown; benchmarks print it beside their figures.
QByteArray loadAverage();
} // namespace ZefTest
