/*
 * Drives a remote run as a chain of web-service calls: validate, send the input, poll the status,
 * download, clean up, plot. Sending and polling are asynchronous and come back through
 * webServiceCallFinished; validation, downloads and the final clean-up wait in place while events
 * keep flowing. A cancel can therefore arrive in the middle of a method, so m_run is compared
 * after such waits and a changed number ends the step. m_waitCursor says whether something is
 * followed and m_nested how many waits are still on the stack; the controls return when both are
 * clear.
 */
#include "UseRemoteSolverDialog.h"
#include "ui_UseRemoteSolverDialog.h"

#include <Base64Pieces.h>
#include <LogExcerpt.h>
#include <MissingProvider.h>
#include <SolverOutputFiles.h>
#include <WebServiceCall.h>

#include <ICircuitFile.h>
#include <ICircuitSolver.h>
#include <IGraphSystem.h>
#include <ISolverOutputPane.h>
#include <Zef/AbstractComponent.h>
#include <Zef/ObjectIterator.h>
#include <Zef/Prompts.h>
#include <Zef/SaveFile.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTextEdit>
#include <QThread>
#include <QTimerEvent>

namespace
{
const QString CircuitFileName = QStringLiteral("__circuitFile__");
const QString PaneName = QStringLiteral("CCircuitFileIOComponent.solverOutput");
const QString InputFile = QStringLiteral("tmp.in");

// The solver input file creator, looked up again when it went.
QPointer<QObject> s_creatorObject;
// The interface pointer cannot tell when its object dies, so s_creatorObject watches the object
// and this is used only while that one is set.
ICircuitFileCreator* s_creator = nullptr;

ICircuitFileCreator* circuitFileCreator()
{
    if (!s_creatorObject) {
        // Cleared before the search, so that finding nothing does not leave a pointer into the
        // destroyed creator.
        s_creator = nullptr;
        Zef::ObjectIterator it;
        for (QObject* object = it.firstObject(); object; object = it.nextObject()) {
            if (auto* creator = qobject_cast<ICircuitFileCreator*>(object)) {
                s_creator = creator;
                s_creatorObject = object;
                break;
            }
        }
    }
    return s_creatorObject ? s_creator : nullptr;
}

// The end of a result kept as text (the exit code, the end of the error output).
constexpr int TextKept = 4000;

// Base64 decoded per piece: a multiple of four characters.
constexpr int DecodePiece = 4 << 20;

// A result that failed leaves no file of its name: an earlier run's regular file goes.
// Whatever else stands there (a pipe, a device, a folder, a link) the saver refused, and it stays.
void removeFailedResult(const QString& path)
{
    const QFileInfo info(path);
    // The link test is needed because isFile() follows links and is true for a link to a regular
    // file.
    if (!info.isSymLink() && info.isFile())
        QFile::remove(path);
}

// A result decoded from Base64 up to its first zero byte, piece by piece, each piece
// written to the file as it comes and kept in the front of the Base64's own bytes: a
// result costs its Base64 size once. The file appears only when it is whole; a
// failure leaves none.
SavedResult saveResult(QVariant& base64, const QString& path, bool printed, bool wantText)
{
    // The outcome is split in two: error means the reply was unusable, writeError that the file
    // could not be written. Both empty means the result was saved.
    SavedResult saved;
    if (base64.type() != QVariant::String && base64.type() != QVariant::ByteArray) {
        saved.error = QStringLiteral("the reply holds no \"base64\" text");
        return saved;
    }
    // Base64 is plain ASCII, so the Latin-1 conversion of a string reply loses nothing.
    QByteArray bytes = base64.type() == QVariant::ByteArray ? base64.toByteArray() : base64.toString().toLatin1();
    // Drops the caller's reference to the data, so that decoding in place need not copy a shared
    // buffer.
    base64 = QVariant();
    Base64Pieces::Result decoded = Base64Pieces::Result::Done;
    const QString error = Zef::saveFileInPieces(
        path,
        [&](const Zef::PieceWriter& write) {
            // The verdict is kept outside the lambda because the saver returns only an error text,
            // which could not tell bad Base64 from a failed write. A full piece of 4194304
            // characters decodes to 3145728 bytes.
            decoded = Base64Pieces::decode(bytes, DecodePiece, write);
            return decoded == Base64Pieces::Result::NotBase64 ? QStringLiteral("no Base64") : QString();
        },
        Zef::LinkPolicy::Refuse);
    if (decoded == Base64Pieces::Result::NotBase64) {
        saved.error = QStringLiteral("the reply's \"base64\" is no Base64");
        return saved;
    }
    saved.writeError = error;
    if (printed)
        saved.excerpt = LogExcerpt::ofLatin1(bytes, path);
    // Keeps the tail: of 10000 bytes, the last 4000 remain.
    if (wantText)
        saved.text = QString::fromLatin1(bytes.size() > TextKept ? bytes.right(TextKept) : bytes);
    return saved;
}

// A name the run directory may hold as an output file: one plain name that the
// sent text's output blocks name, and none of the run's own files.
QString refusedOutputName(const QString& name, const QStringList& expected)
{
    // These names are refused even when the circuit names them as outputs, as a download would
    // replace the run's input or its fixed results.
    static const QStringList own = {InputFile, QStringLiteral("stdout"), QStringLiteral("stderr"),
                                    QStringLiteral("exitcode")};
    // The name becomes part of a path in the run directory, so separators and the dot names, which
    // could lead out of it, are refused. Both kinds of slash are refused on every platform.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')))
        return QStringLiteral("it is not a plain file name");
    if (own.contains(name))
        return QStringLiteral("it is a file of the run itself");
    if (!expected.contains(name))
        return QStringLiteral("the circuit file names no such output file");
    // An empty answer means the name is accepted.
    return QString();
}
} // namespace

