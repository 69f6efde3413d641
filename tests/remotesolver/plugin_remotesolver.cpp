// The staged program with the remote solver: the RC low-pass demo run on the stand-in
// service through File > Use Remote Solver, its results graphed as after a local run,
// and the faults of each step.
#include "RemoteSession.h"

#include <ICircuit.h>
#include <ICircuitSolver.h>
#include <IGraphSystem.h>
#include <SolverOutputFiles.h>

#include <QTextEdit>
#include <QScopeGuard>
#include <QThread>

#include <sys/stat.h>

class TestRemoteSolverPlugin : public QObject
{
    Q_OBJECT

    RemoteSession m_s;
    // Bound to a part of m_s, so it has to stay declared after m_s: members are initialised in the
    // order of declaration.
    StandinProcess& m_standin = m_s.standin;
    QObject* m_runner = nullptr;
    IGraphSystem* m_graphs = nullptr;
    IProjectExt* m_project = nullptr;
    // Keyed by bare file name; holds tmp.in as well as the output files.
    QHash<QString, QByteArray> m_local; // a local run's files
    QStringList OutputNames;            // the output files the demo names

    // Joins the names without checking that the file exists or resolving "..", so
    // runFile("../evil.dat") points beside the run folder, which hostileNames() uses.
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

    // The texts of the "Remote Run Failed" boxes shown (the faults' ones up to the reason).
    QStringList failureBoxes(const QString& cutAfter = "The remote run failed: ")
    {
        QStringList texts;
        // The prompts pile up over the whole session, hence the clearing in the tests. With the
        // default argument "The remote run failed: E_NETWORK: ..." comes back as "The remote run
        // failed: ", which lets a test count the boxes without knowing the reason; a text with
        // another start comes back whole. An empty argument gives the full texts.
        for (const Zef::PromptRecord& shown : m_s.answers->shown)
            if (shown.title == "Remote Run Failed")
                texts << (cutAfter.isEmpty() || !shown.text.startsWith(cutAfter) ? shown.text : cutAfter);
        return texts;
    }

    // Reduces the path of each listed graph to its file name and keeps the order, so the result
    // compares directly with OutputNames. An empty list means that no run's results were loaded
    // since init() unloaded them.
    QStringList graphedFiles()
    {
        QStringList files;
        for (const auto& graph : qobject_cast<IGraphSystemExt*>(m_graphs->containerObject())->availableGraphs())
            files << QFileInfo(graph.first).fileName();
        return files;
    }

private slots:
    // Runs once before the tests; when it fails, Qt Test skips them all. The order matters: the
    // demo has to be open before the local run, and the local run has to end before its tmp.in can
    // be read for the output names.
    void initTestCase()
    {
        QString why;
        if (!m_s.start(&why))
            QFAIL(qPrintable(why));
        auto* remote = Zef::AbstractComponent::findComponent("RemoteSolver");
        QCOMPARE(m_s.use->text(), QString("Use Remote Solver"));
        // The address before a test has touched it; validation() expects the same one in the
        // dialog's field.
        QCOMPARE(remote->property("WebServiceEndpoint").toString(), QString("http://127.0.0.1:8080/api"));

        auto* run = ZEF_FIND_FIRST(ICircuitSolverProcess);
        m_graphs = ZEF_FIND_FIRST(IGraphSystem);
        m_project = ZEF_FIND_FIRST(IProjectExt);
        auto* project = ZEF_FIND_FIRST(IProject);
        QVERIFY(run && m_graphs && m_project && project);
        m_runner = run->containerObject();
        QVERIFY(m_s.openDemo());
        // The starting point for the later checks that a remote run leaves the project unmodified;
        // were the flag set here, they would fail for no fault of the run.
        QVERIFY(!m_project->isProjectModified());

        // the local run the remote one is measured against
        QVERIFY(m_s.runLocally());
        // The expected names are read from the input file the local run just wrote, so they follow
        // the demo instead of a fixed list. mid(1) drops the first character of each path given
        // for an empty folder, which leaves the bare name.
        for (const QString& path : CircuitRunSupport::outputFiles(ZefTest::readFile(runFile("tmp.in")), QString()))
            OutputNames << path.mid(1);
        QVERIFY(OutputNames.size() >= 2);
        // An empty reference file would make the later comparison worth little, so it already
        // fails here.
        for (const QString& name : QStringList {"tmp.in"} + OutputNames) {
            m_local.insert(name, ZefTest::readFile(runFile(name)));
            QVERIFY2(!m_local.value(name).isEmpty(), qPrintable(name));
        }
    }

