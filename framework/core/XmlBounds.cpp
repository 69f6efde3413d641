/*
 * Makes one linear pass over XML text before a parser reads it, and refuses text whose markup
 * counts or entity expansions pass fixed limits. boundXml and boundProject choose how bytes are
 * read, and bound() runs a Pass at depth 0 over them. A reference to a declared entity goes
 * through entityTally, which runs a nested Pass over the replacement text and adds its Tally to
 * the user's. The passes share one entity table, which the document type fills ahead of the
 * references in the content. With a ProjectCounter, the document's own tags are also fed to it as
 * records.
 */
#include "XmlBounds.h"

#include "RecordCount.h"

#include <QHash>
#include <QTextCodec>

#include <algorithm>

namespace Zef
{
namespace
{
// Counts saturate here, far above every limit and far below overflow, so that
// entities multiplied within entities stay countable.
constexpr qint64 Saturated = qint64(1) << 50;

// Adds without overflow as long as both sides are already clamped: two counts of 2^50 make 2^51,
// which fits qint64, and come back as 2^50.
qint64 plus(qint64 a, qint64 b)
{
    return qMin(a + b, Saturated);
}

// What a text would make a parser build once its entities are expanded. Each pass keeps one and
// each entity read stores one; add() merges them at a reference.
struct Tally
{
    qint64 chars = 0; // characters that entity references expand to
    qint64 attributes = 0;
    qint64 comments = 0;
    qint64 instructions = 0;
    qint64 elementAttributes = 0; // the most of one element
    qint64 elements = 0;

    void add(const Tally& t)
    {
        chars = plus(chars, t.chars);
        attributes = plus(attributes, t.attributes);
        comments = plus(comments, t.comments);
        instructions = plus(instructions, t.instructions);
        // The largest element counts, not the sum: elements with 3 and 5 attributes give 5.
        elementAttributes = qMax(elementAttributes, t.elementAttributes);
        elements = plus(elements, t.elements);
    }

