/*
 * Turns solver output text into columns of doubles in two stages. scan() walks the bytes once and
 * records where each data line starts, which lines are blank and how many tokens the first data
 * line has; columns() later returns to those offsets and parses each line only as far as the last
 * asked column. The offsets index m_bytes, so setBytes(), which load() also goes through, replaces
 * both together.
 */
#include "SolverOutputFile.h"

#include <QFile>

#include <charconv>
#include <cstring>

namespace
{
// White space as QChar::isSpace sees Latin-1 text.
inline bool isSpace(unsigned char c)
{
    return c == ' ' || (c >= 9 && c <= 13) || c == 0x85 || c == 0xA0;
}

// `word` must be in lower-case letters: setting bit 0x20 folds only the text, so 'I' (0x49)
// matches 'i' (0x69).
inline bool lowerEquals(const char* p, const char* end, const char* word)
{
    const size_t n = std::strlen(word);
    if (size_t(end - p) != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if ((p[i] | 0x20) != word[i])
            return false;
    return true;
}
} // namespace

bool SolverOutputFile::load(const QString& fileName)
{
    QFile file(fileName);
    // A failed open leaves the bytes and line index of an earlier load in place.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    setBytes(file.readAll());
    return true;
}

void SolverOutputFile::setBytes(const QByteArray& bytes)
{
    const int nul = bytes.indexOf('\0');
    m_bytes = nul < 0 ? bytes : bytes.left(nul);
    scan();
}

void SolverOutputFile::scan()
{
    m_breaks.clear();
    m_lineStarts.clear();
    m_columnCount = 0;
    m_dataLines = 0;
    const char* data = m_bytes.constData();
    const int size = m_bytes.size();
    // For "1 2\n\n3 4\n" the loop leaves breaks 1 and 3 and line starts 0 and 5; break 3 is the
    // empty line after the last feed.
    int line = 0;
    int pos = 0;
    // The part after the last line feed is a line of its own (empty when the file
    // ends with one).
    while (true) {
        const void* nl = std::memchr(data + pos, '\n', size_t(size - pos));
        const int end = nl ? int(static_cast<const char*>(nl) - data) : size;
        bool blank = true;
        for (int i = pos; i < end; ++i)
            if (!isSpace(uchar(data[i]))) {
                blank = false;
                break;
            }
        if (blank) {
            m_breaks.append(line);
        } else {
            if (m_lineStarts.isEmpty()) {
                // Only a space separates tokens, as in columns(), so the carriage return of "1
                // 2\r" stays in the second token until toNumber() trims it.
                for (int i = pos; i < end;) {
                    while (i < end && data[i] == ' ')
                        ++i;
                    if (i == end)
                        break;
                    ++m_columnCount;
                    while (i < end && data[i] != ' ')
                        ++i;
                }
            }
            m_lineStarts.append(pos);
        }
        ++line;
        if (!nl)
            break;
        pos = end + 1;
    }
    m_dataLines = m_lineStarts.size();
}

QVector<QVector<double>> SolverOutputFile::columns(const QVector<int>& wanted) const
{
    QVector<QVector<double>> out(wanted.size());
    int last = -1;
    for (int c : wanted)
        last = qMax(last, c);
    for (QVector<double>& v : out)
        v.resize(m_dataLines);
    if (last < 0)
        return out;
    // Each line's tokens up to the last asked column, then spread to the arrays.
    QVector<double> tokens(last + 1);
    const char* data = m_bytes.constData();
    const int size = m_bytes.size();
    for (int l = 0; l < m_dataLines; ++l) {
        const int start = m_lineStarts.at(l);
        const void* nl = std::memchr(data + start, '\n', size_t(size - start));
        const char* end = nl ? static_cast<const char*>(nl) : data + size;
        const char* p = data + start;
        int k = 0;
        while (k <= last) {
            while (p < end && *p == ' ')
                ++p;
            if (p == end)
                break;
            const char* t = p;
            while (p < end && *p != ' ')
                ++p;
            tokens[k++] = toNumber(t, p);
        }
        // `tokens` is reused for every line, so a short line has to overwrite the rest or it would
        // repeat numbers of the line before.
        for (; k <= last; ++k)
            tokens[k] = 0.0;
        for (int w = 0; w < wanted.size(); ++w)
            out[w][l] = wanted.at(w) >= 0 ? tokens.at(wanted.at(w)) : 0.0;
    }
    return out;
}

double SolverOutputFile::toNumber(const char* begin, const char* end)
{
    while (begin < end && isSpace(uchar(*begin)))
        ++begin;
    while (end > begin && isSpace(uchar(end[-1])))
        --end;
    if (begin == end)
        return 0.0;
    bool negative = false;
    if (*begin == '+' || *begin == '-') {
        negative = *begin == '-';
        ++begin;
        if (begin == end || *begin == '+' || *begin == '-')
            return 0.0;
    }
    if (lowerEquals(begin, end, "inf"))
        return negative ? -qInf() : qInf();
    if (lowerEquals(begin, end, "nan"))
        return qQNaN();
    // from_chars also accepts spellings such as "infinity"; asking for a digit or point first
    // keeps them out.
    if (!((*begin >= '0' && *begin <= '9') || *begin == '.'))
        return 0.0;
    double value = 0.0;
    // The whole token must be consumed: "12ab" stops at the a and gives 0.0, as does "1e999",
    // which exceeds the range of a double.
    const auto r = std::from_chars(begin, end, value, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != end)
        return 0.0;
    return negative ? -value : value;
}
