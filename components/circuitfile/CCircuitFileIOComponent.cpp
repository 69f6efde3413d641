/*
 * Joins the circuit file, its viewer and the solver's output pane to the program, and runs the
 * solver on the current circuit. creationAnnounced() collects the circuit, part writers, graph
 * system and project from other components. runSolver() checks the circuit, writes tmp.in and
 * starts the engine as a child process, whose output and end come back through the process slots.
 * on_error(), on_finished() and stopSolver() lead to endRun(), which tells listeners once per run.
 * d->process is the shared sign of a running solver: it is set before the start and cleared before
 * the end is told.
 */
#include "CCircuitFileIOComponent.h"
#include <OutputBlocks.h>
#include <WritableFolder.h>

#include <ElementRunRefusal.h>
#include "CCircuitBlockWriter.h"
#include "CCircuitFile.h"
#include "CCircuitFileHeaderPartWriter.h"
#include "CCircuitFileSyntaxHighlighter.h"
#include "CCircuitFileViewer.h"
#include "CSolverOutputPane.h"
#include "CircuitRunSupport.h"

#include <Zef/RegularFile.h>
#include <SolverProcess.h>

#include <SolverProgram.h>
#include <TimingTrace.h>

#include <ICircuit.h>
#include <ICircuitSolver.h>
#include <IDefaultPropertyManager.h>
#include <IGraphSystem.h>
#include <IProject.h>
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>
#include <Zef/Prompts.h>
#include <Zef/SaveFile.h>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>
#include <QTabWidget>
#include <QtDebug>

namespace
{
// Turns null by itself when the component is destroyed, so CreateInstance() can then build a new
// one.
QPointer<CCircuitFileIOComponent> s_instance;

// An exit code of 0 is not enough for success: on_finished() also requires that this text was seen
// in the standard output.
const QString Marker = QStringLiteral("TARVEL: Program completed");

// "CCircuitFileIOComponent.circuitFile" gives "circuitFile"; a name without a dot comes back
// whole.
QString lastPart(const QString& name) { return name.section(QLatin1Char('.'), -1); }

QString decode(const QByteArray& bytes) { return SolverProgram::decodeOutput(bytes); }
} // namespace

// State behind the component. Widgets, the process and foreign objects are held in QPointers
// because they can be destroyed elsewhere; the plain interface pointers beside them cannot notice
// that, so graph is to be read through graphSystem() and projectExt through project(), which test
// the matching object first.
class CCircuitFileIOComponentData
{
public:
    CCircuitFile* file = nullptr;
    QPointer<CCircuitFileViewer> viewer;
    QPointer<CSolverOutputPane> pane;
    QPointer<SolverProcess> process;
    // Only 0 makes runSolver() look up an engine program; with another value the run ends as one
    // that failed to start.
    int option = 0;
    QString runDirectory = QStringLiteral("."); // as set; empty: the instance's folder below runsFolder
    QString runsFolder;
    QString runFolder; // where the current run writes: the run directory or its per-user stand-in
    IGraphSystem* graph = nullptr;
    QPointer<QObject> graphObject;
    QPointer<Zef::AbstractComponent> graphComponent;
    IProjectExt* projectExt = nullptr;
    QPointer<QObject> projectExtObject;
    bool completed = false;
    QString markerTail; // the end of the output before the latest chunk
    QString lineTail;   // the output's last line while it has no end yet
    QStringList cutNotes; // the engine's notes of output files cut at their line limit
    QString errorTail;    // the end of the engine's error output
    QStringList outputFiles;
    bool runOpen = false;     // a started run that has not ended yet
    bool inRunSolver = false; // ends met inside runSolver() are told after it returned
    bool waitCursor = false;

    IProjectExt* project() const { return projectExtObject ? projectExt : nullptr; }
};

Zef::AbstractComponent* CCircuitFileIOComponent::CreateInstance()
{
    if (!s_instance)
        s_instance = new CCircuitFileIOComponent;
    return s_instance;
}

// Asks the factory by class name instead of calling new here. s_instance is set only in
// CreateInstance(), so the result stays null if the factory did not get that far.
CCircuitFileIOComponent* CCircuitFileIOComponent::instance()
{
    if (!s_instance)
        Zef::ComponentFactory::instance()->createComponent(QStringLiteral("CCircuitFileIOComponent"));
    return s_instance;
}

