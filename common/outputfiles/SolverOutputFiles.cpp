#include "SolverOutputFiles.h"

namespace CircuitRunSupport
{
namespace
{
// The run of characters from 'from' up to a line feed, a blank or the end.
QByteArray wordAt(const QByteArray& text, int from)
{
    int end = from;
    while (end < text.size() && text.at(end) != '\n' && text.at(end) != ' ' && text.at(end) != '\r')
        ++end;
    return text.mid(from, end - from);
}
} // namespace

QStringList outputFiles(const QByteArray& inputText, const QString& dir)
{
    // the same scan the graph system makes of the file
    const QByteArray text = inputText.left(inputText.indexOf('\0') < 0 ? inputText.size() : inputText.indexOf('\0'));
    QStringList files;
    int p = 0;
    for (;;) {
        const int solve = text.indexOf("begin_solve", p);
        if (solve < 0)
            break;
        p = solve + 11;
        if (text.indexOf("solve_type=", p) < 0)
            continue;
        const int end = text.indexOf("end_solve", p);
        int r = p;
        for (;;) {
            const int o = text.indexOf("begin_output", r);
            if (o < 0 || end < 0 || o > end)
                break;
            r = o + 12;
            const int f = text.indexOf("filename=", r);
            if (f < 0 || text.indexOf("variables:", r) < 0)
                continue;
            const QByteArray name = wordAt(text, f + 9);
            if (!name.isEmpty()) {
                const QString path = dir + QLatin1Char('/') + QString::fromLatin1(name);
                if (!files.contains(path))
                    files << path;
            }
            r = o + 24;
        }
    }
    return files;
}
} // namespace CircuitRunSupport