    // Called before each test function and again before each data row. Files left by an earlier
    // row could pass for results of the next. QFile::remove() takes away a symbolic link itself
    // and not its target, so the link inputNotWritable() leaves at tmp.in goes here too; a folder
    // it cannot remove, hence the guard in oddEntriesAreKept().
    void init()
    {
        m_standin.reset();
        m_graphs->loadCircuitFile(QString());
        for (const QString& name : QStringList {"tmp.in", "stdout", "stderr", "exitcode"} + OutputNames)
            QFile::remove(runFile(name));
    }

    void validation()
    {
        // A failing check inside the driver returns from the lambda only: the failure is recorded,
        // yet useDialog() still takes its snapshot and the checks below still run. This holds for
        // the drivers of the other tests as well.
        const Session session = useDialog([this](QDialog* dialog) {
            auto* url = dialog->findChild<QLineEdit*>("txtRemoteSolverURL");
            auto* status = dialog->findChild<QLabel*>("lblRemoteSolverURLStatus");
            auto* execution = dialog->findChild<QGroupBox*>("grpRemoteSolverExecution");
            QCOMPARE(dialog->windowTitle(), QString("Use Remote Solver"));
            QCOMPARE(url->text(), QString("http://127.0.0.1:8080/api"));
            QCOMPARE(status->text(), QString("Remote Server at URL is not validated."));
            QVERIFY(!execution->isEnabled());

            // Planted so that the check for an empty log below shows a clearing and not merely an
            // untouched field.
            dialog->findChild<QPlainTextEdit*>("txtRemoteSolverOutput")->setPlainText("old lines");
            validate(dialog, m_standin.url());
            // Compared without waiting: the click in validate() returns once the validation has
            // ended, unlike the click on Run Solver, after which the run goes on.
            QCOMPARE(status->text(), QString("Solver Tarvel Solver Version 3.0 found!"));
            QVERIFY(execution->isEnabled());
            QVERIFY(dialog->findChild<QPlainTextEdit*>("txtRemoteSolverOutput")->toPlainText().isEmpty());

            // an edit asks for a new validation; the status stays
            url->setText(m_standin.url() + "/");
            // setText() emits textChanged but not textEdited, so the lock has to follow changes
            // made by the program too, not just typing.
            QVERIFY(!execution->isEnabled());
            QCOMPARE(status->text(), QString("Solver Tarvel Solver Version 3.0 found!"));

            validate(dialog, QString("http://127.0.0.1:%1/api").arg(m_standin.port() == 1 ? 2 : 1));
            QCOMPARE(status->text(), QString("E_NETWORK: Connection refused"));
            QVERIFY(!execution->isEnabled());

            // outside a run the button closes the window
            auto* close = dialog->findChild<QPushButton*>("cmdCancel");
            QVERIFY(close->isEnabled());
            QCOMPARE(close->text(), QString("Close"));
            // The window is only hidden by this: useDialog() still reads its widgets once the
            // driver has returned.
            QTest::mouseClick(close, Qt::LeftButton);
            QVERIFY(!dialog->isVisible());
            QCOMPARE(dialog->result(), int(QDialog::Rejected));
        });
        QVERIFY(!session.waitCursor);
        QVERIFY(session.locationEnabled);
    }

