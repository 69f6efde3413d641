#pragma once
// Validates a web service's solver, runs the current circuit's solver input file on
// it, follows the run, downloads its outputs into the runner's run directory and
// hands them to the graph system. Every step is logged here and in the runner's
// solver output pane.
#include <QBasicTimer>
#include <QDialog>
#include <QPointer>
#include <QVariantMap>

class ICircuitFileExt;
class QTextEdit;
class Ui_UseRemoteSolverDialog;
class WebServiceCall;

class UseRemoteSolverDialog : public QDialog
{
    Q_OBJECT

public:
    explicit UseRemoteSolverDialog(QWidget* parent = nullptr);
    ~UseRemoteSolverDialog() override;

    // Puts the endpoint into the URL field.
    void setEndpoint(const QString& endpoint);

protected:
    void timerEvent(QTimerEvent* event) override;

private slots:
    void on_txtRemoteSolverURL_textChanged(const QString& text);
    void on_cmdValidateRemoteSolver_clicked();
    void on_cmdRunSolver_clicked();
    void webServiceCallFinished();
    void checkSolverStatus();

private:
    enum class Download { Done, Failed, SolverError };

    void log(const QString& text);
    void checkSolverStatusLater();
    ICircuitFileExt* findCircuitFileGenerator();
    bool writeToFile(const QString& name, const QByteArray& content);
    bool downloadSolverResult(const QString& kind, QString* content = nullptr);
    Download downloadSolverResults(const QVariantMap& statusResult);
    void cleanupSolverResultsOnServer();
    void graphSolverResults();

    WebServiceCall* newCall(const QString& method, QObject* parent);
    void waitInPlace(WebServiceCall* call);
    void setWaitCursor(bool on);
    void endRun();

    Ui_UseRemoteSolverDialog* m_ui;
    QString m_runId;
    QBasicTimer m_pollTimer;
    QString m_runDirectory;
    QPointer<QTextEdit> m_outputPane;
    QByteArray m_sentText;   // the solver input text of the run being followed
    bool m_waitCursor = false;
};
