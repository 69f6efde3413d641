// The publish run of the last wizard page: the published project staged in a hidden
// folder of the output path, packed into "<name>.ctrvproj" and uploaded.
#include "CircuitSolverProcessListener.h"
#include "PublishPackage.h"
#include "PublishWizard.h"
#include "WaitForCall.h"

#include <ICircuitEditor.h>
#include <ICircuitFile.h>
#include <ICircuitSolverProcess.h>
#include <IProject.h>
#include <Zef/RegularFile.h>
#include <Zef/ObjectIterator.h>
#include <Zef/SaveFile.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace
{
// These texts are both log lines and results: runSteps() returns one of them and publish()
// compares it to pick the subtitle, so two endings must not share a text.
const QString Done = QStringLiteral("Done.");
const QString NotUploaded = QStringLiteral("Published project generated locally, but not uploaded to server");
const QString NoFile = QStringLiteral("Publishing failed: no project file was written");
const QString Cancelled = QStringLiteral("Cancelled.");
const QString ProjectFile = QStringLiteral("circuit.trvproj");
const QString InputFile = QStringLiteral("circuit.in");
} // namespace

// Blank lines are dropped and the rest is trimmed, which also removes the carriage return of a
// Windows line end, then indented by four spaces.
QStringList CircuitSolverProcessListener::logLines(const QString& chunk)
{
    QStringList lines;
    for (const QString& piece : chunk.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString line = piece.trimmed();
        if (!line.isEmpty())
            lines << QStringLiteral("    %1").arg(line);
    }
    return lines;
}

CircuitSolverProcessListener::CircuitSolverProcessListener(QObject* parent) : QEventLoop(parent)
{
    // One shot per batch: log() starts the timer when lines are waiting and flush() stops it. The
    // parent has to be the publish page, since flush() finds its target by casting parent().
    m_batch.setSingleShot(true);
    m_batch.setInterval(BatchMs);
    connect(&m_batch, &QTimer::timeout, this, &CircuitSolverProcessListener::flush);
}

void CircuitSolverProcessListener::log(const QString& msg)
{
    m_pending << logLines(msg);
    // When output comes faster than it is shown, the oldest waiting lines are dropped. With 10
    // lines over the limit, the first 10 go and the newest stay.
    const int over = m_pending.size() - MaximumPendingLines;
    if (over > 0)
        m_pending.erase(m_pending.begin(), m_pending.begin() + over);
    // A running timer is left alone; restarting it at each chunk would put off the display for as
    // long as the solver keeps writing.
    if (!m_pending.isEmpty() && !m_batch.isActive())
        m_batch.start();
}

void CircuitSolverProcessListener::flush()
{
    // flush() is also called directly, so a batch still being timed is ended here.
    m_batch.stop();
    if (m_pending.isEmpty())
        return;
    const QString text = m_pending.join(QLatin1Char('\n'));
    m_pending.clear();
    // one append for the whole batch: a line at a time costs a repaint each
    if (auto* page = qobject_cast<PW_PublishPage*>(parent()))
        page->log(text);
}

void CircuitSolverProcessListener::onSolverStarted()
{
    // Clears the outcome of the run; the flush below shows the start line at once instead of with
    // the next batch.
    m_error = false;
    m_message.clear();
    log(QStringLiteral("Solver started."));
    flush();
}

void CircuitSolverProcessListener::onSolverAborted()
{
    m_error = true;
    m_message = QStringLiteral("Solver was aborted.");
    end();
}

void CircuitSolverProcessListener::onSolverFinished(bool success, const QString& msg)
{
    m_error = !success;
    m_message = msg;
    end();
}

void CircuitSolverProcessListener::end()
{
    // Flushed first, so the solver's last lines are on the page before the caller logs the
    // outcome.
    flush();
    m_ended = true;
    quit();  // lost when the loop is not running yet: waitForEnd() sees m_ended
}

void CircuitSolverProcessListener::waitForEnd()
{
    // The nested loop keeps handling events, which lets the solver's signals arrive and cancel()
    // be called during the wait. If the end came before this call, there is nothing left to wait
    // for.
    if (!m_ended)
        exec();
}

void CircuitSolverProcessListener::onSolverStandardOutput(const QString& msg) { log(msg); }
void CircuitSolverProcessListener::onSolverErrorOutput(const QString& msg) { log(msg); }

