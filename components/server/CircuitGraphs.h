#pragma once
// One opened project's solver run on the server: the solver input written into a run
// directory of its own, the engine run there once (inside the call that asks first),
// its log, the output files and columns its output blocks name, and plots of them.
#include <QColor>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QProcess>
#include <QString>
#include <QVariantMap>
#include <QVector>

class CircuitFile;
class CircuitGraphsData;

// <application folder>/ZefAppServerGUIXML/ServerSideSimulation/, kept from the first call.
QString ServerSideSimulationRoot();

class CircuitGraphs : public QObject
{
    Q_OBJECT

public:
    explicit CircuitGraphs(CircuitFile* file);
    ~CircuitGraphs() override;

    // The project's run object: its child, made on the first request.
    static CircuitGraphs* of(CircuitFile* file);

    CircuitFile* circuitFile() const;
    // Runs the engine once in the life of this object; a run that could not be set up
    // (no run directory, input not written) is tried again on the next call.
    void runSolver() const;
    QString solverOutput() const;
    QVariantMap outputVariables() const;
    QPixmap plotGraph(const QString& fileName, const QString& yAxisColumnName, const QString& xAxisColumnName,
                      const QColor& backgroundColor) const;

    // Seconds a run may take before the engine is killed.
    void setRunTimeLimit(double seconds);
    double runTimeLimit() const;
    // Engine runs started by every project so far.
    static int runsStarted();
    // Stops the engine run under way, if any: the run ends with a message in its log.
    static bool stopRunning();

    // The run directory's name under the root: the project name with "/" and "." as
    // "_" (its first 200 characters), a "-" and the first 8 hex digits of the SHA-256
    // of the exact name.
    static QString runDirectoryName(const QString& projectName);
    QString runDirectory() const;

    // The points of an output file's columns x and y, and the point count at the end
    // of each segment that holds points.
    struct Points
    {
        QVector<double> x, y;
        QList<int> segmentEnds;
    };
    static Points readPoints(const QString& path, int xColumn, int yColumn);
    static QString plotTitle(const QString& xAxisColumnName, const QString& yAxisColumnName);
    // Output files larger than this give no plot.
    static constexpr qint64 MaxOutputFileSize = qint64(256) * 1024 * 1024;

private slots:
    void on_started();
    void on_readyReadStandardOutput();
    void on_readyReadStandardError();
    void on_error(QProcess::ProcessError error);
    void on_finished(int exitCode, QProcess::ExitStatus exitStatus);
    void on_stateChanged(QProcess::ProcessState state);

private:
    CircuitGraphsData* d;
};