    // The first limit passed, as the reason of the refusal.
    QString excess(qint64 run) const
    {
        // run is the entity text of one value or one stretch of character data; the caller keeps
        // it because it starts again where the totals do not. A count equal to its limit still
        // passes.
        if (elementAttributes > XmlScanElementAttributes)
            return QStringLiteral("an element has more than %1 attributes").arg(XmlScanElementAttributes);
        if (attributes > XmlScanAttributes)
            return QStringLiteral("the text has more than %1 attributes").arg(XmlScanAttributes);
        if (comments > XmlScanComments)
            return QStringLiteral("the text has more than %1 comments").arg(XmlScanComments);
        if (instructions > XmlScanInstructions)
            return QStringLiteral("the text has more than %1 processing instructions")
                .arg(XmlScanInstructions);
        if (chars > XmlScanEntityText)
            return QStringLiteral("its entity references expand to more than %1 characters")
                .arg(XmlScanEntityText);
        if (run > XmlScanEntityValue)
            return QStringLiteral("entity references expand to more than %1 characters in one value")
                .arg(XmlScanEntityValue);
        return QString();
    }
};

// A declared entity and, once it has been read, the cost of one use of it. Reading marks an entity
// whose pass is still on the call stack, which is how a cycle is found.
struct Entity
{
    QString literal; // as declared, before character references are replaced
    bool external = false; // never expanded by the parsers
    enum
    {
        Unread,
        Reading,
        Read
    } state
        = Unread;
    Tally tally;
};
using Entities = QHash<QString, Entity>;

// Declared ahead because it and Pass call each other: a reference asks for the entity's tally,
// which may take another pass.
bool entityTally(Entities& entities, const QString& name, int depth, Tally* tally, QString* error);

bool isSpace(uint c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One pass over a text: the document (C = uchar for UTF-8 and the like, ushort for
// UTF-16) or the replacement text of an entity. A text that is not well-formed ends
// the pass where that shows; the parser after it refuses the text for that.
template <typename C> class Pass
{
public:
    // depth is 0 for the document and grows by one with each entity entered. The text and the
    // entity table are not copied, so both must outlive the pass.
    Pass(const C* s, qint64 n, Entities& entities, int depth, ProjectCounter* records = nullptr)
        : s(s)
        , n(n)
        , entities(entities)
        , depth(depth)
        , records(records)
    { }

    Tally tally;
    QString error;
    qint64 errorAt = 0;
    // With records: whether the counts are those the stream reader would take (the
    // pass ran to the end and saw nothing it cannot follow as that reader does).
    bool followed = true;

    void run()
    {
        // The steps return the index past what they consumed, or -1 to end the pass. A -1 without
        // an error means text that is not well-formed, or a limit passed inside an entity.
        qint64 i = 0;
        while (i < n && error.isEmpty()) {
            const C c = s[i];
            if (c == '&') {
                i = reference(i, &textRun);
            } else if (c == '<') {
                // Any markup ends the run, comments and CDATA included, so the limit for one value
                // applies to each stretch between two pieces of markup.
                textRun = 0;
                i = markup(i);
            } else {
                ++i;
            }
            if (i < 0) {
                followed = false;
                return;
            }
        }
    }

    // Line and column (from 0) of a place in the text.
    void place(qint64 at, qint64* line, qint64* column) const
    {
        qint64 lines = 1, start = 0;
        for (qint64 i = 0; i < at && i < n; ++i)
            if (s[i] == '\n') {
                ++lines;
                start = i + 1;
            }
        *line = lines;
        *column = units(start, qMin(at, n)) + qMax<qint64>(at - n, 0);
    }

private:
    const C* s;
    const qint64 n;
    Entities& entities;
    const int depth;
    ProjectCounter* const records;
    int elementDepth = 0;
    qint64 textRun = 0; // entity text in the current run of character data
    bool doctypeSeen = false;

    // A start tag as the record counters take it.
    struct Tag
    {
        // The ranges are half-open indexes into the pass's text, so a Tag is valid only while the
        // pass is. Both is() and id() can clear followed.
        Pass* pass;
        qint64 name, nameEnd, idFrom, idTo; // idFrom < 0: no "ID" attribute
        bool is(const QString& tag) const { return pass->same(name, nameEnd, tag); }
        QString id() const
        {
            if (idFrom < 0)
                return QString();
            // References, line breaks and bytes past ASCII (of a declared encoding): the
            // reader's value may not be the bytes'.
            for (qint64 i = idFrom; i < idTo; ++i)
                if (pass->s[i] == '&' || pass->s[i] == '\n' || pass->s[i] == '\r' || pass->s[i] == '\t'
                    || (sizeof(C) == 1 && pass->s[i] >= 0x80))
                    pass->followed = false;
            return pass->text(idFrom, idTo);
        }
    };

    bool same(qint64 from, qint64 to, const QString& tag);
    qint64 units(qint64 from, qint64 to) const; // of UTF-16 in the text's span

    // A start tag ending before end (past its '>'), closed at once or not.
    qint64 started(const Tag& tag, qint64 end, bool closed)
    {
        for (qint64 i = tag.name; i < tag.nameEnd; ++i)
            if (s[i] == ':')
                followed = false; // the reader counts local names of declared prefixes
        // Checked before the counter hears of the element, so a refused tag is not counted.
        if (++elementDepth > XmlScanDepth)
            return refuse(end, QStringLiteral("the elements are nested more than %1 levels deep").arg(XmlScanDepth));
        records->start(tag);
        // No end tag will follow, so the end is reported here and the depth falls back at once.
        if (closed)
            ended();
        return end;
    }
    void ended()
    {
        --elementDepth;
        records->end();
    }

    // The bounds test stands before each comparison, so a word cut off by the end of the text is
    // no match and callers need not check i.
    bool at(qint64 i, const char* word) const
    {
        for (; *word; ++word, ++i)
            if (i >= n || s[i] != C(uchar(*word)))
                return false;
        return true;
    }

    qint64 find(qint64 i, const char* word) const
    {
        for (; i < n; ++i)
            if (s[i] == C(uchar(*word)) && at(i, word))
                return i;
        return -1;
    }

    qint64 skipSpace(qint64 i) const
    {
        while (i < n && isSpace(s[i]))
            ++i;
        return i;
    }

    // Past a quoted literal starting at i; -1 when it does not end.
    qint64 skipLiteral(qint64 i) const
    {
        // A literal ends at the quote it began with; the other kind of quote inside it is text.
        const C q = s[i];
        for (++i; i < n; ++i)
            if (s[i] == q)
                return i + 1;
        return -1;
    }

    // Past the '>' ending a declaration, literals in it skipped.
    qint64 skipDeclaration(qint64 i) const
    {
        // skipLiteral gives -1 for an open literal, which ends the loop and is passed on. A '>'
        // inside a literal, as in a system identifier, does not end the declaration.
        while (i >= 0 && i < n) {
            if (s[i] == '"' || s[i] == '\'')
                i = skipLiteral(i);
            else if (s[i++] == '>')
                return i;
        }
        return -1;
    }

    QString text(qint64 from, qint64 to) const;

    qint64 refuse(qint64 where, const QString& why)
    {
        error = why;
        errorAt = where;
        return -1;
    }

    // Counted; false when a limit is passed. An entity's pass only stops there: its
    // use refuses the text.
    bool counted(qint64 where, qint64 run)
    {
        const QString why = tally.excess(run);
        if (why.isEmpty())
            return true;
        // An entity's pass leaves error empty. The tally it stopped with is already over the
        // limit, so adding it at the use makes the document's pass find the excess, at a place in
        // the document.
        if (depth == 0)
            refuse(where, why);
        return false;
    }

    qint64 reference(qint64 i, qint64* run)
    {
        // The characters that stop the search cannot stand in a name, so a bare '&' ends the pass
        // nearby instead of running on to a distant ';'.
        qint64 end = i + 1;
        while (end < n && s[end] != ';' && !isSpace(s[end]) && s[end] != '<' && s[end] != '&' && s[end] != '"'
            && s[end] != '\'' && s[end] != '>')
            ++end;
        if (end >= n || s[end] != ';')
            return -1;
        // A character reference or a predefined name gives one character, so neither is tallied.
        if (s[i + 1] == '#')
            return end + 1;
        const QString name = text(i + 1, end);
        if (name == QLatin1String("lt") || name == QLatin1String("gt") || name == QLatin1String("amp")
            || name == QLatin1String("apos") || name == QLatin1String("quot"))
            return end + 1;
        Tally used;
        QString why;
        if (!entityTally(entities, name, depth + 1, &used, &why))
            return refuse(i, why);
        // The cost is added at each use, though the entity is read once: 1000 characters of plain
        // text used 3 times add 3000 to chars.
        tally.add(used);
        *run = plus(*run, used.chars);
        // The counter hears only of tags in the document's own text, so these elements would be
        // missing from its counts.
        if (records && used.elements > 0)
            followed = false; // elements the entity's text makes
        return counted(i, *run) ? end + 1 : -1;
    }

    qint64 markup(qint64 i)
    {
        // Special openings are tried before the plain "<!" that catches the rest. The search for
        // an end starts past the opening, so "<!-->" is not taken for a whole comment.
        if (at(i, "<!--")) {
            const qint64 end = find(i + 4, "-->");
            if (end < 0)
                return -1;
            ++tally.comments;
            return counted(i, 0) ? end + 3 : -1;
        }
        if (at(i, "<?")) {
            const qint64 end = find(i + 2, "?>");
            if (end < 0)
                return -1;
            // The XML declaration is not a processing instruction. The space test keeps
            // "<?xml-stylesheet" counted as one.
            if (!(at(i, "<?xml") && i + 5 < n && isSpace(s[i + 5])))
                ++tally.instructions;
            return counted(i, 0) ? end + 2 : -1;
        }
        if (at(i, "<![CDATA[")) {
            const qint64 end = find(i + 9, "]]>");
            return end < 0 ? -1 : end + 3;
        }
        // Accepted once, and only in the document itself, so the entity table gains no entries
        // while entity text is being passed.
        if (at(i, "<!DOCTYPE"))
            return depth == 0 && !doctypeSeen ? doctype(i) : -1;
        if (at(i, "</")) {
            // End tags are matched by count, not by name; a wrong name is left to the reader after
            // this pass.
            if (records && depth == 0)
                ended();
            return skipDeclaration(i + 2);
        }
        if (at(i, "<!"))
            return -1;
        return startTag(i);
    }

    qint64 startTag(qint64 start)
    {
        // Goes attribute by attribute and checks the limits after each, so a tag is stopped at the
        // first attribute too many, before its end is reached.
        qint64 i = start + 1;
        while (i < n && !isSpace(s[i]) && s[i] != '/' && s[i] != '>')
            ++i;
        Tag tag{this, start + 1, i, -1, -1};
        ++tally.elements;
        qint64 attributes = 0;
        for (;;) {
            i = skipSpace(i);
            if (i >= n)
                return -1;
            if (s[i] == '>') {
                if (!records || depth > 0)
                    return i + 1;
                // A '/' stepped over below is recognised here, right before the '>'. A value
                // ending in '/' is not mistaken for it, since its closing quote stands between.
                return started(tag, i + 1, s[i - 1] == '/');
            }
            if (s[i] == '/') {
                ++i;
                continue;
            }
            const qint64 name = i;
            while (i < n && !isSpace(s[i]) && s[i] != '=' && s[i] != '>' && s[i] != '/')
                ++i;
            const qint64 nameEnd = i;
            i = skipSpace(i);
            if (i == name || i >= n || s[i] != '=')
                return -1;
            i = skipSpace(i + 1);
            if (i >= n || (s[i] != '"' && s[i] != '\''))
                return -1;
            const C q = s[i++];
            // The first ID is kept. Its range covers the raw value, with references unexpanded,
            // and is found ahead of the walk below.
            if (nameEnd - name == 2 && at(name, "ID") && tag.idFrom < 0) {
                tag.idFrom = tag.idTo = i;
                while (tag.idTo < n && s[tag.idTo] != q)
                    ++tag.idTo;
            }
            // Each value has its own run, apart from the textRun of character data.
            qint64 run = 0;
            while (i < n && s[i] != q) {
                if (s[i] == '<')
                    return -1;
                i = s[i] == '&' ? reference(i, &run) : i + 1;
                if (i < 0)
                    return -1;
            }
            if (i >= n)
                return -1;
            ++i;
            ++tally.attributes;
            tally.elementAttributes = qMax(tally.elementAttributes, ++attributes);
            if (!counted(start, 0))
                return -1;
        }
    }

    // The document type's internal subset: its entities are kept for the references
    // after it; parameter entities and attribute lists are refused.
    qint64 doctype(qint64 start)
    {
        doctypeSeen = true;
        qint64 i = start + 9;
        // Moves past the name and any external identifier. Literals are skipped whole, so a '[' or
        // '>' inside one does not end the search.
        while (i >= 0 && i < n && s[i] != '[' && s[i] != '>')
            i = s[i] == '"' || s[i] == '\'' ? skipLiteral(i) : i + 1;
        if (i < 0 || i >= n)
            return -1;
        if (s[i] == '>')
            return i + 1;
        ++i;
        for (;;) {
            i = skipSpace(i);
            if (i >= n)
                return -1;
            if (s[i] == ']')
                return skipDeclaration(i + 1);
            // Such a reference can bring in declarations that this pass would not see, and its
            // counts would not hold.
            if (s[i] == '%')
                return refuse(
                    i, QStringLiteral("its document type uses parameter entities, which are not read"));
            // Comments and instructions in the subset count against the same limits as those in
            // the content.
            if (at(i, "<!--") || at(i, "<?")) {
                i = markup(i);
                if (i < 0)
                    return -1;
            } else if (at(i, "<!ENTITY")) {
                i = entity(i);
                if (i < 0)
                    return -1;
            } else if (at(i, "<!ATTLIST")) {
                // Attribute lists can give elements default attributes that do not show in their
                // tags, where startTag counts.
                return refuse(
                    i, QStringLiteral("its document type declares attribute lists, which are not read"));
            } else if (at(i, "<!ELEMENT") || at(i, "<!NOTATION")) {
                i = skipDeclaration(i + 2);
                if (i < 0)
                    return -1;
            } else {
                return -1;
            }
        }
    }

    qint64 entity(qint64 start)
    {
        qint64 i = skipSpace(start + 8);
        if (i < n && s[i] == '%')
            return refuse(
                start, QStringLiteral("its document type declares parameter entities, which are not read"));
        const qint64 name = i;
        while (i < n && !isSpace(s[i]) && s[i] != '"' && s[i] != '\'' && s[i] != '>')
            ++i;
        const QString key = text(name, i);
        i = skipSpace(i);
        if (i >= n)
            return -1;
        Entity e;
        // A quote right after the name means the text is given here; anything else is taken as an
        // external identifier.
        if (s[i] == '"' || s[i] == '\'') {
            const qint64 end = skipLiteral(i);
            if (end < 0)
                return -1;
            e.literal = text(i + 1, end - 1);
            i = end;
        } else {
            e.external = true;
        }
        // In XML the first declaration of a name binds, so later ones must not replace the literal
        // being counted.
        if (!key.isEmpty() && !entities.contains(key))
            entities.insert(key, e);
        return skipDeclaration(i);
    }
};

template <> QString Pass<uchar>::text(qint64 from, qint64 to) const
{
    // Bytes are read as UTF-8 whatever 8-bit encoding is declared, which is exact for ASCII; id()
    // clears followed for bytes beyond it.
    return QString::fromUtf8(reinterpret_cast<const char*>(s + from), int(to - from));
}

template <> QString Pass<ushort>::text(qint64 from, qint64 to) const
{
    return QString(reinterpret_cast<const QChar*>(s + from), int(to - from));
}

template <> bool Pass<uchar>::same(qint64 from, qint64 to, const QString& tag)
{
    // Tested before the lengths, because a tag past ASCII takes more bytes than its size() and
    // would look like a plain mismatch.
    for (const QChar c : tag)
        if (c.unicode() >= 0x80) {
            followed = false; // the bytes' encoding decides
            return false;
        }
    if (to - from != tag.size())
        return false;
    for (int i = 0; i < tag.size(); ++i)
        if (s[from + i] != tag.at(i).unicode())
            return false;
    return true;
}

template <> bool Pass<ushort>::same(qint64 from, qint64 to, const QString& tag)
{
    return to - from == tag.size() && std::equal(tag.utf16(), tag.utf16() + tag.size(), s + from);
}

template <> qint64 Pass<ushort>::units(qint64 from, qint64 to) const
{
    return to - from;
}

// UTF-8: one unit per character, two for those beyond the basic plane.
template <> qint64 Pass<uchar>::units(qint64 from, qint64 to) const
{
    // Continuation bytes add nothing, so columns agree with UTF-16 positions: C3 A9 gives 1 + 0 =
    // 1, and F0 9F 98 80 gives 2.
    qint64 count = 0;
    for (qint64 i = from; i < to; ++i)
        count += (s[i] & 0xC0) == 0x80 ? 0 : s[i] >= 0xF0 ? 2 : 1;
    return count;
}

// The replacement text: character references replaced, entity references kept.
QString replacement(const QString& literal)
{
    // One level is replaced: "&#60;" becomes '<', which the pass over the result then takes as
    // markup, while "&#38;#60;" becomes "&#60;" and stays so.
    QString out;
    out.reserve(literal.size());
    for (int i = 0; i < literal.size(); ++i) {
        const int end
            = literal.midRef(i, 2) == QLatin1String("&#") ? literal.indexOf(QLatin1Char(';'), i) : -1;
        if (end < 0) {
            out += literal.at(i);
            continue;
        }
        const QStringRef digits = literal.midRef(i + 2, end - i - 2);
        bool ok = false;
        // "x41" is read as hexadecimal and "65" as decimal; both give 'A'.
        const uint code
            = digits.startsWith(QLatin1Char('x')) ? digits.mid(1).toUInt(&ok, 16) : digits.toUInt(&ok, 10);
        // A number that does not parse or lies past the last code point leaves nothing in the
        // result.
        if (ok && code <= 0x10FFFF) {
            const char32_t one = code;
            out += QString::fromUcs4(&one, 1);
        }
        // Stops on the ';', which the loop's own step then passes.
        i = end;
    }
    return out;
}

bool entityTally(Entities& entities, const QString& name, int depth, Tally* tally, QString* error)
{
    auto e = entities.find(name);
    // Neither adds to the counts; whether an undeclared name is an error is left to the parser.
    if (e == entities.end() || e->external) {
        *tally = Tally();
        return true;
    }
    // Reusing the tally keeps the work small where the expansion is not: if ten entities each name
    // the one before twice, the last stands for 2^9 = 512 copies of the first, yet ten passes
    // suffice.
    if (e->state == Entity::Read) {
        *tally = e->tally;
        return true;
    }
    // Reached when a names b and b names a: the second request for a comes while its first pass is
    // still running.
    if (e->state == Entity::Reading) {
        *error = QStringLiteral("the entity \"%1\" refers to itself").arg(name);
        return false;
    }
    // Bounds the recursion, since each level puts another Pass on the stack. An entity named
    // straight from the document has depth 1.
    if (depth > XmlScanEntityDepth) {
        *error = QStringLiteral("its entities are nested more than %1 deep").arg(XmlScanEntityDepth);
        return false;
    }
    e->state = Entity::Reading;
    const QString text = replacement(e->literal);
    // The pass points into text, which must stay alive and unchanged until run() returns.
    Pass<ushort> pass(text.utf16(), text.size(), entities, depth);
    pass.run();
    // Looked up again, since nested calls worked on the same table while the pass ran.
    e = entities.find(name);
    if (!pass.error.isEmpty()) {
        *error = pass.error;
        return false;
    }
    // The text's own length, references included, is added to what they expand to. If a is "xy",
    // then b as "&a;&a;z" costs 2 + 2 + 7 = 11.
    pass.tally.chars = plus(pass.tally.chars, text.size());
    e->tally = pass.tally;
    e->state = Entity::Read;
    *tally = e->tally;
    return true;
}

template <typename C> XmlScan bound(const C* s, qint64 n, ProjectCounter* records = nullptr, bool* counted = nullptr)
{
    Entities entities;
    Pass<C> pass(s, n, entities, 0, records);
    pass.run();
    XmlScan scan;
    // Text that merely is not well-formed leaves error empty, so scan stays as constructed and the
    // parser reports the fault.
    if (!pass.error.isEmpty()) {
        qint64 line = 0, column = 0;
        pass.place(pass.errorAt, &line, &column);
        scan.ok = false;
        scan.error = pass.error;
        // Clamped to what an int holds; the column changes from counting at 0 to counting at 1.
        scan.line = int(qMin<qint64>(line, INT_MAX));
        scan.column = int(qMin<qint64>(column + 1, INT_MAX));
    }
    if (counted)
        *counted = pass.followed;
    return scan;
}

// The codec of bytes that are not read as ASCII with UTF-8 or another 8-bit code
// above it (UTF-16 and UTF-32, with a byte-order mark or without, or a declared
// encoding of another kind); null for the others.
QTextCodec* wideCodec(const QByteArray& bytes)
{
    // UTF-32 goes first: the bytes 3C 00 00 00 also begin with 3C 00, the pattern for UTF-16LE.
    if (bytes.size() >= 4) {
        const char* b = bytes.constData();
        if (b[0] == '<' && b[1] == 0 && b[2] == 0 && b[3] == 0)
            return QTextCodec::codecForName("UTF-32LE");
        if (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == '<')
            return QTextCodec::codecForName("UTF-32BE");
    }
    if (bytes.size() >= 2) {
        if (bytes.at(0) == '<' && bytes.at(1) == 0)
            return QTextCodec::codecForName("UTF-16LE");
        if (bytes.at(0) == 0 && bytes.at(1) == '<')
            return QTextCodec::codecForName("UTF-16BE");
    }
    if (QTextCodec* byMark = QTextCodec::codecForUtfText(bytes, nullptr))
        return byMark->mibEnum() == 106 ? nullptr : byMark; // 106: UTF-8
    // Only the first 256 bytes are searched. A declaration that is missing or cut off there leaves
    // the text to the 8-bit pass.
    const QByteArray head = bytes.left(256);
    if (!head.startsWith("<?xml"))
        return nullptr;
    const int decl = head.indexOf("?>");
    const int at = head.indexOf("encoding", 5);
    if (decl < 0 || at < 0 || at > decl)
        return nullptr;
    int quote = at;
    while (quote < decl && head.at(quote) != '"' && head.at(quote) != '\'')
        ++quote;
    const int end = quote >= decl ? -1 : head.indexOf(head.at(quote), quote + 1);
    if (end < 0 || end > decl)
        return nullptr;
    QTextCodec* codec = QTextCodec::codecForName(head.mid(quote + 1, end - quote - 1));
    if (!codec)
        return nullptr; // the parser refuses an encoding it does not know
    // An 8-bit code keeps ASCII's markup where it is.
    const QByteArray ascii = "<>&;=\"'/!?-[]% \n\tazAZ09#";
    // The codec is tried on characters that markup is made of. If they keep their bytes, the pass
    // can run on the raw text; if not, as with a declared UTF-16, the text is decoded first.
    return codec->fromUnicode(QString::fromLatin1(ascii)) == ascii ? nullptr : codec;
}
} // namespace

XmlScan boundXml(const QByteArray& bytes)
{
    // In raw UTF-16 a zero byte would stand between the characters of "<!--" and it would not be
    // found, so wide text is decoded before the pass.
    if (QTextCodec* codec = wideCodec(bytes))
        return boundXml(codec->toUnicode(bytes));
    return bound(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
}

XmlScan boundXml(const QString& text)
{
    return bound(text.utf16(), text.size());
}

ProjectBounds boundProject(const QByteArray& bytes, const QVector<RecordLimit>& limits)
{
    ProjectCounter records(limits);
    ProjectBounds bounds;
    if (QTextCodec* codec = wideCodec(bytes)) {
        const QString text = codec->toUnicode(bytes);
        bounds.scan = bound(text.utf16(), text.size(), &records, &bounds.counted);
    } else {
        bounds.scan = bound(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), &records, &bounds.counted);
    }
    // After a pass that ended early the counter has heard of only part of the text, so its excess
    // is left out.
    if (bounds.counted)
        bounds.excess = records.excess();
    return bounds;
}
} // namespace Zef
