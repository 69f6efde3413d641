/*
 * Colours solver input text line by line as the document changes. highlightBlock gives a whole
 * line to a comment, or else walks it word by word with findNextWord and picks a format from the
 * keyword set and from the '=' signs touching the word. Nothing is carried from one line to the
 * next, so a line's colours depend on its own text alone.
 */
#include "CCircuitFileSyntaxHighlighter.h"

#include <QSet>
#include <QTextDocument>

namespace
{
const QSet<QByteArray>& keywords()
{
    static const QSet<QByteArray> words {
        "outvar", "refnode", "filename", "variables", "title", "ginteger", "greal", "eelement",
        "xelement", "delement", "gelement", "telement", "gmelement", "begin_circuit", "end_circuit",
        "begin_output", "end_output", "initial_sol", "solve_type", "begin_solve", "end_solve", "end_cf",
        "emodel", "dmodel", "tmodel", "gmodel", "gmmodel", "method", "gstring", "x_refnode"};
    return words;
}

QTextCharFormat makeFormat(const QColor& colour, bool bold, bool italic)
{
    QTextCharFormat f;
    f.setForeground(colour);
    f.setFontWeight(bold ? 75 : QFont::Normal);
    f.setFontItalic(italic);
    return f;
}
} // namespace

CCircuitFileSyntaxHighlighter::CCircuitFileSyntaxHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document),
      m_comment(makeFormat(QColor(0, 128, 0), false, true)),
      m_keyword(makeFormat(QColor(0, 0, 255), false, false)),
      m_title(makeFormat(QColor(0, 0, 0), true, false)),
      m_name(makeFormat(QColor(128, 0, 0), false, true)),
      m_value(makeFormat(QColor(128, 0, 128), true, false))
{
    // keywords only set the colour
    m_keyword.clearProperty(QTextFormat::FontItalic);
    m_keyword.setFontWeight(QFont::Normal);
}

bool CCircuitFileSyntaxHighlighter::isDelimiter(char c)
{
    return c == ':' || c == ' ' || c == '+' || c == '=';
}

bool CCircuitFileSyntaxHighlighter::isKeyword(const QByteArray& word) { return keywords().contains(word); }

// A negative start counts as 0. On false, word, start and end keep their old values.
bool CCircuitFileSyntaxHighlighter::findNextWord(const QByteArray& line, int from, QByteArray& word, int& start,
                                                 int& end)
{
    int i = qMax(0, from);
    while (i < line.size() && isDelimiter(line.at(i)))
        ++i;
    if (i >= line.size())
        return false;
    start = i;
    while (i < line.size() && !isDelimiter(line.at(i)))
        ++i;
    end = i;
    word = line.mid(start, end - start);
    return true;
}

void CCircuitFileSyntaxHighlighter::highlightBlock(const QString& text)
{
    // One byte per character keeps byte positions equal to the positions setFormat needs.
    const QByteArray line = text.toLatin1();
    if (line.isEmpty())
        return;
    if (line.at(0) == '#') {
        setFormat(0, line.size(), m_comment);
        return;
    }
    QByteArray word;
    int start = 0, end = 0, from = 0;
    while (from < line.size() && findNextWord(line, from, word, start, end)) {
        // The name format below replaces this colour, so a keyword directly before '=' shows as a
        // name.
        if (isKeyword(word))
            setFormat(start, end - start, m_keyword);
        if (word == "title") {
            // "title: " is followed by the title; a shorter line has none
            const int titleStart = end + 2;
            if (titleStart < line.size())
                setFormat(titleStart, line.size() - titleStart, m_title);
            return;
        }
        // In "R=10" the word R ends at 1, where '=' stands, so it is a name; 10 starts at 2, just
        // after it, so it is a value. The value test comes first because a value may end the line,
        // where line.at(end) would be out of range.
        if (start > 0 && line.at(start - 1) == '=')
            setFormat(start, end - start, m_value);
        else if (end >= line.size())
            return;
        else if (line.at(end) == '=')
            setFormat(start, end - start, m_name);
        from = end + 1;
    }
}
