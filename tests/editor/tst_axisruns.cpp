// Joining a net's straight runs for the far view: the same runs as joining them pair by
// pair, each run taking in the first later run that just meets it and starting over
// (kept here as the reference), for hand-made cases and many random ones on few lines;
// and a wire of many collinear runs drawn far out gives the picture the pairwise joining
// gave (recorded in data/far-runs.png; AXISRUNS_RECORD=<file> writes it anew).
#include "AxisRuns.h"
#include "EditorFixture.h"

#include <QRandomGenerator>
#include <QRectF>
#include <QtTest>

namespace
{
QVector<QLineF> pairwise(QVector<QLineF> runs)
{
    auto merge = [](QLineF& a, const QLineF& b) {
        const bool horizontal = a.y1() == a.y2() && b.y1() == b.y2() && a.y1() == b.y1();
        const bool vertical = a.x1() == a.x2() && b.x1() == b.x2() && a.x1() == b.x1();
        if (!horizontal && !vertical)
            return false;
        const QRectF ra = QRectF(a.p1(), a.p2()).normalized(), rb = QRectF(b.p1(), b.p2()).normalized();
        if (horizontal ? qMax(ra.left(), rb.left()) != qMin(ra.right(), rb.right())
                       : qMax(ra.top(), rb.top()) != qMin(ra.bottom(), rb.bottom()))
            return false;
        const QRectF u = ra | rb;
        a = QLineF(u.topLeft(), u.bottomRight());
        return true;
    };
    for (int i = 0; i < runs.count(); ++i)
        for (int j = i + 1; j < runs.count(); ++j)
            if (merge(runs[i], runs.at(j))) {
                runs.removeAt(j);
                j = i;
            }
    return runs;
}

// Equal to the last bit, in the same order.
bool same(const QVector<QLineF>& a, const QVector<QLineF>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].x1() != b[i].x1() || a[i].y1() != b[i].y1() || a[i].x2() != b[i].x2() || a[i].y2() != b[i].y2())
            return false;
    return true;
}

// Runs on a few lines with ends on a coarse grid, so that many meet, overlap or sit on
// one another; a tenth are points.
QVector<QLineF> randomRuns(QRandomGenerator& random, int count, int lines, int span, double step)
{
    QVector<QLineF> runs;
    for (int k = 0; k < count; ++k) {
        const double line = random.bounded(lines) * step, a = random.bounded(span) * step, b = random.bounded(span) * step;
        const int kind = random.bounded(10);
        if (kind == 0)
            runs << QLineF(a, line, a, line);
        else if (kind == 1)
            runs << QLineF(line, a, line, line);
        else if (kind < 6)
            runs << QLineF(a, line, b, line);
        else
            runs << QLineF(line, a, line, b);
    }
    return runs;
}

QString describe(const QVector<QLineF>& runs)
{
    QStringList parts;
    for (const QLineF& l : runs)
        parts << QStringLiteral("(%1,%2)-(%3,%4)").arg(l.x1()).arg(l.y1()).arg(l.x2()).arg(l.y2());
    return parts.join(QLatin1Char(' '));
}
} // namespace