CCircuitFileIOComponent::CCircuitFileIOComponent() : d(new CCircuitFileIOComponentData)
{
    d->file = new CCircuitFile(this);
    // No project is known yet, hence the null; slotProjectFileChanged() sets the folders again
    // once one is found.
    d->file->setModelFolders(CircuitRunSupport::modelFolders(nullptr));
}

CCircuitFileIOComponent::~CCircuitFileIOComponent()
{
    // Ends a running engine without endRun(), so no listener hears of it. The disconnect comes
    // first: the kill would otherwise bring the process's signals back into a component that is
    // being torn down.
    if (d->process) {
        // On quit, the engine and all it started end with the program.
        d->process->disconnect(this);
        d->process->killGroup();
        delete d->process;
    }
    // The override cursor belongs to the whole application and would outlive the component.
    if (d->waitCursor)
        QApplication::restoreOverrideCursor();
    // The block writer keeps this manager for the whole program, not per component, so it has to
    // be cleared here by hand.
    if (CCircuitBlockWriter::defaultPropertyManager())
        CCircuitBlockWriter::setDefaultPropertyManager(nullptr);
    // The page and the pane are ours: the main window gives them back (unparented)
    // when the component goes.
    delete d->viewer.data();
    delete d->pane.data();
    delete d;
}

CCircuitFile* CCircuitFileIOComponent::circuitFile() const { return d->file; }
CCircuitFileViewer* CCircuitFileIOComponent::viewer() const { return d->viewer; }
CSolverOutputPane* CCircuitFileIOComponent::solverOutputPane() const { return d->pane; }
IGraphSystem* CCircuitFileIOComponent::graphSystem() const { return d->graphObject ? d->graph : nullptr; }
// An empty runDirectory selects this instance's own folder below runsFolder; otherwise the set
// directory is used. Both pass through WritableFolder::choose(), so the result can differ from the
// path that was set.
QString CCircuitFileIOComponent::circuitFilePath() const
{
    if (d->runDirectory.isEmpty())
        return WritableFolder::choose(d->runsFolder, nullptr, WritableFolder::Make::Later) + QLatin1Char('/')
               + instanceFolderName();
    return WritableFolder::choose(d->runDirectory);
}

void CCircuitFileIOComponent::setCircuitFilePath(const QString& path) { d->runDirectory = path; }
QString CCircuitFileIOComponent::runsFolder() const { return d->runsFolder; }

// Clearing runDirectory is what switches circuitFilePath() to the instance folder. A later
// setCircuitFilePath() with a non-empty path switches it back, so the last of the two calls wins.
void CCircuitFileIOComponent::setRunsFolder(const QString& path)
{
    d->runsFolder = path;
    d->runDirectory.clear();
}

// The name is built at the first call and kept in a static, so later calls give the same folder
// even though the clock has moved on. With process id 4711 it ends in "-4711".
QString CCircuitFileIOComponent::instanceFolderName()
{
    // Another instance has another process id; a later one with the same id another start time.
    static const QString name =
        QStringLiteral("run-%1-%2")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")))
            .arg(QCoreApplication::applicationPid());
    return name;
}
QString CCircuitFileIOComponent::osPlatform() const { return QStringLiteral("Linux"); }

void CCircuitFileIOComponent::setCircuitSolverOption(int option)
{
    if (option != d->option)
        d->option = option;
}

int CCircuitFileIOComponent::circuitSolverOption() const { return d->option; }

IDefaultPropertyManager* CCircuitFileIOComponent::defaultPropertyManager() const
{
    return CCircuitBlockWriter::defaultPropertyManager();
}

QString CCircuitFileIOComponent::fixedSolverProgram() { return SolverProgram::fixedPath(); }

QString CCircuitFileIOComponent::shippedSolverProgram()
{
    return SolverProgram::shippedPath(Zef::Application::applicationRoot());
}

QString CCircuitFileIOComponent::solverProgram() { return SolverProgram::find(Zef::Application::applicationRoot()); }

// True from the moment runSolver() has made the process, even before the engine has started, until
// it is released or stopped.
bool CCircuitFileIOComponent::isRunning() const { return d->process; }

QObject* CCircuitFileIOComponent::containerObject() { return this; }

// "circuitFile" and "controller" give the shared objects, while each request for a writer makes a
// new one with this component as its parent. Unknown names give null.
QObject* CCircuitFileIOComponent::fetchObject(const QString& completeName) const
{
    auto* self = const_cast<CCircuitFileIOComponent*>(this);
    const QString last = lastPart(completeName);
    if (last == QLatin1String("controller"))
        return self;
    if (last == QLatin1String("circuitFile"))
        return d->file;
    if (last == QLatin1String("headerPartWriter"))
        return new CCircuitFileHeaderPartWriter(self);
    if (last == QLatin1String("circuitBlockWriter"))
        return new CCircuitBlockWriter(self);
    return nullptr;
}

