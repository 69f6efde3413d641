#pragma once
// The Publish Wizard: welcome, editable variables, output, summary and publish pages,
// with a side panel naming the steps.
#include <QList>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QVariant>
#include <QWizard>
#include <QWizardPage>

class ICircuit;
class QLabel;
class QPlainTextEdit;
class PW_EditableVariablesPage;
class PW_OutputPage;
class PW_PublishPage;
class CircuitSolverProcessListener;
class WebServiceCall;
namespace Ui { class PW_OutputPage; }

class PublishWizard : public QWizard
{
    Q_OBJECT
    Q_PROPERTY(QStringList pages READ pages CONSTANT)

public:
    PublishWizard(QWidget* parent, const QString& publishServer = QString());

    // The fixed size for a screen of that size.
    static QSize sizeFor(QSize screen);
    // The wizard a page belongs to, or null.
    static PublishWizard* of(const QWidget* page);
    static ICircuit* currentCircuit();

    QStringList pages() const;
    PW_EditableVariablesPage* editVariablesPage() const { return m_editVariablesPage; }
    PW_OutputPage* outputPage() const { return m_outputPage; }

public slots:
    void accept() override;
    // Cancel, Escape and a close request while publishing cancel the run, which then
    // closes the wizard.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showCurrentStep(int id);

    PW_EditableVariablesPage* m_editVariablesPage = nullptr;
    PW_OutputPage* m_outputPage = nullptr;
    PW_PublishPage* m_publishPage = nullptr;
    QList<QLabel*> m_steps;
};

class PW_WelcomePage : public QWizardPage
{
    Q_OBJECT

public:
    explicit PW_WelcomePage(QWidget* parent = nullptr);
};

class PW_OutputPage : public QWizardPage
{
    Q_OBJECT

public:
    explicit PW_OutputPage(QWidget* parent = nullptr, const QString& publishServer = QString());
    ~PW_OutputPage() override;

    QString projectName() const;
    QString projectPath() const;
    QString publishServer() const;
    bool isComplete() const override;

    // Why a project name cannot name the published folder; empty when it can.
    static QString nameProblem(const QString& name);
    // Where published projects go unless the user picks another folder.
    static QString defaultOutputPath();

private slots:
    void on_cmdSelectOutputPath_clicked();
    void recheck();

private:
    Ui::PW_OutputPage* m_ui;
};

class PW_SummaryPage : public QWizardPage
{
    Q_OBJECT

public:
    explicit PW_SummaryPage(QWidget* parent = nullptr);
    void initializePage() override;

private:
    QPlainTextEdit* m_summary;
};

class PW_PublishPage : public QWizardPage
{
    Q_OBJECT
    // One map per exported row ("name", "value", "type"), filled by the include.
    Q_PROPERTY(QVariantList editableVariables READ editableVariables)
    // The names of the result files copied into the published project.
    Q_PROPERTY(QVariantList outputFileNames READ outputFileNames)
    Q_PROPERTY(bool running READ isRunning)

public:
    explicit PW_PublishPage(QWidget* parent = nullptr);

    // Lines the log keeps (as the solver output pane does).
    static constexpr int MaximumLogLines = 10000;

    void log(const QString& text);
    bool isComplete() const override;
    void initializePage() override;
    void publish();

    // False when the run failed or a result could not be copied (logged).
    bool generateFirstSimulationOutput(const QString& folder);
    Q_INVOKABLE void writeMobileAppProject(const QString& path);
    void generateCircuitSnapshot(const QString& path);
    Q_INVOKABLE bool compressProjectFolder(const QString& folder, const QString& compressedFile);
    bool validatePublishServer(const QString& server);
    bool uploadToPublishServer(const QString& compressedFile, const QString& server);
    bool publishToServer(const QString& folder, const QString& server);

    QList<QVariant> editableVariables() const { return m_editableVariables; }
    QList<QVariant> outputFileNames() const { return m_outputFileNames; }
    bool isRunning() const { return m_running; }

    // The trimmed publish key of the user's home folder; empty without one.
    static QString readPublishKey();

public slots:
    // Puts each element row into the circuit as a global variable that the element's
    // parameter names; removeEditableVariables() undoes exactly that.
    void includeEditableVariables();
    void removeEditableVariables();
    // Asks a running publish to stop: a call in flight is dropped, a solver run is
    // stopped, the remaining steps are skipped.
    void cancel();

private:
    struct Applied
    {
        QPointer<QObject> element;
        int propertyIndex = -1;
        QVariant oldValue;
        QString variable;
    };

    // The run, once the page is shown.
    void startPublish();
    // The steps of a run; gives its last log line.
    QString runSteps();
    // Logs a file that could not be written; the run then uploads nothing.
    void writeFailed(const QString& name, const QString& why = QString());
    bool saveLogged(const QString& path, const QByteArray& bytes);
    // Runs the call to its end (or a cancel); false when it failed or was cancelled.
    bool waitFor(WebServiceCall& call);
    // Disables the wizard's pages and buttons but Cancel, or enables them again.
    void holdControls(bool hold);

    bool m_completed = false;
    QPlainTextEdit* m_log;
    QList<QVariant> m_editableVariables;
    QList<QVariant> m_outputFileNames;
    QList<Applied> m_applied;
    bool m_wasModified = false;
    bool m_included = false;
    bool m_running = false;
    bool m_cancelled = false;
    QPointer<CircuitSolverProcessListener> m_solverRun; // the first simulation waited for
    bool m_solverStopAsked = false;
    bool m_failed = false;
    bool m_packed = false;
    QString m_packageFile;
    QPointer<WebServiceCall> m_call; // the call waited for
    QList<QPointer<QWidget>> m_held;  // the controls disabled while the run works
};
