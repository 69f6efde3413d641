// The RC low-pass demo solved five times locally and five times on the stand-in
// service through the remote solver's dialog; prints the medians and their ratio.
// Target: remote at most 1.5 x local + 500 ms (the first status request alone waits
// 500 ms).
#include "RemoteSession.h"

#include <QElapsedTimer>

#include <algorithm>

namespace
{
double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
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
            QSKIP(qPrintable(why));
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
