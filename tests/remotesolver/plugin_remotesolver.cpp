// The staged program with the remote solver: the RC low-pass demo run on the stand-in
// service through File > Use Remote Solver, its results graphed as after a local run,
// and the faults of each step.
#include "RemoteSession.h"

#include <ICircuit.h>
#include <ICircuitSolver.h>
#include <IGraphSystem.h>
#include <SolverOutputFiles.h>

#include <QTextEdit>

class TestRemoteSolverPlugin : public QObject
{
    Q_OBJECT

    RemoteSession m_s;
    StandinProcess& m_standin = m_s.standin;
    QObject* m_runner = nullptr;
    IGraphSystem* m_graphs = nullptr;
    IProjectExt* m_project = nullptr;
    QHash<QString, QByteArray> m_local; // a local run's files
    QStringList OutputNames;            // the output files the demo names

    QString runFile(const QString& name) const { return m_s.run.filePath(name); }
    Session useDialog(const std::function<void(QDialog*)>& drive) { return m_s.useDialog(drive); }
    std::function<void(QDialog*)> runRemotely() { return m_s.runRemotely(); }
    static void validate(QDialog* dialog, const QString& url) { RemoteSession::validate(dialog, url); }

    QStringList requestedKinds()
    {
        QStringList kinds;
        for (const QVariant& entry : m_standin.log())
            if (entry.toMap().value("method") == "solverResult")
                kinds << entry.toMap().value("params").toMap().value("resultKind").toString();
        return kinds;
    }

    QStringList graphedFiles()
    {
        QStringList files;
        for (const auto& graph : qobject_cast<IGraphSystemExt*>(m_graphs->containerObject())->availableGraphs())
            files << QFileInfo(graph.first).fileName();
        return files;
    }

private slots:
    void initTestCase()
    {
        QString why;
        if (!m_s.start(&why))
            QSKIP(qPrintable(why));
        auto* remote = Zef::AbstractComponent::findComponent("RemoteSolver");
        QCOMPARE(m_s.use->text(), QString("Use Remote Solver"));
        QCOMPARE(remote->property("WebServiceEndpoint").toString(), QString("http://127.0.0.1:8080/api"));

        auto* run = ZEF_FIND_FIRST(ICircuitSolverProcess);
        m_graphs = ZEF_FIND_FIRST(IGraphSystem);
        m_project = ZEF_FIND_FIRST(IProjectExt);
        auto* project = ZEF_FIND_FIRST(IProject);
        QVERIFY(run && m_graphs && m_project && project);
        m_runner = run->containerObject();
        QVERIFY(m_s.openDemo());
        QVERIFY(!m_project->isProjectModified());

        // the local run the remote one is measured against
        QVERIFY(m_s.runLocally());
        for (const QString& path : CircuitRunSupport::outputFiles(ZefTest::readFile(runFile("tmp.in")), QString()))
            OutputNames << path.mid(1);
        QVERIFY(OutputNames.size() >= 2);
        for (const QString& name : QStringList {"tmp.in"} + OutputNames) {
            m_local.insert(name, ZefTest::readFile(runFile(name)));
            QVERIFY2(!m_local.value(name).isEmpty(), qPrintable(name));
        }
    }

    void init()
    {
        m_standin.reset();
        m_graphs->loadCircuitFile(QString());
        for (const QString& name : QStringList {"tmp.in", "stdout", "stderr", "exitcode"} + OutputNames)
            QFile::remove(runFile(name));
    }

    void validation()
    {
        const Session session = useDialog([this](QDialog* dialog) {
            auto* url = dialog->findChild<QLineEdit*>("txtRemoteSolverURL");
            auto* status = dialog->findChild<QLabel*>("lblRemoteSolverURLStatus");
            auto* execution = dialog->findChild<QGroupBox*>("grpRemoteSolverExecution");
            QCOMPARE(dialog->windowTitle(), QString("Use Remote Solver"));
            QCOMPARE(url->text(), QString("http://127.0.0.1:8080/api"));
            QCOMPARE(status->text(), QString("Remote Server at URL is not validated."));
            QVERIFY(!execution->isEnabled());

            dialog->findChild<QPlainTextEdit*>("txtRemoteSolverOutput")->setPlainText("old lines");
            validate(dialog, m_standin.url());
            QCOMPARE(status->text(), QString("Solver Tarvel Solver Version 3.0 found!"));
            QVERIFY(execution->isEnabled());
            QVERIFY(dialog->findChild<QPlainTextEdit*>("txtRemoteSolverOutput")->toPlainText().isEmpty());

            // an edit asks for a new validation; the status stays
            url->setText(m_standin.url() + "/");
            QVERIFY(!execution->isEnabled());
            QCOMPARE(status->text(), QString("Solver Tarvel Solver Version 3.0 found!"));

            validate(dialog, QString("http://127.0.0.1:%1/api").arg(m_standin.port() == 1 ? 2 : 1));
            QCOMPARE(status->text(), QString("E_NETWORK: Connection refused"));
            QVERIFY(!execution->isEnabled());
        });
        QVERIFY(!session.waitCursor);
        QVERIFY(session.locationEnabled);
    }

