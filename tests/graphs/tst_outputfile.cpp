// The solver output file reader: lines, blank lines, tokens and numbers.
#include "SolverOutputFile.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <cstring>

class TestOutputFile : public QObject
{
    Q_OBJECT

private slots:
    void readsNumbersAsToDouble_data()
    {
        QTest::addColumn<QByteArray>("token");
        // The list mixes valid numbers, numbers with white space around them and texts that are no
        // number. The last literal is split in two because the hex escape would otherwise take in
        // the 8.
        const QList<QByteArray> tokens{"1",     "-2.5",  "+3e2",  ".5",  "5.",   "1e-300", "2.5E+3", "\r7\r",
                                       "1e",    "x",     "1,5",   "--1", "+-1",  "",       "0x10",   "1e400",
                                       "\t4\t", "1 ",    "-.5e1", "inf", "-INF", "12abc",  "\xa0" "8"};
        // Percent encoding gives control characters and the empty token a printable row name.
        for (const QByteArray& t : tokens)
            QTest::newRow(t.toPercentEncoding().constData()) << t;
    }
    void readsNumbersAsToDouble()
    {
        QFETCH(QByteArray, token);
        bool ok = false;
        double expected = QString::fromLatin1(token).toDouble(&ok);
        if (!ok)
            expected = 0.0;
        QCOMPARE(SolverOutputFile::toNumber(token.constData(), token.constData() + token.size()), expected);
    }

    void readsWrittenNumbersExactly()
    {
        // Numbers as programs write them, in every precision: the same double as
        // QString::toDouble, to the last bit.
        QRandomGenerator rng(7);
        // The fixed seed gives the same numbers in each run. Magnitudes go from about 1e-40 to
        // 1e39, the formats e, f and g take turns, and the precision runs from 0 to 17.
        for (int i = 0; i < 20000; ++i) {
            const double v = (rng.generateDouble() - 0.5) * std::pow(10.0, rng.bounded(-40, 40));
            const char format = "efg"[i % 3];
            const QByteArray text = QByteArray::number(v, format, rng.bounded(0, 18));
            const double expected = QString::fromLatin1(text).toDouble();
            const double got = SolverOutputFile::toNumber(text.constData(), text.constData() + text.size());
            // QCOMPARE allows doubles a small tolerance, so the bytes are compared; this also
            // tells -0.0 from 0.0.
            QVERIFY2(std::memcmp(&got, &expected, sizeof got) == 0, text.constData());
            SolverOutputFile f;
            // The number is written twice and column 1 is read, so it has to be found behind a
            // blank and ends with the text, without a line feed.
            f.read(text + " " + text, {1});
            QVERIFY2(std::memcmp(&f.columns().at(0).at(0), &expected, sizeof got) == 0, text.constData());
        }
    }

    void tellsSweeps_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("runs");
        QTest::addColumn<bool>("sweep");
        // A sweep needs at least two runs of one line each, so a single line is none.
        QTest::newRow("one line") << QByteArray("1 2\n") << 1 << false;
        // A line holding just a blank separates runs like an empty one, which makes three runs
        // here.
        QTest::newRow("one-line runs") << QByteArray("1 2\n\n3 4\n \n5 6") << 3 << true;
        QTest::newRow("blank lines around") << QByteArray("\n\n1 2\n\n\n3 4\n\n") << 2 << true;
        // One run of two lines is enough to make the whole file no sweep.
        QTest::newRow("one run of two lines") << QByteArray("1 2\n\n3 4\n5 6\n") << 2 << false;
        QTest::newRow("transient") << QByteArray("0 1\n1 2\n") << 1 << false;
        QTest::newRow("empty") << QByteArray() << 0 << false;
    }
    void tellsSweeps()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, runs);
        QFETCH(bool, sweep);
        SolverOutputFile f;
        f.read(bytes);
        QCOMPARE(f.runCount(), runs);
        QCOMPARE(f.isSweep(), sweep);
    }

    void countsColumnsAndLines()
    {
        SolverOutputFile f;
        // The wanted columns are out of order, and two of them, -1 and 1000000000, lie outside the
        // file; those must read as zeros.
        f.read("\n  1  2 3\n4\n\n5 6 7 8\n", {2, 0, 3, -1, 1000000000});
        QCOMPARE(f.columnCount(), 3);
        QCOMPARE(f.dataLineCount(), 3);
        QCOMPARE(f.breaks(), (QList<int>{0, 3, 5}));
        const auto cols = f.columns();
        // The line "4" has no third field, so column 2 reads 0 there, between 3 and 7.
        QCOMPARE(cols.at(0), (QVector<double>{3, 0, 7}));
        QCOMPARE(cols.at(1), (QVector<double>{1, 4, 5}));
        // Columns beyond the first line's count read 0.0, whatever later lines hold.
        QCOMPARE(cols.at(2), (QVector<double>{0, 0, 0}));
        QCOMPARE(cols.at(3), (QVector<double>{0, 0, 0}));
        QCOMPARE(cols.at(4), (QVector<double>{0, 0, 0}));
        // Reading again replaces the earlier contents.
        f.read(QByteArray());
        QCOMPARE(f.dataLineCount(), 0);
        QCOMPARE(f.breaks(), QList<int>{0});
    }
};

QTEST_MAIN(TestOutputFile)
#include "tst_outputfile.moc"