void PW_PublishPage::cancel()
{
    if (!m_running)
        return;
    // runSteps() looks at this flag between its steps. The two waits, for a server call and for
    // the solver, would not notice it by themselves and are ended below.
    m_cancelled = true;
    if (m_call)
        m_call->cancel();
    // the run ends with its aborted signal, which ends the wait for it; the runner
    // asks once whether to stop (No: the run ends by itself)
    if (m_solverRun && !m_solverRun->hasEnded() && !m_solverStopAsked) {
        m_solverStopAsked = true;
        if (auto* process = ZEF_FIND_FIRST(ICircuitSolverProcess))
            process->stopSolver();
    }
}

// Disables the wizard during a run and gives it back afterwards. m_held records just the widgets
// disabled here, so a control that was already disabled stays that way.
void PW_PublishPage::holdControls(bool hold)
{
    QWizard* w = wizard();
    if (!w)
        return;
    if (!hold) {
        // Held as QPointer, because a widget may be destroyed while the run handles events.
        for (const QPointer<QWidget>& widget : qAsConst(m_held))
            if (widget)
                widget->setEnabled(true);
        m_held.clear();
        return;
    }
    // Pages come before buttons: a button inside a disabled page already reports itself as
    // disabled, so it is not recorded and comes back with its page.
    QList<QWidget*> controls;
    for (int id : w->pageIds())
        controls << w->page(id);
    // The Cancel button stays usable, as the user needs it to stop the run.
    for (QAbstractButton* button : w->findChildren<QAbstractButton*>())
        if (button != w->button(QWizard::CancelButton))
            controls << button;
    for (QWidget* widget : controls) {
        if (widget && widget->isEnabled()) {
            widget->setEnabled(false);
            m_held << widget;
        }
    }
}

// Runs the steps once and shows how they ended. The inner block sets where the guard fires: the
// circuit, the controls and the cursor are back before the ending is logged and before the wizard
// may close.
void PW_PublishPage::publish()
{
    QWizard* w = wizard();
    QString ending;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        holdControls(true);
        m_running = true;
        m_cancelled = false;
        m_failed = false;
        m_outputFileNames.clear();
        // the circuit goes back however the run ends
        const auto restore = qScopeGuard([this] {
            // After a complete run this is the second removal, since runSteps() does it before
            // packing; a run that stops earlier depends on this one.
            removeEditableVariables();
            m_running = false;
            holdControls(false);
            QApplication::restoreOverrideCursor();
        });
        ending = runSteps();
    }
    log(ending);
    setSubTitle(ending == Done          ? tr("Your project is published.")
                : ending == NotUploaded ? tr("Your project was published here but not uploaded: see the log.")
                : ending == Cancelled   ? tr("Publishing was cancelled.")
                                        : tr("Publishing failed: see the log."));
    // Reached with m_running false again, so closing the wizard no longer meets a run in progress.
    if (ending == Cancelled && w)
        w->reject();
}

