// The solver run of the circuit file component against the scripted fake engine:
// the success rule, the marker, the ground checks, writer errors, the project copy,
// the engine search, error output, stopping, and one end per started run.
#include "CCircuitFile.h"
#include "CCircuitFileIOComponent.h"
#include "CCircuitFileSyntaxHighlighter.h"
#include "CCircuitFileViewer.h"
#include "CSolverOutputPane.h"
#include "RunFixtures.h"
#include <WritableFolder.h>

#include <TestSupport.h>
#include "OddFiles.h"
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <csignal>

using namespace WriterFakes;
using namespace RunFixtures;

namespace
{
// What one call of run() saw: the return value of runSolver() and the signals it caused. The spies
// that gather this live only inside run(), so their contents are copied here before they go.
struct Outcome
{
    // True when runSolver() accepted the run. That does not mean the engine started: with no
    // engine to run it still returns true, and the failure arrives later through solverFinished.
    bool returned = false;
    int started = 0, aborted = 0;
    // The arguments of each solverFinished signal, as a list of success flag and message. The
    // whole list is kept rather than the last entry, so that a second end of the same run shows up
    // as a size of 2.
    QList<QVariantList> finished;
    QStringList out, err;
    // Ends, finished or aborted, that were already signalled when runSolver() returned. Tests of
    // accepted runs expect 0: a caller must get its return value before it hears of the end, even
    // when the engine fails to start.
    int endedBeforeReturn = 0;
};
} // namespace

// One component serves the whole class, so the test functions share its circuit, writers, run
// folder and engine file. A test that changes one of these puts it back, preferably before its
// first check, because a failing QVERIFY or QCOMPARE returns from the function at once and would
// skip a later restore.
class TestSolverRun : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home, m_root;
    // The component factory creates and destroys this and the host. They are gone after
    // destroyAllComponents() in cleanupTestCase(), so neither is deleted here.
    CCircuitFileIOComponent* m_comp = nullptr;
    HostComponent* m_host = nullptr;
    // The default circuit with its single resistor. It is shared by the tests and has to outlive
    // the component's use of it, so it is deleted only after the components are destroyed.
    Scene* m_scene = nullptr;
    // the solve blocks: two output files
    const QString m_solveText = QStringLiteral("begin_solve\nsolve_type=trns\nbegin_output\n  filename=out1.dat "
                                               "limit_lines=100000\n  variables: v1\nend_output\nbegin_output\n"
                                               "  filename=out2.dat\n  variables: v2\nend_output\nend_solve\n");
    // The writer added to the circuit file in initTestCase(). Tests change its text to alter the
    // output blocks, or fill its errors list to make the run be refused; init() clears the errors
    // but not the text.
    TestPartWriter m_solve{3, QStringLiteral("Solve Blocks"), m_solveText};
    // Made anew for each test function by init() and deleted by cleanup(), so the recorded boxes
    // and the scripted answers of one test or data row never reach the next.
    ZefTest::ScriptedResponder* m_prompts = nullptr;

    // this program instance's own folder below the installation's Output
    QString runDir() const { return m_root.filePath("Output/" + CCircuitFileIOComponent::instanceFolderName()); }
    // The two places an engine is looked for: below HOME, which initTestCase() points at m_home,
    // and below the application root, which is m_root. The first one wins when it is executable;
    // engineSearch() covers the order.
    QString fixedEngine() const { return m_home.filePath(QStringLiteral("tarvel_fixed/exec/runtrvcpp_fixed")); }
    QString shippedEngine() const { return m_root.filePath(QStringLiteral("engine/runtrvcpp_fixed")); }
    QString pane() const { return m_comp->solverOutputPane()->paneText(); }

    // Starts the "tree" engine (or another mode) and waits for its three children: the
    // engine's ID, then theirs; empty when they did not start.
    QList<qint64> startTree(const QByteArray& mode = "tree")
    {
        const QString pidFile = m_home.filePath(QStringLiteral("engine.pid"));
        const QString children = m_home.filePath(QStringLiteral("engine.children"));
        // ID files left by an earlier call would satisfy the wait below at once with the numbers
        // of dead processes, so both are removed before the engine starts.
        QFile::remove(pidFile);
        QFile::remove(children);
        qputenv("FAKE_ENGINE_PID", QFile::encodeName(pidFile));
        qputenv("FAKE_ENGINE_CHILDREN", QFile::encodeName(children));
        // Unset on every way out, the early returns included, so that engines started by later
        // runs do not write to these files.
        const auto unset = qScopeGuard([] {
            qunsetenv("FAKE_ENGINE_PID");
            qunsetenv("FAKE_ENGINE_CHILDREN");
        });
        // The run comes first in the condition, so nothing is waited for when it was refused. The
        // children note their IDs in their own time, hence the wait of up to 10 s for three of
        // them; the engine's own file has to hold exactly one.
        if (!run(mode).returned || !QTest::qWaitFor([&] { return ZefTest::processIdsIn(children).size() == 3; }, 10000)
            || ZefTest::processIdsIn(pidFile).size() != 1)
            return {};
        // The engine's ID stands first and the three children follow, four numbers in all. Callers
        // and the check below rely on this order when they take mid(1) for the children alone.
        const QList<qint64> tree = ZefTest::processIdsIn(pidFile) + ZefTest::processIdsIn(children);
        // Only in "tree" mode must the children still be alive at this point. In another mode,
        // such as "leave", run() has already waited for the end of the run, and the children may
        // rightly be gone.
        if (mode == "tree" && ZefTest::livingProcesses(tree.mid(1)).size() != 3)
            return {};
        return tree;
    }

    // Runs the solver once in the given mode of the fake engine and collects its signals. For
    // "hang" and "tree" it returns with the engine still running, and the caller has to stop it;
    // for the other modes it waits up to 15 s for the end. A timeout is not reported here but
    // shows as an Outcome without an end.
    Outcome run(const QByteArray& mode)
    {
        qputenv("FAKE_ENGINE_MODE", mode);
        // The spies are connected before runSolver(), since a signal sent from within that call
        // would otherwise be missed and endedBeforeReturn could not be counted.
        QSignalSpy started(m_comp, SIGNAL(solverStarted()));
        QSignalSpy aborted(m_comp, SIGNAL(solverAborted()));
        QSignalSpy finished(m_comp, SIGNAL(solverFinished(bool, QString)));
        QSignalSpy out(m_comp, SIGNAL(solverStandardOutput(QString)));
        QSignalSpy err(m_comp, SIGNAL(solverErrorOutput(QString)));
        Outcome o;
        o.returned = m_comp->runSolver();
        o.endedBeforeReturn = finished.count() + aborted.count();
        // A refused run sends no end, so waiting for one would cost the full 15 s. The same holds
        // for the two modes whose engine does not end by itself.
        if (o.returned && mode != "hang" && mode != "tree")
            (void)QTest::qWaitFor([&] { return finished.count() + aborted.count() > 0; }, 15000);
        // This also runs the event loop after the first end, which gives a wrongly repeated signal
        // the chance to arrive and be counted. The longer 300 ms gives an engine that keeps
        // running time to start and be announced.
        QTest::qWait(mode == "hang" || mode == "tree" ? 300 : 100); // and nothing more follows
        o.started = started.count();
        o.aborted = aborted.count();
        for (const QVariantList& args : qAsConst(finished))
            o.finished << args;
        for (const QVariantList& args : qAsConst(out))
            o.out << args.at(0).toString();
        for (const QVariantList& args : qAsConst(err))
            o.err << args.at(0).toString();
        return o;
    }

