#pragma once
// The solver run of the circuit file component. The signals are Qt signals of the
// component (connect them on containerObject()): "solverStarted()", "solverAborted()",
// "solverFinished(bool,QString)", "solverStandardOutput(QString)",
// "solverErrorOutput(QString)".
#include <IContainer.h>

#include <QString>
#include <QStringList>

class ICircuitSolverProcess : virtual public IContainer
{
public:
    // False: nothing was started and no signal of this run follows. True: exactly one
    // solverFinished or solverAborted follows, never before runSolver() has returned.
    virtual bool runSolver() = 0;
    virtual void stopSolver() = 0;
    // After a successful run: the output files that the output blocks of the run's
    // input file name (absolute paths in the run directory); empty otherwise.
    virtual QStringList outputFilePaths() const = 0;

    // signals
    virtual void solverStarted() = 0;
    virtual void solverAborted() = 0;
    virtual void solverFinished(bool success, const QString& errorMessage) = 0;
    virtual void solverStandardOutput(const QString& msg) = 0;
    virtual void solverErrorOutput(const QString& msg) = 0;
};

Q_DECLARE_INTERFACE(ICircuitSolverProcess, "com.halvorix.ICircuitSolverProcess/1.0")
