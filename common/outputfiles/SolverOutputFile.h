#pragma once
// Reader of solver output files: lines of numbers separated by single spaces, one
// line per output point, blank lines splitting the file into runs. One pass over
// the whole file held in memory; no text object per token.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

class QIODevice;

class SolverOutputFile
{
public:
    // What the first lines and the runs of a file are, read from the device a piece at
    // a time and only as far as it tells: the data lines before the first blank line
    // (0, 1, or 2 for more), and whether the file is a sweep (isSweep below).
    struct Shape
    {
        int leadingLines = 0;
        bool sweep = false;
    };
    static Shape shape(QIODevice* device);

    // The X column that stands for the run number (1, 2, ...) of a sweep.
    static constexpr int RunNumberColumn = -2;
    // The X column that stands for a swept value of a sweep, run by run.
    static constexpr int SweptValueColumn = -3;
    // Columns of a sweep's runs rather than of the file.
    static constexpr bool isRunColumn(int column) { return column == RunNumberColumn || column == SweptValueColumn; }

    // The largest file load() reads.
    static constexpr qint64 MaxFileSize = qint64(512) << 20;

    // Reads the file and, in the same pass, the values of the wanted columns;
    // false when it is not a regular file of at most MaxFileSize bytes or cannot be
    // read, with the reason (RegularFile's) in *problem.
    bool load(const QString& fileName, const QVector<int>& wanted = {}, QString* problem = nullptr);
    // The sentence a box says of a file that load() refused for problem.
    static QString refusal(const QString& fileName, const QString& problem);
    // The same over bytes (taken up to the first NUL).
    void read(const QByteArray& bytes, const QVector<int>& wanted = {});

    // Line numbers of the blank lines (among all lines), ascending.
    const QList<int>& breaks() const { return m_breaks; }
    // Token count of the first data line; 0 when there is no data line.
    int columnCount() const { return m_columnCount; }
    int dataLineCount() const { return m_dataLines; }
    // Runs that hold data lines.
    int runCount() const { return m_runs; }
    // A sweep: several runs, each of one line (a dc or startup block swept over
    // values writes one line per value).
    bool isSweep() const { return m_runs >= 2 && m_runs == m_dataLines; }

    // One array per wanted column, one value per data line. A token that is not a
    // number, a token that a line lacks and a negative column read as 0.0.
    const QVector<QVector<double>>& columns() const { return m_columns; }

    // The number of a token as QString::toDouble reads it (and "-nan" as NaN),
    // 0.0 when it is none.
    static double toNumber(const char* begin, const char* end);

private:
    // Reads size bytes (up to the first NUL); data[size] must be readable and NUL.
    void readTerminated(const char* data, int size, const QVector<int>& wanted);
    // Reads the token at t (ended by a space, a line feed or stop, where a NUL
    // lies); returns its end.
    static const char* readToken(const char* t, const char* stop, double& value);
    QList<int> m_breaks;
    QVector<QVector<double>> m_columns;
    int m_columnCount = 0;
    int m_dataLines = 0;
    int m_runs = 0;
};
