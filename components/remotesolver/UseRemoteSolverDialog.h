#pragma once
// Validates a web service's solver, runs the current circuit's solver input file on
// it, follows the run, downloads its outputs into the runner's run directory and
// hands them to the graph system. Every step is logged here and in the runner's
// solver output pane.
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QDialog>
#include <QPointer>
#include <QVariantMap>

#include <functional>

class ICircuitFileExt;
class QTextEdit;
class Ui_UseRemoteSolverDialog;
class WebServiceCall;

struct SavedResult
{
    QString error;      // the reply held no result
    QString writeError; // the file could not be written
    QString excerpt;    // the text as logged (standard and error output)
    QString text;       // the text, when asked for
};

class UseRemoteSolverDialog : public QDialog
{
    Q_OBJECT

public:
    explicit UseRemoteSolverDialog(QWidget* parent = nullptr);
    ~UseRemoteSolverDialog() override;

    // Puts the endpoint into the URL field.
    void setEndpoint(const QString& endpoint);

    // Lines the dialog's log keeps (as the solver output pane does).
    static constexpr int MaximumLogLines = 10000;
    // Skipped output file names logged one by one; the rest are counted.
    static constexpr int SkippedNamesLogged = 5;

public slots:
    // Escape and a close request cancel what waits, then close the dialog.
    void reject() override;

protected:
    void timerEvent(QTimerEvent* event) override;

private slots:
    void on_txtRemoteSolverURL_textChanged(const QString& text);
    void on_cmdValidateRemoteSolver_clicked();
    void on_cmdRunSolver_clicked();
    void webServiceCallFinished();
    void checkSolverStatus();
    // Ends the validation or the run being followed; the dialog stays.
    void on_cmdCancel_clicked();

private:
    enum class Download { Done, Failed, SolverError, Cancelled };

    void log(const QString& text);
    void checkSolverStatusLater();
    ICircuitFileExt* findCircuitFileGenerator();
    bool writeToFile(const QString& name, const QByteArray& content);
    // Each step of a run's chain carries the run's identity and ends as soon as
    // another run or a cancel took its place.
    bool isStale(quint64 run) const { return run != m_run; }
    bool downloadSolverResult(quint64 run, const QString& procid, const QString& kind, QString* content = nullptr);
    Download downloadSolverResults(quint64 run, const QVariantMap& statusResult);
    void cleanupSolverResultsOnServer(const QString& procid);
    // The clean-up of a cancelled run that had started, followed by nobody.
    void cleanupCancelledRun(const QString& procid);
    // Location and Run Solver come back once nothing waits, a cancelled chain's
    // nested waits included.
    void updateControls();
    void graphSolverResults();

    // Runs the work on a thread of its own, the event loop going on meanwhile; false
    // when it threw.
    bool runAside(const std::function<void()>& work);
    WebServiceCall* newCall(const QString& method, QObject* parent);
    void waitInPlace(WebServiceCall* call);
    void setWaitCursor(bool on);
    void setWaiting(bool on);
    // Ends what the dialog waits for (a run, a download); nothing when idle.
    void cancelWaiting();
    void endRun();
    // Ends a failed run: the reason logged and shown in a box.
    void runFailed(const QString& why);

    Ui_UseRemoteSolverDialog* m_ui;
    QString m_runId;
    QBasicTimer m_pollTimer;
    QElapsedTimer m_runClock; // since the run was sent
    QString m_runDirectory;
    QPointer<QTextEdit> m_outputPane;
    QByteArray m_sentText;   // the solver input text of the run being followed
    bool m_waitCursor = false;
    quint64 m_run = 0;                   // the identity of the run or validation; a cancel takes a new one
    int m_nested = 0;                    // nested waits in progress
    QPointer<WebServiceCall> m_waiting;  // the call waited for in place
    QString m_stderrText;                // the end of the followed run's error output
    QString m_exitCode;                  // its exit code when it failed
};
