/*
 * Checks how numbers are read from and written as text with engineering suffixes, and the small
 * geometry helpers, each against a fixed result.
 */
#include "CServiceObjects.h"

#include <QTest>

class TestMathUtils : public QObject
{
    Q_OBJECT

private slots:
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "2.5" << true << 2.5;
        QTest::newRow("kilo") << "4.7k" << true << 4700.0;
        // Read as milli by its first letter, this would give 0.001.
        QTest::newRow("mega before milli") << "1MEG" << true << 1e6;
        QTest::newRow("milli") << "2m" << true << 0.002;
        QTest::newRow("exponent") << " -3e-3 " << true << -0.003;
        QTest::newRow("suffix only") << "k" << false << 0.0;
        QTest::newRow("text") << "abc" << false << 0.0;
    }

    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        CMathUtils math;
        // Starts as the opposite of the expected answer, so toNumber() has to set it.
        bool good = !ok;
        QCOMPARE(math.toNumber(text, &good), value);
        QCOMPARE(good, ok);
        QCOMPARE(math.isNumber(text), ok);
        if (ok)
            QCOMPARE(math.toNumber(math.toEngineeringText(value, 6)), value);
    }

    void helpers()
    {
        CMathUtils math;
        QCOMPARE(math.toEngineeringText(4700), QStringLiteral("4.7k"));
        QCOMPARE(math.toEngineeringText(2.2e-9), QStringLiteral("2.2n"));
        QCOMPARE(math.toText(0.1), QStringLiteral("0.1"));
        // Goes to the nearest multiple of 10: 14 to 10 and -6 to -10.
        QCOMPARE(math.snap(QPointF(14, -6), 10), QPointF(10, -10));
        // A grid of 0 leaves the value as it is.
        QCOMPARE(math.snap(3.3, 0), 3.3);
        QCOMPARE(math.distance(QPointF(0, 0), QPointF(3, 4)), 5.0);
        // Y grows downwards, so the point above the origin lies at 90 degrees.
        QCOMPARE(math.angle(QPointF(0, 0), QPointF(0, -1)), 90.0);
        QVERIFY(math.fuzzyEqual(0.1 + 0.2, 0.3));
        QVERIFY(!math.fuzzyEqual(1.0, 1.001));
        QCOMPARE(math.clamp(5, 0, 2), 2.0);
    }
};

QTEST_MAIN(TestMathUtils)
#include "tst_mathutils.moc"
