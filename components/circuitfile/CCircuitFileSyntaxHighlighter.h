#pragma once
// Colours solver input text: comment lines, keywords, the title, and the names and
// values of "name=value" pairs.
#include <QByteArray>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class CCircuitFileSyntaxHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit CCircuitFileSyntaxHighlighter(QTextDocument* document);

    // From 'from': skips delimiters, then takes the longest run of other characters.
    // False when only delimiters remain; end is the position after the word.
    static bool findNextWord(const QByteArray& line, int from, QByteArray& word, int& start, int& end);
    static bool isDelimiter(char c);
    static bool isKeyword(const QByteArray& word);

protected:
    void highlightBlock(const QString& text) override;

private:
    QTextCharFormat m_comment, m_keyword, m_title, m_name, m_value;
};
