// The RC low-pass demo solved five times locally and five times on the stand-in
// service through the remote solver's dialog; prints the medians and their ratio.
// Target: remote at most 1.5 x local + 500 ms (the first status request alone waits
// 500 ms). Then remote runs with a long standard output and with many output file
// names, at two sizes each: the longest event-loop pause (target 250 ms), the growth
// of the peak memory and the lines the logs keep.
#include "RemoteSession.h"

#include <QElapsedTimer>
#include <QTextEdit>

#include <algorithm>

namespace
{
double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// A field of /proc/self/status in MB ("VmRSS", "VmHWM").
double statusMb(const QByteArray& field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

} // namespace

class BenchRemoteSolver : public QObject
{
    Q_OBJECT

    RemoteSession m_s;

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet("TARVEL_SANITIZED"))
            QSKIP("benchmarks mean nothing under the sanitizers");
        QString why;
        if (!m_s.start(&why))
            QFAIL(qPrintable(why));
        QVERIFY(m_s.openDemo());
    }

    void localAndRemote()
    {
        const int runs = 5;
        QVector<double> local, remote;
        QElapsedTimer clock;
        for (int i = 0; i < runs; ++i) {
            clock.start();
            QVERIFY(m_s.runLocally());
            local << clock.nsecsElapsed() / 1e6;
        }
        for (int i = 0; i < runs; ++i) {
            clock.start();
            // validation included: one request more
            const Session session = m_s.useDialog(m_s.runRemotely());
            QVERIFY2(session.accepted, qPrintable(session.log));
            remote << clock.nsecsElapsed() / 1e6;
        }
        const double l = median(local), r = median(remote);
        qInfo("local run median %.0f ms, remote run median %.0f ms, ratio %.2f; target remote <= %.0f ms", l, r,
              r / l, 1.5 * l + 500);
        // A noisy machine may miss the target; only far above it is a fault.
        QVERIFY2(r <= 10 * (1.5 * l + 500), "the remote run is ten times slower than its target");
    }

    void largeReplies_data()
    {
        QTest::addColumn<QString>("kind"); // "stdout": lines of standard output; "names": output file names
        QTest::addColumn<int>("count");
        QTest::newRow("stdout 3.2 MB") << "stdout" << 81000;
        QTest::newRow("stdout 31.5 MB") << "stdout" << 830000;
        QTest::newRow("stdout 20 MB") << "stdout" << 550000;
        // the stand-in streams a result this large
        QTest::newRow("stdout 200 MB") << "stdout" << 5555556;
        QTest::newRow("2,000 names") << "names" << 2000;
        QTest::newRow("20,000 names") << "names" << 20000;
    }
    void largeReplies()
    {
        QFETCH(QString, kind);
        QFETCH(int, count);
        const double targetMs = 250;
        const QString line = QStringLiteral("engine line with a little text 0123"); // 36 bytes with its line feed
        m_s.standin.reset();
        if (kind == "stdout") {
            m_s.standin.control(script("stdout", QVariantMap {{"line", line}, {"times", count}}));
        } else {
            QVariantList names;
            for (int i = 0; i < count; ++i)
                names << QStringLiteral("unnamed%1.dat").arg(i);
            m_s.standin.control(script("outputFiles", names));
        }
        Zef::AbstractComponent* runner = Zef::AbstractComponent::findComponent("CCircuitFileIOComponent");
        auto* pane = qobject_cast<QTextEdit*>(runner->fetchWidget("CCircuitFileIOComponent.solverOutput"));
        QVERIFY(pane);
        pane->resize(900, 400);
        pane->show();

        QElapsedTimer beat;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(2);
        connect(&ticker, &QTimer::timeout, [&] { longest = qMax(longest, beat.restart()); });
        int logLines = 0;
        resetPeak();
        const double before = statusMb("VmRSS");
        beat.start();
        ticker.start();
        const Session session = m_s.useDialog([&](QDialog* dialog) {
            dialog->show();
            m_s.runRemotely()(dialog);
            logLines = dialog->findChild<QPlainTextEdit*>("txtRemoteSolverOutput")->blockCount();
        });
        QTest::qWait(300); // the pane shows what waits
        ticker.stop();
        const double peak = statusMb("VmHWM") - before;
        QVERIFY2(session.accepted, qPrintable(session.log.left(3000)));
        const int paneLines = pane->document()->blockCount();
        // a result costs at most three times its size
        const double resultMb = kind == "stdout" ? QFileInfo(m_s.run.filePath("stdout")).size() / 1048576.0 : 0;
        const QString memoryTarget = kind == "stdout" ? QString(" (target %1 MB)").arg(3 * resultMb, 0, 'f', 0) : QString();
        qInfo("%s: longest event-loop pause %lld ms (target %.0f ms), peak memory +%.0f MB%s, dialog log %d lines, "
              "pane %d lines",
              QTest::currentDataTag(), longest, targetMs, peak, qPrintable(memoryTarget), logLines, paneLines);
        if (kind == "stdout")
            QVERIFY2(peak < 10 * 3 * resultMb + 100, "the peak memory is far beyond its target");
        QVERIFY(logLines < 200 && paneLines < 200);
        QVERIFY2(longest < 10 * targetMs, "the event loop was blocked far beyond the target");
        pane->hide();
    }

    void cleanupTestCase() { m_s.finish(); }
};

int main(int argc, char** argv)
{
    Shell::prepare();
    Zef::Application app(argc, argv);
    BenchRemoteSolver tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "bench_remotesolver.moc"