    // RUNNING three times, then FINISHED: the requests in order, the files of a local
    // run, the graphs listed, the pane showing the dialog's log.
    void remoteRunMatchesLocal()
    {
        // One status is used up per request, so these four entries make four solverStatus
        // requests, and the three RUNNING ones make the three "still working" lines counted below.
        m_standin.control(script("statuses", QStringList {"RUNNING", "RUNNING", "RUNNING", "FINISHED"}));
        const Session session = useDialog(runRemotely());
        QVERIFY2(session.accepted, qPrintable(session.log));
        QVERIFY(!session.waitCursor);
        // The exact list, so one request too many fails as well. The six solverResult entries are
        // stdout, stderr, exitcode and the demo's three output files; a demo with another number
        // of outputs needs this list changed.
        QCOMPARE(m_standin.loggedMethods(),
                 QStringList({"solverVersion", "runSolver", "solverStatus", "solverStatus", "solverStatus", "solverStatus",
                              "solverResult", "solverResult", "solverResult", "solverResult", "solverResult",
                              "solverResult", "solverCleanup"}));
        // The exit code comes before the output files because it decides whether they are fetched
        // at all; solverErrors() checks the other branch.
        QCOMPARE(requestedKinds(), QStringList({"stdout", "stderr", "exitcode"}) + OutputNames);
        for (const QString& name : QStringList {"tmp.in"} + OutputNames)
            QVERIFY2(ZefTest::readFile(runFile(name)) == m_local.value(name), qPrintable(name));
        QCOMPARE(ZefTest::readFile(runFile("exitcode")), QByteArray("0"));
        // The graphs must be listed in the order in which tmp.in names the files, not just be
        // present.
        QCOMPARE(graphedFiles(), OutputNames);
        QVERIFY(session.log.contains("Remote solver process started. Proc ID = "));
        QCOMPARE(session.log.count("Remote solver process is still working"), 3);
        QVERIFY(session.log.endsWith("All done!"));
        // Only the start is compared, as the rest of the line is the time the run took.
        QVERIFY2(session.progress.startsWith("Finished on the service after "), qPrintable(session.progress));

        Zef::AbstractComponent* runner = Zef::AbstractComponent::findComponent("CCircuitFileIOComponent");
        auto* pane = qobject_cast<QTextEdit*>(runner->fetchWidget("CCircuitFileIOComponent.solverOutput"));
        QVERIFY(pane);
        // The pane may take up the text later than the dialog's log, so the comparison is repeated
        // until it holds or times out.
        QTRY_COMPARE(pane->toPlainText(), session.log);
        QVERIFY(!m_project->isProjectModified());
    }