// The widgets are made at the first request and handed out again afterwards. If one was destroyed
// meanwhile, its QPointer is null and the next request makes a new one.
QWidget* CCircuitFileIOComponent::fetchWidget(const QString& completeName) const
{
    const QString last = lastPart(completeName);
    if (last == QLatin1String("circuitFileViewer")) {
        if (!d->viewer) {
            d->viewer = new CCircuitFileViewer;
            d->viewer->setCircuitFile(d->file);
        }
        return d->viewer;
    }
    if (last == QLatin1String("solverOutput")) {
        if (!d->pane)
            d->pane = new CSolverOutputPane;
        return d->pane;
    }
    return nullptr;
}

// Unparents the child rather than letting its old parent delete it, since the destructor deletes
// the viewer and the pane itself.
void CCircuitFileIOComponent::addChildWidget(QWidget*, QWidget* child, const QString&)
{
    if (child)
        child->setParent(nullptr);
}

// Registers the found objects that really implement the writer interface; others found under the
// name are passed over.
void CCircuitFileIOComponent::addPartWritersOf(const QString& name)
{
    QStringList names;
    const QList<QObject*> writers = findObjects(name, names);
    for (QObject* object : writers)
        if (auto* writer = qobject_cast<ICircuitFilePartWriter*>(object))
            d->file->addPartWriter(writer);
}

// Serves components created later than creationAnnounced(). The component's name before the dot
// limits the search to its own writers, so those of other components are not added again.
void CCircuitFileIOComponent::componentCreated(Zef::AbstractComponent* comp)
{
    if (comp)
        addPartWritersOf(comp->componentName() + QStringLiteral(".ICircuitFilePartWriter"));
}

// The writers have to leave the file before their component is gone: partWriter() would go on
// handing them out, and createCircuitFile() would pass them to new files.
void CCircuitFileIOComponent::componentDestroyed(Zef::AbstractComponent* comp)
{
    if (!comp)
        return;
    QStringList names;
    const QList<QObject*> writers = findObjects(comp->componentName() + QStringLiteral(".ICircuitFilePartWriter"), names);
    for (QObject* object : writers)
        if (auto* writer = qobject_cast<ICircuitFilePartWriter*>(object))
            d->file->removePartWriter(writer);
    // The three graph fields describe one object and are cleared together, after which
    // graphSystem() returns null.
    if (comp == d->graphComponent) {
        d->graph = nullptr;
        d->graphObject = nullptr;
        d->graphComponent = nullptr;
    }
}

// Runs when the other components can be searched. A missing one is no error: its field keeps its
// value and the features that need it are skipped.
void CCircuitFileIOComponent::creationAnnounced()
{
    addPartWritersOf(QStringLiteral("ICircuitFilePartWriter"));
    // The circuit is kept in the file only; runSolver() takes it from there, and refuses to run
    // while none is set.
    if (auto* solver = qobject_cast<ICircuitSolver*>(findObject(QStringLiteral("ICircuitSolver"))))
        d->file->setCircuit(solver->circuit());
    if (auto* defaults = qobject_cast<IDefaultPropertyManager*>(findObject(QStringLiteral("IDefaultPropertyManager"))))
        CCircuitBlockWriter::setDefaultPropertyManager(defaults);

    Zef::AbstractComponent* graphComponent = nullptr;
    QObject* graphObject = findObject(QStringLiteral("IGraphSystem"), &graphComponent);
    if (auto* graph = qobject_cast<IGraphSystem*>(graphObject)) {
        d->graph = graph;
        d->graphObject = graphObject;
        d->graphComponent = graphComponent;
    }

    QObject* projectExtObject = findObject(QStringLiteral("IProjectExt"));
    if (auto* projectExt = qobject_cast<IProjectExt*>(projectExtObject)) {
        d->projectExt = projectExt;
        d->projectExtObject = projectExtObject;
        if (d->viewer)
            d->viewer->setProjectExt(projectExt);
    }
    if (projectExtObject) {
        // The connections are made by signal name because the object is known here only as a
        // QObject. UniqueConnection keeps a second announcement from calling the slots twice, and
        // the second signal is looked up first because not every project object need have it.
        connect(projectExtObject, SIGNAL(projectCleared()), this, SLOT(slotProjectCleared()), Qt::UniqueConnection);
        // files made for remote runs read the same model folders as a local run
        if (projectExtObject->metaObject()->indexOfSignal("currentProjectFileNameChanged(QString)") >= 0)
            connect(projectExtObject, SIGNAL(currentProjectFileNameChanged(QString)), this,
                    SLOT(slotProjectFileChanged()), Qt::UniqueConnection);
    }
    // Called directly because a project may have been opened before the connection above existed,
    // and its signal would have been missed.
    slotProjectFileChanged();
    if (auto* project = qobject_cast<IProject*>(findObject(QStringLiteral("IProject"))))
        if (d->viewer)
            d->viewer->setProject(project);

    // Brings the solver output to the front of the bottom dock, but only if the dock holds tabs
    // and the pane is one of them.
    if (d->pane) {
        auto* dock = qobject_cast<QDockWidget*>(findObject(QStringLiteral("MainWindowComponent.bottomDockArea")));
        auto* tabs = dock ? qobject_cast<QTabWidget*>(dock->widget()) : nullptr;
        if (tabs && tabs->indexOf(d->pane) >= 0)
            tabs->setCurrentWidget(d->pane);
    }
    updateSolverActions();
}

