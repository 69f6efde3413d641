#pragma once
// The staged program with the stand-in service, for the remote solver's tests: the
// program started as TarvelGUI starts, its run directory a scratch folder, the demo
// opened, and the dialog driven through the prompt responder.
#include "PeakMemory.h"
#include "StandinProcess.h"

#include "Shell.h"

#include <ICircuitSolverProcess.h>
#include <IProject.h>
#include <TestSupport.h>
#include <Zef/AbstractComponent.h>
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>
#include <Zef/ObjectIterator.h>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

inline QVariantMap script(const QString& key, const QVariant& value) { return {{key, value}}; }


inline QVariantMap fault(const QString& method, const QString& kind)
{
    return script("faults", QVariantList {QVariantMap {{"method", method}, {"kind", kind}}});
}

// What the dialog showed and did.
struct Session
{
    bool accepted = false;
    QString log;
    QString status;
    QString progress; // the run's line beside Run Solver
    bool runEnabled = false; // "Run Solver" button
    bool locationEnabled = false;
    bool waitCursor = false;
};

struct RemoteSession
{
    QTemporaryDir home, run;
    StandinProcess standin;
    ZefTest::ScriptedResponder* answers = nullptr;
    QAction* use = nullptr;
    ICircuitSolverProcess* solver = nullptr;

    // False with the reason (and what the stand-in printed) when a piece the build makes
    // is missing or the stand-in does not start: callers fail on it.
    bool start(QString* why)
    {
        for (const char* plugin : {"libcloudrun.so", "libnetlistrun.so", "libplotdesk.so", "libschemcanvas.so"})
            if (!QFile::exists(QStringLiteral(TARVEL_STAGE_DIR "/plugins/") + plugin))
                return *why = QStringLiteral("the plug-in %1 is not staged").arg(QLatin1String(plugin)), false;
        if (!StandinProcess::available() || !QFileInfo(StandinProcess::engine()).isExecutable())
            return *why = QStringLiteral("the stand-in service or the engine is not built"), false;
        qputenv("HOME", home.path().toLocal8Bit());
        if (!standin.start({"--engine", StandinProcess::engine()}))
            return *why = standin.error(), false;
        Zef::Application::setApplicationRoot(QStringLiteral(TARVEL_STAGE_DIR));
        Shell::configure(*qApp);
        answers = new ZefTest::ScriptedResponder;
        Shell::startMainWindow();
        auto* remote = Zef::AbstractComponent::findComponent("RemoteSolver");
        use = remote ? remote->fetchAction("RemoteSolver.useRemoteSolver") : nullptr;
        solver = ZEF_FIND_FIRST(ICircuitSolverProcess);
        if (!use || !solver)
            return *why = QStringLiteral("no remote solver or runner"), false;
        solver->containerObject()->setProperty("CircuitFilePath", run.path());
        return true;
    }

    void finish()
    {
        Zef::ComponentFactory::instance()->destroyAllComponents();
        delete answers;
        answers = nullptr;
    }

    bool openDemo()
    {
        auto* project = ZEF_FIND_FIRST(IProject);
        return project && project->openProject(QStringLiteral(TARVEL_SOURCE_DIR "/data/examples/rc_lowpass.trvproj"));
    }

    // A local run to its end; true when it succeeded.
    bool runLocally()
    {
        QSignalSpy finished(solver->containerObject(), SIGNAL(solverFinished(bool, QString)));
        if (!solver->runSolver())
            return false;
        if (!finished.count())
            finished.wait(30000);
        return finished.count() == 1 && finished.first().first().toBool();
    }

    // Opens the dialog, lets drive() work it, and gives what it showed at the end.
    Session useDialog(const std::function<void(QDialog*)>& drive)
    {
        Session session;
        answers->onDialog = [&](QDialog* dialog) {
            QSignalSpy accepted(dialog, &QDialog::accepted);
            drive(dialog);
            session.accepted = accepted.count() > 0;
            session.log = dialog->findChild<QPlainTextEdit*>("txtRemoteSolverOutput")->toPlainText();
            session.status = dialog->findChild<QLabel*>("lblRemoteSolverURLStatus")->text();
            session.progress = dialog->findChild<QLabel*>("lblRunProgress")->text();
            session.runEnabled = dialog->findChild<QPushButton*>("cmdRunSolver")->isEnabled();
            session.locationEnabled = dialog->findChild<QGroupBox*>("grpRemoteSolverLocation")->isEnabled();
            session.waitCursor = QApplication::overrideCursor() != nullptr;
        };
        use->trigger();
        answers->onDialog = nullptr;
        return session;
    }

    static void validate(QDialog* dialog, const QString& url)
    {
        dialog->findChild<QLineEdit*>("txtRemoteSolverURL")->setText(url);
        dialog->findChild<QPushButton*>("cmdValidateRemoteSolver")->click();
    }

    // Validates the stand-in, runs, and waits until the dialog closed or gave the
    // controls back.
    std::function<void(QDialog*)> runRemotely()
    {
        return [this](QDialog* dialog) {
            validate(dialog, standin.url());
            auto* button = dialog->findChild<QPushButton*>("cmdRunSolver");
            QSignalSpy accepted(dialog, &QDialog::accepted);
            button->click();
            QTRY_VERIFY_WITH_TIMEOUT(accepted.count() > 0 || button->isEnabled(), 30000);
        };
    }
};
