#pragma once
// Reader of solver output files: lines of numbers separated by single spaces, one
// line per output point, blank lines splitting the file into runs. One pass over
// the whole file held in memory; no text object per token.
#include <QByteArray>
#include <QList>
#include <QVector>

class SolverOutputFile
{
public:
    // Reads the file into memory; false when it cannot be opened.
    bool load(const QString& fileName);
    // Takes the bytes up to the first NUL.
    void setBytes(const QByteArray& bytes);

    // Line numbers of the blank lines (among all lines), ascending.
    const QList<int>& breaks() const { return m_breaks; }
    // Token count of the first data line; 0 when there is no data line.
    int columnCount() const { return m_columnCount; }
    int dataLineCount() const { return m_dataLines; }

    // One array per asked column, one value per data line. A token that is not a
    // number, and a token that a line lacks, read as 0.0.
    QVector<QVector<double>> columns(const QVector<int>& wanted) const;

    // The number of a token as QString::toDouble reads it, 0.0 when it is none.
    static double toNumber(const char* begin, const char* end);

private:
    void scan();
    QByteArray m_bytes;
    QList<int> m_breaks;
    QVector<int> m_lineStarts; // start of each data line
    int m_columnCount = 0;
    int m_dataLines = 0;
};
