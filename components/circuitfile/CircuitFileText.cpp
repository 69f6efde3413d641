/*
 * Checks and formats text for the solver input file and reads model files under limits.
 * tokenFault, commentText and shown share two character tests, so they agree on what counts as a
 * control character or a line break. layOut goes through the raw lines once: depthAfter tracks the
 * nesting, and breakLine with cutAt splits lines that are too long. readModelFile stands apart and
 * lets a file through only after checks on its place, kind and size.
 */
#include "CircuitFileText.h"

#include <Zef/RegularFile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVector>

namespace CircuitFileText
{
namespace
{
bool isControl(ushort c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// U+2028 and U+2029 are not in the range of isControl, so callers that replace or escape
// characters test both functions.
bool isLineBreak(ushort c)
{
    return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// A begin_ line and its end_ line both take the outer indent: after begin_circuit at depth 0 the
// lines inside get indent 1, and end_circuit gets 0 again. A comment gets 0 and leaves the depth
// alone. Unmatched end_ lines take the depth below 0, which adds no blanks.
int depthAfter(QStringView line, int& depth, int& indent)
{
    if (line.startsWith(QLatin1String("begin_"))) {
        indent = depth;
        ++depth;
    } else if (line.startsWith(QLatin1String("end_"))) {
        --depth;
        indent = depth;
    } else if (line.startsWith(QLatin1Char('#'))) {
        indent = 0;
    } else {
        indent = depth;
    }
    return depth;
}

// Where the piece starting at s ends: the last blank in (s, s + w] that leaves a
// non-blank character in the piece; the line's length when there is none or when the
// rest fits.
int cutAt(const QString& line, int s, int w)
{
    const int n = line.size();
    if (s + w >= n)
        return n;
    // Leading blanks are passed over so that no piece is blank only. It also puts every cut after
    // s, so the loop in breakLine moves on.
    int firstText = s;
    while (firstText < n && line.at(firstText) == QLatin1Char(' '))
        ++firstText;
    for (int p = s + w; p > firstText; --p)
        if (line.at(p) == QLatin1Char(' '))
            return p;
    return n; // no blank inside the window: the rest goes whole
}

void breakLine(const QString& line, int depth, QString& out)
{
    if (line.size() <= 80) {
        out += line;
        return;
    }
    // At depth 2 a piece has at most 73 characters and its prefix 5, so a continuation line cut at
    // a blank stays within 78. The lower bound of 1 keeps the window positive from depth 39 on.
    const int w = depth <= 0 ? 78 : qMax(1, 77 - 2 * depth);
    QString prefix;
    // Each further piece of a comment needs its own '#'; with '+' it would no longer be a comment
    // line.
    if (line.startsWith(QLatin1Char('#')))
        prefix = QStringLiteral("# ");
    else if (depth <= 0)
        prefix = QStringLiteral("+");
    else
        prefix = QLatin1Char('+') + QString(2 * depth, QLatin1Char(' '));
    int s = 0;
    while (s < line.size()) {
        const int end = cutAt(line, s, w);
        if (s > 0) {
            out += QLatin1Char('\n');
            out += prefix;
        }
        out += QStringView(line).mid(s, end - s);
        // The blank at the cut opens the next piece, so no character of the line is lost.
        s = end;
    }
}
} // namespace

// The first character at fault decides the reason. The order of the tests matters: a line feed is
// also a control character, and a tab is also a space, so the narrower reason is tried first.
// Other Latin-1 characters, such as an accented letter, pass.
QString tokenFault(const QString& text)
{
    for (const QChar ch : text) {
        const ushort c = ch.unicode();
        if (c > 0x20 && c < 0x7F && c != '=')
            continue; // the common case: printable ASCII
        if (isLineBreak(c))
            return QStringLiteral("a line break");
        if (isControl(c))
            return QStringLiteral("a control character");
        if (ch.isSpace())
            return QStringLiteral("a blank");
        if (c == '=')
            return QStringLiteral("\"=\"");
        if (c > 0xFF)
            return QStringLiteral("a character outside Latin-1");
    }
    return QString();
}

bool hasLineBreak(const QString& text)
{
    for (const QChar ch : text)
        if (isLineBreak(ch.unicode()))
            return true;
    return false;
}

// Characters are replaced one for one, so the length stays and a comment cannot run on to a second
// line.
QString commentText(const QString& text)
{
    QString out = text;
    for (QChar& ch : out)
        if (isControl(ch.unicode()) || isLineBreak(ch.unicode()))
            ch = QLatin1Char(' ');
    return out;
}

QString shown(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const ushort c = ch.unicode();
        if (c == '\n')
            out += QLatin1String("\\n");
        else if (c == '\t')
            out += QLatin1String("\\t");
        else if (isControl(c) || isLineBreak(c))
            out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// "%g" keeps six significant digits: 1234567 becomes 1.23457e+06.
QString realText(double value) { return QString::asprintf("%g", value); }

QString layOut(const QString& raw)
{
    QString out;
    out.reserve(raw.size() + raw.size() / 8);
    int depth = 0;
    int start = 0;
    QString line;
    for (;;) {
        const int lf = raw.indexOf(QLatin1Char('\n'), start);
        const int end = lf < 0 ? raw.size() : lf;
        const QStringView written = QStringView(raw).mid(start, end - start);
        int indent = 0;
        const int d = depthAfter(written, depth, indent);
        // Lines that fit, indent included, go straight to the output without a temporary copy.
        if (2 * indent + written.size() <= 80) {
            for (int i = 0; i < indent; ++i)
                out += QLatin1String("  ");
            out.append(written.data(), int(written.size()));
        } else {
            line = QString(2 * indent, QLatin1Char(' '));
            line.append(written.data(), int(written.size()));
            // Passes the depth after the line, so the continuation of a long begin_ line is
            // indented like the lines inside it.
            breakLine(line, d, out);
        }
        // The last line ends the loop before a line feed is added, so the output has one only
        // where raw had one or a line was broken.
        if (lf < 0)
            break;
        out += QLatin1Char('\n');
        start = lf + 1;
    }
    return out;
}

// Both pointers must be valid. The text is cleared first and filled only at the end, so it is
// empty after any failure.
bool readModelFile(const QString& path, const QStringList& folders, QString* text, QString* error)
{
    text->clear();
    if (path.isEmpty()) {
        *error = QStringLiteral("no file is given");
        return false;
    }
    QString absolute = path;
    if (QDir::isRelativePath(path))
        absolute = folders.isEmpty() ? QString() : QDir(folders.first()).filePath(path);
    const QFileInfo info(absolute);
    // The canonical path has links and ".." resolved, so the folder test below sees where the file
    // really lies; it is empty for a missing file.
    const QString canonical = absolute.isEmpty() ? QString() : info.canonicalFilePath();
    if (canonical.isEmpty() || !info.isFile()) {
        *error = QStringLiteral("the file does not exist");
        return false;
    }
    bool inside = false;
    for (const QString& folder : folders) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        // The added '/' keeps a folder "models" from also matching "models2".
        if (!root.isEmpty() && canonical.startsWith(root + QLatin1Char('/'))) {
            inside = true;
            break;
        }
    }
    if (!inside) {
        *error = QStringLiteral("it lies outside the project and model library folders");
        return false;
    }
    QFile file;
    // Opens the resolved path that was tested, not the one given.
    if (!Zef::RegularFile::open(&file, canonical, error))
        return false;
    if (file.size() > maxModelFileSize) {
        *error = QStringLiteral("it is larger than 16 MiB");
        return false;
    }
    // The size above is only what was reported then; asking for one byte more than the limit shows
    // whether the file holds more.
    const QByteArray bytes = file.read(maxModelFileSize + 1);
    if (bytes.size() > maxModelFileSize) {
        *error = QStringLiteral("it is larger than 16 MiB");
        return false;
    }
    // A failed read can look like a short file, so the error is checked before the bytes are used.
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    const int nul = bytes.indexOf('\0');
    *text = QString::fromLatin1(nul < 0 ? bytes : bytes.left(nul));
    return true;
}
} // namespace CircuitFileText
