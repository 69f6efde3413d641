#include "SolverOutputFile.h"

#include <Zef/RegularFile.h>

#include <QFile>
#include <QIODevice>

#include <charconv>
#include <cstring>
#include <vector>

namespace
{
// White space as QChar::isSpace sees Latin-1 text.
inline bool isSpace(unsigned char c)
{
    return c == ' ' || (c >= 9 && c <= 13) || c == 0x85 || c == 0xA0;
}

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

bool SolverOutputFile::load(const QString& fileName, const QVector<int>& wanted, QString* problem)
{
    // One read into a buffer of the file's size. Not mapped: a file cut short by
    // its writer while mapped would end the program.
    QByteArray bytes;
    if (!Zef::RegularFile::read(fileName, &bytes, problem, MaxFileSize))
        return false;
    // An array of its own always ends with a NUL.
    readTerminated(bytes.constData(), bytes.size(), wanted);
    return true;
}

QString SolverOutputFile::refusal(const QString& fileName, const QString& problem)
{
    return QStringLiteral("The output file %1 cannot be read: %2.").arg(fileName, problem);
}

SolverOutputFile::Shape SolverOutputFile::shape(QIODevice* device)
{
    Shape shape;
    bool leading = true, inRun = false, text = false;
    int runs = 0, dataLines = 0;
    // A line ends; false once nothing more can change the answer.
    const auto lineEnded = [&]() {
        if (text) {
            ++dataLines;
            runs += inRun ? 0 : 1;
            inRun = true;
            if (leading)
                shape.leadingLines = qMin(2, shape.leadingLines + 1);
        } else {
            inRun = false;
            leading = false;
        }
        text = false;
        // Only one leading line can make a sweep, and a run of two lines ends one.
        return !(leading ? shape.leadingLines > 1 : shape.leadingLines != 1) && dataLines == runs;
    };
    QByteArray piece(1 << 20, Qt::Uninitialized);
    bool more = true, ended = false;
    while (more && !ended) {
        const qint64 got = device->read(piece.data(), piece.size());
        if (got <= 0)
            break;
        for (qint64 i = 0; i < got && more; ++i) {
            const uchar c = uchar(piece.at(int(i)));
            if (c == '\0') {
                ended = true; // the text ends at a NUL
                break;
            }
            if (c == '\n')
                more = lineEnded();
            else if (!isSpace(c))
                text = true;
        }
    }
    // The part after the last line feed is a line of its own.
    if (more)
        more = lineEnded();
    shape.sweep = more && shape.leadingLines == 1 && runs >= 2 && runs == dataLines;
    return shape;
}

void SolverOutputFile::read(const QByteArray& bytes, const QVector<int>& wanted)
{
    // Bytes taken from raw data need not end with a NUL: a copy does.
    const void* nul = std::memchr(bytes.constData(), '\0', size_t(bytes.size()));
    if (nul)
        readTerminated(bytes.constData(), int(static_cast<const char*>(nul) - bytes.constData()), wanted);
    else
        readTerminated(QByteArray(bytes.constData(), bytes.size()).constData(), bytes.size(), wanted);
}

void SolverOutputFile::readTerminated(const char* data, int size, const QVector<int>& wanted)
{
    m_breaks.clear();
    m_columnCount = 0;
    m_dataLines = 0;
    m_runs = 0;
    m_columns = QVector<QVector<double>>(wanted.size());
    const void* nul = std::memchr(data, '\0', size_t(size));
    if (nul)
        size = int(static_cast<const char*>(nul) - data);

    int wantedLast = -1;
    for (int c : wanted)
        wantedLast = qMax(wantedLast, c);
    // The arrays take one entry per line and are cut to the data lines at the end.
    int lines = 1;
    for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(data + size - p))));
         ++p)
        ++lines;
    std::vector<double*> outs(size_t(wanted.size()));
    for (int w = 0; w < m_columns.size(); ++w) {
        m_columns[w].resize(lines);
        outs[size_t(w)] = m_columns[w].data();
    }
    // Tokens read per line: up to the last wanted column the first data line holds.
    int last = -1;
    QVector<double> tokenArray;
    double* tokens = nullptr;
    const int* wantedColumns = wanted.constData();
    const int wantedCount = wanted.size();

    int line = 0;
    bool inRun = false;
    const char* pos = data;
    const char* const stop = data + size;
    // The part after the last line feed is a line of its own (empty when the
    // text ends with one).
    while (true) {
        const char* p = pos;
        while (p < stop && *p != '\n' && isSpace(uchar(*p)))
            ++p;
        const char* end;
        if (p == stop || *p == '\n') {
            m_breaks.append(line);
            inRun = false;
            end = p;
        } else {
            if (!inRun)
                ++m_runs;
            inRun = true;
            if (m_dataLines == 0) {
                // Tokens split at spaces only.
                const void* nl = std::memchr(pos, '\n', size_t(stop - pos));
                const char* lineEnd = nl ? static_cast<const char*>(nl) : stop;
                for (p = pos; p < lineEnd;) {
                    while (p < lineEnd && *p == ' ')
                        ++p;
                    if (p == lineEnd)
                        break;
                    ++m_columnCount;
                    while (p < lineEnd && *p != ' ')
                        ++p;
                }
                last = qMin(wantedLast, m_columnCount - 1);
                tokenArray.resize(last + 1);
                tokens = tokenArray.data();
            }
            int k = 0;
            p = pos;
            while (k <= last) {
                while (p < stop && *p == ' ')
                    ++p;
                if (p == stop || *p == '\n')
                    break;
                p = readToken(p, stop, tokens[k++]);
            }
            for (; k <= last; ++k)
                tokens[k] = 0.0;
            for (int w = 0; w < wantedCount; ++w) {
                const int c = wantedColumns[w];
                outs[size_t(w)][m_dataLines] = c >= 0 && c <= last ? tokens[c] : 0.0;
            }
            ++m_dataLines;
            const void* nl = std::memchr(p, '\n', size_t(stop - p));
            end = nl ? static_cast<const char*>(nl) : stop;
        }
        ++line;
        if (end == stop)
            break;
        pos = end + 1;
    }
    for (QVector<double>& v : m_columns)
        v.resize(m_dataLines);
}

