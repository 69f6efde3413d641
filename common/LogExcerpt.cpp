#include "LogExcerpt.h"

#include <QStringList>

namespace LogExcerpt
{
namespace
{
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
    int tailStart = size;
    for (int i = 0; i < TailLines && tailStart > headEnd; ++i) {
        const int previous = tailStart > 0 ? text.lastIndexOf(QLatin1Char('\n'), tailStart - 1) : -1;
        tailStart = previous < headEnd ? headEnd : previous;
    }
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
    lines.insert(headCount, QStringLiteral("[... %1 lines (%2 characters) left out%3 ...]")
                                .arg(leftOut)
                                .arg(middle.size() - leftOut)
                                .arg(where));
    return lines.join(QLatin1Char('\n'));
}
} // namespace LogExcerpt