// "Run Solver" while no solver runs, "Stop Solver" while one does.
void CCircuitFileIOComponent::updateSolverActions()
{
    // Both actions follow d->process, so callers must change that pointer before they call this.
    // An action that does not exist yet is skipped.
    if (QAction* run = fetchAction(QStringLiteral("CCircuitFileIOComponent.runSolver")))
        run->setEnabled(!d->process);
    if (QAction* stop = fetchAction(QStringLiteral("CCircuitFileIOComponent.stopSolver")))
        stop->setEnabled(d->process != nullptr);
}

void CCircuitFileIOComponent::initializeComponent()
{
    if (QMainWindow* window = mainWindow())
        connect(window, SIGNAL(workspaceWidgetActivated(QWidget*)), this, SLOT(on_workspaceWidgetActivated(QWidget*)),
                Qt::UniqueConnection);
}

void CCircuitFileIOComponent::finalizeComponent() {}

void CCircuitFileIOComponent::justActivated() {}

void CCircuitFileIOComponent::on_workspaceWidgetActivated(QWidget* widget)
{
    // The test for null matters while no viewer has been made: null would equal the null viewer
    // and make the component active.
    setActive(widget && widget == d->viewer);
}

void CCircuitFileIOComponent::slotProjectFileChanged()
{
    d->file->setModelFolders(CircuitRunSupport::modelFolders(d->project()));
}

void CCircuitFileIOComponent::slotProjectCleared()
{
    // The graphs show results of the project that is going away, so the windows are closed and the
    // graph system is given an empty file name.
    if (IGraphSystem* graph = graphSystem()) {
        graph->closeAllOpenGraphWindows();
        graph->loadCircuitFile(QString());
    }
    // The output of the last project's run goes with it; a run still going keeps its own.
    if (d->pane && !d->process)
        d->pane->clearPane();
}

QString CCircuitFileIOComponent::productName() const { return QStringLiteral("Circuit File"); }
QString CCircuitFileIOComponent::organization() const { return QStringLiteral("Kestrin"); }
QImage CCircuitFileIOComponent::programLogo() const { return QImage(); }
QString CCircuitFileIOComponent::version() const { return QStringLiteral("2.0"); }
QString CCircuitFileIOComponent::shortDescription() const
{
    return QStringLiteral("Helps view Tarvel circuit file for the current circuit within the IDE.");
}
QString CCircuitFileIOComponent::homepage() const { return QString(); }
QString CCircuitFileIOComponent::bugAddress() const { return QString(); }
QList<Zef::AboutPerson> CCircuitFileIOComponent::authors() const { return {}; }
QList<Zef::AboutPerson> CCircuitFileIOComponent::credits() const { return {}; }
QString CCircuitFileIOComponent::license() const { return QString(); }
QString CCircuitFileIOComponent::copyrightStatement() const { return QString(); }

// Gives a second file with the model folders and the very same writer objects as the shared one,
// not copies of them. No circuit is set here, and the file has no parent, so it is the caller who
// must set the one and delete the other.
ICircuitFile* CCircuitFileIOComponent::createCircuitFile()
{
    auto* file = new CCircuitFile;
    file->setModelFolders(d->file->modelFolders());
    const int count = d->file->partWriterCount();
    for (int i = 0; i < count; ++i)
        file->addPartWriter(d->file->partWriter(i));
    return file;
}