    // Each row breaks one step of the run: the method that fails, the way it fails, and the text
    // the log must contain. The text is matched as a part, so a row may give just the stable
    // beginning, as "E_NETWORK: " does where the rest is the network layer's wording.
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
        QTest::newRow("solverStatus: no status") << "solverStatus" << "noresult"
                                                 << "The remote solver's status reply had no status";
        QTest::newRow("solverResult: empty body") << "solverResult" << "empty"
                                                  << "Error downloading result of kind stdout: E_WEBSERVICE: Received empty response!";
        QTest::newRow("solverResult: error code") << "solverResult" << "error"
                                                  << "Error downloading result of kind stdout: E_STANDIN: Scripted failure";
    }

    // Each fault: a clear line and a box, the controls and the cursor back, the dialog
    // open, no graphs, the project unchanged.
    void faults()
    {
        QFETCH(QString, method);
        QFETCH(QString, kind);
        QFETCH(QString, line);
        m_s.answers->shown.clear();
        // a stale file of an earlier run must not pass for this one's
        ZefTest::writeFile(m_s.run.path(), "stdout", "stale");
        m_standin.control(fault(method, kind));
        const Session session = useDialog(runRemotely());
        QVERIFY2(!session.accepted, qPrintable(session.log));
        QVERIFY2(session.log.contains(line), qPrintable(session.log));
        QVERIFY(session.runEnabled && session.locationEnabled && !session.waitCursor);
        QVERIFY(graphedFiles().isEmpty());
        QVERIFY(!m_project->isProjectModified());
        // Only a run that got as far as the downloads has to have removed the stale file; the
        // faults of the earlier steps make no claim about it.
        if (method == "solverResult")
            QVERIFY(!QFile::exists(runFile("stdout")));
        QVERIFY(!session.log.contains("All done!"));
        // Exactly one box: a fault reported twice on its way up would give two entries here.
        QCOMPARE(failureBoxes(), QStringList {"The remote run failed: "});
    }

    // Names the run may not write: each skipped and logged, never requested.
    void hostileNames()
    {
        // Used for its length only, so it must be kept in step with the names scripted below. Its
        // 10 entries give 5 lines of their own and then "Skipped 5 more output files".
        const QStringList hostile = {"../evil.dat", "/tmp/evil.dat", "a\\b.dat", "", "..", ".", "tmp.in", "stdout",
                                     "exitcode", "unnamed.dat"};
        // The one proper name comes first, so the test also shows that bad neighbours do not keep
        // a good file from being fetched.
        m_standin.control(script("outputFiles", QVariantList {OutputNames.first(), "../evil.dat", "/tmp/evil.dat", "a\\b.dat", "",
                                                              "..", ".", "tmp.in", "stdout", "exitcode", "unnamed.dat"}));
        const Session session = useDialog(runRemotely());
        QVERIFY2(session.accepted, qPrintable(session.log));
        QCOMPARE(requestedKinds(), QStringList({"stdout", "stderr", "exitcode", OutputNames.first()}));
        // the first few one by one, the rest counted
        QCOMPARE(session.log.count("Skipped output file '"), 5);
        QVERIFY2(session.log.contains(QString("Skipped %1 more output files").arg(hostile.size() - 5)),
                 qPrintable(session.log));
        QVERIFY(!QFile::exists(runFile("../evil.dat")));
        // "tmp.in" was among the offered names; had it been fetched, the input file would no
        // longer equal the local run's.
        QCOMPARE(ZefTest::readFile(runFile("tmp.in")), m_local.value("tmp.in"));
    }

    void solverErrors_data()
    {
        QTest::addColumn<QString>("exitCode");
        // The line feed tests the trimming: "ERROR\n" has to count as a failure and to appear in
        // the box as "(exit code ERROR)".
        QTest::newRow("ERROR and a line feed") << "ERROR\n";
        QTest::newRow("a non-zero number") << "3";
    }

    // A failed solver: no output files, clean-up, no graphs, a box saying why; the
    // dialog stays open and never says "All done!".
    void solverErrors()
    {
        QFETCH(QString, exitCode);
        m_s.answers->shown.clear();
        m_standin.control(script("exitCode", exitCode));
        const Session session = useDialog(runRemotely());
        QVERIFY2(!session.accepted, qPrintable(session.log));
        // The run stops asking after the exit code, so none of the output files is requested.
        QCOMPARE(requestedKinds(), QStringList({"stdout", "stderr", "exitcode"}));
        // A failed run is cleaned up on the service like a successful one, and that is the last
        // request.
        QCOMPARE(m_standin.loggedMethods().last(), QString("solverCleanup"));
        QVERIFY2(!session.log.contains("All done!"), qPrintable(session.log));
        QVERIFY(session.runEnabled && session.locationEnabled && !session.waitCursor);
        QVERIFY(graphedFiles().isEmpty());
        // The empty argument keeps the texts whole, since the checks below look at the reason and
        // the end of the box.
        const QStringList boxes = failureBoxes(QString());
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(QString("The remote run failed: The remote solver reported an error (exit code %1)")
                                              .arg(exitCode.trimmed())),
                 qPrintable(boxes.first()));
        // without error output the box says so, and where the standard output is
        QVERIFY2(boxes.first().contains(", with no error output: the service gave no reason")
                     && boxes.first().endsWith("Its standard output is in " + runFile("stdout")),
                 qPrintable(boxes.first()));
    }

    // A long standard output is logged by its ends, with a note naming the whole
    // text's file, which holds all of it.
    void longOutputExcerpt()
    {
        const int lines = 5000;
        m_standin.control(script("stdout", QVariantMap {{"line", "engine says hello"}, {"times", lines}}));
        const Session session = useDialog(runRemotely());
        QVERIFY2(session.accepted, qPrintable(session.log.left(2000)));
        QCOMPARE(ZefTest::readFile(runFile("stdout")).count('\n'), lines);
        const QString note = QString("[... %1 lines (%2 characters) left out; the whole text is in %3 ...]")
                                 .arg(lines - 40)
                                 .arg((lines - 40) * 17)
                                 .arg(runFile("stdout"));
        QVERIFY2(session.log.contains(note), qPrintable(session.log.left(3000)));
        QVERIFY(session.log.count("engine says hello") <= 40);
        QVERIFY(session.log.endsWith("All done!"));
    }

    // A result of 64 MB is written whole, costing about its Base64 size at the peak;
    // one whose Base64 breaks after its first piece is refused and leaves no file (nor
    // a part of one) in the run folder; Base64 in lines of 76 (as mail wraps it) is taken.
    void largeResult_data()
    {
        QTest::addColumn<bool>("broken");
        QTest::addColumn<bool>("wrapped");
        QTest::newRow("whole") << false << false;
        QTest::newRow("broken past its first piece") << true << false;
        QTest::newRow("wrapped in lines") << false << true;
    }
    void largeResult()
    {
        QFETCH(bool, broken);
        QFETCH(bool, wrapped);
        const QByteArray line = "engine line with a little text 0123\n"; // 37 bytes
        // Integer division, so the result falls a little short of the round size: 67108864 / 36
        // gives 1864135 lines, or 67108860 bytes. The wrapped row takes 4 MB only, because its
        // whole reply is built here and put into the script: 116508 lines, or 4194288 bytes.
        const int times = (wrapped ? 4 << 20 : 64 << 20) / line.size();
        if (wrapped) {
            const QByteArray base64 = line.repeated(times).toBase64();
            QByteArray lines;
            // 4194288 bytes make 5592384 Base64 characters, cut into 73584 lines. The decoder has
            // to pass over the line ends, which are not in the Base64 alphabet.
            for (int at = 0; at < base64.size(); at += 76)
                lines += base64.mid(at, 76) + "\r\n";
            // stdout is the first result a run asks for, so the scripted reply reaches that
            // download.
            m_standin.control(script("faults", QVariantList {QVariantMap {{"method", "solverResult"}, {"kind", "result"},
                                                                          {"result", QVariantMap {{"base64", QString::fromLatin1(lines)}}}}}));
        } else if (broken) {
            // 12582912 valid characters come before the four that are outside the alphabet, so the
            // error turns up when part of the result has already been decoded.
            const QString base64 = QString("QUFB").repeated(3 << 20) + "@@@@";
            m_standin.control(script("faults", QVariantList {QVariantMap {{"method", "solverResult"}, {"kind", "result"},
                                                                          {"result", QVariantMap {{"base64", base64}}}}}));
        } else {
            m_standin.control(script("stdout", QVariantMap {{"line", QString(line.trimmed())}, {"times", times}}));
        }
        // The peak mark is put back only after the script has been built, and the resident size is
        // read after that, so the growth measured is the run's and not that of the preparation.
        resetPeak();
        const qint64 before = ZefTest::statusKb("VmRSS:");
        const Session session = useDialog(runRemotely());
        const qint64 grown = ZefTest::statusKb("VmHWM:") - before;
        // The pattern and the Hidden flag also catch a partly written file whose name starts with
        // "stdout", not just the finished one.
        const QStringList left = QDir(m_s.run.path()).entryList({"stdout*"}, QDir::Files | QDir::Hidden);
        if (broken) {
            QVERIFY2(!session.accepted, qPrintable(session.log.left(2000)));
            QVERIFY2(session.log.contains("Error downloading result of kind stdout: the reply's \"base64\" is no Base64"),
                     qPrintable(session.log.left(2000)));
            QCOMPARE(left, QStringList());
            return;
        }
        QVERIFY2(session.accepted, qPrintable(session.log.left(2000)));
        QCOMPARE(left, QStringList {"stdout"});
        QFile out(runFile("stdout"));
        // The size and the first line stand for the content; comparing the whole would need a
        // second copy of it in memory.
        QCOMPARE(out.size(), qint64(times) * line.size());
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readLine(), line);
        // the Base64 (4/3 of the result) and a margin; the body grown as it came held
        // twice that
        const qint64 resultKb = out.size() / 1024;
        qInfo("a %lld MB result: peak +%lld MB", resultKb >> 10, grown >> 10);
        // For the whole row, 65535 kB of result allow 87380 kB of Base64 plus 65536 kB of margin,
        // 152916 kB together. The sanitizers use memory of their own, and the wrapped row is too
        // small to say much against such a margin.
        if (!qEnvironmentVariableIsSet("TARVEL_SANITIZED") && !wrapped)
            QVERIFY2(grown < resultKb * 4 / 3 + 64 * 1024, qPrintable(QString("%1 kB").arg(grown)));
    }

    // A wait of 10 s on the method, stopped 300 ms in: by Cancel (the dialog stays), by
    // Escape or a close request (the dialog goes). The wait ends at once, with nothing
    // graphed, no box, the controls and the cursor back.
    void cancelDuringACall_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("how");
        QTest::newRow("validation, Cancel") << "solverVersion" << "cancel";
        QTest::newRow("validation, close") << "solverVersion" << "close";
        QTest::newRow("run request, Cancel") << "runSolver" << "cancel";
        QTest::newRow("status, Escape") << "solverStatus" << "escape";
        QTest::newRow("download, close") << "solverResult" << "close";
        QTest::newRow("download, Cancel") << "solverResult" << "cancel";
    }
    void cancelDuringACall()
    {
        QFETCH(QString, method);
        QFETCH(QString, how);
        m_s.answers->shown.clear();
        QElapsedTimer stopped;
        bool visible = false;
        const Session session = useDialog([&](QDialog* dialog) {
            // Shown explicitly because the test ends by asking whether the stop has hidden the
            // dialog.
            dialog->show();
            // This validation runs before the delay is scripted and so answers at once; when the
            // validation is itself the call under test, it is started further down.
            if (method != "solverVersion")
                validate(dialog, m_standin.url());
            m_standin.control(QVariantMap {{"faults", QVariantList {QVariantMap {
                {"method", method}, {"kind", "delay"}, {"delayMs", 10000}}}}});
            auto* cancel = dialog->findChild<QPushButton*>("cmdCancel");
            // The button's label tells the state: "Close" when idle, "Cancel" while a call is
            // under way. The poll and the final wait both rely on it.
            QVERIFY(cancel && cancel->isEnabled() && cancel->text() == "Close");
            // once the request is out (a status is asked 500 ms after the run started)
            const QMap<QString, QString> marker {{"solverVersion", ""}, {"runSolver", "Issued solve request"},
                                                 {"solverStatus", "Remote solver process started"},
                                                 {"solverResult", "Downloading stdout"}};
            auto* log = dialog->findChild<QPlainTextEdit*>("txtRemoteSolverOutput");
            QTimer poll;
            poll.setInterval(20);
            connect(&poll, &QTimer::timeout, dialog, [&, dialog, cancel, log] {
                if (cancel->text() != "Cancel" || !log->toPlainText().contains(marker.value(method)))
                    return;
                poll.stop();
                // The status request leaves 500 ms after the start line, so 300 ms would hit the
                // pause before it; 900 ms lands about 400 ms into the delayed request.
                QTimer::singleShot(method == "solverStatus" ? 900 : 300, dialog, [&, dialog, cancel] {
                    stopped.start();
                    if (how == "cancel")
                        QTest::mouseClick(cancel, Qt::LeftButton);
                    else if (how == "escape")
                        QTest::keyClick(dialog, Qt::Key_Escape);
                    else
                        dialog->close();
                });
            });
            // Has to run before the click, since validate() does not return until the validation
            // is over, and the stop must come during it.
            poll.start();
            if (method == "solverVersion")
                validate(dialog, m_standin.url());
            else
                dialog->findChild<QPushButton*>("cmdRunSolver")->click();
            // The timer is invalid until the stop is made, so the label "Close" from before the
            // run cannot end this wait early.
            QTRY_VERIFY_WITH_TIMEOUT(stopped.isValid() && cancel->text() == "Close", 15000);
            // Far below the scripted 10 s, which shows that the stop ended the wait and not the
            // reply.
            QVERIFY2(stopped.elapsed() < 1000, qPrintable(QString::number(stopped.elapsed())));
            // Read before hide(), which would otherwise make all the rows look closed.
            visible = dialog->isVisible();
            dialog->hide();
        });
        QVERIFY(!session.accepted);
        QCOMPARE(visible, how == "cancel");
        QVERIFY(session.locationEnabled && !session.waitCursor);
        QVERIFY(failureBoxes().isEmpty());
        QVERIFY(graphedFiles().isEmpty());
        // A stopped validation reports in the status label and a stopped run at the end of the
        // log, so each is looked for in its own place.
        if (method == "solverVersion")
            QCOMPARE(session.status, QString("The validation was cancelled."));
        else
            QVERIFY2(session.log.endsWith("Cancelled.") && session.runEnabled, qPrintable(session.log));
        QVERIFY(!m_project->isProjectModified());
    }

    // Cancel while a large result is written beside the event loop, then Run Solver at
    // once, 30 times: Run Solver stays disabled until the cancelled work has ended, the
    // cancelled chain never acts again (no "All done!", no close), and the cancelled
    // run, which had started, is cleaned up on the server.
    void cancelThenRunAtOnce()
    {
        // 60000 lines of 36 bytes are about 2 MB, enough work to find the writing thread still
        // busy.
        m_standin.control(script("stdout", QVariantMap {{"line", "engine line with a little text 0123"}, {"times", 60000}}));
        const int rounds = 30;
        int caught = 0;
        const Session session = useDialog([&](QDialog* dialog) {
            dialog->show();
            validate(dialog, m_standin.url());
            auto* run = dialog->findChild<QPushButton*>("cmdRunSolver");
            auto* cancel = dialog->findChild<QPushButton*>("cmdCancel");
            auto* log = dialog->findChild<QPlainTextEdit*>("txtRemoteSolverOutput");
            for (int i = 0; i < rounds; ++i) {
                // Starts as true so that a round in which the poll never got to click fails the
                // check below.
                bool clicked = false, enabledAfterCancel = true;
                QTimer poll;
                // An interval of 0 fires whenever the event loop has nothing else waiting, which
                // is needed to catch a thread that lives only briefly.
                poll.setInterval(0);
                connect(&poll, &QTimer::timeout, dialog, [&] {
                    // The writing thread is a child of the dialog found by its object name; a new
                    // name there would leave this poll waiting until the timeout. The flag keeps
                    // it to one cancel per round.
                    if (clicked || !dialog->findChild<QThread*>("resultWriter"))
                        return;
                    clicked = true;
                    QTest::mouseClick(cancel, Qt::LeftButton);
                    enabledAfterCancel = run->isEnabled();
                    // The button is expected to be disabled at this point, so the click must not
                    // start a second run beside the cancelled one.
                    QTest::mouseClick(run, Qt::LeftButton);
                });
                poll.start();
                QVERIFY(run->isEnabled());
                QTest::mouseClick(run, Qt::LeftButton);
                // Also ends when the dialog has gone, which means the run finished uncaught; the
                // next check then fails and shows the end of the log.
                QTRY_VERIFY_WITH_TIMEOUT(clicked || !dialog->isVisible(), 20000);
                poll.stop();
                QVERIFY2(dialog->isVisible(), qPrintable(log->toPlainText().right(500)));
                QVERIFY(!enabledAfterCancel);
                QTRY_VERIFY_WITH_TIMEOUT(run->isEnabled(), 10000);
                QVERIFY(!dialog->findChild<QThread*>("resultWriter"));
                // Gives a leftover step of the cancelled run time to act, so that the next check
                // would see its log line or the closed dialog.
                QTest::qWait(20);
                QVERIFY2(log->toPlainText().endsWith("Cancelled.") && dialog->isVisible(),
                         qPrintable(log->toPlainText().right(500)));
                ++caught;
            }
            dialog->hide();
        });
        QCOMPARE(caught, rounds);
        QVERIFY(!session.accepted);
        QVERIFY(!session.log.contains("All done!"));
        // (an earlier test's clean-up may come in late)
        QTRY_VERIFY_WITH_TIMEOUT(m_standin.loggedMethods().count("solverCleanup") >= rounds, 10000);
        QVERIFY(graphedFiles().isEmpty());
    }

    void oddEntriesAreKept_data()
    {
        QTest::addColumn<bool>("output"); // under the first output file's name, else stdout's
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("pipe at stdout") << false << "pipe" << "a named pipe, not a regular file";
        QTest::newRow("link at an output file") << true << "link" << "is a symbolic link";
        QTest::newRow("link to nothing at stdout") << false << "dangling" << "is a symbolic link";
        QTest::newRow("folder at an output file") << true << "folder" << "a folder, not a regular file";
        // A link to the device stands in for the device itself, as making a device node takes
        // special rights. It is refused for being a link, whatever it leads to.
        QTest::newRow("link to a device") << true << "device" << "is a symbolic link";
    }

    // What stands in the run folder under a result's name and is no regular file is
    // refused by name and kept as it was; the run fails with a box.
    void oddEntriesAreKept()
    {
        QFETCH(bool, output);
        QFETCH(QString, entry);
        QFETCH(QString, refusal);
        const QString path = runFile(output ? OutputNames.first() : QString("stdout"));
        const QString target = m_s.home.filePath("linked.txt");
        // Lies outside the run folder, so if the run wrote through the link, the change would show
        // here.
        ZefTest::writeFile(m_s.home.path(), "linked.txt", "kept");
        // Runs on an early return from a failed check too, so the entry cannot upset later tests.
        // isDir() follows links, so the second test keeps a link to a folder on the branch that
        // removes just the link.
        const auto clean = qScopeGuard([&] {
            if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
                QDir().rmdir(path);
            else
                QFile::remove(path);
        });
        // Opening a pipe for writing only blocks until somebody reads from it, so the run must
        // find out what the entry is without such an open.
        if (entry == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (entry == "link")
            QVERIFY(QFile::link(target, path));
        else if (entry == "dangling")
            QVERIFY(QFile::link(m_s.home.filePath("nowhere"), path));
        else if (entry == "device")
            QVERIFY(QFile::link("/dev/null", path));
        else
            QVERIFY(QDir().mkdir(path));
        const QFileInfo before(path);
        m_s.answers->shown.clear();
        const Session session = useDialog(runRemotely());
        QVERIFY2(!session.accepted, qPrintable(session.log));
        const QFileInfo after(path);
        // exists() follows the link and is false for one that leads nowhere, so the link itself is
        // asked for as well.
        QVERIFY2(after.exists() || after.isSymLink(), "the entry was deleted");
        QCOMPARE(after.isSymLink(), before.isSymLink());
        QCOMPARE(after.symLinkTarget(), before.symLinkTarget());
        QCOMPARE(after.isDir(), before.isDir());
        QVERIFY2(session.log.contains(QString("Could not open '%1' for writing: ").arg(path)) && session.log.contains(refusal),
                 qPrintable(session.log));
        QCOMPARE(ZefTest::readFile(target), QByteArray("kept"));
        QCOMPARE(failureBoxes(), QStringList {"The remote run failed: "});
        QVERIFY(graphedFiles().isEmpty());
    }

    // tmp.in that cannot be written stops the run before any request.
    void inputNotWritable()
    {
        // The link leads to a file that does not exist. Opening tmp.in through it would create
        // that file, which the last check of this test rules out.
        QVERIFY(QFile::link(m_s.home.filePath("elsewhere"), runFile("tmp.in")));
        const Session session = useDialog(runRemotely());
        QVERIFY(session.log.contains("Could not open 'tmp.in' for writing"));
        // The validation is the only request: the input is written before runSolver is sent.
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
            // The click returns with the reply still pending, so the driver ends in the middle of
            // the run and the dialog is closed from outside.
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
        // Put back before the checks, because a failing check returns at once and would leave the
        // broken title to the tests that follow. The modified flag is cleared for the same reason.
        titled->setTitle(title);
        m_project->setProjectModified(false);
        QVERIFY2(session.log.contains("Cannot generate circuit file\nThe title"), qPrintable(session.log));
        QCOMPARE(m_standin.loggedMethods(), QStringList {"solverVersion"});
        QVERIFY(session.runEnabled && !session.waitCursor);
    }

    // A connection its element keeps aside (a damaged terminal record, told at open) stops
    // the remote run as it stops a local one: nothing is sent, and the log names the element.
    void keptConnectionRefused()
    {
        QByteArray text = ZefTest::readFile(QStringLiteral(TARVEL_SOURCE_DIR "/data/examples/rc_lowpass.trvproj"));
        const QByteArray terminal = "<ElementNode Name=\"n\" ElementID=\"2\"/>";
        // Exactly one match is required, so that the edit below damages a single connection and a
        // changed demo file is noticed here.
        QCOMPARE(text.count(terminal), 1);
        text.replace(terminal, "<ElementNode Nama=\"n\" ElementID=\"2\"/>");
        QFile file(m_s.home.filePath("damaged.trvproj"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        file.close();
        // Opens the intact demo again however the test ends, since the tests share one project.
        const auto demo = qScopeGuard([this] {
            m_s.openDemo();
            m_project->setProjectModified(false);
        });
        QVERIFY(ZEF_FIND_FIRST(IProject)->openProject(file.fileName()));
        // The notice may appear only after openProject() has returned, so it is waited for.
        QTRY_VERIFY(m_s.answers->titles().contains("Connections Lost"));
        const Session session = useDialog(runRemotely());
        QVERIFY2(session.log.contains("Cannot generate circuit file") &&
                     session.log.contains("The element \"R1\" (\"resistor\") cannot be used: its saved connections"),
                 qPrintable(session.log));
        QCOMPARE(m_standin.loggedMethods(), QStringList {"solverVersion"});
        QVERIFY(session.runEnabled && !session.waitCursor);
        QVERIFY(!session.accepted);
    }

    // Called after the last test, while the application object in main() still exists for the
    // components being destroyed.
    void cleanupTestCase() { m_s.finish(); }
};

int main(int argc, char** argv)
{
    // Has to come before the application object is made; the rest of the setup,
    // Shell::configure(), needs that object and follows in RemoteSession::start().
    Shell::prepare();
    Zef::Application app(argc, argv);
    TestRemoteSolverPlugin tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "plugin_remotesolver.moc"