namespace
{
inline bool isDigit(char c) { return unsigned(c - '0') < 10; }

// Decimal numbers of at most 15 significant digits and a power of ten up to 22
// are exact as one multiplication or division of two exact doubles, which rounds
// once, as a full conversion does. Sets end to the first character after the
// number; false for any other form. The text must be followed by a NUL at stop (a
// byte array's own terminator), so the digit loops need no bound check.
bool shortDecimal(const char* p, const char* stop, double& value, const char*& end)
{
    static const double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const bool negative = *p == '-';
    p += negative;
    const char* const start = p;
    quint64 mantissa = 0;
    int exponent = 0;
    while (*p == '0')
        ++p;
    const char* digits = p; // first significant digit
    for (; isDigit(*p); ++p)
        mantissa = mantissa * 10 + quint64(*p - '0');
    int significant = int(p - digits);
    bool any = p != start;
    if (*p == '.') {
        const char* fraction = ++p;
        if (significant == 0) {
            while (*p == '0')
                ++p;
            digits = p;
        }
        for (; isDigit(*p); ++p)
            mantissa = mantissa * 10 + quint64(*p - '0');
        if (significant == 0)
            significant = int(p - digits);
        else
            significant += int(p - fraction);
        exponent = -int(p - fraction);
        any = any || p != fraction;
    }
    if (!any)
        return false;
    if (*p == 'e' || *p == 'E') {
        ++p;
        const bool negativeExponent = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        if (!isDigit(*p))
            return false;
        int e = 0;
        for (; isDigit(*p); ++p)
            e = qMin(e * 10 + (*p - '0'), 100000);
        exponent += negativeExponent ? -e : e;
    }
    if (p < stop && *p != ' ' && *p != '\n')
        return false;
    double v;
    if (significant == 0)
        v = 0.0;
    else if (significant <= 15 && exponent >= -22 && exponent <= 22)
        v = exponent < 0 ? double(mantissa) / powers[-exponent] : double(mantissa) * powers[exponent];
    else
        return false;
    value = negative ? -v : v;
    end = p;
    return true;
}
} // namespace

const char* SolverOutputFile::readToken(const char* t, const char* stop, double& value)
{
    // Plain numbers straight from the buffer; anything else by the full rules.
    const char* end = nullptr;
    if (shortDecimal(t, stop, value, end))
        return end;
    const char c = *t;
    const bool digitNext = t + 1 < stop && ((t[1] >= '0' && t[1] <= '9') || t[1] == '.');
    if ((c >= '0' && c <= '9') || c == '.' || (c == '-' && digitNext)) {
        const auto r = std::from_chars(t, stop, value, std::chars_format::general);
        if (r.ec == std::errc() && (r.ptr == stop || *r.ptr == ' ' || *r.ptr == '\n'))
            return r.ptr;
    }
    const char* e = t;
    while (e < stop && *e != ' ' && *e != '\n')
        ++e;
    value = toNumber(t, e);
    return e;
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
    if (!((*begin >= '0' && *begin <= '9') || *begin == '.'))
        return 0.0;
    double value = 0.0;
    const auto r = std::from_chars(begin, end, value, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != end)
        return 0.0;
    return negative ? -value : value;
}