QSyntaxHighlighter* CCircuitFileIOComponent::createSyntaxHighlighter(QTextDocument* document)
{
    return document ? new CCircuitFileSyntaxHighlighter(document) : nullptr;
}

QSyntaxHighlighter* CCircuitFileIOComponent::createSyntaxHighlighter(QTextEdit* edit)
{
    return edit ? createSyntaxHighlighter(edit->document()) : nullptr;
}

QStringList CCircuitFileIOComponent::outputFilePaths() const { return d->outputFiles; }

// ---- the solver run ----

void CCircuitFileIOComponent::appendToPane(const QString& text)
{
    if (d->pane)
        d->pane->appendEntry(text);
}

// False means that no run was opened and no signal will follow. True means that one was opened,
// even if the engine could not start: the outcome then comes through solverFinished or
// solverAborted. All checks come before the process is made, so an early return leaves nothing to
// undo.
bool CCircuitFileIOComponent::runSolver()
{
    TimingTrace::mark("run action");
    if (d->pane)
        d->pane->clearPane();
    if (d->process) {
        qDebug("Another instance of the solver is already running");
        return false;
    }
    ICircuit* circuit = d->file->circuit();
    if (!circuit) {
        qDebug("No circuit in current project");
        return false;
    }
    // Tested before the checks below, so that an empty circuit gets this plain advice rather than
    // a message about its missing ground.
    if (circuit->elementCount() == 0) {
        const QString empty = QStringLiteral("The circuit is empty: place at least one element on the canvas "
                                             "before running the solver.");
        appendToPane(empty);
        Zef::Prompts::warning(componentHostWidget(), QStringLiteral("Circuit Error"), empty);
        return false;
    }
    const QStringList refusals = circuitRunRefusals(circuit);
    if (!refusals.isEmpty()) {
        for (const QString& line : refusals)
            appendToPane(line);
        Zef::Prompts::warning(mainWindow(), QStringLiteral("Circuit Error"),
                              QStringLiteral("The solver was not run: these elements cannot be used as they stand. "
                                             "Reconnect or remove them.\n\n")
                                  + refusals.join(QLatin1Char('\n')));
        return false;
    }
    const QString groundError = CircuitRunSupport::groundError(circuit);
    if (!groundError.isEmpty()) {
        Zef::Prompts::critical(mainWindow(), QStringLiteral("Invalid circuit"), groundError);
        return false;
    }

    // Cleared for each run and filled again only on success, so after a failed run
    // outputFilePaths() is empty instead of naming older results.
    d->outputFiles.clear();
    QString folderProblem;
    // circuitFilePath() drops the reason when a folder cannot be used, so the choice is made again
    // here with a place for it. The result is kept for the whole run: on_finished() finds tmp.in
    // through it even if the path setting has changed meanwhile.
    d->runFolder = WritableFolder::choose(circuitFilePath(), &folderProblem);
    if (!folderProblem.isEmpty()) {
        appendToPane(folderProblem);
        Zef::Prompts::warning(componentHostWidget(), QStringLiteral("Circuit Error"),
                              QStringLiteral("The solver input file cannot be written. ") + folderProblem);
        return false;
    }
    const QString input = d->runFolder + QStringLiteral("/tmp.in");
    d->file->setModelFolders(CircuitRunSupport::modelFolders(d->project()));
    d->file->writeCircuitFile(input);
    TimingTrace::mark("circuit file written");
    // Part writers report faults through notifyError() and go on writing, as the header writer
    // does, so the errors can be judged only after the whole file is written. The engine is not
    // started on such a file.
    const QStringList errors = d->file->errors();
    if (!errors.isEmpty()) {
        for (const QString& error : errors)
            appendToPane(error);
        Zef::Prompts::warning(componentHostWidget(), QStringLiteral("Circuit Error"),
                                  QStringLiteral("Error(s) were encountered while generating the circuit file. "
                                                 "Please view the 'Solver Output' tab for details"));
        return false;
    }

    // The project copy, for a project that has a file.
    const QString projectFile = d->project() ? d->project()->currentProjectFileName() : QString();
    const QString base = CircuitRunSupport::projectBaseName(projectFile);
    // The base name amp gives a copy amp.in beside tmp.in. A project called tmp is left out
    // because its copy would be the input file itself.
    if (!base.isEmpty() && base != QLatin1String("tmp")) {
        const QString copy = d->runFolder + QLatin1Char('/') + base + QStringLiteral(".in");
        QByteArray bytes;
        QString error;
        // The copy is made from the bytes just written, so both files agree. Whether reading or
        // saving fails, the error text is only logged and the run goes on, as the engine reads
        // tmp.in and not the copy.
        if (Zef::RegularFile::read(input, &bytes, &error, MaxCircuitFileTextSize))
            error = Zef::saveFile(copy, bytes, Zef::LinkPolicy::Refuse);
        if (!error.isEmpty())
            qWarning().noquote() << QStringLiteral("The project copy %1 could not be written: %2").arg(copy, error);
    }

    auto* process = new SolverProcess(this);
    // Set before the connections and the start, because the slots for output and errors look at
    // d->process and do nothing useful while it is null.
    d->process = process;
    updateSolverActions();
    connect(process, &QProcess::started, this, &CCircuitFileIOComponent::on_started);
    connect(process, &QProcess::stateChanged, this, &CCircuitFileIOComponent::on_stateChanged);
    connect(process, &QProcess::readyReadStandardOutput, this, &CCircuitFileIOComponent::on_readyReadStandardOutput);
    connect(process, &QProcess::readyReadStandardError, this, &CCircuitFileIOComponent::on_readyReadStandardError);
    connect(process, &QProcess::errorOccurred, this, &CCircuitFileIOComponent::on_error);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &CCircuitFileIOComponent::on_finished);

    if (d->pane)
        d->pane->clearPane();
    process->setWorkingDirectory(d->runFolder);
    appendToPane(QStringLiteral("CWD = ") + d->runFolder);
    // What the last run left must go before the start: an old completed flag could pass a failed
    // run off as finished, and old tails could be joined to the new output.
    d->completed = false;
    d->markerTail.clear();
    d->lineTail.clear();
    d->cutNotes.clear();
    d->errorTail.clear();

    const QString program = d->option == 0 ? solverProgram() : QString();
    // When no program was found, the pane names the fixed path instead, so that the failure below
    // can be traced to a place.
    const QString shown = d->option == 0 ? (program.isEmpty() ? fixedSolverProgram() : program) : QString();
    appendToPane(shown.isEmpty() ? QString() : shown + QStringLiteral(" tmp.in"));
    // where and what ran stay in sight however long the run prints
    if (d->pane)
        d->pane->pinLines();

    // Both flags must be set before the start, which can fail at once and reach endRun() from
    // inside start(). Without runOpen that end would be dropped; without inRunSolver the caller
    // would hear of it before runSolver() had returned.
    d->runOpen = true;
    d->inRunSolver = true;
    if (program.isEmpty()) {
        // No process is started, so its failure is reported by hand, and the run ends by the same
        // path as a real failed start.
        on_error(QProcess::FailedToStart);
    } else {
        process->start(program, {QStringLiteral("tmp.in")}, QIODevice::ReadWrite);
        // If start() failed at once, on_error() has already released the process and there is
        // nothing to wait for. The local pointer is still valid then, since releaseProcess()
        // deletes it later. The wait lasts at most 30000 ms, that is 30 seconds.
        if (d->process == process)
            process->waitForStarted(30000);
    }
    d->inRunSolver = false;
    return true;
}

