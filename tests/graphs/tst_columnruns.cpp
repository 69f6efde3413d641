// A polyline whose long vertical runs are written into the image gives the painter's
// own pixels, over many random lines of the kinds a reduced curve draws.
#include "ColumnRuns.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

// Each test draws the same polyline with QPainter and with ColumnRuns::draw() and compares the
// images, or asks applies() about a painter state. draw() returns 0 when it wrote nothing itself,
// and the line must be on the image even then. Comparing pixels is therefore not enough: the tests
// also check the returned count, to know which of the two ways was taken.
class TestColumnRuns : public QObject
{
    Q_OBJECT

private slots:
    void samePixelsAsThePainter_data()
    {
        QTest::addColumn<QByteArray>("shape");
        QTest::addColumn<bool>("clipped");
        QTest::addColumn<int>("format");
        const int rgb = QImage::Format_RGB32, premultiplied = QImage::Format_ARGB32_Premultiplied;
        // Columns: a reduced curve's first, next, lowest, highest, previous and last
        // points per pixel column. Walk: whole points, each step vertical, flat or
        // steep, some repeated. Fractions: some points off whole pixels.
        QTest::newRow("columns") << QByteArray("columns") << false << rgb;
        QTest::newRow("columns over the clip's edges") << QByteArray("columns") << true << rgb;
        QTest::newRow("columns on a layer") << QByteArray("columns") << true << premultiplied;
        QTest::newRow("walk") << QByteArray("walk") << false << rgb;
        QTest::newRow("walk over the clip's edges") << QByteArray("walk") << true << premultiplied;
        QTest::newRow("fractions") << QByteArray("fractions") << true << rgb;
    }
    void samePixelsAsThePainter()
    {
        QFETCH(QByteArray, shape);
        QFETCH(bool, clipped);
        QFETCH(int, format);
        // The fixed seed gives each data row the same sequence on every run, so a failing round
        // can be repeated.
        QRandomGenerator rng(7);
        const QSize size(160, 120);
        // The clip leaves 6 columns free on the left, 14 on the right, 9 rows above and 11 below.
        // Points with y from -5 to 124 thus cross its edges as well as the image's.
        const QRect clip(6, 9, 140, 100);
        // One object serves all rounds, so anything it wrongly kept from one line would show in
        // the next.
        ColumnRuns runs;
        int writtenRounds = 0;
        for (int round = 0; round < 3000; ++round) {
            QPolygonF line;
            const int x0 = rng.bounded(-4, 20);
            int y = rng.bounded(0, size.height());
            // Five times in six the next column is 1 pixel on, otherwise 2 to 4. The limit of 240
            // points is tested between columns only, so the last column may exceed it by a few
            // points.
            for (int x = x0; line.size() < 240 && x < size.width() + 4; x += 1 + (rng.bounded(6) == 0) * rng.bounded(1, 4)) {
                if (shape == "columns") {
                    const int low = rng.bounded(-5, size.height() + 5), high = rng.bounded(-5, size.height() + 5);
                    const int last = rng.bounded(-5, size.height() + 5);
                    // low and high are drawn independently, so max and min put them in order; y
                    // grows downwards, which makes the larger one the lowest point.
                    const int ys[] = {y, y + 1, std::max(low, high), std::min(low, high), last - 1, last};
                    const int count = rng.bounded(1, 7);
                    // The first point of a column is kept in every case. With count 3 the
                    // condition also keeps k 4 and 5, while k 1 to 3 each have one chance in
                    // three; count 6 keeps all six points, count 1 forces none but the first.
                    for (int k = 0; k < 6; ++k)
                        if (k == 0 || k >= 6 - count + 1 || rng.bounded(3) == 0)
                            line << QPointF(x, ys[k]);
                    // Mostly near the last row, at times anywhere (a long connector).
                    y = rng.bounded(4) == 0 ? rng.bounded(-5, size.height() + 5) : last + rng.bounded(-3, 4);
                } else {
                    const int steps = rng.bounded(1, 5);
                    for (int k = 0; k < steps; ++k) {
                        // y is not held inside the image, so a walk can wander off above or below
                        // it and come back.
                        y += rng.bounded(4) == 0 ? rng.bounded(-3, 4) : rng.bounded(-60, 61);
                        QPointF p(x, y);
                        // The shift of up to half a pixel goes into p alone; y stays whole, so
                        // shifts do not add up along the line.
                        if (shape == "fractions" && rng.bounded(4) == 0)
                            p += QPointF(rng.generateDouble() - 0.5, rng.generateDouble() - 0.5);
                        line << p;
                        if (rng.bounded(8) == 0)
                            line << p;
                    }
                    if (rng.bounded(5) == 0)
                        line << QPointF(x + rng.bounded(-2, 3), y + rng.bounded(-20, 21));
                }
            }
            // 60 of the 3000 rounds, the first included, close the line. line.first() needs a
            // point, and there is one: x0 is at most 19, so the loop above runs at least once and
            // adds its first point.
            if (round % 50 == 0) // ending where it starts
                line << line.first();
            // A lightened colour holds channels between 8-bit steps.
            const QColor colour = QColor::fromRgb(rng.generate()).lighter(100 + rng.bounded(60));
            const QPen pen(QBrush(colour), rng.bounded(2), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
            int written = 0;
            auto drawn = [&](bool byRuns) {
                QImage image(size, QImage::Format(format));
                image.fill(format == QImage::Format_RGB32 ? Qt::white : Qt::transparent);
                QPainter painter(&image);
                painter.setPen(pen);
                if (clipped)
                    painter.setClipRect(clip);
                if (byRuns) {
                    // The lambda returns an image, so QVERIFY, which returns without a value,
                    // cannot be used here.
                    if (!ColumnRuns::applies(&painter))
                        qFatal("the image painter does not take written runs");
                    // The 0 lets short runs be written too; by default a line with few rows per
                    // point would be stroked whole and the round would compare the painter with
                    // itself.
                    written = runs.draw(&painter, line, 0);
                } else {
                    painter.drawPolyline(line);
                }
                return image;
            };
            const QImage expected = drawn(false), actual = drawn(true);
            if (expected != actual) {
            int differing = 0;
            for (int py = 0; py < size.height(); ++py)
                for (int px = 0; px < size.width(); ++px)
                    differing += expected.pixel(px, py) != actual.pixel(px, py);
            if (differing) {
                QString points;
                for (const QPointF& p : qAsConst(line))
                    points += QStringLiteral(" %1,%2").arg(p.x()).arg(p.y());
                QFAIL(qPrintable(QStringLiteral("%1 pixels differ in round %2 for:%3").arg(differing).arg(round).arg(points)));
            }
            }
            // Without this count the test would also pass if draw() handed every line to the
            // painter.
            writtenRounds += written > 0;
        }
        // Most lines have rows to write.
        if (shape != "fractions")
            QVERIFY2(writtenRounds > 2000, qPrintable(QString::number(writtenRounds)));
    }

    // What draw() refuses to write into goes to the painter as it is.
    void writesOnlyWhereThePainterWould()
    {
        QImage image(40, 40, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.setPen(QPen(Qt::red, 0));
        QVERIFY(ColumnRuns::applies(&painter));
        // Each setting is put back or replaced before the next is tried, so each refusal has a
        // single cause.
        painter.setRenderHint(QPainter::Antialiasing);
        QVERIFY(!ColumnRuns::applies(&painter));
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(QColor(255, 0, 0, 128), 0));
        QVERIFY(!ColumnRuns::applies(&painter));
        painter.setPen(QPen(Qt::red, 2));
        QVERIFY(!ColumnRuns::applies(&painter));
        painter.setPen(QPen(Qt::red, 0, Qt::DashLine));
        QVERIFY(!ColumnRuns::applies(&painter));
        painter.setPen(QPen(Qt::red, 0));
        painter.translate(0.5, 0);
        QVERIFY(!ColumnRuns::applies(&painter));
        painter.resetTransform();
        // A few rows per point are not worth the pieces: the line is stroked whole.
        ColumnRuns runs;
        // The only long vertical covers 12 rows for five points, too few for the default limit but
        // enough when the limit is 0.
        const QPolygonF fewRows({QPointF(3, 3), QPointF(3, 14), QPointF(4, 15), QPointF(5, 15), QPointF(6, 16)});
        QCOMPARE(runs.draw(&painter, fewRows), 0);
        QVERIFY(runs.draw(&painter, fewRows, 0) > 0);
        painter.end();

        QPixmap pixmap(40, 40);
        QPainter pixmapPainter(&pixmap);
        pixmapPainter.setPen(QPen(Qt::red, 0));
        // The pen is the one accepted on the image above, so the pixmap alone causes the refusal.
        QVERIFY(!ColumnRuns::applies(&pixmapPainter));
    }

    // A clip of more than one rectangle is left to the painter; a copy of the image
    // made before keeps its pixels.
    void regionClipAndCopy()
    {
        const QPolygonF line({QPointF(5, 2), QPointF(5, 35), QPointF(6, 3), QPointF(6, 30)});
        // An empty region stands for no clip here; passing it to setClipRegion() would clip
        // everything away.
        auto reference = [&](const QRegion& clip) {
            QImage image(40, 40, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setPen(QPen(Qt::blue, 0));
            if (!clip.isEmpty())
                painter.setClipRegion(clip);
            painter.drawPolyline(line);
            return image;
        };
        ColumnRuns runs;
        // Rows 10 to 19 lie between the rectangles, and both long verticals of the line cross that
        // gap.
        const QRegion twoRects = QRegion(0, 0, 40, 10) + QRegion(0, 20, 40, 20);
        for (const QRegion& clip : {twoRects, QRegion()}) {
            QImage image(40, 40, QImage::Format_RGB32);
            image.fill(Qt::white);
            // QImage copies share their pixels until one is changed, so written runs must go into
            // pixels that image no longer shares.
            const QImage copy = image;
            {
                QPainter painter(&image);
                painter.setPen(QPen(Qt::blue, 0));
                if (!clip.isEmpty())
                    painter.setClipRegion(clip);
                QCOMPARE(runs.draw(&painter, line, 0) > 0, clip.isEmpty());
            }
            QCOMPARE(image, reference(clip));
            // Pixel (5, 20) lies on the vertical from row 2 to 35 and inside the second rectangle,
            // so it is painted in both passes and would show a write into shared pixels.
            QCOMPARE(copy.pixel(5, 20), qRgb(255, 255, 255));
        }
    }
};

QTEST_MAIN(TestColumnRuns)
#include "tst_columnruns.moc"
