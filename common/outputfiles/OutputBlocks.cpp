/*
 * Lists the output files that a circuit file's text asks for, and reads such text from disk. The
 * scan goes from one begin_solve to the next, gathers the block's solve type, swept parameters and
 * frequency scale, and then adds entries for the outputs inside it, so the entries of one solve
 * block share these values. It finds keywords by their position in the text, while two helpers cut
 * out single words and lines continued with "+".
 */
#include "OutputBlocks.h"

#include <Zef/RegularFile.h>

#include <QFile>

#include <algorithm>

namespace
{
// The characters from 'from' up to the first newline or blank, or the end.
QString wordAt(const QString& text, int from)
{
    int end = from;
    while (end < text.size() && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char(' '))
        ++end;
    return text.mid(from, end - from);
}

// The characters from 'from' up to the first newline not followed by "+"; a
// newline and the "+" after it are dropped, the character after the "+" is kept.
QString continuedAt(const QString& text, int from)
{
    QString out;
    int i = from;
    const int n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n')) {
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('+')) {
                // Joins the lines: "a b", newline, "+ c" gives "a b c".
                i += 2;
                if (i < n)
                    out.append(text.at(i++));
                continue;
            }
            break;
        }
        out.append(c);
        ++i;
    }
    return out;
}
} // namespace

QList<OutputFileEntry> scanOutputBlocks(const QString& text, const QString& dir)
{
    QList<OutputFileEntry> files;
    int p = 0;
    while (true) {
        const int bs = text.indexOf(QLatin1String("begin_solve"), p);
        if (bs < 0)
            break;
        p = bs + 11;
        const int st = text.indexOf(QLatin1String("solve_type="), p);
        if (st < 0)
            continue;
        // Without an end_solve e is -1, which stops the loops below at once, so an unclosed block
        // adds no entries.
        const int e = text.indexOf(QLatin1String("end_solve"), p);
        const QString solveType = wordAt(text, st + 11);
        QStringList swept, sweepLines;
        for (int v = text.indexOf(QLatin1String("vary_parm "), p); v >= 0 && v < e;
             v = text.indexOf(QLatin1String("vary_parm "), v + 10)) {
            int from = v + 10;
            while (from < text.size() && text.at(from) == QLatin1Char(' '))
                ++from;
            const QString name = wordAt(text, from);
            if (!name.isEmpty()) {
                swept.append(name);
                // Stays in step with swept, index by index. For "vary_parm r1 from=1" continued by
                // "+ to=5" the name is "r1" and the line "from=1 to=5".
                sweepLines.append(continuedAt(text, from + name.size()).simplified());
            }
        }
        bool logFrequency = false;
        if (solveType == QLatin1String("ac"))
            for (int v = text.indexOf(QLatin1String("vary_freq "), p); v >= 0 && v < e && !logFrequency;
                 v = text.indexOf(QLatin1String("vary_freq "), v + 10))
                logFrequency = continuedAt(text, v).split(QLatin1Char(' '), Qt::SkipEmptyParts)
                                   .contains(QLatin1String("type=log"));
        int r = p;
        while (true) {
            const int o = text.indexOf(QLatin1String("begin_output"), r);
            // An output past the end belongs to a later solve block.
            if (o < 0 || o > e)
                break;
            r = o + 12;
            const int eo = text.indexOf(QLatin1String("end_output"), r);
            const int f = text.indexOf(QLatin1String("filename="), r);
            const int fr = text.indexOf(QLatin1String("fourier=yes"), r);
            const int v = text.indexOf(QLatin1String("variables:"), r);
            if (f < 0 || v < 0)
                continue;
            OutputFileEntry entry;
            entry.fileName = wordAt(text, f + 9);
            entry.path = QStringLiteral("%1/%2").arg(dir, entry.fileName);
            entry.swept = swept;
            entry.sweepLines = sweepLines;
            entry.logFrequency = logFrequency;
            // The search for fourier=yes may hit a later output, so it counts only when it comes
            // before this end_output. A solve type not named here gets no leading column.
            if (fr >= 0 && eo > fr)
                entry.columns.append(QStringLiteral("N"));
            else if (solveType == QLatin1String("trns") || solveType == QLatin1String("ssw"))
                entry.columns.append(QStringLiteral("time"));
            else if (solveType == QLatin1String("ac"))
                entry.columns.append(QStringLiteral("frequency"));
            const QStringList variables = continuedAt(text, v + 10).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            entry.columns += variables;
            // Leaves out the leading column: an ac output of v1 and v2 has three columns and a
            // count of 2.
            entry.variableCount = variables.size();
            files.append(entry);
            r = o + 24;
        }
    }
    return files;
}

QString readCircuitFileText(const QString& fileName, QString* problem)
{
    QByteArray bytes;
    if (fileName.isEmpty() || !Zef::RegularFile::read(fileName, &bytes, problem, MaxCircuitFileTextSize))
        return QString();
    // The text ends at the first zero byte, if there is one.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    // Read as text: carriage returns are dropped.
    bytes.truncate(int(std::remove(bytes.begin(), bytes.end(), '\r') - bytes.begin()));
    // Latin-1 turns each byte into one character, so no byte sequence can fail to decode.
    return QString::fromLatin1(bytes);
}