    // RUNNING three times, then FINISHED: the requests in order, the files of a local
    // run, the graphs listed, the pane showing the dialog's log.
    void remoteRunMatchesLocal()
    {
        m_standin.control(script("statuses", QStringList {"RUNNING", "RUNNING", "RUNNING", "FINISHED"}));
        const Session session = useDialog(runRemotely());
        QVERIFY2(session.accepted, qPrintable(session.log));
        QVERIFY(!session.waitCursor);
        QCOMPARE(m_standin.loggedMethods(),
                 QStringList({"solverVersion", "runSolver", "solverStatus", "solverStatus", "solverStatus", "solverStatus",
                              "solverResult", "solverResult", "solverResult", "solverResult", "solverResult",
                              "solverResult", "solverCleanup"}));
        QCOMPARE(requestedKinds(), QStringList({"stdout", "stderr", "exitcode"}) + OutputNames);
        for (const QString& name : QStringList {"tmp.in"} + OutputNames)
            QVERIFY2(ZefTest::readFile(runFile(name)) == m_local.value(name), qPrintable(name));
        QCOMPARE(ZefTest::readFile(runFile("exitcode")), QByteArray("0"));
        QCOMPARE(graphedFiles(), OutputNames);
        QVERIFY(session.log.contains("Remote solver process started. Proc ID = "));
        QCOMPARE(session.log.count("Remote solver process is still working"), 3);
        QVERIFY(session.log.endsWith("All done!"));

        Zef::AbstractComponent* runner = Zef::AbstractComponent::findComponent("CCircuitFileIOComponent");
        auto* pane = qobject_cast<QTextEdit*>(runner->fetchWidget("CCircuitFileIOComponent.solverOutput"));
        QVERIFY(pane);
        QTRY_COMPARE(pane->toPlainText(), session.log);
        QVERIFY(!m_project->isProjectModified());
    }

