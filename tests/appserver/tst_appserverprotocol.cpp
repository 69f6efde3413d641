// The server's command line and the JSON form of call results.
#include <Protocol.h>
#include <ServerMain.h>

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QPixmap>
#include <QPointF>
#include <QtTest>
#include <Zef/JSON.h>
#include <Zef/PictureEncoding.h>

using namespace ZefAppServer;

// Checks plain functions of the server without starting one. QtTest runs the private slots in the
// order declared, and a slot named with _data fills the table whose rows its partner then fetches
// one by one.
class TestAppServerProtocol : public QObject
{
    Q_OBJECT

private slots:
    // A refused row gives in error a fragment that the message must contain. Its later columns
    // hold only "" and 0, because options() returns before it reads them.
    void options_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");  // empty: accepted
        QTest::addColumn<QString>("listen");
        QTest::addColumn<qint64>("maxBody");
        QTest::addColumn<qint64>("idleMs");
        QTest::newRow("defaults") << QStringList() << "" << "127.0.0.1:8642" << qint64(65536) << qint64(1800000);
        // 1M is 1 << 20 = 1048576 bytes and 90s is 90000 ms. Port 0 must pass the parser
        // unchanged, since it asks the system for a free port when the socket is bound.
        QTest::newRow("free port, sizes, times")
            << QStringList{"--listen", "127.0.0.1:0", "--max-body", "1M", "--client-idle", "90s"} << ""
            << "127.0.0.1:0" << qint64(1 << 20) << qint64(90000);
        // The brackets only separate the address from the port. The parsed address prints as ::1,
        // so joining it with the port gives ::1:9000.
        QTest::newRow("ipv6 loopback") << QStringList{"--listen", "[::1]:9000", "--client-idle", "1500ms"} << ""
                                       << "::1:9000" << qint64(65536) << qint64(1500);
        // The address is well formed but not loopback, so the refusal has to name the option that
        // would permit it.
        QTest::newRow("remote refused") << QStringList{"--listen", "0.0.0.0:80"} << "--allow-remote" << "" << qint64(0)
                                        << qint64(0);
        QTest::newRow("remote allowed") << QStringList{"--listen", "192.0.2.1:80", "--allow-remote"} << ""
                                        << "192.0.2.1:80" << qint64(65536) << qint64(1800000);
        QTest::newRow("no port") << QStringList{"--listen", "127.0.0.1"} << "ADDRESS:PORT" << "" << qint64(0) << qint64(0);
        // The largest port is 65535.
        QTest::newRow("port too big") << QStringList{"--listen", "127.0.0.1:70000"} << "ADDRESS:PORT" << ""
                                      << qint64(0) << qint64(0);
        // The port is valid here, so the refusal comes from the address part, which must be
        // numeric.
        QTest::newRow("host name") << QStringList{"--listen", "localhost:1"} << "ADDRESS:PORT" << "" << qint64(0)
                                   << qint64(0);
        QTest::newRow("bad size") << QStringList{"--max-body", "64X"} << "--max-body" << "" << qint64(0) << qint64(0);
        // The digits alone fit a qint64, but times 1 << 20 they come to about 1.05e21, past its
        // limit of about 9.2e18. The size must be refused, not wrapped round to a small one.
        QTest::newRow("huge size") << QStringList{"--max-body", "999999999999999M"} << "--max-body" << "" << qint64(0)
                                   << qint64(0);
        QTest::newRow("zero time") << QStringList{"--queue-wait", "0"} << "--queue-wait" << "" << qint64(0) << qint64(0);
        QTest::newRow("missing value") << QStringList{"--queue"} << "needs a value" << "" << qint64(0) << qint64(0);
        QTest::newRow("negative count") << QStringList{"--max-clients", "-1"} << "--max-clients" << "" << qint64(0)
                                        << qint64(0);
        QTest::newRow("unknown") << QStringList{"--verbose", "1"} << "unknown option" << "" << qint64(0) << qint64(0);
        // With nothing after it, an unknown option must still be reported as unknown and not as
        // one that needs a value.
        QTest::newRow("unknown last") << QStringList{"--bogus"} << "unknown option --bogus" << "" << qint64(0) << qint64(0);
        QTest::newRow("bad host name") << QStringList{"--host-name", "a b"} << "--host-name" << "" << qint64(0)
                                       << qint64(0);
        // A repeated --host-name adds to the list instead of replacing it. options() checks the
        // two names and the 2000 ms, which have no column here.
        QTest::newRow("idle timeout, host names")
            << QStringList{"--idle-timeout", "2s", "--host-name", "sim.example", "--host-name", "sim2"} << ""
            << "127.0.0.1:8642" << qint64(65536) << qint64(1800000);
        QTest::newRow("request timeout") << QStringList{"--request-timeout", "1500ms"} << "" << "127.0.0.1:8642"
                                         << qint64(65536) << qint64(1800000);
        QTest::newRow("zero request timeout") << QStringList{"--request-timeout", "0"} << "--request-timeout" << ""
                                              << qint64(0) << qint64(0);
    }

    // Only a fragment of the message is compared, so its wording may change as long as the
    // fragment stays.
    void options()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QFETCH(QString, listen);
        QFETCH(qint64, maxBody);
        QFETCH(qint64, idleMs);
        ServerOptions options;
        QString why;
        const bool ok = parseServerOptions(arguments, &options, &why);
        // An empty error column means accepted, so both sides must agree before the fields are
        // worth reading.
        QCOMPARE(ok, error.isEmpty());
        if (!ok) {
            QVERIFY2(why.contains(error), qPrintable(why));
            return;
        }
        QCOMPARE(options.address.toString() + ':' + QString::number(options.port), listen);
        QCOMPARE(options.maxBody, maxBody);
        QCOMPARE(options.clientIdleMs, idleMs);
        // The row is recognised by its argument, so another accepted row with --idle-timeout must
        // also pass 2s and these two host names, or this block has to change.
        if (arguments.contains("--idle-timeout")) {
            QCOMPARE(options.idleTimeoutMs, qint64(2000));
            QCOMPARE(options.hostNames, (QStringList{"sim.example", "sim2"}));
        }
        // Rows without the option expect the default of 10000 ms, and accepted rows with it must
        // pass 1500ms.
        QCOMPARE(options.requestTimeoutMs, qint64(arguments.contains("--request-timeout") ? 1500 : 10000));
    }

    // The program's one option table is what the usage text and the protocol document
    // show: every option with its value and default, and no other.
    void optionTableShown()
    {
        QFile doc(QStringLiteral(TARVEL_SOURCE_DIR "/docs/appserver.md"));
        QVERIFY(doc.open(QIODevice::ReadOnly));
        QMap<QString, QString> documented;
        // Matches a table row whose first cell is an option in backquotes. The first capture is
        // the bare name, the second the cell with the default, from which padding and backquotes
        // are stripped below. Headings and separator lines do not match.
        static const QRegularExpression row(QStringLiteral("^\\| `(--[a-z-]+)` \\| ([^|]+) \\|"));
        for (const QString& line : QString::fromUtf8(doc.readAll()).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = row.match(line);
            if (m.hasMatch())
                documented.insert(m.captured(1), m.captured(2).trimmed().remove(QLatin1Char('`')));
        }
        const QString usage = serverUsage();
        QStringList names;
        for (const ServerOptionInfo& o : serverOptionTable()) {
            names << o.name;
            // An option without a default is shown as off if it is a plain switch and as none if
            // it takes a value.
            const QString shown = !o.byDefault.isEmpty() ? o.byDefault : o.valueName.isEmpty() ? "off" : "none";
            QCOMPARE(documented.value(o.name), shown);
            // In the usage text a switch stands as [name] and an option with a value as [name
            // value], so a missing value name is caught too.
            const QString word = '[' + o.name + (o.valueName.isEmpty() ? QString() : ' ' + o.valueName) + ']';
            QVERIFY2(usage.contains(word), qPrintable(word + '\n' + usage));
            if (!o.byDefault.isEmpty())
                QVERIFY2(usage.contains(' ' + o.name + ' ' + o.byDefault), qPrintable(o.name + '\n' + usage));
        }
        // QMap gives its keys in ascending order, so the names are sorted to match. Equal lists
        // mean that the document has no row for an option the table lacks.
        names.sort();
        QCOMPARE(documented.keys(), names);
        // A fresh value holds the table's defaults.
        ServerOptions fresh;
        QCOMPARE(fresh.port, quint16(8642));
        QCOMPARE(fresh.queueLimit, 256);
        QCOMPARE(fresh.runLimitMs, qint64(600000));
        QVERIFY(!fresh.allowRemote);
    }

    // The json column holds the text of the value alone; results() adds the list brackets.
    void results_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("json");
        QTest::newRow("void") << QVariant() << "null";
        QTest::newRow("text") << QVariant("a\"b") << "\"a\\\"b\"";
        QTest::newRow("int") << QVariant(-3) << "-3";
        // JSON has no number for infinity, so null takes its place.
        QTest::newRow("not finite") << QVariant(qInf()) << "null";
        // The point lies inside a map, so the conversion has to reach nested values and not only
        // the outermost one.
        QTest::newRow("map of point") << QVariant(QVariantMap{{"p", QPointF(1, 2.5)}}) << "{\"p\":{\"x\":1,\"y\":2.5}}";
        QTest::newRow("list with colour") << QVariant(QVariantList{QColor(1, 2, 3), true}) << "[\"#010203\",true]";
        QTest::newRow("null picture") << QVariant(QPixmap()) << "null";
        QTest::newRow("string list") << QVariant(QStringList{"x"}) << "[\"x\"]";
    }

    void results()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, json);
        // The value is serialized as the one item of a list, so bare values can be compared as
        // well: -3 is expected as [-3].
        QCOMPARE(JSON::serialize(QVariantList{jsonValue(value)}), '[' + json + ']');
    }

    // Decodes the base64 text back to an image, so the size and colour are checked on the PNG
    // itself and not only on the fields beside it.
    void pictureIsPng()
    {
        QPixmap pixmap(3, 2);
        pixmap.fill(Qt::blue);
        const QVariantMap map = jsonValue(pixmap).toMap();
        QCOMPARE(map.value("width").toInt(), 3);
        QCOMPARE(map.value("height").toInt(), 2);
        const QImage image = QImage::fromData(QByteArray::fromBase64(map.value("png").toByteArray()), "PNG");
        QCOMPARE(image.size(), QSize(3, 2));
        QCOMPARE(QColor(image.pixel(1, 1)), QColor(Qt::blue));
    }

    // A picture made afresh for each call is encoded and let go; one asked for again is
    // kept, the same bytes each time.
    void pngCacheKeepsRepeatedPicturesOnly()
    {
        // Later totals are compared with this one, because pictures encoded by earlier slots may
        // already be counted.
        const qint64 before = pngCacheBytes();
        for (int i = 0; i < 40; ++i) {
            // Each turn makes a new pixmap with a cache key of its own, so none of the 40 is asked
            // for twice.
            QPixmap plot(300, 200);
            plot.fill(QColor(i, 100, 200));
            QVERIFY(!pngBytes(plot).isEmpty());
        }
        QCOMPARE(pngCacheBytes(), before);
        QPixmap diagram(300, 200);
        diagram.fill(Qt::darkGreen);
        const QByteArray first = pngBytes(diagram);
        QCOMPARE(pngBytes(diagram), first);
        // Two requests for the same picture add its bytes once. The third request below must still
        // give the same bytes.
        QCOMPARE(pngCacheBytes(), before + first.size());
        QCOMPARE(pngBytes(diagram), first);
        QVERIFY(pngCacheBytes() <= PngCacheBytes);
    }

    // A picture whose component made its PNG known is not encoded again: a copy of it
    // gets those bytes; once they are forgotten it is encoded, to the same pixels.
    void knownEncodingHandedOut()
    {
        QPixmap diagram(40, 30);
        diagram.fill(Qt::transparent);
        // The pixel is set in a QImage and converted back, which makes a new pixmap with a new
        // cache key. The encoding must therefore be registered after this step.
        QImage drawn = diagram.toImage();
        drawn.setPixelColor(5, 7, QColor(200, 10, 10));
        diagram = QPixmap::fromImage(drawn);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(diagram.save(&buffer, "PNG", Zef::QuickPngQuality));
        Zef::setPictureEncoding(diagram, png);
        // A copied QPixmap shares its data and cache key, so what is registered or forgotten for
        // one holds for the other.
        const QPixmap copy = diagram;
        QVERIFY(pngBytes(copy).constData() == png.constData());  // shared, not encoded
        QCOMPARE(QByteArray::fromBase64(jsonValue(copy).toMap().value("png").toByteArray()), png);
        Zef::forgetPictureEncoding(diagram.cacheKey());
        const QByteArray encoded = pngBytes(copy);
        // The registered bytes are still held by png, so a different address means a newly made
        // buffer.
        QVERIFY(encoded.constData() != png.constData());
        // Pixels are compared instead of PNG bytes, since two encodings of one picture may differ.
        // Both are brought to one format because QImage equality also looks at the format.
        QCOMPARE(QImage::fromData(encoded, "PNG").convertToFormat(QImage::Format_ARGB32),
                 QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32));
        QCOMPARE(QImage::fromData(encoded, "PNG").pixelColor(5, 7), QColor(200, 10, 10));
    }

    // A picture's answer is written directly: the very text the JSON writer gives.
    void pictureAnswerAsJsonWritesIt()
    {
        QPixmap picture(17, 5);
        picture.fill(QColor(1, 2, 3));
        // Covers a real picture, a null one and a value that is no picture, so both ways of
        // building the answer must agree on each kind.
        for (const QVariant& value : {QVariant::fromValue(picture), QVariant::fromValue(QPixmap()), QVariant(QStringLiteral("x"))}) {
            const HttpResponse direct = resultResponse(value);
            const HttpResponse written = jsonResponse(200, QVariantMap{{QStringLiteral("result"), jsonValue(value)}});
            QCOMPARE(direct.status, 200);
            QCOMPARE(direct.body, written.body);
            QCOMPARE(direct.headers, written.headers);
        }
    }

    void clientIds()
    {
        const QString a = newClientId();
        QVERIFY(isClientId(a));
        QVERIFY(a != newClientId());
        QVERIFY(!isClientId(QString()));
        // The changed id is one character longer, so it differs from a valid one even if
        // upper-casing alters nothing.
        QVERIFY(!isClientId(a.toUpper() + "0"));
    }
};

// QPixmap needs a GUI application object, which this macro creates before the slots run.
QTEST_MAIN(TestAppServerProtocol)
#include "tst_appserverprotocol.moc"