// The third state, NotRunning, is passed over: on_error() and on_finished() write about the end.
void CCircuitFileIOComponent::on_stateChanged(QProcess::ProcessState state)
{
    if (state == QProcess::Starting)
        appendToPane(QStringLiteral("Tarvel Solver Starting"));
    else if (state == QProcess::Running)
        appendToPane(QStringLiteral("Tarvel Solver Running"));
}

void CCircuitFileIOComponent::on_started()
{
    TimingTrace::mark("solver started");
    appendToPane(QStringLiteral("Tarvel Solver Started"));
    // Override cursors are stacked, so each one set needs exactly one restore. The flag keeps that
    // balance between here, on_finished(), endRun() and the destructor.
    if (!d->waitCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        d->waitCursor = true;
    }
    emit solverStarted();
}

// The engine's notes of output files cut at their line limit ("note: the output file ...
// was cut ..."), which the run's end tells again in a box.
void CCircuitFileIOComponent::collectCutNotes(const QString& chunk)
{
    static const QString Head = QStringLiteral("note: the output file ");
    // The unfinished line of the last chunk is put in front, so a note split over two reads is
    // seen whole. The piece after the last line break is kept for the next call; it is empty when
    // the chunk ends with a break.
    QStringList lines = (d->lineTail + chunk).split(QLatin1Char('\n'));
    d->lineTail = lines.takeLast().right(4096); // a note is far shorter
    for (const QString& line : qAsConst(lines))
        if (line.startsWith(Head) && line.contains(QLatin1String(" was cut ")))
            d->cutNotes.append(line.mid(6).trimmed());
}