UseRemoteSolverDialog::UseRemoteSolverDialog(QWidget* parent) : QDialog(parent), m_ui(new Ui_UseRemoteSolverDialog)
{
    m_ui->setupUi(this);
    // Stays disabled until a validation succeeds.
    m_ui->grpRemoteSolverExecution->setEnabled(false);
    m_ui->txtRemoteSolverOutput->setMaximumBlockCount(MaximumLogLines);
}

UseRemoteSolverDialog::~UseRemoteSolverDialog()
{
    // The override cursor belongs to the whole application, so a dialog destroyed while waiting
    // must take its own back.
    setWaitCursor(false);
    delete m_ui;
}

void UseRemoteSolverDialog::setEndpoint(const QString& endpoint)
{
    m_ui->txtRemoteSolverURL->setText(endpoint);
    // Needed besides the textChanged slot, because the field emits no signal when the new endpoint
    // equals the text it already holds.
    m_ui->grpRemoteSolverExecution->setEnabled(false);
}

void UseRemoteSolverDialog::setWaitCursor(bool on)
{
    // Qt stacks override cursors, so pushes and pops must balance. Two calls with true push one
    // cursor, and a false without a true before it pops none.
    if (on == m_waitCursor)
        return;
    m_waitCursor = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// The button follows the cursor: "Cancel" while something waits, else "Close".
void UseRemoteSolverDialog::setWaiting(bool on)
{
    setWaitCursor(on);
    m_ui->cmdCancel->setText(on ? QStringLiteral("Cancel") : QStringLiteral("Close"));
    m_ui->cmdCancel->setToolTip(on ? QStringLiteral("Stop waiting: the run is ended on the service")
                                   : QStringLiteral("Close this window"));
}

void UseRemoteSolverDialog::on_cmdCancel_clicked()
{
    if (m_waitCursor)
        cancelWaiting();
    else
        QDialog::reject();
}

void UseRemoteSolverDialog::cancelWaiting()
{
    if (!m_waitCursor)
        return;
    // Taken first, so that whatever the cancelled calls set going already finds its run stale.
    ++m_run;
    m_pollTimer.stop();
    // Calls waited for in place have no parent, so the search through the children below does not
    // reach them.
    if (m_waiting)
        m_waiting->cancel();
    for (WebServiceCall* call : findChildren<WebServiceCall*>(QString(), Qt::FindDirectChildrenOnly))
        call->cancel();
    // Must come before endRun(), which clears m_runId. With no id yet, because runSolver has not
    // answered, there is nothing to name in a clean-up.
    if (!m_runId.isEmpty())
        cleanupCancelledRun(m_runId);
    log(QStringLiteral("Cancelled."));
    endRun();
}

void UseRemoteSolverDialog::cleanupCancelledRun(const QString& procid)
{
    // It gets no parent, so neither the cancel loop over the dialog's children nor the dialog's
    // destruction ends it.
    auto* call = new WebServiceCall; // deletes itself at its end
    call->setUrl(QUrl(m_ui->txtRemoteSolverURL->text().trimmed()));
    call->setMethodName(QStringLiteral("solverCleanup"));
    call->addParameter(QStringLiteral("procid"), procid);
    call->setDeadline(10000);
    call->go();
}

void UseRemoteSolverDialog::updateControls()
{
    // After a cancel the cursor is already back while the cancelled wait may still be on the
    // stack. Enabling the controls then would let a new run start inside the old one.
    const bool idle = m_nested == 0 && !m_waitCursor;
    m_ui->grpRemoteSolverLocation->setEnabled(idle);
    m_ui->cmdRunSolver->setEnabled(idle);
}

void UseRemoteSolverDialog::reject()
{
    cancelWaiting();
    QDialog::reject();
}

void UseRemoteSolverDialog::log(const QString& text)
{
    m_ui->txtRemoteSolverOutput->appendPlainText(text);
    // Looked up on the first line logged and again if the pane was destroyed. A newly found pane
    // is emptied once, before its first entry; without a pane the text goes only to the dialog's
    // log.
    if (!m_outputPane) {
        Zef::ObjectIterator it(PaneName.section(QLatin1Char('.'), 0, 0));
        for (QObject* object = it.firstObject(); object; object = it.nextObject()) {
            if (it.currentObjectName() == PaneName) {
                m_outputPane = qobject_cast<QTextEdit*>(object);
                break;
            }
        }
        if (auto* pane = qobject_cast<ISolverOutputPane*>(m_outputPane))
            pane->clearPane();
        else if (m_outputPane)
            m_outputPane->clear();
    }
    if (auto* pane = qobject_cast<ISolverOutputPane*>(m_outputPane))
        pane->appendEntry(text);
    else if (m_outputPane)
        m_outputPane->append(text);
}

// The parent decides how the call is used. With one, it runs asynchronously and reports to
// webServiceCallFinished. Without one, the caller owns it and waits in place, so automatic
// deletion is off and the reply can still be read after the wait.
WebServiceCall* UseRemoteSolverDialog::newCall(const QString& method, QObject* parent)
{
    auto* call = new WebServiceCall(parent);
    call->setUrl(QUrl(m_ui->txtRemoteSolverURL->text().trimmed()));
    call->setMethodName(method);
    if (!parent)
        call->setAutoDelete(false);
    else
        connect(call, &WebServiceCall::finished, this, &UseRemoteSolverDialog::webServiceCallFinished);
    return call;
}

void UseRemoteSolverDialog::waitInPlace(WebServiceCall* call)
{
    // Lets cancelWaiting() reach the call while goAndWait() is still on the stack.
    m_waiting = call;
    ++m_nested;
    call->goAndWait();
    --m_nested;
    m_waiting = nullptr;
    // If a cancel came during the wait, its own updateControls() saw m_nested above zero and left
    // the controls disabled, so they are restored here. While the cursor is still on, the run goes
    // on and they stay disabled.
    if (m_nested == 0 && !m_waitCursor)
        updateControls();
}

void UseRemoteSolverDialog::on_txtRemoteSolverURL_textChanged(const QString&)
{
    // A validation holds only for the URL it was made with.
    m_ui->grpRemoteSolverExecution->setEnabled(false);
}

void UseRemoteSolverDialog::on_cmdValidateRemoteSolver_clicked()
{
    QScopedPointer<WebServiceCall> call(newCall(QStringLiteral("solverVersion"), nullptr));
    // A validation takes a number from the same counter as runs, so one cancel mechanism serves
    // both.
    const quint64 run = ++m_run;
    setWaiting(true);
    m_ui->grpRemoteSolverLocation->setEnabled(false);
    waitInPlace(call.data());
    if (isStale(run) && !call->isCancelled())
        return; // cancelled after its reply came
    setWaiting(false);
    updateControls();
    // A cancelled call passes the stale test above on purpose, so that the status label can say so
    // here.
    if (call->isCancelled()) {
        m_ui->lblRemoteSolverURLStatus->setText(QStringLiteral("The validation was cancelled."));
        return;
    }
    if (call->hasError()) {
        m_ui->lblRemoteSolverURLStatus->setText(call->errorString());
        return;
    }
    const QVariantMap result = call->result();
    m_ui->lblRemoteSolverURLStatus->setText(QStringLiteral("Solver %1 Version %2 found!")
                                                .arg(result.value(QStringLiteral("solver_name")).toString(),
                                                     result.value(QStringLiteral("solver_version")).toString()));
    m_ui->grpRemoteSolverExecution->setEnabled(true);
    m_ui->txtRemoteSolverOutput->clear();
}

ICircuitFileExt* UseRemoteSolverDialog::findCircuitFileGenerator()
{
    auto failure = [this]() -> ICircuitFileExt* {
        Zef::Prompts::information(this, QStringLiteral("Internal Error"),
                                  QStringLiteral("Could not file circuit file generation module"));
        return nullptr;
    };
    auto* solver = ZEF_FIND_FIRST(ICircuitSolver);
    ICircuit* circuit = solver ? solver->circuit() : nullptr;
    if (!circuit)
        return failure();
    ICircuitFileCreator* creator = circuitFileCreator();
    if (!creator)
        return failure();
    // The creator's directory becomes the place for tmp.in and for every downloaded result. It is
    // read again for each run, so a changed path takes effect.
    m_runDirectory = s_creatorObject->property("CircuitFilePath").toString();

    // The file object of an earlier run is reused. It is found by its object name among the direct
    // children and only gets the current circuit.
    if (QObject* existing = findChild<QObject*>(CircuitFileName, Qt::FindDirectChildrenOnly)) {
        auto* file = qobject_cast<ICircuitFile*>(existing);
        auto* ext = qobject_cast<ICircuitFileExt*>(existing);
        if (!file || !ext)
            return failure();
        file->setCircuit(circuit);
        return ext;
    }
    ICircuitFile* file = creator->createCircuitFile();
    if (!file)
        return failure();
    QObject* object = file->containerObject();
    file->setCircuit(circuit);
    // The dialog takes ownership, and the name set next is what lets the following run find the
    // object.
    object->setParent(this);
    object->setObjectName(CircuitFileName);
    auto* ext = qobject_cast<ICircuitFileExt*>(object);
    return ext ? ext : failure();
}

bool UseRemoteSolverDialog::writeToFile(const QString& name, const QByteArray& content)
{
    const QString path = QDir(m_runDirectory).absoluteFilePath(name);
    // A link standing at the path is refused instead of written through.
    const QString error = Zef::saveFile(path, content, Zef::LinkPolicy::Refuse);
    if (error.isEmpty())
        return true;
    log(QStringLiteral("Could not open '%1' for writing").arg(name) + QStringLiteral(": ") + error);
    return false;
}

void UseRemoteSolverDialog::on_cmdRunSolver_clicked()
{
    ICircuitFileExt* generator = findCircuitFileGenerator();
    if (!generator) {
        log(QStringLiteral("Cannot generate circuit file"));
        return;
    }
    const QString text = generator->circuitFileContents();
    if (text.isEmpty()) {
        // a part writer reported an error: nothing worth running
        log(QStringLiteral("Cannot generate circuit file"));
        if (auto* file = qobject_cast<ICircuitFile*>(generator->containerObject()))
            for (const QString& error : file->errors())
                log(error);
        return;
    }
    // Kept for the whole run: the same bytes are saved, sent, and later searched for the output
    // names that may be downloaded.
    m_sentText = text.toLatin1();
    if (!QDir().mkpath(m_runDirectory)) {
        log(QStringLiteral("Could not make the run directory '%1'").arg(m_runDirectory));
        return;
    }
    // The local copy must exist before the run is sent, since graphSolverResults() opens it
    // afterwards.
    if (!writeToFile(InputFile, m_sentText))
        return;
    log(QStringLiteral("Generated circuit file"));

    WebServiceCall* call = newCall(QStringLiteral("runSolver"), this);
    call->setType(WebServiceCall::POST);
    call->addParameter(QStringLiteral("cfbase64"), QString::fromLatin1(m_sentText.toBase64()));
    // The new number travels with the call, so a reply arriving after a cancel or a newer run is
    // recognised and dropped.
    call->setProperty("run", ++m_run);

    // Forgets the previous run, so that a cancel before the new id arrives cleans up nothing old
    // and a failure quotes no old error output.
    m_runId.clear();
    m_stderrText.clear();
    m_ui->grpRemoteSolverLocation->setEnabled(false);
    m_ui->cmdRunSolver->setEnabled(false);
    m_ui->lblRunProgress->clear();
    log(QStringLiteral("Issued solve request to remote solver ..."));
    setWaiting(true);
    call->go();
}

// The run is no longer followed: the controls and the cursor come back.
void UseRemoteSolverDialog::endRun()
{
    m_pollTimer.stop();
    m_runId.clear();
    setWaiting(false);
    updateControls();
}

void UseRemoteSolverDialog::runFailed(const QString& why)
{
    log(why);
    // Comes before the box, so that the wait cursor is gone and the state is idle while the
    // message is shown.
    endRun();
    Zef::Prompts::warning(this, QStringLiteral("Remote Run Failed"), QStringLiteral("The remote run failed: %1").arg(why));
}

void UseRemoteSolverDialog::webServiceCallFinished()
{
    auto* call = qobject_cast<WebServiceCall*>(sender());
    if (!call || call->isCancelled() || isStale(call->property("run").toULongLong()))
        return;
    // Copied because m_run can change during the downloads below, and the copy is what they are
    // compared with.
    const quint64 run = m_run;
    if (call->hasError()) {
        runFailed(call->errorString());
        return;
    }
    const QString method = call->methodName();
    const QVariantMap result = call->result();
    if (method == QLatin1String("runSolver")) {
        m_runId = result.value(QStringLiteral("procid")).toString();
        if (m_runId.isEmpty()) {
            runFailed(QStringLiteral("The remote solver gave no process id"));
            return;
        }
        log(QStringLiteral("Remote solver process started. Proc ID = %1").arg(m_runId));
        // Counts from the arrival of the process id, so the seconds shown leave out the time the
        // request took.
        m_runClock.start();
        checkSolverStatusLater();
    } else if (method == QLatin1String("solverStatus")) {
        const QString status = result.value(QStringLiteral("status")).toString();
        if (status == QLatin1String("RUNNING")) {
            log(QStringLiteral("Remote solver process is still working"));
            // Whole seconds, rounded down: 2700 ms shows as 2 s.
            m_ui->lblRunProgress->setText(QStringLiteral("Running on the service for %1 s (status %2)")
                                              .arg(m_runClock.elapsed() / 1000)
                                              .arg(status));
            checkSolverStatusLater();
        } else if (status == QLatin1String("FINISHED")) {
            log(QStringLiteral("Remote solver process finished!"));
            m_ui->lblRunProgress->setText(
                QStringLiteral("Finished on the service after %1 s").arg(m_runClock.elapsed() / 1000));
            // Returns only after all downloads and the clean-up, with events handled meanwhile, so
            // the run may have been cancelled by then.
            const Download download = downloadSolverResults(run, result);
            // The cancel has already called endRun(). Touching the state here could disturb
            // whatever was started since.
            if (download == Download::Cancelled)
                return;
            if (download == Download::Done) {
                graphSolverResults();
                endRun();
                accept();
            } else if (download == Download::Failed) {
                runFailed(QStringLiteral("Not every result could be downloaded; the log says which"));
            } else {
                QString why = QStringLiteral("The remote solver reported an error (exit code %1)").arg(m_exitCode);
                const QString errors = m_stderrText.trimmed();
                // Only the last 1000 characters go into the message; the log has its own excerpt.
                if (!errors.isEmpty())
                    why += QStringLiteral(":\n") + errors.right(1000);
                else
                    why += QStringLiteral(", with no error output: the service gave no reason (a run it ended at its "
                                          "time limit ends so). Its standard output is in %1")
                               .arg(QDir(m_runDirectory).absoluteFilePath(QStringLiteral("stdout")));
                runFailed(why);
            }
        } else if (!result.contains(QStringLiteral("status"))) {
            runFailed(QStringLiteral("The remote solver's status reply had no status"));
        } else {
            runFailed(QStringLiteral("Unexpected status: \"%1\"").arg(status));
        }
    }
}

// The timer starts after a reply, so status calls do not overlap: the next one goes out 500 ms
// after the last answer, however slow the service is.
void UseRemoteSolverDialog::checkSolverStatusLater() { m_pollTimer.start(500, this); }

void UseRemoteSolverDialog::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_pollTimer.timerId())
        return QDialog::timerEvent(event);
    // QBasicTimer repeats, so it is stopped here to fire once per reply.
    m_pollTimer.stop();
    checkSolverStatus();
}

