// Builds the explorer's tree for 10,000 descriptions (6 library types, 20 groups
// each and "others") and filters it by several search texts; prints the build time
// and the time of each filter, both with the shown tree laid out and painted
// (processor time of the GUI thread, and wall time).
// Targets: 300 ms to build, 50 ms per filter; fails only at ten times that.
#include "CElementExplorer.h"
#include "ExplorerFixtures.h"

#include <TestSupport.h>

#include <QElapsedTimer>
#include <QtTest>

#include <ctime>

using namespace ExplorerFixtures;

namespace
{
// Processor time of the GUI thread: what the work costs, whatever else runs on the machine.
double cpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
} // namespace

class BenchExplorer : public QObject
{
    Q_OBJECT

private slots:
    void buildAndFilter()
    {
        constexpr int descriptions = 10000;
        constexpr double buildTarget = 300;
        constexpr double filterTarget = 50;
        const char* types[] = {"ece", "dce", "tce", "gce", "gme", "xce"};
        FakeDict dict;
        FakeLoader loader;
        for (int i = 0; i < descriptions; ++i) {
            const QString type = QLatin1String(types[i % 6]);
            const int g = (i / 6) % 21;
            const QString group = g == 20 ? QStringLiteral("others") : QStringLiteral("group%1").arg(g);
            dict.addSnapshot(QStringLiteral("element%1.%2").arg(i).arg(type), group + QLatin1Char('.') + type);
        }
        CElementExplorer explorer;
        explorer.resize(325, 800);
        explorer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&explorer));
        explorer.setElementDescDict(&dict);
        explorer.setSymbolLoader(&loader);

        QElapsedTimer timer;
        timer.start();
        double cpu = cpuMs();
        explorer.setSnapshotReader(&dict);
        QCoreApplication::processEvents();
        const double buildWallMs = timer.nsecsElapsed() / 1e6;
        const double buildMs = cpuMs() - cpu;
        auto* tree = static_cast<QTreeWidget*>(explorer.explorerWidget());
        QCOMPARE(tree->topLevelItemCount(), 6);
        qInfo("build: %d descriptions in %.1f ms processor time, %.1f ms wall time (target %.0f ms); %d symbols drawn",
              descriptions, buildMs, buildWallMs, buildTarget, loader.calls);

        double worst = 0;
        const QStringList texts {QStringLiteral("element12"), QStringLiteral("ECE"), QStringLiteral("7"),
                                 QStringLiteral("zzz"), QStringLiteral("element"), QString()};
        for (const QString& text : texts) {
            timer.restart();
            cpu = cpuMs();
            explorer.setCurrentElementName(text);
            const double filterOnly = cpuMs() - cpu;
            QCoreApplication::processEvents();
            const double ms = cpuMs() - cpu;
            const double wallMs = timer.nsecsElapsed() / 1e6;
            int shown = 0;
            for (QTreeWidgetItem* row : tree->findItems(QString(), Qt::MatchContains | Qt::MatchRecursive))
                shown += row->type() == CElementExplorer::ElementRow && !row->isHidden() && !row->parent()->isHidden()
                    && !row->parent()->parent()->isHidden();
            qInfo("filter \"%s\": %d element rows shown in %.1f ms processor time, %.1f ms wall time (target %.0f ms; "
                  "the filter itself %.1f ms, then layout and paint)",
                  qPrintable(text), shown, ms, wallMs, filterTarget, filterOnly);
            worst = qMax(worst, ms);
        }
        qInfo("slowest filter %.1f ms (target %.0f ms)", worst, filterTarget);
        QVERIFY2(buildMs < 10 * buildTarget, "building is far above its target");
        QVERIFY2(worst < 10 * filterTarget, "filtering is far above its target");
    }
};

ZEFTEST_MAIN(BenchExplorer)
#include "bench_explorer.moc"