void CCircuitFileIOComponent::on_readyReadStandardOutput()
{
    if (!d->process)
        return;
    const QString raw = decode(d->process->readAllStandardOutput());
    // the marker may be split over reads
    const QString joined = d->markerTail + raw;
    // The marker has 25 characters, so 24 are kept: enough to complete one that is cut anywhere,
    // too few to hold a whole one and find it a second time. This happens before the return for
    // blank text, so that no chunk is lost to the search.
    d->markerTail = joined.right(Marker.size() - 1);
    collectCutNotes(raw);
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return;
    d->completed = joined.contains(Marker);
    appendToPane(text);
    emit solverStandardOutput(text);
}

// Reads what waits on the error channel, shows it and returns it. A process that was never opened
// has nothing to read, which gives empty text; the "ERROR: " line and the signal follow all the
// same.
QString CCircuitFileIOComponent::relayErrorOutput()
{
    QString text = d->process && d->process->isOpen() ? decode(d->process->readAllStandardError()) : QString();
    // Takes off one line end only, two characters for "\r\n" and one for "\n"; blank lines before
    // it stay.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(text.endsWith(QLatin1String("\r\n")) ? 2 : 1);
    appendToPane(QStringLiteral("ERROR: ") + text);
    // Keeps the last 1000 characters, which on_finished() shows as the engine's own reason for a
    // failure. Blank output is left out, so it cannot push the reason away.
    if (!text.trimmed().isEmpty())
        d->errorTail = (d->errorTail + QLatin1Char('\n') + text.trimmed()).right(1000);
    emit solverErrorOutput(text);
    return text;
}

void CCircuitFileIOComponent::on_readyReadStandardError()
{
    if (d->process)
        relayErrorOutput();
}

// Waiting error output is relayed first, while the process still exists. Except for a crash, an
// error ends the run here, and the process is killed even if it was still going, as it may be
// after a read or write error.
void CCircuitFileIOComponent::on_error(QProcess::ProcessError error)
{
    if (d->process)
        relayErrorOutput();
    QString text;
    switch (error) {
    case QProcess::FailedToStart: text = QStringLiteral("Tarvel Solver failed to start"); break;
    case QProcess::Crashed: text = QStringLiteral("Tarvel Solver crashed"); break;
    case QProcess::Timedout: text = QStringLiteral("Tarvel Solver timed out"); break;
    case QProcess::ReadError: text = QStringLiteral("Tarvel Solver Read Error!!"); break;
    case QProcess::WriteError: text = QStringLiteral("Tarvel Solver Write Error!!"); break;
    case QProcess::UnknownError: text = QStringLiteral("Tarvel Solver Unknown Error!!"); break;
    }
    if (!text.isEmpty())
        appendToPane(text);
    // a crash is followed by the end of the process, which ends the run
    if (error == QProcess::Crashed)
        return;
    // Released before the end is told, so a listener that asks isRunning() gets false.
    releaseProcess();
    endRun(false, false, text);
}

