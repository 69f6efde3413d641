// The engine process: however its run ends (the engine ends, Stop, the object goes, the
// program is SIGKILLed), no process the engine started lives 2 s later, those that left
// the run's group with setsid included; the engine's exit, output and input pass through.
#include <SolverProcess.h>

#include <OddFiles.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Three children, one with a child of its own and one in a session of its own; their
// IDs go to $TREE_PIDS (four lines once all started). Then the script ends or waits.
const char* const TreeScript = "#!/bin/sh\n"
                               "f=\"$TREE_PIDS\"\n"
                               "sleep 300 & echo $! >> \"$f\"\n"
                               "sh -c 'sleep 300 & echo $! >> \"$1\"; wait' - \"$f\" & echo $! >> \"$f\"\n"
                               "setsid sh -c 'echo $$ >> \"$1\"; exec sleep 300' - \"$f\" &\n"
                               "while [ \"$(wc -l < \"$f\")\" -lt 4 ]; do sleep 0.01; done\n"
                               "echo started\n"
                               "[ -z \"$TREE_HANG\" ] || exec sleep 300\n";

const char* const HelperVariable = "SOLVERPROCESS_TEST_HELPER";

bool writeScript(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.flush()
        && f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The program as a user's program: starts the script and runs until killed.
int helperMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SolverProcess process;
    process.start(QString::fromLocal8Bit(qgetenv(HelperVariable)), {});
    if (!process.waitForStarted(10000))
        return 2;
    return app.exec();
}
} // namespace

class TestSolverProcess : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_tree;

    QString pidFile() const { return m_dir.filePath(QStringLiteral("tree.pids")); }

    // The four descendants' IDs once they have all started (and, for a run still going,
    // still live); empty when they did not.
    QList<qint64> descendants(bool living = true) const
    {
        (void)QTest::qWaitFor([&] { return ZefTest::processIdsIn(pidFile()).size() == 4; }, 10000);
        const QList<qint64> pids = ZefTest::processIdsIn(pidFile());
        return pids.size() == 4 && (!living || ZefTest::livingProcesses(pids).size() == 4) ? pids : QList<qint64>();
    }

    static bool goneWithin2s(const QList<qint64>& pids)
    {
        const bool gone = QTest::qWaitFor([&] { return ZefTest::livingProcesses(pids).isEmpty(); }, 2000);
        for (qint64 pid : ZefTest::livingProcesses(pids))
            ::kill(pid_t(pid), SIGKILL);
        return gone;
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QProcess::ExitStatus>();
        qRegisterMetaType<QProcess::ProcessError>();
        QVERIFY(m_dir.isValid());
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("setsid")).isEmpty(), "the machine lacks setsid");
        m_tree = m_dir.filePath(QStringLiteral("tree.sh"));
        QVERIFY(writeScript(m_tree, TreeScript));
        qputenv("TREE_PIDS", QFile::encodeName(pidFile()));
    }

    void init() { QFile::remove(pidFile()); }

    void nothingLeft_data()
    {
        QTest::addColumn<QString>("end");
        for (const char* end : {"engine ends", "killGroup", "end", "deleted", "program killed"})
            QTest::newRow(end) << QString::fromLatin1(end);
    }

    void nothingLeft()
    {
        QFETCH(QString, end);
        const bool hang = end != QLatin1String("engine ends");
        qputenv("TREE_HANG", hang ? "1" : "");
        if (end == QLatin1String("program killed")) {
            QProcess program; // the test's own copy as the program that started the run
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(HelperVariable), m_tree);
            program.setProcessEnvironment(env);
            program.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(program.waitForStarted(10000));
            const QList<qint64> pids = descendants();
            QVERIFY2(!pids.isEmpty(), "the helper's engine did not start its children");
            ::kill(pid_t(program.processId()), SIGKILL);
            QVERIFY(program.waitForFinished(10000));
            QVERIFY(goneWithin2s(pids));
            return;
        }
        auto* process = new SolverProcess;
        QSignalSpy finished(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
        process->start(m_tree, {});
        QVERIFY(process->waitForStarted(10000));
        const QList<qint64> pids = descendants(hang);
        QVERIFY(!pids.isEmpty());
        if (end == QLatin1String("engine ends")) {
            QVERIFY(finished.wait(10000) || finished.count() == 1);
            QCOMPARE(process->exitStatus(), QProcess::NormalExit);
            QCOMPARE(process->exitCode(), 0);
        } else if (end == QLatin1String("killGroup")) {
            process->killGroup();
            QCOMPARE(process->state(), QProcess::NotRunning);
        } else if (end == QLatin1String("end")) {
            process->end();
            QVERIFY(finished.wait(10000) || finished.count() == 1);
            QCOMPARE(process->exitStatus(), QProcess::CrashExit);
        }
        delete process;
        QVERIFY(goneWithin2s(pids));
    }

    // What the engine's end says reaches the program as if the engine were its child.
    void exitAndChannels_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("exit 3") << QByteArray("echo out; echo err >&2; exit 3") << int(QProcess::NormalExit) << 3
                                << QByteArray("out\n");
        QTest::newRow("input echoed") << QByteArray("read line; echo \"got $line\"") << int(QProcess::NormalExit) << 0
                                      << QByteArray("got hello\n");
        QTest::newRow("crash") << QByteArray("kill -SEGV $$") << int(QProcess::CrashExit) << -1 << QByteArray();
    }

    void exitAndChannels()
    {
        QFETCH(QByteArray, script);
        QFETCH(int, status);
        QFETCH(int, code);
        QFETCH(QByteArray, output);
        const QString path = m_dir.filePath(QStringLiteral("exit.sh"));
        QVERIFY(writeScript(path, "#!/bin/sh\n" + script + "\n"));
        SolverProcess process;
        process.start(path, {});
        QVERIFY(process.waitForStarted(10000));
        process.write("hello\n");
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(int(process.exitStatus()), status);
        if (code >= 0)
            QCOMPARE(process.exitCode(), code);
        QCOMPARE(process.readAllStandardOutput(), output);
        if (code == 3)
            QCOMPARE(process.readAllStandardError(), QByteArray("err\n"));
    }

    void missingProgram()
    {
        SolverProcess process;
        QSignalSpy errors(&process, &QProcess::errorOccurred);
        process.start(m_dir.filePath(QStringLiteral("no-such-engine")), {});
        QVERIFY(!process.waitForStarted(10000));
        QCOMPARE(process.error(), QProcess::FailedToStart);
        QCOMPARE(errors.count(), 1);
        process.killGroup(); // nothing to end, and no hang
        QCOMPARE(process.state(), QProcess::NotRunning);
    }
};

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsEmpty(HelperVariable))
        return helperMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestSolverProcess test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_solverprocess.moc"
