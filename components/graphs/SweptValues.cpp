/*
 * Expands sweep lines into the numbers they stand for and maps run numbers onto them. values()
 * handles one line: a table is copied, a range is computed from its step or its point count.
 * perRun() calls it for every nested line, since the counts of the inner sweeps decide how long
 * each value of the asked one is held.
 */
#include "SweptValues.h"

#include <SpiceNumber.h>

#include <cmath>

namespace
{
bool number(const QString& text, double& value)
{
    // Needs a named local, because the string_view only points into its bytes.
    const QByteArray latin = text.toLatin1();
    return parseSpiceNumber(std::string_view(latin.constData(), size_t(latin.size())), value);
}

// "key=value" of a word, or false.
bool setting(const QString& word, const QString& key, QString& value)
{
    if (!word.startsWith(key + QLatin1Char('=')))
        return false;
    value = word.mid(key.size() + 1);
    return true;
}
} // namespace

bool SweptValues::values(const QString& line, QVector<double>& out)
{
    out.clear();
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString v;
    if (words.size() >= 2 && setting(words.at(0), QStringLiteral("type"), v) && v == QLatin1String("table")) {
        if (words.size() - 1 > MaxValues)
            return false;
        for (int i = 1; i < words.size(); ++i) {
            double x;
            if (!number(words.at(i), x))
                return false;
            out.append(x);
        }
        return true;
    }
    // from <a> to <b> type=linear|log n_points=<n> | div=<d>
    if (words.size() != 6 || words.at(0) != QLatin1String("from") || words.at(2) != QLatin1String("to"))
        return false;
    double a, b;
    if (!number(words.at(1), a) || !number(words.at(3), b) || !setting(words.at(4), QStringLiteral("type"), v))
        return false;
    const bool log = v == QLatin1String("log");
    if (!log && v != QLatin1String("linear"))
        return false;
    QString step;
    if (!log && setting(words.at(5), QStringLiteral("div"), step)) {
        double d;
        if (!number(step, d))
            return false;
        const double steps = (b - a) / d;
        // Written as negated comparisons so that a NaN, as from 0 / 0, is refused too. A step
        // pointing away from the end gives a negative count and fails here.
        if (d == 0 || !(steps > -1e-9) || !(steps < double(MaxValues)))
            return false;
        // The small allowance keeps the end value when division falls just short: 0 to 0.3 by 0.1
        // gives 2.9999999999999996 steps, yet four values.
        const long count = long(std::floor(steps + 1e-9)) + 1;
        for (long k = 0; k < count; ++k)
            out.append(a + d * double(k));
        return true;
    }
    double n;
    if (!setting(words.at(5), QStringLiteral("n_points"), step) || !number(step, n) || n < 1 || n != std::floor(n) ||
        n > MaxValues || (log && (a <= 0 || b <= 0)))
        return false;
    for (long k = 0; k < long(n); ++k) {
        // A single point takes the start value and avoids 0 / 0. From 1 to 1000 with four points,
        // f = 1/3 gives about 10 on the log scale and 334 on the linear one.
        const double f = n == 1 ? 0 : double(k) / (n - 1);
        out.append(log ? a * std::pow(b / a, f) : a + (b - a) * f);
    }
    return true;
}

bool SweptValues::perRun(const QStringList& lines, int level, int runs, QVector<double>& out)
{
    out.clear();
    if (level < 0 || level >= lines.size() || runs < 0)
        return false;
    QVector<double> own;
    // Runs of one value of this sweep: the product of the inner sweeps' counts.
    double inner = 1, all = 1;
    for (int i = 0; i < lines.size(); ++i) {
        QVector<double> v;
        if (!values(lines.at(i), v) || v.isEmpty())
            return false;
        if (i == level)
            own = v;
        else if (i > level)
            inner *= v.size();
        all *= v.size();
    }
    // The products are doubles because several large sweeps multiplied together could overflow an
    // integer.
    if (all < double(runs))
        return false;
    out.reserve(runs);
    for (int r = 0; r < runs; ++r) {
        // With sweeps of 2 and 3 values, run 4 gives floor(4 / 3) = 1 for the outer one, its
        // second value, and 4 mod 3 = 1 for the inner one, also its second.
        const double at = std::floor(double(r) / inner);
        out.append(own.at(int(std::fmod(at, double(own.size())))));
    }
    return true;
}
