// Runs the staged engine in a fresh run directory and reads its output files.
#pragma once
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVector>

// Starts a program in a directory the caller gives, waits for it under a time limit and hands back
// its exit code and both output streams as Latin-1 text. runEngine first writes its input there as
// tmp.in and then goes through runProgram; readRows turns an output file into rows of numbers. The
// directory belongs to the caller, so files of one run are still there for the next. An exit code
// of -1 stands for a program that did not start, ran out of time or crashed, and in the first two
// cases the texts stay empty.
struct EngineResult {
    int exitCode = -1;
    QString out, err;
};

inline QString enginePath() { return QStringLiteral(TARVEL_STAGE_DIR "/engine/runtrvcpp_fixed"); }

inline QByteArray fixture(const QString& name)
{
    QFile f(QStringLiteral(TARVEL_TEST_DATA_DIR "/fixtures/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline EngineResult runProgram(const QString& program, const QStringList& args, const QString& dir, int timeoutMs = 240000,
                               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessEnvironment(env);
    p.start(program, args);
    EngineResult r;
    if (!p.waitForStarted() || !p.waitForFinished(timeoutMs)) return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLatin1(p.readAllStandardOutput());
    r.err = QString::fromLatin1(p.readAllStandardError());
    return r;
}

inline EngineResult runEngine(const QString& dir, const QByteArray& input,
                              const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                              int timeoutMs = 240000)
{
    QFile f(dir + "/tmp.in");
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(input);
    f.close();
    return runProgram(enginePath(), {QStringLiteral("tmp.in")}, dir, timeoutMs, env);
}

// Lines of numbers; an empty row stands for a blank line.
inline QVector<QVector<double>> readRows(const QString& path)
{
    QVector<QVector<double>> rows;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return rows;
    for (const QByteArray& line : f.readAll().split('\n')) {
        QVector<double> row;
        for (const QByteArray& tok : line.simplified().split(' '))
            if (!tok.isEmpty()) row << tok.toDouble();
        rows << row;
    }
    // Splitting text that ends in a newline leaves an empty piece at the end: "1 2\n\n3 4\n" gives
    // four pieces and, after this line, the rows {1,2}, {}, {3,4}. An empty file ends up with no
    // rows.
    if (!rows.isEmpty() && rows.last().isEmpty()) rows.removeLast();
    return rows;
}
