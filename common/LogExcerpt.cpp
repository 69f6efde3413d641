/*
 * Shortens a long text to its first HeadLines and last TailLines lines, with a note between them
 * of how much was left out. Both functions find the end of the head and the start of the tail as
 * offsets, turn the two parts into lines cut to LineChars, and join them again. A text that loses
 * nothing comes back whole. One function takes a QString; the other takes bytes and makes text
 * only of what it returns.
 */
#include "LogExcerpt.h"

#include <QStringList>

#include <algorithm>

namespace LogExcerpt
{
namespace
{
// A cut line comes out as LineChars characters plus the three dots; one of exactly LineChars is
// left as it is.
QString cut(const QStringRef& line)
{
    return line.size() <= LineChars ? line.toString() : line.left(LineChars).toString() + QStringLiteral("...");
}
} // namespace

QString of(const QString& text, const QString& wholeTextAt)
{
    // a closing line feed ends the last line rather than starting an empty one
    const int size = text.endsWith(QLatin1Char('\n')) ? text.size() - 1 : text.size();
    // the end of the first HeadLines lines and the start of the last TailLines
    int headEnd = -1;
    for (int i = 0; i < HeadLines && headEnd < size; ++i) {
        const int next = text.indexOf(QLatin1Char('\n'), headEnd + 1);
        headEnd = next < 0 || next > size ? size : next;
    }
    if (headEnd < 0)
        headEnd = size;
    // Walks back from the end one line feed at a time and stops at headEnd, so that no line is in
    // both the head and the tail.
    int tailStart = size;
    for (int i = 0; i < TailLines && tailStart > headEnd; ++i) {
        const int previous = tailStart > 0 ? text.lastIndexOf(QLatin1Char('\n'), tailStart - 1) : -1;
        tailStart = previous < headEnd ? headEnd : previous;
    }
    // With two head lines and one tail line, "a\nb\nc\nd\ne\n" has size 9, headEnd 3 and tailStart
    // 7: the head is "a\nb", the middle "\nc\nd" and the tail "e". The middle's two line feeds
    // count c and d, and its 4 characters less those 2 give the 2 reported.
    const QStringRef head = text.leftRef(headEnd);
    const QStringRef middle = text.midRef(headEnd, tailStart - headEnd);
    const QStringRef tail = text.midRef(tailStart + 1, size - tailStart - 1);

    bool longLine = false;
    QStringList lines;
    const auto add = [&](const QStringRef& part) {
        for (const QStringRef& line : part.split(QLatin1Char('\n'))) {
            longLine = longLine || line.size() > LineChars;
            lines << cut(line);
        }
    };
    add(head);
    const int headCount = lines.size();
    // Without this test a text with no tail would gain an empty line, since splitting empty text
    // still gives one part.
    if (tailStart < size)
        add(tail);
    const int leftOut = middle.count(QLatin1Char('\n')); // each line left out follows a line feed
    if (leftOut == 0 && !longLine)
        return text;
    const QString where = wholeTextAt.isEmpty() ? QString() : QStringLiteral("; the whole text is in %1").arg(wholeTextAt);
    if (leftOut == 0) {
        lines << QStringLiteral("[long lines were cut%1]").arg(where);
        return lines.join(QLatin1Char('\n'));
    }
    // The path goes in with the last arg(), so that a percent sign and digit in it are not taken
    // for a placeholder.
    lines.insert(headCount, QStringLiteral("[... %1 lines (%2 characters) left out%3 ...]")
                                .arg(leftOut)
                                .arg(middle.size() - leftOut)
                                .arg(where));
    return lines.join(QLatin1Char('\n'));
}
QString ofLatin1(const QByteArray& text, const QString& wholeTextAt)
{
    // One byte is one Latin-1 character, so offsets and lengths counted in bytes give the same
    // cuts and numbers as in of().
    const int size = text.endsWith('\n') ? text.size() - 1 : text.size();
    int headEnd = -1;
    for (int i = 0; i < HeadLines && headEnd < size; ++i) {
        const int next = text.indexOf('\n', headEnd + 1);
        headEnd = next < 0 || next > size ? size : next;
    }
    if (headEnd < 0)
        headEnd = size;
    int tailStart = size;
    for (int i = 0; i < TailLines && tailStart > headEnd; ++i) {
        const int previous = tailStart > 0 ? text.lastIndexOf('\n', tailStart - 1) : -1;
        tailStart = previous < headEnd ? headEnd : previous;
    }

    bool longLine = false;
    QStringList lines;
    // the lines of [from, to), each cut
    const auto add = [&](int from, int to) {
        // Runs at least once, so an empty range gives one empty line, as split() does in of().
        for (int start = from;;) {
            int end = text.indexOf('\n', start);
            if (end < 0 || end > to)
                end = to;
            const int length = end - start;
            longLine = longLine || length > LineChars;
            lines << (length <= LineChars
                          ? QString::fromLatin1(text.constData() + start, length)
                          : QString::fromLatin1(text.constData() + start, LineChars) + QStringLiteral("..."));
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
    const int leftOut = int(std::count(text.constData() + headEnd, text.constData() + tailStart, '\n'));
    if (leftOut == 0 && !longLine)
        return QString::fromLatin1(text.constData(), text.size());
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
} // namespace LogExcerpt