void UseRemoteSolverDialog::checkSolverStatus()
{
    WebServiceCall* call = newCall(QStringLiteral("solverStatus"), this);
    call->addParameter(QStringLiteral("procid"), m_runId);
    call->setProperty("run", m_run);
    call->go();
}

// The kind is both what the service is asked for and the file name in the run directory, so names
// from a reply must pass refusedOutputName() first. False means failed or cancelled; callers tell
// them apart with isStale().
bool UseRemoteSolverDialog::downloadSolverResult(quint64 run, const QString& procid, const QString& kind,
                                                 QString* content)
{
    QScopedPointer<WebServiceCall> call(newCall(QStringLiteral("solverResult"), nullptr));
    call->addParameter(QStringLiteral("procid"), procid);
    call->addParameter(QStringLiteral("resultKind"), kind);
    call->setMaximumReplySize(WebServiceCall::ResultMaximumReplySize);
    log(QStringLiteral("Downloading %1 ...").arg(kind));
    waitInPlace(call.data());
    // Tested before the error, so that a cancelled download is not logged as a failed one.
    if (isStale(run))
        return false;

    const QString path = QDir(m_runDirectory).absoluteFilePath(kind);
    const bool printed = kind == QLatin1String("stdout") || kind == QLatin1String("stderr");
    const bool wantText = content || kind == QLatin1String("stderr");
    SavedResult saved;
    if (call->hasError()) {
        saved.error = call->errorString();
    } else {
        QVariant base64 = call->result().value(QStringLiteral("base64"));
        // Frees the reply held by the call before decoding, which would otherwise keep a second
        // reference to the data. The call must not be used after this.
        call.reset(); // the only copy left is base64
        const bool large = (base64.type() == QVariant::ByteArray
                                ? base64.toByteArray().size()
                                : (base64.type() == QVariant::String ? base64.toString().size() : 0))
                           >= WebServiceCall::ThreadedReplySize;
        // The references to saved and base64 stay valid on the other thread because runAside()
        // returns only after that thread has ended.
        const auto work = [&saved, &base64, path, printed, wantText] {
            saved = saveResult(base64, path, printed, wantText);
        };
        // tens of megabytes take a while: decoded and written beside the event loop
        if (!large)
            work();
        else if (!runAside(work))
            saved.error = QStringLiteral("the result could not be held in memory");
        // A cancel does not interrupt the thread. The work runs to its end and only its outcome is
        // dropped.
        if (isStale(run))
            return false;
    }
    if (!saved.error.isEmpty()) {
        log(QStringLiteral("Error downloading result of kind %1: %2").arg(kind, saved.error));
        // no stale file of an earlier run passes for this one
        removeFailedResult(path);
        return false;
    }
    if (printed)
        log(saved.excerpt);
    // Stored before the write check, so the error text can still be quoted when its file could not
    // be written.
    if (kind == QLatin1String("stderr"))
        m_stderrText = saved.text.right(4000);
    if (!saved.writeError.isEmpty()) {
        log(QStringLiteral("Could not open '%1' for writing").arg(path) + QStringLiteral(": ") + saved.writeError);
        removeFailedResult(path);
        return false;
    }
    if (content)
        *content = saved.text;
    return true;
}