// Carries out the run in order and returns one of the ending texts. A failed write of a single
// piece sets m_failed and the steps go on, so the log names further problems too and a local
// package is still made. An unusable output path or missing simulation results end the run at
// once. m_cancelled is looked at after each longer step, and leaving early removes the staging
// folder through its destructor.
QString PW_PublishPage::runSteps()
{
    PublishWizard* w = PublishWizard::of(this);
    if (!w)
        return NoFile;
    const QString name = w->outputPage()->projectName();
    const QString server = w->outputPage()->publishServer();
    log(tr("Preparing output directory"));
    // the name is one path component, whatever the page let through
    const QString problem = PW_OutputPage::nameProblem(name);
    if (!problem.isEmpty()) {
        log(QStringLiteral("ERROR: ") + problem);
        return NoFile;
    }
    const QString outputPath = QDir(w->outputPage()->projectPath()).absolutePath();
    if (!QDir().mkpath(outputPath)) {
        writeFailed(outputPath);
        return NoFile;
    }
    // a fresh hidden folder, removed with everything in it when the run ends
    QTemporaryDir staging(outputPath + QStringLiteral("/.%1-XXXXXX").arg(name));
    if (!staging.isValid()) {
        writeFailed(outputPath, staging.errorString());
        return NoFile;
    }
    const QString folder = staging.path();
    log(tr("Cleaning output directory"));
    if (m_cancelled)
        return Cancelled;

    log(tr("Applying editable variables to circuit"));
    // Has to come before the project, the input file, the simulation and circuit.json are made,
    // since these are all taken from the changed circuit.
    includeEditableVariables();
    if (m_cancelled)
        return Cancelled;

    log(tr("Writing desktop project"));
    auto* project = ZEF_FIND_FIRST(IProject);
    if (!project || !project->saveProjectToFile(folder + QLatin1Char('/') + ProjectFile))
        writeFailed(ProjectFile);
    if (m_cancelled)
        return Cancelled;

    log(tr("Writing circuit file"));
    auto* circuitFile = ZEF_FIND_FIRST(ICircuitFile);
    const QString input = folder + QLatin1Char('/') + InputFile;
    if (circuitFile)
        circuitFile->writeCircuitFile(input);
    // QFileInfo gives size 0 for a missing file too, so this covers an absent writer, reported
    // errors, and an absent or empty file.
    if (!circuitFile || !circuitFile->errors().isEmpty() || QFileInfo(input).size() == 0)
        writeFailed(InputFile, circuitFile ? circuitFile->errors().join(QStringLiteral("; ")) : QString());
    if (m_cancelled)
        return Cancelled;

    log(tr("Generating first simulation output"));
    const bool simulated = generateFirstSimulationOutput(folder);
    if (m_cancelled)
        return Cancelled;
    // a package without its results would pass for a good one
    if (!simulated)
        return NoFile;

    log(tr("Writing mobile app project file"));
    writeMobileAppProject(folder + QStringLiteral("/circuit.json"));
    if (m_cancelled)
        return Cancelled;

    log(tr("Generating circuit snapshot as image"));
    generateCircuitSnapshot(folder + QStringLiteral("/circuit.jpg"));
    if (m_cancelled)
        return Cancelled;

    log(tr("Finishing up"));
    // The staged files are complete by now, so the user's circuit can be restored before the
    // slower packing and upload without changing the package.
    removeEditableVariables();
    // Lies next to the staging folder, not in it: the package is not packed into itself and
    // outlives the folder's removal. The name "demo" gives "demo.ctrvproj".
    m_packageFile = outputPath + QLatin1Char('/') + name + QStringLiteral(".ctrvproj");
    m_packed = false;
    const bool uploaded = publishToServer(folder, server);
    if (m_cancelled)
        return Cancelled;
    // Separates the two reasons for a false result: without a package the publishing failed, with
    // one it is just the upload that is missing.
    if (!m_packed)
        return NoFile;
    return uploaded ? Done : NotUploaded;
}

