/*
 * Converts between the text form of a text box and its QTextDocument. One parser cuts a text form
 * into runs, breaks and symbols and hands them to callbacks, which either fill a document or
 * collect plain text. Writing goes the other way, block by block, and relies on the marker
 * property that insertSymbolGroup sets, because both ends of a symbol group are the same
 * character. read and readPlain clear the document first and then insert through one cursor, so
 * the pieces land in order.
 */
#include "TextBoxMarkup.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace
{
const QChar Object = QChar::ObjectReplacementCharacter;
const QString Open = QStringLiteral("{|");
const QString Break = QStringLiteral("{|?|}");

// Breaks up an opening that is ordinary text, so that parse does not take it for a group: parse
// looks for the two characters side by side.
QString escapedRun(QString run)
{
    return run.replace(Open, QStringLiteral("{\u200B|"));
}

// Splits a text form into runs of text, breaks and symbols (a null symbol for a group
// cut off at the end).
template <class Run, class Break, class Symbol> void parse(const QString& t, Run run, Break brk, Symbol symbol)
{
    const int len = t.length();
    int pos = 0;
    while (pos < len) {
        int i = t.indexOf(Open, pos);
        if (i < 0)
            i = len;
        if (i > pos)
            run(t.mid(pos, i - pos));
        if (i < len) {
            const QChar c = i + 2 < len ? t.at(i + 2) : QChar();
            if (c == QLatin1Char('?'))
                brk();
            else
                symbol(c);
            // Both kinds of group are five characters long. In "ab{|x|}c" the group starts at 2,
            // its symbol is at 4 and the next run starts at 7. A group cut off at the end can move
            // pos past len, which ends the loop.
            i += 5;
        }
        pos = i;
    }
}
} // namespace

namespace TextBoxMarkup
{
// Tells the opening U+FFFC of a group from its closing one by the format alone, looking for the
// fragment that covers pos within its block.
bool isMarker(const QTextDocument* doc, int pos)
{
    if (!doc || pos < 0 || doc->characterAt(pos) != Object)
        return false;
    const QTextBlock b = doc->findBlock(pos);
    for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (f.position() <= pos && pos < f.position() + f.length())
            return f.charFormat().boolProperty(MarkerProperty);
    }
    return false;
}

QTextCharFormat markerFormat(const QTextCharFormat& normal)
{
    QTextCharFormat m = normal;
    m.setProperty(MarkerProperty, true);
    return m;
}

QTextCharFormat symbolFormat(qreal pointSize)
{
    QFont f(QStringLiteral("Symbol"));
    f.setPointSizeF(pointSize > 0 ? pointSize : 12);
    f.setWeight(QFont::Normal);
    f.setItalic(false);
    QTextCharFormat s;
    s.setFont(f);
    return s;
}

void insertSymbolGroup(QTextCursor& cursor, QChar c, const QTextCharFormat& normal, qreal pointSize)
{
    cursor.insertText(QString(Object), markerFormat(normal));
    if (!c.isNull())
        cursor.insertText(QString(c), symbolFormat(pointSize));
    cursor.insertText(QString(Object), normal);
}

void read(QTextDocument* doc, const QString& t, const QTextCharFormat& normal, qreal symbolPointSize)
{
    doc->clear();
    QTextCursor cursor(doc);
    parse(
        t, [&](const QString& run) { cursor.insertText(run, normal); }, [&] { cursor.insertBlock(); },
        [&](QChar c) { insertSymbolGroup(cursor, c, normal, symbolPointSize); });
}

QString plainText(const QString& t)
{
    QString out;
    parse(
        t, [&](const QString& run) { out += run; }, [&] { out += QLatin1Char('\n'); },
        [&](QChar c) {
            if (!c.isNull())
                out += c;
        });
    return out;
}

QString write(const QTextDocument* doc)
{
    QString out;
    if (!doc || doc->isEmpty())
        return out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QString content;
        const QString s = b.text();
        const int start = b.position();
        QString run;
        for (int i = 0; i < s.length(); ++i) {
            if (s.at(i) == Object && isMarker(doc, start + i)) {
                int next = i + 1;
                QString symbol;
                if (next < s.length() && !(s.at(next) == Object)) {
                    symbol = s.at(next);
                    ++next;
                }
                // Takes in the closing U+FFFC, but leaves one that carries the marker, since that
                // opens the next group.
                if (next < s.length() && s.at(next) == Object && !isMarker(doc, start + next))
                    ++next;
                // A group without a symbol writes nothing: the text around it stays one
                // run, so an opening its two sides form together is escaped too.
                if (!symbol.isEmpty()) {
                    content += escapedRun(run);
                    run.clear();
                    content += Open + symbol + QStringLiteral("|}");
                }
                // The loop's own increment then lands on next.
                i = next - 1;
            } else {
                run += s.at(i);
            }
        }
        content += escapedRun(run);
        // A last paragraph that writes nothing follows a separator character.
        if (b != doc->begin())
            out += (!b.next().isValid() && content.isEmpty()) ? QString(QChar(QChar::ParagraphSeparator)) : Break;
        out += content;
    }
    return out;
}

void readPlain(QTextDocument* doc, const QString& plain, const QTextCharFormat& normal, qreal symbolPointSize)
{
    doc->clear();
    QTextCursor cursor(doc);
    const int len = plain.length();
    int pos = 0;
    while (pos < len) {
        const int i = plain.indexOf(Object, pos);
        const int end = i < 0 ? len : i;
        if (end > pos)
            cursor.insertText(plain.mid(pos, end - pos), normal);
        if (i < 0)
            break;
        insertSymbolGroup(cursor, i + 1 < len ? plain.at(i + 1) : QChar(), normal, symbolPointSize);
        // Passes the opening, the symbol and the closing: in "a", U+FFFC, "b", U+FFFC, "c" the
        // opening is at 1 and reading goes on at 4.
        pos = i + 3;
    }
}
} // namespace TextBoxMarkup