bool UseRemoteSolverDialog::runAside(const std::function<void()>& work)
{
    QEventLoop loop;
    bool thrown = false;
    // Counts as a wait like those of waitInPlace(), so the controls stay disabled while the thread
    // works, even after a cancel.
    ++m_nested;
    // nothing may leave the thread
    QThread* thread = QThread::create([&work, &thrown] {
        try {
            work();
        } catch (...) {
            thrown = true;
        }
    });
    thread->setObjectName(QStringLiteral("resultWriter"));
    thread->setParent(this);
    // Connected before the start. The signal comes from the other thread and is queued to this
    // one, so work that ends before exec() still ends the loop.
    connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    // finished is emitted shortly before the thread has really ended. Waiting makes the deletion
    // valid and the results written by the work readable here.
    thread->wait();
    delete thread;
    if (--m_nested == 0 && !m_waitCursor)
        updateControls();
    return !thrown;
}

UseRemoteSolverDialog::Download UseRemoteSolverDialog::downloadSolverResults(quint64 run,
                                                                             const QVariantMap& statusResult)
{
    // Copied because a cancel during a download clears m_runId.
    const QString procid = m_runId;
    bool ok = downloadSolverResult(run, procid, QStringLiteral("stdout"));
    // The download stands left of "&& ok", so it runs even after an earlier failure: if stdout
    // fails, stderr is still fetched and the total stays false. Only a stale run skips it.
    ok = (!isStale(run) && downloadSolverResult(run, procid, QStringLiteral("stderr"))) && ok;
    QString exitCode;
    ok = (!isStale(run) && downloadSolverResult(run, procid, QStringLiteral("exitcode"), &exitCode)) && ok;
    if (isStale(run))
        return Download::Cancelled;

    const QString code = exitCode.trimmed();
    bool isNumber = false;
    const int number = code.toInt(&isNumber);
    // "ERROR" and numbers such as "1" or "-1" are solver errors; "0" goes on to the output files.
    // Empty or other text goes on too, and if the exit code could not be downloaded, ok is already
    // false.
    if (code == QLatin1String("ERROR") || (isNumber && number != 0)) {
        m_exitCode = code;
        // The output files are not fetched after a solver error, but the service is still told to
        // clean up. That waits too, hence the stale test after it.
        cleanupSolverResultsOnServer(procid);
        return isStale(run) ? Download::Cancelled : Download::SolverError;
    }

    QStringList expected;
    // mid(1) drops the first character of each path, so "/a.out" becomes "a.out", the form in
    // which the service's names are compared.
    for (const QString& path : CircuitRunSupport::outputFiles(m_sentText, QString()))
        expected << path.mid(1);
    const QVariantList files = statusResult.value(QStringLiteral("output_files")).toList();
    int skipped = 0;
    for (const QVariant& entry : files) {
        const QString name = entry.toString();
        const QString refused = refusedOutputName(name, expected);
        if (!refused.isEmpty()) {
            // With 7 refused names, 5 are logged singly and the summary below counts 2 more. A
            // refused name does not make the run fail.
            if (++skipped <= SkippedNamesLogged)
                log(QStringLiteral("Skipped output file '%1': %2").arg(name.left(LogExcerpt::LineChars), refused));
            continue;
        }
        ok = downloadSolverResult(run, procid, name) && ok;
        // No clean-up is needed on this way out, since cancelWaiting() has already sent one for
        // the run.
        if (isStale(run))
            return Download::Cancelled;
    }
    if (skipped > SkippedNamesLogged)
        log(QStringLiteral("Skipped %1 more output files that the circuit file does not name or that are not plain "
                           "file names")
                .arg(skipped - SkippedNamesLogged));
    // Done even when a download failed, so a failed run is cleaned up on the service as well.
    cleanupSolverResultsOnServer(procid);
    if (isStale(run))
        return Download::Cancelled;
    if (ok)
        log(QStringLiteral("All done!"));
    return ok ? Download::Done : Download::Failed;
}

void UseRemoteSolverDialog::cleanupSolverResultsOnServer(const QString& procid)
{
    QScopedPointer<WebServiceCall> call(newCall(QStringLiteral("solverCleanup"), nullptr));
    call->addParameter(QStringLiteral("procid"), procid);
    log(QStringLiteral("Cleaning up solver process on the server .."));
    // The outcome is not looked at: a failed clean-up does not change the result of the run.
    waitInPlace(call.data());
}

void UseRemoteSolverDialog::graphSolverResults()
{
    Zef::AbstractComponent* component = nullptr;
    // Also yields the component the graph system belongs to, so that it can be activated after
    // loading.
    auto* graph = Zef::findFirstObject<IGraphSystem>(qobject_interface_iid<IGraphSystem*>(), &component);
    if (!graph) {
        MissingProvider::warn("Remote solver", "IGraphSystem", "the results are not plotted");
        // The run still counts as done without a graph system, and the downloaded files stay in
        // the run directory.
        return;
    }
    // Passes the path of the local tmp.in, in the directory that also holds the downloaded
    // outputs.
    graph->loadCircuitFile(QStringLiteral("%1/%2").arg(m_runDirectory, InputFile));
    if (component)
        component->setActive(true);
}
