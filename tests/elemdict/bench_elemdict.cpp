// Indexes a generated library of 10,000 entries, then loads 1,000 of them, and
// prints both times and the peak memory of the process.
#include "CElementDescDictComponent.h"

#include <TestSupport.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <ctime>

namespace
{
// Counts the CPU time of the whole process, summed over its threads and without time spent
// waiting. Only the difference of two calls is used, so the starting value doesn't matter.
double cpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Peak resident set size in kB, from the kernel's account of the process.
long peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The line looks like "VmHWM:    5120 kB": mid(6) drops the label, trimmed() the padding, and
    // the first word gives 5120. Without such a line the result is -1, as when the file can't be
    // opened.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}
} // namespace

class BenchElemDict : public QObject
{
    Q_OBJECT

private slots:
    void indexAndLoad()
    {
        constexpr int entries = 10000;
        constexpr int loads = 1000;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ece.lib"));
        {
            // The scope closes the file, so all buffered bytes are on disk before the dictionary
            // reads it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray text = "# generated library\n\n";
            for (int i = 0; i < entries; ++i) {
                const QByteArray n = QByteArray::number(i);
                text += "ece name=elem" + n + " group=g" + QByteArray::number(i % 17) + "\n"
                    + "mainnodes: p n\nauxnodes: a\nind_nodes: c1 c2\n"
                    + "stparms: v0=0 i0=0\nrparms: r=1k c = 2u l=3m td=0 tr=1u tf=1u\n"
                    + "+ pw=0.5m per=1m\niparms: n=" + n + "\nsparms: file=f" + n + ".txt\n"
                    + "outvar: i=A v=V p=W\noutvar_ac: i=A v=V\n#display: r c\nendece\n\n";
            }
            f.write(text);
            qInfo("library: %d entries, %lld bytes", entries, qint64(text.size()));
        }

        CElementDescDictComponent dict;
        QElapsedTimer timer;
        // Taken just before the timer starts and read again just after it is read, so both figures
        // cover the same stretch. The checks stay outside it.
        double cpu = cpuMs();
        timer.start();
        dict.captureSnapshot(path);
        const double indexMs = timer.nsecsElapsed() / 1e6;
        const double indexCpuMs = cpuMs() - cpu;
        QCOMPARE(dict.snapshotCount(), entries);

        cpu = cpuMs();
        timer.restart();
        for (int i = 0; i < loads; ++i) {
            // 7919 shares no factor with 10000, so the 1000 values of k all differ (0, 7919, 5838,
            // ...). Each call therefore loads a new description, which the count below relies on.
            const int k = (i * 7919) % entries; // spread over the file
            QVERIFY(dict.desc(QStringLiteral("elem%1.ece").arg(k)));
        }
        const double loadMs = timer.nsecsElapsed() / 1e6;
        const double loadCpuMs = cpuMs() - cpu;
        QCOMPARE(dict.descCount(), loads);

        qInfo("index %d entries: %.1f ms (cpu %.1f ms; target < 100 ms)", entries, indexMs, indexCpuMs);
        qInfo("load %d descriptions: %.1f ms (cpu %.1f ms)", loads, loadMs, loadCpuMs);
        qInfo("peak memory: %ld kB", peakMemoryKb());
        // A slow run only warns, so a busy machine doesn't fail the benchmark.
        if (indexMs >= 100)
            qWarning("index took %.1f ms, above the 100 ms target", indexMs);
    }
};

ZEFTEST_MAIN(BenchElemDict)
#include "bench_elemdict.moc"
