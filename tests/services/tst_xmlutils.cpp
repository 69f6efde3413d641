/*
 * Checks that bytes and pictures stored in a DOM element come back the same after the document has
 * been written out and parsed again. The reparse helper makes that trip through real text, so XML
 * escaping takes part in the result. The other tests cover refused input, null elements and the
 * lookup of direct children by tag.
 */
#include "CXmlUtils.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QTest>

class TestXmlUtils : public QObject
{
    Q_OBJECT

    static QDomDocument reparse(const QDomDocument& doc)
    {
        QDomDocument again;
        again.setContent(doc.toByteArray(2));
        return again;
    }

private slots:
    void bytesRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray all;
        for (int i = 0; i < 256; ++i)
            all.append(char(i));
        QTest::newRow("0x00..0xFF") << all;
        // The length is given because the text holds NULs: two, then the three characters that end
        // a CDATA section, then one more, which makes 6.
        QTest::newRow("NULs and CDATA end") << QByteArray("\0\0]]>\0", 6);
        QTest::newRow("empty") << QByteArray();
    }

    void bytesRoundTrip()
    {
        QFETCH(QByteArray, bytes);
        CXmlUtils xml;
        QDomDocument doc;
        QDomElement root = doc.createElement("Root");
        doc.appendChild(root);
        QDomElement data = doc.createElement("TarvelProjectFile");
        root.appendChild(data);
        // An existing child must survive both stores; only the stored data may be replaced.
        data.appendChild(doc.createElement("Child"));
        QVERIFY(xml.storeBinaryData(doc, data, bytes));
        QVERIFY(xml.storeBinaryData(doc, data, bytes)); // storing again replaces
        const QDomDocument again = reparse(doc);
        const QDomElement e = xml.firstChildElement(again.documentElement(), "TarvelProjectFile");
        // Filled beforehand, so that the empty row shows the old content being cleared.
        QByteArray read("junk");
        QVERIFY(xml.readBinaryData(e, read));
        QCOMPARE(read, bytes);
        QCOMPARE(xml.binaryData(e), bytes);
        QVERIFY(!e.firstChildElement("Child").isNull());
    }

    void invalidBytesRefused()
    {
        CXmlUtils xml;
        QDomDocument doc;
        // The line break and space inside D must be skipped: QUJD gives ABC and RA== gives D, so
        // the result is ABCD.
        QVERIFY(doc.setContent(QStringLiteral("<R><D>QUJD\n RA==</D><Bad>@@not*base64</Bad></R>")));
        QByteArray out;
        QVERIFY(xml.readBinaryData(doc.documentElement().firstChildElement("D"), out));
        QCOMPARE(out, QByteArray("ABCD"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("holds no valid byte data"));
        QVERIFY(!xml.readBinaryData(doc.documentElement().firstChildElement("Bad"), out));
        // A failed read empties the output; ABCD from the read before must not remain.
        QVERIFY(out.isEmpty());
        QVERIFY(!xml.readBinaryData(QDomElement(), out));
        QVERIFY(!xml.storeBinaryData(doc, QDomElement(), "x"));
        QPixmap pm;
        QVERIFY(!xml.readPixmap(doc.documentElement().firstChildElement("D"), pm)); // bytes, but no picture
        QVERIFY(pm.isNull());
    }

    void pictureRoundTrip()
    {
        QImage image(7, 5, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        image.setPixel(0, 0, qRgba(255, 0, 0, 255));
        // The last pixel of the 7 by 5 picture, half transparent, to show that partial alpha
        // survives.
        image.setPixel(6, 4, qRgba(10, 20, 30, 128));
        CXmlUtils xml;
        QDomDocument doc;
        QDomElement root = doc.createElement("SymbolPixmap");
        doc.appendChild(root);
        QVERIFY(xml.storePixmap(doc, root, QPixmap::fromImage(image)));
        const QDomDocument again = reparse(doc);
        QPixmap pm;
        QVERIFY(xml.readPixmap(again.documentElement(), pm));
        QCOMPARE(pm.size(), QSize(7, 5));
        const QImage back = pm.toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(back.pixel(0, 0), qRgba(255, 0, 0, 255));
        // Only alpha is compared, because the colour of a half-transparent pixel can be rounded
        // when it is stored premultiplied.
        QCOMPARE(qAlpha(back.pixel(6, 4)), 128);
        QCOMPARE(qAlpha(back.pixel(3, 2)), 0);
    }

    void childElementsByTag()
    {
        CXmlUtils xml;
        QDomDocument doc;
        // Three direct A children among another tag and loose text; the nested one, inner, must
        // not be listed.
        QVERIFY(doc.setContent(QStringLiteral("<R><A n='1'/><B/><A n='2'><A n='inner'/></A>text<A n='3'/></R>")));
        const QList<QDomElement> list = xml.childElements(doc.documentElement(), "A");
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(2).attribute("n"), QStringLiteral("3"));
        QCOMPARE(xml.firstChildElement(doc.documentElement(), "A").attribute("n"), QStringLiteral("1"));
        QVERIFY(xml.firstChildElement(doc.documentElement(), "C").isNull());
        QVERIFY(xml.childElements(QDomElement(), "A").isEmpty());
    }
};

QTEST_MAIN(TestXmlUtils)
#include "tst_xmlutils.moc"