// Success needs a normal exit, code 0 and the completion marker together. A crash and any other
// outcome both end as failed runs, but only the last opens a box with the engine's reason.
void CCircuitFileIOComponent::on_finished(int code, QProcess::ExitStatus status)
{
    TimingTrace::mark("solver finished");
    if (d->waitCursor) {
        QApplication::restoreOverrideCursor();
        d->waitCursor = false;
    }
    if (status == QProcess::CrashExit) {
        appendToPane(QStringLiteral("Tarvel Solver Crashed"));
        releaseProcess();
        endRun(false, false, QStringLiteral("TARVEL Solver Crashed"));
    } else if (d->completed && code == 0) {
        const QString input = d->runFolder + QStringLiteral("/tmp.in");
        QByteArray bytes;
        // Filled before endRun(), because solverFinished is usually emitted from inside that call
        // and its listeners may ask for outputFilePaths() at once.
        if (Zef::RegularFile::read(input, &bytes, nullptr, MaxCircuitFileTextSize))
            d->outputFiles = CircuitRunSupport::outputFiles(bytes, QFileInfo(input).absolutePath());
        releaseProcess();
        endRun(false, true, QString());
        // The engine completes a block that names nothing to write, leaving an empty file.
        for (const OutputFileEntry& entry : scanOutputBlocks(readCircuitFileText(input), QFileInfo(input).absolutePath()))
            if (entry.variableCount == 0)
                appendToPane(QStringLiteral("The output block of %1 names no output variable: the file holds no results.")
                                 .arg(entry.fileName));
        appendToPane(QStringLiteral("Finished"));
        if (!d->cutNotes.isEmpty()) {
            QStringList told = d->cutNotes;
            // Only the copy for the box gets capitals; the pane shows the notes as collected. A
            // note cannot be empty here, as collectCutNotes() takes only lines with its fixed
            // beginning, so its first character exists.
            for (QString& note : told)
                note[0] = note.at(0).toUpper();
            const QString text = told.join(QStringLiteral(".\n"));
            appendToPane(QStringLiteral("Output cut at its line limit: ") + d->cutNotes.join(QStringLiteral("; ")));
            Zef::Prompts::notice(mainWindow(), QMessageBox::Warning, QStringLiteral("Output Cut"),
                                 QStringLiteral("The run completed, but not all its results were written.\n\n") + text
                                     + QLatin1Char('.'));
        }
        // Done last, when the results are complete. Without a graph system the run still counts as
        // finished.
        if (IGraphSystem* graph = graphSystem()) {
            graph->loadCircuitFile(input);
            if (d->graphComponent)
                d->graphComponent->setActive(true);
        }
    } else {
        releaseProcess();
        endRun(false, false, QStringLiteral("TARVEL Solver reported error in circuit."));
        // The engine's own reason where it gave one (a full disk is no fault of the circuit).
        const QString reason = d->errorTail.trimmed();
        Zef::Prompts::warning(mainWindow(), QStringLiteral("Solver Error"),
                              reason.isEmpty()
                                  ? QStringLiteral("The solver could not evaluate the circuit properly. No output was "
                                                   "generated.\n\nPlease check the output dump in the solver output "
                                                   "tab for more information.")
                                  : QStringLiteral("The solver stopped with an error (exit code %1):\n\n%2\n\nThe "
                                                   "'Solver Output' tab shows the whole run.")
                                        .arg(code)
                                        .arg(reason));
    }
}

// May be called with no process and then does nothing. The pointer is cleared first, since
// updateSolverActions() reads it to enable the run action again. deleteLater() is needed because
// this is reached from the process's own signals, where deleting it at once would pull it away
// under its caller.
void CCircuitFileIOComponent::releaseProcess()
{
    SolverProcess* process = d->process;
    d->process = nullptr;
    if (!process)
        return;
    updateSolverActions();
    // a released process reports nothing more, and leaves nothing running
    process->disconnect(this);
    process->killGroup();
    process->deleteLater();
}

// The one place where a run's end is told. runOpen makes sure of once per run: a second call for
// the same run returns at once. The cursor is restored before listeners are called, so a box they
// open does not show the wait cursor.
void CCircuitFileIOComponent::endRun(bool aborted, bool success, const QString& message)
{
    if (!d->runOpen)
        return;
    d->runOpen = false;
    if (d->waitCursor) {
        QApplication::restoreOverrideCursor();
        d->waitCursor = false;
    }
    // Captures the message by value because the queued call runs after this method has returned
    // and its reference is gone.
    auto tell = [this, aborted, success, message] {
        if (aborted)
            emit solverAborted();
        else
            emit solverFinished(success, message);
    };
    // Queued, the call waits for the event loop, so the caller of runSolver() has its result
    // before the signal comes.
    if (d->inRunSolver)
        QMetaObject::invokeMethod(this, tell, Qt::QueuedConnection);
    else
        tell();
}

void CCircuitFileIOComponent::stopSolver()
{
    if (!d->process) {
        Zef::Prompts::information(mainWindow(), QStringLiteral("Error"), QStringLiteral("No solver process to stop"));
        return;
    }
    if (Zef::Prompts::question(mainWindow(), QStringLiteral("Stop Solver Confirmation"),
                               QStringLiteral("Do you want to stop running the solver?"),
                               QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    SolverProcess* process = d->process;
    d->process = nullptr;
    updateSolverActions();
    // Disconnected before the kill; otherwise the killed engine would reach on_finished() and be
    // told as a crash.
    process->disconnect(this);
    // The engine and every process it started.
    process->killGroup();
    delete process;
    appendToPane(QStringLiteral("Solver terminated..."));
    // With the slots disconnected nothing else would close the run: this restores the cursor and
    // emits solverAborted instead of solverFinished.
    endRun(true, false, QString());
}
