#pragma once
// The circuit file component: owns the desktop circuit file, gathers every part
// writer, hands out the writers, the viewer and the solver output pane, runs the
// solver engine on the current circuit and gives the result to the graph system.
#include <IAboutData.h>
#include <ICircuitFile.h>
#include <ICircuitSolverProcess.h>
#include <Zef/AbstractComponent.h>

#include <QProcess>

class CCircuitFile;
class CCircuitFileIOComponentData;
class CCircuitFileViewer;
class CSolverOutputPane;
class IDefaultPropertyManager;
class IGraphSystem;

class CCircuitFileIOComponent : public Zef::AbstractComponent,
                                virtual public IAboutData,
                                virtual public ICircuitSolverProcess,
                                virtual public ICircuitFileCreator,
                                virtual public ICircuitFileSyntaxHighlighterCreator
{
    Q_OBJECT
    Q_INTERFACES(IAboutData ICircuitSolverProcess ICircuitFileCreator ICircuitFileSyntaxHighlighterCreator)
    Q_PROPERTY(QString CircuitFilePath READ circuitFilePath WRITE setCircuitFilePath)
    Q_PROPERTY(QString RunsFolder READ runsFolder WRITE setRunsFolder)
    Q_PROPERTY(QString OSPlatform READ osPlatform)

public:
    static Zef::AbstractComponent* CreateInstance();
    static CCircuitFileIOComponent* instance();
    ~CCircuitFileIOComponent() override;

    CCircuitFile* circuitFile() const;
    CCircuitFileViewer* viewer() const;
    CSolverOutputPane* solverOutputPane() const;
    IGraphSystem* graphSystem() const;

    // The run directory: where the input file is written and the engine runs. Set with
    // setCircuitFilePath, that folder; else this program instance's own folder below the
    // runs folder, which no other instance writes.
    QString circuitFilePath() const;
    void setCircuitFilePath(const QString& path);
    QString runsFolder() const;
    void setRunsFolder(const QString& path);
    // The name of this program instance's run folder: its start time and process id.
    static QString instanceFolderName();
    QString osPlatform() const;
    Q_INVOKABLE void setCircuitSolverOption(int option);
    int circuitSolverOption() const;
    IDefaultPropertyManager* defaultPropertyManager() const;
    // The engine a run starts with option 0: the user's fixed engine when it is an
    // executable file, else the installation's own, else empty.
    static QString solverProgram();
    static QString fixedSolverProgram();
    static QString shippedSolverProgram();
    bool isRunning() const;

    // Zef::AbstractComponent
    QObject* fetchObject(const QString& completeName) const override;
    QWidget* fetchWidget(const QString& completeName) const override;
    void addChildWidget(QWidget* parent, QWidget* child, const QString& hint) override;
    void componentCreated(Zef::AbstractComponent* comp) override;
    void componentDestroyed(Zef::AbstractComponent* comp) override;
    void creationAnnounced() override;
    void initializeComponent() override;
    void finalizeComponent() override;
    void justActivated() override;

    // IContainer
    QObject* containerObject() override;

    // IAboutData
    QString productName() const override;
    QString organization() const override;
    QImage programLogo() const override;
    QString version() const override;
    QString shortDescription() const override;
    QString homepage() const override;
    QString bugAddress() const override;
    QList<Zef::AboutPerson> authors() const override;
    QList<Zef::AboutPerson> credits() const override;
    QString license() const override;
    QString copyrightStatement() const override;

    // ICircuitFileCreator
    ICircuitFile* createCircuitFile() override;

    // ICircuitFileSyntaxHighlighterCreator
    QSyntaxHighlighter* createSyntaxHighlighter(QTextDocument* document) override;
    QSyntaxHighlighter* createSyntaxHighlighter(QTextEdit* edit) override;

    // ICircuitSolverProcess
    QStringList outputFilePaths() const override;

public slots:
    bool runSolver() override;
    void stopSolver() override;

signals:
    void solverStarted() override;
    void solverAborted() override;
    void solverFinished(bool success, const QString& errorMessage) override;
    void solverStandardOutput(const QString& msg) override;
    void solverErrorOutput(const QString& msg) override;

protected slots:
    void on_workspaceWidgetActivated(QWidget* widget);

private slots:
    void on_stateChanged(QProcess::ProcessState state);
    void on_error(QProcess::ProcessError error);
    void on_started();
    void on_readyReadStandardError();
    void on_readyReadStandardOutput();
    void on_finished(int code, QProcess::ExitStatus status);
    void slotProjectCleared();
    void slotProjectFileChanged();

protected:
    CCircuitFileIOComponent();

private:
    void addPartWritersOf(const QString& name);
    void collectCutNotes(const QString& chunk);
    void appendToPane(const QString& text);
    QString relayErrorOutput();
    void releaseProcess();
    void updateSolverActions();
    void endRun(bool aborted, bool success, const QString& message);
    CCircuitFileIOComponentData* d;
};
