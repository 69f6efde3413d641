#pragma once
// The output files a solver input file declares: every output block inside a
// solve block, with the file name and the column names (the X column first).
#include <QList>
#include <QString>
#include <QStringList>

struct OutputFileEntry
{
    QString fileName; // as written after "filename="
    QString path;     // the circuit file's directory, "/", the file name
    QStringList columns;
    // How many of the columns the block names after "variables:" (none: the file holds no results).
    int variableCount = 0;
    // The names the solve block sweeps ("vary_parm <name> ..."), outermost first.
    QStringList swept;
    // The text of each of those sweep lines after the name ("from 0 to 5 type=linear div=1").
    QStringList sweepLines;
    // The block's frequencies make a logarithmic sweep ("vary_freq ... type=log").
    bool logFrequency = false;
};

// Scans the text of a circuit file; dir is its absolute directory.
QList<OutputFileEntry> scanOutputBlocks(const QString& text, const QString& dir);

// The largest circuit file readCircuitFileText() reads.
constexpr qint64 MaxCircuitFileTextSize = qint64(64) << 20;

// Reads a circuit file the way the scan expects it (Latin-1 up to the first NUL);
// empty when it cannot be read, with the reason in *problem when it is no regular
// file of at most MaxCircuitFileTextSize bytes (RegularFile's words).
QString readCircuitFileText(const QString& fileName, QString* problem = nullptr);