private slots:
    void initTestCase()
    {
        // HOME must point at the temporary folder before the component looks for the user's
        // engine, so that an engine in the real home of whoever runs the tests is neither used nor
        // replaced.
        qputenv("HOME", m_home.path().toLocal8Bit());
        // The application root set below is an empty temporary folder, so the component's GUI
        // description is first copied there from the source tree, under the same relative path.
        ZefTest::writeFile(m_root.path(), QStringLiteral("data/gui/CCircuitFileIOComponent.xml"), [] {
            QFile f(QStringLiteral(TARVEL_SOURCE_DIR "/data/gui/CCircuitFileIOComponent.xml"));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }());
        Zef::Application::setApplicationRoot(m_root.path());
        Zef::ComponentFactory* f = Zef::ComponentFactory::instance();
        f->registerComponentInfo(QStringLiteral("HostComponent"), &HostComponent::CreateInstance,
                                 &HostComponent::staticMetaObject);
        f->registerComponentInfo(QStringLiteral("CCircuitFileIOComponent"), &CCircuitFileIOComponent::CreateInstance,
                                 &CCircuitFileIOComponent::staticMetaObject);
        f->createAllComponents();
        m_comp = CCircuitFileIOComponent::instance();
        m_host = qobject_cast<HostComponent*>(f->findComponent(QStringLiteral("HostComponent")));
        QVERIFY(m_comp && m_host);
        QVERIFY(m_comp->solverOutputPane() && m_comp->viewer());
        // Only the path is settled at this point. Its last part is "run-", eight digits, six
        // digits and the process ID, which keeps two program instances running side by side out of
        // each other's folder.
        QCOMPARE(m_comp->circuitFilePath(), runDir());
        QVERIFY(QRegularExpression("^run-\\d{8}-\\d{6}-" + QString::number(QCoreApplication::applicationPid()) + "$")
                    .match(CCircuitFileIOComponent::instanceFolderName())
                    .hasMatch());
        // asked, nothing is made: the first run makes it
        QVERIFY(!QFileInfo::exists(m_root.filePath("Output")));
        // The viewer must have been handed the host's project through both interfaces. The casts
        // give QCOMPARE two pointers of the same type; they also select the right base of the
        // project object.
        QCOMPARE(m_comp->viewer()->projectExt(), static_cast<IProjectExt*>(&m_host->project));
        QCOMPARE(m_comp->viewer()->project(), static_cast<IProject*>(&m_host->project));
        // Counted before m_solve is added, so from here on the file has three writers. Tests that
        // add or remove writers return to that state.
        QCOMPARE(m_comp->circuitFile()->partWriterCount(), 2); // header and circuit block
        m_scene = new Scene;
        m_scene->element(QStringLiteral("resistor"), QStringLiteral("R1"));
        m_comp->circuitFile()->setCircuit(m_scene->circuit);
        // The circuit file gets the address of a member of this test object. The member outlives
        // the component, which cleanupTestCase() destroys, so the pointer stays valid for as long
        // as the file may use it.
        m_comp->circuitFile()->addPartWriter(&m_solve);
        QVERIFY(installEngine(fixedEngine()));
    }

    void init()
    {
        // It has to exist before the test body, because a run can open a message box at any time
        // and the stop tests put their answers into it.
        m_prompts = new ZefTest::ScriptedResponder;
        m_host->graph.calls.clear();
        m_host->setActive(false);
        // An empty file name stands for a project not saved yet, for which no project copy is
        // written. Tests of the copy set a name themselves.
        m_host->project.fileName.clear();
        m_solve.errors.clear();
    }

    void cleanup()
    {
        delete m_prompts;
        // A test that leaves its engine running would make the next runSolver() be refused, so the
        // failure is reported here, at the test that caused it.
        QVERIFY(!m_comp->isRunning());
    }

    void cleanupTestCase()
    {
        // Quit: the engine ends with the component, and every process it started.
        const QList<qint64> tree = startTree();
        QVERIFY(!tree.isEmpty());
        QElapsedTimer quit;
        quit.start();
        // The component's page and pane go with it.
        const QPointer<QWidget> viewer(m_comp->viewer()), pane(m_comp->solverOutputPane());
        Zef::ComponentFactory::instance()->destroyAllComponents();
        // The processes end asynchronously, so the list is polled for up to 2 s. The engine's own
        // ID is in it as well, not only those of its children.
        QTRY_VERIFY_WITH_TIMEOUT(ZefTest::livingProcesses(tree).isEmpty(), 2000);
        std::printf("Quit: the engine's process tree gone in %lld ms\n", quit.elapsed());
        QVERIFY(!viewer && !pane);
        // Deleted last, since the component's circuit file still refers to this circuit until it
        // is destroyed.
        delete m_scene;
    }

    // Success needs the marker in the latest output with text and exit code 0.
    void successRule_data()
    {
        // An empty box column means that no message box may appear. The told column holds only the
        // beginning of the box text, so a row need not spell out what follows it, such as the
        // further output after the engine's reason.
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("told"); // the box says this
        QTest::newRow("marker, code 0") << QByteArray("ok") << true << QString() << QString() << QString();
        QTest::newRow("marker split over two writes") << QByteArray("split") << true << QString() << QString() << QString();
        QTest::newRow("blank output after the marker") << QByteArray("blank") << true << QString() << QString() << QString();
        QTest::newRow("error output, then the marker") << QByteArray("stderr") << true << QString() << QString() << QString();
        // The one row that combines success with a box: the marker and exit code 0 make the run a
        // success, and the line limit reached by out1.dat is only reported as a warning.
        QTest::newRow("a file cut at its line limit")
            << QByteArray("cut") << true << QString() << "Output Cut"
            << "The run completed, but not all its results were written.\n\nThe output file out1.dat was cut at time "
               "0.1 s: it holds 5 lines, the line limit of its output block (limit_lines=5).";
        const QString failed = QStringLiteral("TARVEL Solver reported error in circuit.");
        const QString circuit = QStringLiteral("The solver could not evaluate the circuit properly.");
        // The marker was written, but other text follows it, so it is not in the latest output
        // with text. The blank output of the row "blank output after the marker" does not count as
        // such text and leaves the run a success.
        QTest::newRow("text after the marker") << QByteArray("early") << false << failed << "Solver Error" << circuit;
        QTest::newRow("marker, code 1") << QByteArray("exit1") << false << failed << "Solver Error" << circuit;
        QTest::newRow("no marker") << QByteArray("nomark") << false << failed << "Solver Error" << circuit;
        // Here the engine gave a reason on its way out, so the box quotes it with the exit code 3
        // in place of the general sentence about the circuit. The message of solverFinished stays
        // the same as for the other errors.
        QTest::newRow("the engine's reason") << QByteArray("nospace") << false << failed << "Solver Error"
                                             << "The solver stopped with an error (exit code 3):\n\nerror: the output "
                                                "file out1.dat cannot be written: No space left on device\n\n";
        // A crash is told through the signal's message and the pane, not by a box, which is why
        // the box column is empty although the run failed.
        QTest::newRow("crash") << QByteArray("crash") << false << "TARVEL Solver Crashed" << QString() << QString();
    }
    void successRule()
    {
        QFETCH(QByteArray, mode);
        QFETCH(bool, success);
        QFETCH(QString, message);
        QFETCH(QString, box);
        QFETCH(QString, told);
        const Outcome o = run(mode);
        QVERIFY(o.returned);
        // The rule holds for failed rows too: runSolver() returns true first, and the end follows
        // from the event loop.
        QCOMPARE(o.endedBeforeReturn, 0);
        QCOMPARE(o.started, 1);
        QCOMPARE(o.aborted, 0);
        QCOMPARE(o.finished.size(), 1);
        QCOMPARE(o.finished.at(0).at(0).toBool(), success);
        QCOMPARE(o.finished.at(0).at(1).toString(), message);
        // The whole list of titles is compared, so an extra box fails the row just as a missing
        // one does.
        QCOMPARE(m_prompts->titles(), box.isEmpty() ? QStringList() : QStringList{box});
        if (!box.isEmpty()) {
            QCOMPARE(m_prompts->shown.at(0).icon, QMessageBox::Warning);
            QVERIFY2(m_prompts->shown.at(0).text.startsWith(told), qPrintable(m_prompts->shown.at(0).text));
        }
        const QString text = pane();
        if (mode == "cut")
            QVERIFY2(text.contains("Output cut at its line limit: the output file out1.dat was cut at time 0.1 s"),
                     qPrintable(text));
        QCOMPARE(text.contains(QStringLiteral("\nFinished")), success);
        // Only a successful run loads its circuit file into the graph system and makes the host
        // the active component. A failed one must leave both untouched, so an old graph is not
        // replaced by results that do not exist.
        const QStringList loaded = success ? QStringList{"load " + runDir() + "/tmp.in"} : QStringList();
        QCOMPARE(m_host->graph.calls, loaded);
        QCOMPARE(m_host->isActive(), success);
        // The names come from the two output blocks in m_solveText, in their order there, made
        // absolute with the run folder. A failed run offers no files at all.
        const QStringList outputs = success ? QStringList{runDir() + "/out1.dat", runDir() + "/out2.dat"} : QStringList();
        QCOMPARE(m_comp->outputFilePaths(), outputs);
        // Two spellings are expected, with a small and a capital c: they are separate lines in the
        // pane, and contains() is case sensitive, so neither check covers the other.
        if (mode == "crash")
            QVERIFY(text.contains("Tarvel Solver crashed") && text.contains("Tarvel Solver Crashed"));
        // Qt returns null here when no override is on the stack. A run that ended without
        // restoring the cursor would leave the busy one over the whole program.
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void paneAndRelay()
    {
        const Outcome o = run("ok");
        // The three lines arrive in a single signal: standard output is relayed in chunks as it
        // comes, not line by line. Receivers therefore have to split the text themselves.
        QCOMPARE(o.out, QStringList{"Reading tmp.in\nSolving\nTARVEL: Program completed"});
        const QStringList lines = pane().split('\n');
        const QStringList expected = QStringList{"CWD = " + runDir(), fixedEngine() + " tmp.in"}
                                     + QStringList{"Tarvel Solver Starting", "Tarvel Solver Running",
                                                   "Tarvel Solver Started", "Reading tmp.in", "Solving",
                                                   "TARVEL: Program completed", "Finished"};
        // The full text is compared, so the order counts too: folder and command first, then the
        // three status lines, the engine's own output, and "Finished" at the very end.
        QCOMPARE(lines, expected);

        // error output loses only its line feed (or CR LF)
        const Outcome e = run("stderr");
        // Unlike standard output, the error text is signalled one line at a time. The prefix
        // "ERROR: " is added only in the pane and is not part of the signal.
        QCOMPARE(e.err, (QStringList{"bad value", "two"}));
        QVERIFY(pane().contains("\nERROR: bad value\nERROR: two\n"));
    }

    // A completed run whose block names no variable says so: its file is empty.
    void blockWithoutVariables()
    {
        // Two blocks, one with an empty variables line and one naming v1. Only dc.dat may be
        // mentioned in the pane, which shows that each block is judged on its own.
        m_solve.setText(QStringLiteral("begin_solve\nsolve_type=dc\nbegin_output\n  filename=dc.dat\n  variables:\n"
                                       "end_output\nbegin_output\n  filename=kept.dat\n  variables: v1\nend_output\nend_solve\n"));
        const Outcome o = run("ok");
        // Put back before the checks, because init() does not restore the text and a failing check
        // would leave it to the tests that follow.
        m_solve.setText(m_solveText);
        QCOMPARE(o.finished.value(0).value(0).toBool(), true);
        QVERIFY2(pane().endsWith("\nThe output block of dc.dat names no output variable: the file holds no results.\nFinished"),
                 qPrintable(pane()));
        QVERIFY(!pane().contains("kept.dat"));
    }

    void groundChecks_data()
    {
        QTest::addColumn<int>("grounds");
        QTest::addColumn<int>("xGrounds");
        QTest::addColumn<int>("inside"); // grounds inside a subcircuit
        QTest::addColumn<QString>("message");
        const QString g = QStringLiteral("There are %1 ground elements in the current circuit.A circuit can only have "
                                         "one ground element at a time. Please redesign the circuit.");
        const QString x = QStringLiteral("There are %1 x-ground elements in the current circuit.A circuit can only "
                                         "have one x-ground element at a time. Please redesign the circuit.");
        // Both rules are broken here, but only one box may appear, and it is the one about the
        // plain grounds. A refused run stops at the first rule it breaks.
        QTest::newRow("two of each: ground first") << 2 << 2 << 0 << g.arg(2);
        QTest::newRow("three grounds") << 3 << 0 << 0 << g.arg(3);
        QTest::newRow("one ground, two x-grounds") << 1 << 2 << 0 << x.arg(2);
        QTest::newRow("one of each") << 1 << 1 << 0 << QString();
        QTest::newRow("none") << 0 << 0 << 0 << QString();
        // One ground at the top level and two inside the subcircuit make three in all, yet the run
        // is accepted: only the top level is counted.
        QTest::newRow("grounds inside a subcircuit") << 1 << 0 << 2 << QString();
    }
    void groundChecks()
    {
        QFETCH(int, grounds);
        QFETCH(int, xGrounds);
        QFETCH(int, inside);
        QFETCH(QString, message);
        Scene scene;
        for (int i = 0; i < grounds; ++i)
            scene.element(QStringLiteral("ground"), QStringLiteral("g%1").arg(i));
        for (int i = 0; i < xGrounds; ++i)
            scene.element(QStringLiteral("e_ground"), QStringLiteral("x%1").arg(i));
        if (inside) {
            auto* sub = scene.element<FakeSubCircuit>(QStringLiteral("amp.subckt"), QStringLiteral("s1"), nullptr, 5);
            for (int i = 0; i < inside; ++i)
                scene.element(QStringLiteral("ground"), QStringLiteral("sg%1").arg(i), sub);
        }
        m_comp->circuitFile()->setCircuit(scene.circuit);
        // An input file from an earlier run would hide whether this one wrote anything, so it is
        // removed before the run and looked for at the end.
        QFile::remove(runDir() + "/tmp.in");
        const Outcome o = run("ok");
        // The local scene dies with this function, so the shared circuit is put back before any
        // check can return early and leave the file with a pointer to a destroyed circuit.
        m_comp->circuitFile()->setCircuit(m_scene->circuit);
        // Only the ground box is ruled out here, not a refusal as such: the row "none" has no
        // element at all, and such a circuit is refused for being empty, with a box titled
        // "Circuit Error".
        if (message.isEmpty()) {
            QVERIFY(!m_prompts->titles().contains("Invalid circuit"));
            return;
        }
        QVERIFY(!o.returned);
        QCOMPARE(o.started + o.finished.size() + o.aborted, 0);
        QCOMPARE(m_prompts->shown.size(), 1);
        QCOMPARE(m_prompts->shown.at(0).title, QStringLiteral("Invalid circuit"));
        QCOMPARE(m_prompts->shown.at(0).text, message);
        QCOMPARE(m_prompts->shown.at(0).icon, QMessageBox::Critical);
        QVERIFY(!QFile::exists(runDir() + "/tmp.in"));
    }

    // Writer errors and a run folder that cannot be written refuse the run.
    void refusedWrites()
    {
        m_solve.errors = QStringList{"first problem", "second problem"};
        Outcome o = run("ok");
        QVERIFY(!o.returned);
        QCOMPARE(o.started + o.finished.size() + o.aborted, 0);
        QCOMPARE(pane(), QStringLiteral("first problem\nsecond problem"));
        QCOMPARE(m_prompts->titles(), QStringList{"Circuit Error"});
        QCOMPARE(m_prompts->shown.at(0).icon, QMessageBox::Warning);
        QCOMPARE(m_prompts->shown.at(0).text,
                 QStringLiteral("Error(s) were encountered while generating the circuit file. Please view the "
                                "'Solver Output' tab for details"));
        // Nothing usable may be left for the engine to read. QFileInfo also gives 0 for a file
        // that does not exist, so this accepts an empty input as well as none.
        QCOMPARE(QFileInfo(runDir() + "/tmp.in").size(), 0);

        // A run folder that cannot be made runs in the per-user folder of that name ...
        m_solve.errors.clear();
        // A plain file stands where a parent folder is needed, so mkpath below it fails whatever
        // the user's rights are, even for root.
        ZefTest::writeFile(m_root.path(), QStringLiteral("plainfile"), "x");
        const QString blocked = m_root.filePath(QStringLiteral("plainfile/Output"));
        // Kept for the restore further down. If the variable was unset it comes back empty, which
        // the XDG base directory rules treat alike.
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_root.filePath(QStringLiteral("data")).toLocal8Bit());
        m_comp->setCircuitFilePath(blocked);
        o = run("ok");
        // Read after the run, because the run itself moves the path: the component now names the
        // per-user folder, not the blocked one that was set.
        const QString user = m_comp->circuitFilePath();
        QVERIFY(o.returned);
        QCOMPARE(user, WritableFolder::perUser(blocked));
        QVERIFY(user.startsWith(m_root.filePath(QStringLiteral("data/"))));
        QVERIFY(QFileInfo(user + "/tmp.in").size() > 0);
        QVERIFY2(pane().startsWith("CWD = " + user + "\n"), qPrintable(pane()));

        // ... and where that cannot be made either, it is refused with both folders named
        ZefTest::writeFile(m_root.path(), QStringLiteral("nodata"), "x");
        // The run before has replaced the component's path by the per-user one, so a new blocked
        // path must be set. This time the data folder lies below a plain file as well, which
        // leaves no place to fall back to.
        m_comp->setCircuitFilePath(m_root.filePath(QStringLiteral("plainfile/Output2")));
        qputenv("XDG_DATA_HOME", m_root.filePath(QStringLiteral("nodata/sub")).toLocal8Bit());
        o = run("ok");
        qputenv("XDG_DATA_HOME", dataHome);
        // Both the variable and the path are restored before the first check of this run, so a
        // failure here does not send the later tests to a blocked folder.
        m_comp->setCircuitFilePath(runDir());
        QVERIFY(!o.returned);
        QCOMPARE(o.started + o.finished.size() + o.aborted, 0);
        QVERIFY2(pane().contains("The folder " + m_root.filePath(QStringLiteral("plainfile/Output2")) + " cannot be made: "
                                 + m_root.filePath(QStringLiteral("plainfile")) + " is a file.")
                     && pane().contains(m_root.filePath(QStringLiteral("nodata/sub"))),
                 qPrintable(pane()));
        // Three runs but two boxes: the first and the last were refused, and the one in the
        // per-user folder went through without asking or warning.
        QCOMPARE(m_prompts->titles(), (QStringList{"Circuit Error", "Circuit Error"}));
    }

    // A circuit without any element is refused before anything is written or started.
    void emptyCircuit()
    {
        Scene empty;
        m_comp->circuitFile()->setCircuit(empty.circuit);
        QFile::remove(runDir() + "/tmp.in");
        const Outcome o = run("ok");
        m_comp->circuitFile()->setCircuit(m_scene->circuit);
        QVERIFY(!o.returned);
        QCOMPARE(o.started + o.finished.size() + o.aborted, 0);
        QCOMPARE(m_prompts->titles(), QStringList{"Circuit Error"});
        QCOMPARE(m_prompts->shown.at(0).icon, QMessageBox::Warning);
        QVERIFY2(m_prompts->shown.at(0).text.startsWith("The circuit is empty"), qPrintable(m_prompts->shown.at(0).text));
        // The same text goes to the box and the pane, and it is all the pane shows. No folder or
        // command line precedes it, as the run ended before those steps.
        QCOMPARE(pane(), m_prompts->shown.at(0).text);
        QVERIFY(!QFile::exists(runDir() + "/tmp.in"));
    }

    // A full disk or a read-only run folder refuses the run and leaves the old input.
    void hinderedRunFile_data()
    {
        QTest::addColumn<ZefTest::Hindrance>("hindrance");
        QTest::newRow("size limit") << ZefTest::Hindrance::SizeLimit;
        QTest::newRow("read-only folder") << ZefTest::Hindrance::ReadOnlyFolder;
    }
    void hinderedRunFile()
    {
        QFETCH(ZefTest::Hindrance, hindrance);
        // A fresh folder holding only the old input makes the listing at the end exact: whatever
        // else is found there was left by the failed write.
        QDir(runDir()).removeRecursively();
        QVERIFY(QDir().mkpath(runDir()));
        const QString input = ZefTest::writeFile(runDir(), QStringLiteral("tmp.in"), "the old input");
        // The checks cannot stand inside the lambda, since QCOMPARE returns without a value and
        // the lambda has to return a string. The return flag, the box titles and the pane text are
        // therefore joined with '|' and taken apart again below.
        const QString answer = ZefTest::hindered(hindrance, runDir(), [&] {
            const bool returned = m_comp->runSolver();
            return QStringList{QString::number(returned), m_prompts->titles().join(QLatin1Char(',')), pane()}.join(
                QLatin1Char('|'));
        });
        const QStringList got = answer.split(QLatin1Char('|'));
        QCOMPARE(got.size(), 3);
        QCOMPARE(got.mid(0, 2), (QStringList{"0", "Circuit Error"}));
        QVERIFY2(got.at(2).startsWith(QStringLiteral("The circuit file %1 could not be written: ").arg(input)),
                 qPrintable(got.at(2)));
        QCOMPARE(ZefTest::readFile(input), QByteArray("the old input"));
        // Hidden entries are listed too, so a temporary file left beside tmp.in by the failed
        // write would be noticed.
        QCOMPARE(QDir(runDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"tmp.in"});
    }

    // A link in the run folder in the place of the input or the project copy is not
    // written through, whether its target exists or not: the input's refuses the run,
    // the copy's is logged and the run goes on.
    void runFolderLinks_data()
    {
        QTest::addColumn<bool>("input");
        QTest::addColumn<bool>("dangling");
        QTest::newRow("tmp.in to a file") << true << false;
        QTest::newRow("tmp.in dangling") << true << true;
        QTest::newRow("project copy to a file") << false << false;
        QTest::newRow("project copy dangling") << false << true;
    }
    void runFolderLinks()
    {
        QFETCH(bool, input);
        QFETCH(bool, dangling);
        QDir(runDir()).removeRecursively();
        QVERIFY(QDir().mkpath(runDir()));
        QTemporaryDir outside;
        const QString target = outside.filePath(QStringLiteral("victim"));
        if (!dangling)
            ZefTest::writeFile(outside.path(), QStringLiteral("victim"), "outside");
        // Both names are those the component itself will write: the input is tmp.in, and the copy
        // takes its name from the project file set below, proj.trvproj giving proj.in.
        const QString link = runDir() + (input ? QStringLiteral("/tmp.in") : QStringLiteral("/proj.in"));
        QVERIFY(QFile::link(target, link));
        m_host->project.fileName = QStringLiteral("/somewhere/proj.trvproj");
        ZefTest::WarningCollector warnings(true);
        const Outcome o = run("ok");
        // The input is essential and the copy is not. A link in place of tmp.in refuses the run
        // before the engine starts; one in place of proj.in costs only the copy.
        QCOMPARE(o.returned, !input);
        QCOMPARE(o.started, input ? 0 : 1);
        if (input) {
            QCOMPARE(m_prompts->titles(), QStringList{"Circuit Error"});
            QVERIFY2(pane().contains(QStringLiteral("\"%1\" is a symbolic link").arg(link)), qPrintable(pane()));
        } else {
            QVERIFY2(!warnings.matching({"The project copy " + link + " could not be written", "symbolic link"}).isEmpty(),
                     qPrintable(warnings.messages.join('\n')));
        }
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        // For a dangling link the outside folder must still be empty, since writing through the
        // link would have created the target there. Otherwise the file must be alone and, as
        // checked next, unchanged.
        QCOMPARE(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden), dangling ? QStringList() : QStringList{"victim"});
        if (!dangling)
            QCOMPARE(ZefTest::readFile(target), QByteArray("outside"));
        // The link is removed with its folder, so later runs find a clean place and make the
        // folder again themselves.
        QDir(runDir()).removeRecursively();
    }

    void projectCopy_data()
    {
        QTest::addColumn<QString>("projectFile");
        QTest::addColumn<QString>("copy");
        // The name is cut at its first dot, not the last: my.project.trvproj gives my.in and not
        // my.project.in. The folder in the path need not exist, as the copy is made from the
        // written input, not from the project file.
        QTest::newRow("dots in the name") << "/somewhere/my.project.trvproj" << "my.in";
        QTest::newRow("no suffix") << "/somewhere/plain" << "plain.in";
        QTest::newRow("no file yet") << QString() << QString();
    }
    void projectCopy()
    {
        QFETCH(QString, projectFile);
        QFETCH(QString, copy);
        QDir(runDir()).removeRecursively();
        m_host->project.fileName = projectFile;
        QVERIFY(run("ok").returned);
        // entryList() sorts by name, and my.in and plain.in both come before tmp.in, so the copy
        // is put in front. A new row whose name sorts after tmp.in would need another order here.
        QStringList expected{"tmp.in"};
        if (!copy.isEmpty())
            expected.prepend(copy);
        QCOMPARE(QDir(runDir()).entryList(QDir::Files | QDir::Hidden), expected);
        if (!copy.isEmpty()) {
            QFile a(runDir() + "/tmp.in"), b(runDir() + "/" + copy);
            QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            QCOMPARE(b.readAll(), a.readAll());
        }
    }

    // The user's fixed engine, else the installation's, else no start at all.
    void engineSearch_data()
    {
        // State 2 installs the engine and then takes away its execute permission. The search has
        // to skip such a file and go on to the installation's engine instead of failing on it.
        QTest::addColumn<int>("fixed"); // 0 none, 1 executable, 2 not executable
        QTest::addColumn<bool>("shipped");
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("ran"); // "fixed", "shipped", or "" for a failed start
        QTest::newRow("fixed engine") << 1 << true << 0 << "fixed";
        QTest::newRow("installation's engine") << 0 << true << 0 << "shipped";
        QTest::newRow("fixed one not executable") << 2 << true << 0 << "shipped";
        QTest::newRow("no engine") << 0 << false << 0 << QString();
        // Both engines are there, yet with option 1 none is chosen. The command line in the pane
        // is then empty, whereas a missing engine under option 0 still shows the path of the
        // user's one.
        QTest::newRow("other solver option") << 1 << true << 1 << QString();
    }
    void engineSearch()
    {
        QFETCH(int, fixed);
        QFETCH(bool, shipped);
        QFETCH(int, option);
        QFETCH(QString, ran);
        QFile::remove(fixedEngine());
        QFile::remove(shippedEngine());
        if (fixed)
            QVERIFY(installEngine(fixedEngine()));
        if (fixed == 2)
            QVERIFY(QFile::setPermissions(fixedEngine(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        if (shipped)
            QVERIFY(installEngine(shippedEngine()));
        m_comp->setCircuitSolverOption(option);
        const Outcome o = run("ok");
        m_comp->setCircuitSolverOption(0);
        // The user's engine is put back and the installation's removed before the checks, because
        // the tests after this one expect exactly that state.
        QVERIFY(installEngine(fixedEngine()));
        QFile::remove(shippedEngine());

        QVERIFY(o.returned);
        // A failed start is also reported only after the return: runSolver() gives true,
        // solverStarted never comes, and solverFinished carries the failure.
        QCOMPARE(o.endedBeforeReturn, 0);
        QCOMPARE(o.finished.size() + o.aborted, 1);
        const QStringList lines = pane().split('\n');
        if (ran.isEmpty()) {
            QCOMPARE(o.started, 0);
            QCOMPARE(o.finished.at(0), (QVariantList{false, QStringLiteral("Tarvel Solver failed to start")}));
            QCOMPARE(lines.at(1), option ? QString() : fixedEngine() + " tmp.in");
            QCOMPARE(lines.last(), QStringLiteral("Tarvel Solver failed to start"));
            QVERIFY(m_prompts->shown.isEmpty());
            return;
        }
        QCOMPARE(lines.at(1), (ran == "fixed" ? fixedEngine() : shippedEngine()) + " tmp.in");
        QCOMPARE(o.finished.at(0).at(0).toBool(), true);
    }

    void stop()
    {
        // With nothing running, stopSolver() only shows a box and sends no signal. This box is the
        // first in the list, which is why the later comparison of titles begins at index 1.
        m_comp->stopSolver();
        QCOMPARE(m_prompts->titles(), QStringList{"Error"});
        QCOMPARE(m_prompts->shown.at(0).text, QStringLiteral("No solver process to stop"));

        Outcome o = run("hang");
        QVERIFY(o.returned && m_comp->isRunning());
        QCOMPARE(o.started, 1);
        // a second run is refused, the pane emptied, the engine left running
        QVERIFY(!m_comp->runSolver());
        // The refusal clears the pane before it returns, so the folder and command lines of the
        // running engine are gone. That is why the pane holds nothing but "Solver terminated..."
        // at the end.
        QCOMPARE(pane(), QString());
        QVERIFY(m_comp->isRunning());

        QSignalSpy aborted(m_comp, SIGNAL(solverAborted()));
        QSignalSpy finished(m_comp, SIGNAL(solverFinished(bool, QString)));
        // The answers are used in order: the first stopSolver() gets No and must leave the engine
        // running, the second gets Yes and ends it.
        m_prompts->buttons = {QMessageBox::No, QMessageBox::Yes};
        m_comp->stopSolver();
        QVERIFY(m_comp->isRunning());
        m_comp->stopSolver();
        // No event loop runs between the stop and this check: when stopSolver() returns, the
        // component must already count as idle. The wait that follows is there to catch a late
        // solverFinished for the same run.
        QVERIFY(!m_comp->isRunning());
        QTest::qWait(200);
        QCOMPARE(aborted.count(), 1);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(m_prompts->titles().mid(1), (QStringList{"Stop Solver Confirmation", "Stop Solver Confirmation"}));
        QCOMPARE(pane(), QStringLiteral("Solver terminated..."));
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // Stop Solver ends the engine and every process it started, within 2 s: an
    // engine script that starts the solver as its child leaves nothing running.
    void stopEndsTheWholeProcessTree()
    {
        const QList<qint64> tree = startTree();
        QVERIFY(!tree.isEmpty());
        m_prompts->buttons = {QMessageBox::Yes};
        QElapsedTimer stopped;
        stopped.start();
        m_comp->stopSolver();
        QVERIFY(!m_comp->isRunning());
        // isRunning() speaks only for the component. The processes themselves are checked by their
        // IDs, since children of the engine could go on after it has ended.
        QTRY_VERIFY_WITH_TIMEOUT(ZefTest::livingProcesses(tree).isEmpty(), 2000);
        std::printf("Stop Solver: the engine's process tree gone in %lld ms\n", stopped.elapsed());
    }

    // An engine that completes and leaves children: none lives 2 s after the run's end.
    void finishedEngineLeavesNothing()
    {
        // Connected before startTree(), because for the mode "leave" the run() inside it waits for
        // the end of the run. A spy made afterwards would miss the signal.
        QSignalSpy finished(m_comp, SIGNAL(solverFinished(bool, QString)));
        const QList<qint64> tree = startTree("leave");
        QVERIFY(!tree.isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return finished.count() == 1; }, 10000));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(QTest::qWaitFor([&] { return ZefTest::livingProcesses(tree).isEmpty(); }, 2000));
    }

    // The program SIGKILLed mid-run: the engine and all it started go within 2 s. The
    // program is this test's copy, run with this function's name, which starts the run,
    // notes its tree and its folders in SOLVERRUN_KILLED_OUT and waits to be killed.
    void programKilledMidRun()
    {
        // The variable tells the two roles apart. When it is set, this is the started copy, which
        // never gets past the event loop below; when it is empty, this is the test that starts the
        // copy and kills it.
        const QString out = qEnvironmentVariable("SOLVERRUN_KILLED_OUT");
        if (!out.isEmpty()) {
            // The format read back by the other side: two folders first, then the engine and its
            // three children, one item to a line, so six lines when the tree has started.
            QStringList lines{m_home.path(), m_root.path()};
            for (qint64 pid : startTree())
                lines << QString::number(pid);
            // QSaveFile puts the file in place only on commit(), so the reader, which polls for
            // it, sees either no file or the complete list, never half of one.
            QSaveFile f(out);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(lines.join('\n').toUtf8()) > 0 && f.commit());
            QEventLoop().exec();
        }
        QTemporaryDir dir;
        const QString noted = dir.filePath(QStringLiteral("tree"));
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SOLVERRUN_KILLED_OUT"), noted);
        program.setProcessEnvironment(env);
        // The function name as argument makes QtTest run only this function, with initTestCase()
        // before it. The copy thus has its own temporary folders, component and engine.
        program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("programKilledMidRun")});
        QVERIFY(program.waitForStarted(10000));
        QStringList lines;
        const bool ran = QTest::qWaitFor([&] {
            QFile f(noted);
            if (f.open(QIODevice::ReadOnly))
                lines = QString::fromUtf8(f.readAll()).split('\n');
            // Either the six lines are there or the copy has ended early, in which case there is
            // no point in waiting out the 20 s.
            return lines.size() == 6 || program.state() == QProcess::NotRunning;
        }, 20000);
        // A killed process runs no destructors, so the copy's temporary folders would stay behind.
        // They are removed here, but only when they lie below the temporary path, since the names
        // were read from a file.
        const auto removeFolders = qScopeGuard([&] {
            for (const QString& folder : lines.mid(0, 2))
                if (folder.startsWith(QDir::tempPath() + '/'))
                    QDir(folder).removeRecursively();
        });
        ::kill(pid_t(program.processId()), SIGKILL);
        QVERIFY(program.waitForFinished(10000));
        QVERIFY2(ran && lines.size() == 6, "the program did not start the run's tree");
        QList<qint64> tree;
        for (const QString& line : lines.mid(2))
            tree << line.toLongLong();
        // Neither the component nor its destructor can act after SIGKILL, so the engine and its
        // children have to go without any help from the program that started them.
        QVERIFY(QTest::qWaitFor([&] { return ZefTest::livingProcesses(tree).isEmpty(); }, 2000));
    }

    // Every path in turn: each run that started ends exactly once, refused ones never.
    void everyStartedRunEndsOnce()
    {
        QSignalSpy aborted(m_comp, SIGNAL(solverAborted()));
        QSignalSpy finished(m_comp, SIGNAL(solverFinished(bool, QString)));
        int started = 0;
        // Adding the bool counts the accepted runs. These eight modes differ in success, but each
        // of them is accepted and must end once.
        for (const QByteArray mode : {"ok", "split", "blank", "early", "exit1", "nomark", "crash", "stderr"})
            started += run(mode).returned;
        m_comp->setCircuitSolverOption(2);
        started += run("ok").returned;
        m_comp->setCircuitSolverOption(0);
        QFile::remove(fixedEngine());
        started += run("ok").returned;
        QVERIFY(installEngine(fixedEngine()));
        m_solve.errors = QStringList{"refused"};
        started += run("ok").returned;
        m_solve.errors.clear();
        m_comp->circuitFile()->setCircuit(nullptr);
        started += run("ok").returned;
        m_comp->circuitFile()->setCircuit(m_scene->circuit);
        m_prompts->buttons = {QMessageBox::Yes};
        started += run("hang").returned;
        m_comp->stopSolver();
        QTest::qWait(200);
        // Eight modes, the unknown solver option, the missing engine and the stopped "hang" run
        // make 8 + 1 + 1 + 1 = 11. The run with the writer error and the one with a null circuit
        // are refused and add 0.
        QCOMPARE(started, 11);
        // The spies cover the whole function, so the sum must be 11: ten runs that finished and
        // one that was aborted. A run that ended twice or not at all would upset it.
        QCOMPARE(finished.count() + aborted.count(), started);
        QCOMPARE(aborted.count(), 1);
    }

    void graphSystemAndProject()
    {
        emit m_host->project.projectCleared();
        // Clearing the project closes the graph and then loads an empty path, hence the blank
        // after "load".
        QCOMPARE(m_host->graph.calls, (QStringList{"close", "load "}));

        // the graph system's component goes: runs still succeed, no graph is loaded
        m_host->graph.calls.clear();
        // The slot is called directly while the host is still alive. The component has to drop its
        // pointers to it, and the living host can still be asked afterwards whether it was called.
        m_comp->componentDestroyed(m_host);
        const Outcome o = run("ok");
        QCOMPARE(o.finished.value(0).value(0).toBool(), true);
        QVERIFY(pane().endsWith("\nFinished"));
        QVERIFY(m_host->graph.calls.isEmpty());
        QVERIFY(!m_host->isActive());
        emit m_host->project.projectCleared();
        QVERIFY(m_host->graph.calls.isEmpty());
        // the last project's run output goes with the project
        QCOMPARE(pane(), QString());
        // Restores the link to the host for the tests that follow, which expect a successful run
        // to load its graph.
        m_comp->creationAnnounced(); // found again
        QCOMPARE(m_comp->graphSystem(), static_cast<IGraphSystem*>(&m_host->graph));
    }

    // Writers of components made later take part; they leave with their component or object.
    void lateWriters()
    {
        CCircuitFile* file = m_comp->circuitFile();
        const int before = file->partWriterCount();
        Zef::ComponentFactory* f = Zef::ComponentFactory::instance();
        f->registerComponentInfo(QStringLiteral("LateComponent"), &LateComponent::CreateInstance,
                                 &LateComponent::staticMetaObject);
        auto* late = qobject_cast<LateComponent*>(f->createComponent(QStringLiteral("LateComponent")));
        QVERIFY(late);
        // No call adds the writer here: creating the component is enough for the circuit file to
        // take it in.
        QCOMPARE(file->partWriterCount(), before + 1);
        QVERIFY(file->circuitFileContents().contains("# Late\nlate line\n"));
        // Gives the writer a way to reach the file while it is being destroyed, so that
        // destroyComponent() is tried with the writer and the file still knowing each other.
        late->writer.file = file; // as if held past its turn
        TestPartWriter* writer = &late->writer;
        QSignalSpy gone(writer, &QObject::destroyed);
        f->destroyComponent(QStringLiteral("LateComponent"));
        QCOMPARE(file->partWriterCount(), before);
        QVERIFY(!file->circuitFileContents().contains("Late"));

        auto* loose = new TestPartWriter;
        file->addPartWriter(loose);
        QCOMPARE(file->partWriterCount(), before + 1);
        // Deleted without removePartWriter(). The file must notice this by itself, or the next
        // circuitFileContents() would call a destroyed writer.
        delete loose;
        QCOMPARE(file->partWriterCount(), before);
        QVERIFY(!file->circuitFileContents().isEmpty());
    }

    // The pane keeps the latest lines as plain text, the dropped ones counted in a note;
    // pinned lines (a run's folder and engine) stay above the note.
    void paneKeepsLatestLines_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("linesPerEntry");
        QTest::addColumn<bool>("pinned");
        const int max = CSolverOutputPane::MaximumLines;
        QTest::newRow("fits") << 3 << 2 << false;
        QTest::newRow("one line over") << max + 1 << 1 << false;
        // Entries of 7 lines, a little more than twice the maximum in total, so that lines are
        // dropped many times over and the count in the note has to add up across those rounds.
        QTest::newRow("many entries over") << 2 * max / 7 + 5 << 7 << false;
        QTest::newRow("one entry beyond the cap") << 2 << max + 300 << false;
        QTest::newRow("pinned, fits") << 3 << 2 << true;
        QTest::newRow("pinned, many entries over") << 2 * max / 7 + 5 << 7 << true;
        QTest::newRow("pinned, one entry beyond the cap") << 2 << max + 300 << true;
    }
    void paneKeepsLatestLines()
    {
        QFETCH(int, entries);
        QFETCH(int, linesPerEntry);
        QFETCH(bool, pinned);
        CSolverOutputPane pane;
        // Markup used as ordinary text: if the pane took it for HTML, the tags would be missing
        // from paneText(). When nothing is pinned, it is also the oldest line and the first to be
        // dropped.
        pane.appendEntry("<b>not bold</b>");
        if (pinned) {
            pane.appendEntry("engine tmp.in");
            pane.pinLines();
        }
        int n = 0;
        for (int e = 0; e < entries; ++e) {
            QStringList lines;
            for (int i = 0; i < linesPerEntry; ++i)
                lines << QString::number(++n);
            pane.appendEntry(lines.join('\n'));
        }
        QStringList shown = pane.paneText().split('\n');
        if (pinned) {
            QCOMPARE(shown.mid(0, 2), QStringList({"<b>not bold</b>", "engine tmp.in"}));
            shown = shown.mid(2);
        }
        // Without pinning, the markup line counts with the numbered ones. With pinning, it and the
        // engine line were cut off above, so only the n numbered lines remain to be compared.
        const int total = n + (pinned ? 0 : 1), max = CSolverOutputPane::MaximumLines;
        QCOMPARE(shown.last(), QString::number(n));
        if (total <= max) {
            QCOMPARE(shown.size(), total);
            QCOMPARE(shown.first(), pinned ? QStringLiteral("1") : QStringLiteral("<b>not bold</b>"));
        } else {
            QVERIFY(shown.size() <= max + 1);
            // One of the shown lines is the note itself. With n = 10 and 4 lines kept, the first
            // number shown is 10 - 4 + 1 = 7; unpinned, the total is 11 and the note counts 7
            // dropped lines, the markup line and 1 to 6.
            const int kept = shown.size() - 1;
            QCOMPARE(shown.first(), QStringLiteral("[%1 earlier lines were dropped]").arg(total - kept));
            QCOMPARE(shown.at(1), QString::number(n - kept + 1));
        }
        pane.clearPane();
        // Clearing must also forget the pinned lines and the count of dropped ones, or they would
        // appear again above the new entry.
        pane.appendEntry("again");
        QCOMPARE(pane.paneText(), QStringLiteral("again"));
    }

    void namesAnswered()
    {
        QCOMPARE(m_comp->fetchObject("controller"), static_cast<QObject*>(m_comp));
        QCOMPARE(m_comp->fetchObject("circuitFile"), static_cast<QObject*>(m_comp->circuitFile()));
        QCOMPARE(m_comp->fetchObject("CCircuitFileIOComponent.circuitFile"),
                 static_cast<QObject*>(m_comp->circuitFile()));
        QObject* h1 = m_comp->fetchObject("headerPartWriter");
        QObject* h2 = m_comp->fetchObject("CCircuitFileIOComponent.headerPartWriter");
        // Each request for this name makes a new object, unlike "circuitFile", which gives the
        // same one each time. Its parent is the component, so it would go with it at the latest;
        // the test deletes its two earlier.
        QVERIFY(h1 && h2 && h1 != h2 && h1->parent() == m_comp);
        QCOMPARE(qobject_cast<ICircuitFilePartWriter*>(m_comp->fetchObject("circuitBlockWriter"))->priority(), 1);
        // An unknown name gives null, and so does a known name with an unknown part behind it.
        // Objects and widgets are also kept apart: fetchWidget() does not answer to "circuitFile".
        QVERIFY(!m_comp->fetchObject("viewer"));
        QVERIFY(!m_comp->fetchObject("circuitFile.other"));
        delete h1;
        delete h2;

        QWidget* viewer = m_comp->fetchWidget("circuitFileViewer");
        QCOMPARE(m_comp->fetchWidget("CCircuitFileIOComponent.circuitFileViewer"), viewer);
        QCOMPARE(qobject_cast<CCircuitFileViewer*>(viewer)->circuitFile(), m_comp->circuitFile());
        auto* pane = qobject_cast<QTextEdit*>(m_comp->fetchWidget("solverOutput"));
        // The pane comes without a parent, so whoever fetches it can place it in a window of its
        // own choosing.
        QVERIFY(pane && pane->isReadOnly() && !pane->parent());
        QVERIFY(!m_comp->fetchWidget("circuitFile"));

        QCOMPARE(m_comp->productName(), QStringLiteral("Circuit File"));
        QCOMPARE(m_comp->version(), QStringLiteral("2.0"));
        QCOMPARE(m_comp->shortDescription(),
                 QStringLiteral("Helps view Tarvel circuit file for the current circuit within the IDE."));
        QVERIFY(m_comp->programLogo().isNull() && m_comp->credits().isEmpty());
        QCOMPARE(m_comp->osPlatform(), QStringLiteral("Linux"));
        QVERIFY(m_comp->qt_metacast("com.halvorix.ICircuitFileSyntaxHighlighterCreator/1.0"));
        QVERIFY(m_comp->qt_metacast("com.halvorix.ICircuitSolverProcess/1.0"));
    }

    void creators()
    {
        // a new file carries the own file's writers, in order; without any, only "end_cf"
        CCircuitFile* own = m_comp->circuitFile();
        ICircuitFile* copy = m_comp->createCircuitFile();
        QCOMPARE(copy->partWriterCount(), own->partWriterCount());
        // The same writer objects are compared by pointer: the new file shares them with the own
        // file and has no copies. Only the circuit is not taken over.
        for (int i = 0; i < own->partWriterCount(); ++i)
            QCOMPARE(copy->partWriter(i), own->partWriter(i));
        QVERIFY(!copy->circuit());
        // The interface is deleted through its QObject, and this must leave the shared writers
        // alive, since the own file goes on using them.
        delete copy->containerObject();

        QList<ICircuitFilePartWriter*> writers;
        while (own->partWriterCount())
        {
            // Taking index 0 until none is left keeps the writers in their order, so adding them
            // back one after the other restores the file as it was.
            writers << own->partWriter(0);
            own->removePartWriter(writers.last());
        }
        copy = m_comp->createCircuitFile();
        copy->setCircuit(m_scene->circuit);
        QCOMPARE(qobject_cast<ICircuitFileExt*>(copy->containerObject())->circuitFileContents(),
                 QStringLiteral("end_cf\n\n"));
        delete copy->containerObject();
        for (ICircuitFilePartWriter* w : writers)
            own->addPartWriter(w);

        QTextDocument document;
        // The highlighter belongs to the document, also when a text edit is passed, so it is not
        // deleted here but goes with the local document or edit.
        QSyntaxHighlighter* h = m_comp->createSyntaxHighlighter(&document);
        QVERIFY(qobject_cast<CCircuitFileSyntaxHighlighter*>(h) && h->parent() == &document);
        QTextEdit edit;
        h = m_comp->createSyntaxHighlighter(&edit);
        QVERIFY(h && h->parent() == edit.document());
        // The cast picks one of the two overloads, as a bare nullptr would fit both the document
        // and the text edit.
        QVERIFY(!m_comp->createSyntaxHighlighter(static_cast<QTextDocument*>(nullptr)));
    }
};

ZEFTEST_MAIN(TestSolverRun)
#include "tst_solverrun.moc"