// Logs the failure and marks the run, but does not stop it. m_failed is what later keeps the
// package from being uploaded.
void PW_PublishPage::writeFailed(const QString& name, const QString& why)
{
    m_failed = true;
    log(QStringLiteral("ERROR: Could not write %1").arg(name) + (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
}

bool PW_PublishPage::saveLogged(const QString& path, const QByteArray& bytes)
{
    const QString error = Zef::saveFile(path, bytes, Zef::LinkPolicy::Refuse);
    if (error.isEmpty())
        return true;
    writeFailed(QFileInfo(path).fileName(), error);
    return false;
}

// Runs the solver, waits for its end and copies its output files into the staging folder. Returns
// true if the run succeeded and each file was copied.
bool PW_PublishPage::generateFirstSimulationOutput(const QString& folder)
{
    auto* process = ZEF_FIND_FIRST(ICircuitSolverProcess);
    if (!process) {
        m_failed = true;
        log(QStringLiteral("Solver Error: no solver runner was found"));
        return false;
    }
    CircuitSolverProcessListener listener(this);
    QObject* source = process->containerObject();
    // Connected by text because the interface hands out a plain QObject. The signatures are
    // matched at run time, so a renamed signal or slot still compiles but no longer connects.
    connect(source, SIGNAL(solverStarted()), &listener, SLOT(onSolverStarted()));
    connect(source, SIGNAL(solverAborted()), &listener, SLOT(onSolverAborted()));
    connect(source, SIGNAL(solverFinished(bool,QString)), &listener, SLOT(onSolverFinished(bool,QString)));
    connect(source, SIGNAL(solverStandardOutput(QString)), &listener, SLOT(onSolverStandardOutput(QString)));
    connect(source, SIGNAL(solverErrorOutput(QString)), &listener, SLOT(onSolverErrorOutput(QString)));
    // Started after the connections are made, so that signals sent from within runSolver() are not
    // lost.
    if (!process->runSolver()) {
        m_failed = true;
        log(QStringLiteral("Solver Error: the run was refused"));
        return false;
    }
    // a started run always ends with one of the two signals; a cancel stops it
    m_solverRun = &listener;
    m_solverStopAsked = false;
    listener.waitForEnd();
    // cancel() reads this pointer, and the listener is a local object, so it is cleared as soon as
    // the wait is over.
    m_solverRun = nullptr;
    if (listener.hasError()) {
        m_failed = true;
        log(QStringLiteral("Solver Error: ") + listener.message());
        return false;
    }
    // A file that cannot be taken does not stop the loop; the others are still copied and each
    // refusal is logged.
    bool copied = true;
    for (const QString& path : process->outputFilePaths()) {
        const QString name = QFileInfo(path).fileName();
        const QString target = folder + QLatin1Char('/') + name;
        QByteArray bytes;
        QString readError;
        // The first reason that applies wins, and the read comes last, so bytes is filled only for
        // an acceptable name. Paths are reduced to their file name: of "a/run.out" and "b/run.out"
        // the second is refused, as is an output named like a file already staged, such as
        // circuit.in.
        const QString why = name.startsWith(QLatin1Char('.')) ? QStringLiteral("a hidden name is not packed")
                            : QFileInfo::exists(target)       ? QStringLiteral("a file of that name is in the package")
                            : !Zef::RegularFile::read(path, &bytes, &readError, PublishPackage::MaximumPayload)
                                ? (readError.isEmpty() ? QStringLiteral("it cannot be read") : readError)
                                : QString();
        if (!why.isEmpty()) {
            writeFailed(name, why);
            copied = false;
            continue;
        }
        // Only saved files are listed, because circuit.json names these as the outputs of the
        // package.
        if (saveLogged(target, bytes))
            m_outputFileNames << name;
        else
            copied = false;
    }
    return copied;
}

void PW_PublishPage::generateCircuitSnapshot(const QString& path)
{
    auto* editor = ZEF_FIND_FIRST(ICircuitEditor);
    QGraphicsScene* scene = editor && editor->canvas() ? editor->canvas()->graphicsScene() : nullptr;
    if (!scene) {
        writeFailed(QFileInfo(path).fileName());
        return;
    }
    // the highlight is drawn by the scene
    editor->unhighlight();
    const QRectF box = scene->itemsBoundingRect();
    // QImage is null when its memory cannot be allocated. At the full 3960 x 3960 with four bytes
    // per pixel it takes about 63 MB.
    QImage image(PublishPackage::pictureSize(box), QImage::Format_ARGB32);
    if (image.isNull()) {
        writeFailed(QFileInfo(path).fileName());
        return;
    }
    // The scene may leave parts unpainted, and JPEG has no transparency, so the picture starts out
    // white.
    image.fill(Qt::white);
    {
        // The block ends the painter before the image is encoded.
        QPainter painter(&image);
        scene->render(&painter, QRectF(image.rect()), box, Qt::KeepAspectRatio);
    }
    // Encoded in memory first, so that an encoding failure leaves no file and the write goes
    // through saveLogged() like the others.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG")) {
        writeFailed(QFileInfo(path).fileName());
        return;
    }
    saveLogged(path, bytes);
}

// Failures are logged here without setting m_failed; m_packed stays false, and runSteps() then
// reports that no project file was written.
bool PW_PublishPage::compressProjectFolder(const QString& folder, const QString& compressedFile)
{
    QString error;
    const QByteArray packed = PublishPackage::pack(folder, &error);
    if (!error.isEmpty()) {
        log(QStringLiteral("ERROR: ") + error);
        return false;
    }
    const QString saveError = Zef::saveFile(compressedFile, packed, Zef::LinkPolicy::Refuse);
    if (!saveError.isEmpty()) {
        log(QStringLiteral("ERROR: Could not write %1: %2").arg(compressedFile, saveError));
        return false;
    }
    m_packed = true;
    log(QStringLiteral("Wrote %1 bytes of compressed data into %2").arg(packed.size()).arg(compressedFile));
    return true;
}

// True only for a call that ended without an error and was not cancelled. The wait is given
// m_call, the pointer through which cancel() reaches the call.
bool PW_PublishPage::waitFor(WebServiceCall& call)
{
    if (m_cancelled)
        return false;
    waitForCall(call, &m_call);
    return !m_cancelled && !call.isBusy() && !call.hasError();
}

// A small request made before the upload, so that a server which does not answer is found before
// the whole package is encoded.
bool PW_PublishPage::validatePublishServer(const QString& server)
{
    WebServiceCall call;
    // The call is a local object and must not delete itself.
    call.setAutoDelete(false);
    call.setUrl(QUrl(server));
    call.setMethodName(QStringLiteral("solverVersion"));
    if (!waitFor(call)) {
        if (!m_cancelled)
            log(call.errorString());
        return false;
    }
    const QVariantMap result = call.result();
    log(QStringLiteral("Publish Server with Solver %1 Version %2 found at %3")
            .arg(result.value(QStringLiteral("solver_name")).toString(),
                 result.value(QStringLiteral("solver_version")).toString(), server));
    return true;
}

bool PW_PublishPage::uploadToPublishServer(const QString& compressedFile, const QString& server)
{
    const PublishPackage::Key key = PublishPackage::readKey(PublishPackage::keyFilePath());
    // Just a warning: the upload goes on.
    if (key.exposed)
        log(QStringLiteral("WARNING: other users may read the publish key file %1").arg(PublishPackage::keyFilePath()));
    QString base64, problem;
    try {
        QFile file;
        if (Zef::RegularFile::open(&file, compressedFile, &problem)) {
            // Three bytes become four characters, and QString stores two bytes for each: a 3 MiB
            // package needs 8 MiB as text, plus the buffers in between. That is why running out of
            // memory is caught here.
            base64 = QString::fromLatin1(file.readAll().toBase64());
            if (file.error() != QFileDevice::NoError)
                problem = QStringLiteral("cannot be read: ") + file.errorString();
        }
    } catch (const std::bad_alloc&) {
        problem = QStringLiteral("it could not be held in memory to be sent");
    }
    if (!problem.isEmpty()) {
        log(QStringLiteral("ERROR: The project file %1 could not be uploaded: %2").arg(compressedFile, problem));
        return false;
    }
    WebServiceCall call;
    call.setAutoDelete(false);
    call.setUrl(QUrl(server));
    call.setMethodName(QStringLiteral("uploadProject"));
    call.setType(WebServiceCall::POST);
    call.addParameter(QStringLiteral("projectName"), QFileInfo(compressedFile).fileName());
    call.addParameter(QStringLiteral("key"), key.key);
    call.addParameter(QStringLiteral("pfbase64"), base64);
    // Gives up this function's hold on the large text before the wait for the server.
    base64.clear();
    if (!waitFor(call)) {
        // After a cancel the call's error is expected and would only clutter the log.
        if (!m_cancelled)
            log(call.errorString());
        return false;
    }
    log(QStringLiteral("Uploaded project file to server"));
    return true;
}

bool PW_PublishPage::publishToServer(const QString& folder, const QString& server)
{
    // Packing comes first and does not look at m_failed, so the user gets a local file even if a
    // piece is missing.
    if (!compressProjectFolder(folder, m_packageFile)) {
        log(QStringLiteral("ERROR: Could not compress project folder at ") + folder);
        return false;
    }
    // a package with a missing or wrong piece stays local
    if (m_failed || !QFileInfo::exists(folder + QLatin1Char('/') + ProjectFile)
        || !QFileInfo::exists(folder + QLatin1Char('/') + InputFile))
        return false;
    // Without a server there is nothing to upload, which counts as success: the run ends with
    // "Done."
    if (server.isEmpty())
        return true;
    if (m_cancelled)
        return false;
    if (!validatePublishServer(server)) {
        if (!m_cancelled)
            log(QStringLiteral("ERROR: Could not validate publish server at ") + server);
        return false;
    }
    if (m_cancelled)
        return false;
    if (!uploadToPublishServer(m_packageFile, server)) {
        if (!m_cancelled)
            log(QStringLiteral("ERROR: Could not upload project to publish server at ") + server);
        return false;
    }
    return true;
}
