#pragma once
// A bounded view of a long text for a log pane: the first and last lines, with a
// line between them saying how much was left out and where the whole text is.
#include <QString>

namespace LogExcerpt
{
constexpr int HeadLines = 20;
constexpr int TailLines = 20;
constexpr int LineChars = 300; // a longer line is cut, the cut marked "..."

// The text itself when it has at most HeadLines + TailLines lines of at most
// LineChars characters; otherwise the excerpt. wholeTextAt names where the whole
// text can be read (a file path), or is empty.
QString of(const QString& text, const QString& wholeTextAt);
// The same for bytes read as Latin-1, without a text copy of the whole.
QString ofLatin1(const QByteArray& text, const QString& wholeTextAt);
} // namespace LogExcerpt
