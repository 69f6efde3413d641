#include "LogExcerpt.h"

#include <QStringList>

#include <algorithm>

namespace LogExcerpt
{
namespace
{
// The excerpt of a QString or of Latin-1 bytes: lf is the text's line feed, and
// piece(start, length) the QString of a range of it.
template <class Text, class Char, class Piece>
QString excerpt(const Text& text, Char lf, const Piece& piece, const QString& wholeTextAt)
{
    // a closing line feed ends the last line rather than starting an empty one
    const int size = text.endsWith(lf) ? text.size() - 1 : text.size();
    // the end of the first HeadLines lines and the start of the last TailLines
    int headEnd = -1;
    for (int i = 0; i < HeadLines && headEnd < size; ++i) {
        const int next = text.indexOf(lf, headEnd + 1);
        headEnd = next < 0 || next > size ? size : next;
    }
    if (headEnd < 0)
        headEnd = size;
    int tailStart = size;
    for (int i = 0; i < TailLines && tailStart > headEnd; ++i) {
        const int previous = tailStart > 0 ? text.lastIndexOf(lf, tailStart - 1) : -1;
        tailStart = previous < headEnd ? headEnd : previous;
    }

    bool longLine = false;
    QStringList lines;
    // the lines of [from, to), each cut
    const auto add = [&](int from, int to) {
        for (int start = from;;) {
            int end = text.indexOf(lf, start);
            if (end < 0 || end > to)
                end = to;
            const int length = end - start;
            longLine = longLine || length > LineChars;
            lines << (length <= LineChars ? piece(start, length) : piece(start, LineChars) + QStringLiteral("..."));
            if (end >= to)
                break;
            start = end + 1;
        }
    };
    add(0, headEnd);
    const int headCount = lines.size();
    if (tailStart < size)
        add(tailStart + 1, size);
    const int middleSize = tailStart - headEnd;
    // each line left out follows a line feed
    const int leftOut = int(std::count(text.constData() + headEnd, text.constData() + tailStart, lf));
    if (leftOut == 0 && !longLine)
        return piece(0, text.size());
    const QString where = wholeTextAt.isEmpty() ? QString() : QStringLiteral("; the whole text is in %1").arg(wholeTextAt);
    if (leftOut == 0) {
        lines << QStringLiteral("[long lines were cut%1]").arg(where);
        return lines.join(QLatin1Char('\n'));
    }
    lines.insert(headCount, QStringLiteral("[... %1 lines (%2 characters) left out%3 ...]")
                                .arg(leftOut)
                                .arg(middleSize - leftOut)
                                .arg(where));
    return lines.join(QLatin1Char('\n'));
}
} // namespace

QString of(const QString& text, const QString& wholeTextAt)
{
    return excerpt(text, QChar(QLatin1Char('\n')), [&](int start, int length) { return text.mid(start, length); },
                   wholeTextAt);
}

QString ofLatin1(const QByteArray& text, const QString& wholeTextAt)
{
    return excerpt(text, '\n',
                   [&](int start, int length) { return QString::fromLatin1(text.constData() + start, length); },
                   wholeTextAt);
}
} // namespace LogExcerpt