class TestAxisRuns : public QObject
{
    Q_OBJECT

private slots:
    void handMade_data()
    {
        QTest::addColumn<QVector<QLineF>>("runs");
        QTest::newRow("two halves of a wire") << QVector<QLineF>{{0, 0, 10, 0}, {20, 0, 10, 0}};
        QTest::newRow("overlapping stay apart") << QVector<QLineF>{{0, 0, 10, 0}, {5, 0, 20, 0}};
        // The first later run that meets decides: [0,10] takes [10,20], and [5,10] then no longer meets.
        QTest::newRow("first that meets") << QVector<QLineF>{{0, 0, 10, 0}, {10, 0, 20, 0}, {5, 0, 10, 0}};
        QTest::newRow("grown run meets one passed over")
            << QVector<QLineF>{{20, 0, 30, 0}, {0, 0, 10, 0}, {10, 0, 20, 0}};
        QTest::newRow("chain both ways") << QVector<QLineF>{{40, 5, 50, 5}, {30, 5, 40, 5}, {50, 5, 60, 5},
                                                          {20, 5, 30, 5}, {60, 5, 70, 5}};
        QTest::newRow("point on a run") << QVector<QLineF>{{0, 0, 10, 0}, {4, 0, 4, 0}, {10, 0, 10, 0}};
        QTest::newRow("point before the run") << QVector<QLineF>{{4, 0, 4, 0}, {0, 10, 0, 0}, {0, 0, 10, 0}};
        QTest::newRow("point grows as the run through it")
            << QVector<QLineF>{{10, 0, 10, 0}, {10, 0, 20, 0}, {0, 0, 10, 0}, {10, -5, 10, 0}};
        QTest::newRow("lone points") << QVector<QLineF>{{1, 1, 1, 1}, {1, 1, 1, 1}, {2, 1, 2, 1}};
        QTest::newRow("other lines") << QVector<QLineF>{{0, 0, 10, 0}, {10, 1, 20, 1}, {10, 0, 10, 9}, {10, 9, 10, 20}};
        QTest::newRow("reversed runs") << QVector<QLineF>{{10, 0, 0, 0}, {30, 0, 20, 0}, {5, 7, 5, 3}};
        QTest::newRow("empty") << QVector<QLineF>{};
    }
    void handMade()
    {
        QFETCH(QVector<QLineF>, runs);
        const QVector<QLineF> joined = AxisRuns::joinMeeting(runs), expected = pairwise(runs);
        QVERIFY2(same(joined, expected), qPrintable(describe(joined) + " / " + describe(expected)));
    }

    void random()
    {
        QRandomGenerator random(76);
        for (int round = 0; round < 1000; ++round) {
            const QVector<QLineF> runs =
                randomRuns(random, 1 + random.bounded(60), 1 + random.bounded(4), 2 + random.bounded(12), 10);
            const QVector<QLineF> joined = AxisRuns::joinMeeting(runs), expected = pairwise(runs);
            QVERIFY2(same(joined, expected),
                     qPrintable(QStringLiteral("round %1: %2\n got %3\n want %4")
                                    .arg(round)
                                    .arg(describe(runs), describe(joined), describe(expected))));
        }
    }

    // A hand-drawn wire of 400 runs on a few lines, drawn at 0.3, where each run is a
    // faint pixel-wide rectangle and runs drawn over one another show darker.
    void farPicture()
    {
        EditorFixture::Bench b;
        auto* item = new CCircuitEditorNodeItem(b.canvas.get());
        QRandomGenerator random(7);
        QPainterPath path;
        for (const QLineF& run : randomRuns(random, 400, 8, 60, 10)) {
            path.moveTo(run.p1());
            path.lineTo(run.p2());
        }
        item->addShape(path, true);
        QImage picture(QSize(200, 200), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::white);
        QPainter p(&picture);
        b.canvas->graphicsScene()->render(&p, QRectF(picture.rect()), QRectF(-20, -20, 200 / 0.3, 200 / 0.3));
        p.end();
        const QString recordTo = qEnvironmentVariable("AXISRUNS_RECORD");
        if (!recordTo.isEmpty())
            QVERIFY(picture.save(recordTo));
        QImage before(QFINDTESTDATA("data/far-runs.png"));
        QVERIFY2(!before.isNull(), "the recorded picture is missing");
        before = before.convertToFormat(picture.format());
        QCOMPARE(before.size(), picture.size());
        int differing = 0, drawn = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                differing += picture.pixel(x, y) != before.pixel(x, y);
                drawn += picture.pixel(x, y) != qRgb(255, 255, 255);
            }
        QVERIFY2(drawn > 1000, "the wire was not drawn");
        QCOMPARE(differing, 0);
    }
};

QTEST_MAIN(TestAxisRuns)
#include "tst_axisruns.moc"