    void faults_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("line"); // a line of the log
        QTest::newRow("runSolver: error code") << "runSolver" << "error" << "E_STANDIN: Scripted failure of runSolver";
        QTest::newRow("runSolver: 503") << "runSolver" << "503" << "E_NETWORK: Server replied 503";
        QTest::newRow("runSolver: no procid") << "runSolver" << "noresult" << "The remote solver gave no process id";
        QTest::newRow("solverStatus: closed mid-reply") << "solverStatus" << "close" << "E_NETWORK: ";
        QTest::newRow("solverStatus: no code") << "solverStatus" << "nocode" << "E_WEBSERVICE: Invalid response: no code";
        QTest::newRow("solverStatus: unexpected") << "solverStatus" << "noresult" << "Unexpected status: ";
        QTest::newRow("solverResult: empty body") << "solverResult" << "empty"
                                                  << "Error downloading result of kind stdout: E_WEBSERVICE: Received empty response!";
        QTest::newRow("solverResult: error code") << "solverResult" << "error"
                                                  << "Error downloading result of kind stdout: E_STANDIN: Scripted failure";
    }

    // Each fault: a clear line, the controls and the cursor back, the dialog open, no
    // graphs, the project unchanged.
    void faults()
    {
        QFETCH(QString, method);
        QFETCH(QString, kind);
        QFETCH(QString, line);
        // a stale file of an earlier run must not pass for this one's
        ZefTest::writeFile(m_s.run.path(), "stdout", "stale");
        m_standin.control(fault(method, kind));
        const Session session = useDialog(runRemotely());
        QVERIFY2(!session.accepted, qPrintable(session.log));
        QVERIFY2(session.log.contains(line), qPrintable(session.log));
        QVERIFY(session.runEnabled && session.locationEnabled && !session.waitCursor);
        QVERIFY(graphedFiles().isEmpty());
        QVERIFY(!m_project->isProjectModified());
        if (method == "solverResult")
            QVERIFY(!QFile::exists(runFile("stdout")));
    }

    // Names the run may not write: each skipped and logged, never requested.
    void hostileNames()
    {
        const QStringList hostile = {"../evil.dat", "/tmp/evil.dat", "a\\b.dat", "", "..", ".", "tmp.in", "stdout",
                                     "exitcode", "unnamed.dat"};
        m_standin.control(script("outputFiles", QVariantList {OutputNames.first(), "../evil.dat", "/tmp/evil.dat", "a\\b.dat", "",
                                                              "..", ".", "tmp.in", "stdout", "exitcode", "unnamed.dat"}));
        const Session session = useDialog(runRemotely());
        QVERIFY2(session.accepted, qPrintable(session.log));
        QCOMPARE(requestedKinds(), QStringList({"stdout", "stderr", "exitcode", OutputNames.first()}));
        QCOMPARE(session.log.count("Skipped output file '"), hostile.size());
        QVERIFY(!QFile::exists(runFile("../evil.dat")));
        QCOMPARE(ZefTest::readFile(runFile("tmp.in")), m_local.value("tmp.in"));
    }

    void solverErrors_data()
    {
        QTest::addColumn<QString>("exitCode");
        QTest::newRow("ERROR and a line feed") << "ERROR\n";
        QTest::newRow("a non-zero number") << "3";
    }

    // A failed solver: no output files, clean-up, "All done!", no graphs; the dialog closes.
    void solverErrors()
    {
        QFETCH(QString, exitCode);
        m_standin.control(script("exitCode", exitCode));
        const Session session = useDialog(runRemotely());
        QVERIFY2(session.accepted, qPrintable(session.log));
        QCOMPARE(requestedKinds(), QStringList({"stdout", "stderr", "exitcode"}));
        QCOMPARE(m_standin.loggedMethods().last(), QString("solverCleanup"));
        QVERIFY(session.log.endsWith("All done!"));
        QVERIFY(graphedFiles().isEmpty());
    }

    // tmp.in that cannot be written stops the run before any request.
    void inputNotWritable()
    {
        QVERIFY(QFile::link(m_s.home.filePath("elsewhere"), runFile("tmp.in")));
        const Session session = useDialog(runRemotely());
        QVERIFY(session.log.contains("Could not open 'tmp.in' for writing"));
        QCOMPARE(m_standin.loggedMethods(), QStringList {"solverVersion"});
        QVERIFY(session.runEnabled && !session.waitCursor);
        QVERIFY(!QFile::exists(m_s.home.filePath("elsewhere")));
    }

    // Closing the dialog while the run is followed gives the cursor back.
    void closedMidRun()
    {
        m_standin.control(fault("runSolver", "delay"));
        useDialog([this](QDialog* dialog) {
            validate(dialog, m_standin.url());
            dialog->findChild<QPushButton*>("cmdRunSolver")->click();
            QVERIFY(QApplication::overrideCursor());
        });
        QVERIFY(!QApplication::overrideCursor());
    }

    // A text the writer could not make is not sent: the writer's errors are logged.
    void unwritableTextRefused()
    {
        auto* solver = ZEF_FIND_FIRST(ICircuitSolver);
        auto* titled = solver ? qobject_cast<ICircuitTitle*>(solver->circuit()->containerObject()) : nullptr;
        QVERIFY(titled);
        const QString title = titled->title();
        titled->setTitle("two\nlines");
        const Session session = useDialog(runRemotely());
        titled->setTitle(title);
        m_project->setProjectModified(false);
        QVERIFY2(session.log.contains("Cannot generate circuit file\nThe title"), qPrintable(session.log));
        QCOMPARE(m_standin.loggedMethods(), QStringList {"solverVersion"});
        QVERIFY(session.runEnabled && !session.waitCursor);
    }

    void cleanupTestCase() { m_s.finish(); }
};

int main(int argc, char** argv)
{
    Shell::prepare();
    Zef::Application app(argc, argv);
    TestRemoteSolverPlugin tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "plugin_remotesolver.moc"
