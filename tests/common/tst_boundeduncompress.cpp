// Decompression of the qCompress form within its declared length.
#include "BoundedUncompress.h"

#include <QtTest>

namespace
{
// Puts a chosen length in front of a stream as four big-endian bytes, the header form qCompress
// writes, so a row can declare a size the stream does not have. Each cast keeps the low eight
// bits: 801 is 0x321 and gives the bytes 0, 0, 3 and 0x21.
QByteArray withLength(quint32 length, const QByteArray& stream)
{
    QByteArray header(4, '\0');
    header[0] = char(length >> 24);
    header[1] = char(length >> 16);
    header[2] = char(length >> 8);
    header[3] = char(length);
    return header + stream;
}
} // namespace

class TestBoundedUncompress : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip()
    {
        const QByteArray text = QByteArray("<TarvelGUIProject/>").repeated(500);
        QByteArray out;
        QVERIFY(BoundedUncompress::uncompress(qCompress(text), &out));
        QCOMPARE(out, text);
        // out still holds the text here, so the empty check below also shows that a successful
        // call replaces earlier content.
        QVERIFY(BoundedUncompress::uncompress(qCompress(QByteArray()), &out));
        QVERIFY(out.isEmpty());
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<quint32>("limit");
        const QByteArray text = QByteArray("abcdefgh").repeated(100); // 800 bytes
        // The stream without its own header, so that a row can declare 799 or 801 for data that
        // inflates to 800 bytes.
        const QByteArray stream = qCompress(text).mid(4);
        QTest::newRow("empty") << QByteArray() << BoundedUncompress::MaxSize;
        // The explicit size keeps the zero bytes; without it the array would end at the first one
        // and repeat the empty row.
        QTest::newRow("short header") << QByteArray("\0\0\3", 3) << BoundedUncompress::MaxSize;
        QTest::newRow("declared above limit") << withLength(801, stream) << 800u;
        QTest::newRow("above 64 MiB") << withLength(64u * 1024 * 1024 + 1, stream) << BoundedUncompress::MaxSize;
        QTest::newRow("more than declared") << withLength(799, stream) << BoundedUncompress::MaxSize;
        QTest::newRow("fewer than declared") << withLength(801, stream) << BoundedUncompress::MaxSize;
        QTest::newRow("truncated stream") << withLength(800, stream.left(stream.size() / 2)) << BoundedUncompress::MaxSize;
        QTest::newRow("not zlib") << withLength(800, QByteArray("not a zlib stream at all")) << BoundedUncompress::MaxSize;
    }
    void refused()
    {
        QFETCH(QByteArray, data);
        QFETCH(quint32, limit);
        // Filled beforehand so that the last check shows a refusal clears the output.
        QByteArray out("left over");
        QVERIFY(!BoundedUncompress::uncompress(data, &out, limit));
        QVERIFY(out.isEmpty());
    }

    // Exactly at the limit is accepted.
    void atLimit()
    {
        const QByteArray text(800, 'x');
        QByteArray out;
        QVERIFY(BoundedUncompress::uncompress(qCompress(text), &out, 800));
        QCOMPARE(out.size(), 800);
    }
};

QTEST_MAIN(TestBoundedUncompress)
#include "tst_boundeduncompress.moc"
