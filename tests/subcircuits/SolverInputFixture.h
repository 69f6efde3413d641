#pragma once
// The solver input file of the session's circuit through the real circuit block and
// header writers, with the solve blocks given as text, and the staged engine run on it.
#include "CCircuitBlockWriter.h"
#include "CCircuitFile.h"
#include "CCircuitFileHeaderPartWriter.h"
#include "EngineRun.h"

#include <ICircuit.h>
#include <ICircuitFile.h>

#include <QTemporaryDir>
#include <QTextStream>

namespace SolverInputFixture
{
// Solve blocks as written text.
class SolveText : public QObject, virtual public ICircuitFilePartWriter
{
public:
    explicit SolveText(const QString& text) : m_text(text) {}
    QObject* containerObject() override { return this; }
    void setCircuitFile(ICircuitFile*) override {}
    int priority() override { return 3; }
    QString partName() override { return QStringLiteral("Solve Blocks"); }
    void writePart(QTextStream& out) override { out << m_text; }

private:
    QString m_text;
};

// The real writers over a circuit; no solve blocks when the text is empty.
struct Writer
{
    CCircuitFileHeaderPartWriter header;
    CCircuitBlockWriter block;
    SolveText solve;
    CCircuitFile file;
    explicit Writer(ICircuit* circuit, const QString& solveText = QString()) : solve(solveText)
    {
        file.setCircuit(circuit);
        file.addPartWriter(&header);
        file.addPartWriter(&block);
        if (!solveText.isEmpty())
            file.addPartWriter(&solve);
    }
    QString text() { return file.circuitFileContents(); }
};

// The rows of an output file of the engine run on the text; failure says why it did
// not run to the end.
inline QVector<QVector<double>> solve(const QString& text, const QString& outputFile, QString* failure)
{
    QTemporaryDir dir;
    const EngineResult r = runEngine(dir.path(), text.toLatin1());
    if (r.exitCode != 0)
        *failure = QStringLiteral("engine exit %1: %2 %3").arg(r.exitCode).arg(r.out, r.err);
    return readRows(dir.path() + QLatin1Char('/') + outputFile);
}
} // namespace SolverInputFixture
