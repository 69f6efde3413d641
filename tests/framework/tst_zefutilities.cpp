// Data stores, DOM path queries, the bounded XML scan, JSON, prompts, folder deletion
// and saving files.
#include <QBuffer>
#include <QElapsedTimer>
#include <QDomDocument>
#include <QDialog>
#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>
#include <QXmlStreamWriter>
#include <TestSupport.h>
#include "OddFiles.h"
#include <Zef/Application.h>
#include <Zef/DataStore.h>
#include <Zef/DomAccess.h>
#include <Zef/JSON.h>
#include <Zef/LazyIcon.h>
#include <Zef/ProjectReading.h>
#include <Zef/Prompts.h>
#include <Zef/RegularFile.h>
#include <Zef/SaveFile.h>
#include <Zef/XmlScan.h>
#include <Zef/XmlWrite.h>

#include <sys/stat.h>

namespace
{
// One element with n attributes.
QByteArray withAttributes(int n) { return "<a" + ZefTest::xmlAttributes(n) + "/>"; }

// A document whose entity e is the given value.
QByteArray withEntity(const QByteArray& value, const QByteArray& body)
{
    return "<!DOCTYPE a [<!ENTITY e \"" + value + "\">]>\n" + body;
}

// A node in a form that does not hang on attribute order; adjacent text and CDATA
// joined, as a reader sees them.
QString canonical(const QDomNode& n)
{
    if (n.isElement()) {
        // A DOM attribute map promises no order, so the attributes are turned into name=value
        // strings and sorted before they are joined.
        const QDomNamedNodeMap map = n.attributes();
        QStringList attributes;
        for (int i = 0; i < map.count(); ++i)
            attributes << map.item(i).nodeName() + QLatin1Char('=') + map.item(i).nodeValue();
        attributes.sort();
        QString out = QLatin1Char('<') + n.nodeName() + QLatin1Char(' ') + attributes.join(QLatin1Char(' ')) + QLatin1Char('>');
        // Collects neighbouring text and CDATA until another kind of node, or the end, comes. A
        // text split into two CDATA sections thus reads the same as one that was not split.
        QString pendingText;
        for (QDomNode c = n.firstChild(); !c.isNull(); c = c.nextSibling()) {
            if (c.isText() || c.isCDATASection()) {
                pendingText += c.nodeValue();
                continue;
            }
            // Written before the child that ends it, so the text keeps its place among the
            // children; an empty text leaves no trace.
            if (!pendingText.isEmpty())
                out += QStringLiteral("text(%1)").arg(pendingText);
            pendingText.clear();
            out += canonical(c);
        }
        // Text after the last child has no following node to write it out, so it is written here.
        if (!pendingText.isEmpty())
            out += QStringLiteral("text(%1)").arg(pendingText);
        return out + QStringLiteral("</>");
    }
    if (n.isComment())
        return QStringLiteral("comment(%1)").arg(n.nodeValue());
    if (n.isProcessingInstruction())
        return QStringLiteral("pi(%1 %2)").arg(n.nodeName(), n.nodeValue());
    // Other kinds of node give an empty string and so do not count as a difference.
    return QString();
}
} // namespace

// The tests do not depend on one another: each makes its own stores, documents and temporary
// folders. Where a test has a partner ending in _data, Qt Test runs it once for each row that the
// partner adds, and the row's name tells which case failed.
class TestZefUtilities : public QObject
{
    Q_OBJECT

private slots:
    void dataStoreCopiesShare()
    {
        Zef::DataStore a;
        // The keys go in out of alphabetical order, so a store that sorted them would fail the
        // compares of keys below.
        a[QStringLiteral("zeta")] = 1;
        a.setValue(QStringLiteral("alpha"), QStringLiteral("x"));
        a[QStringLiteral("mid")] = 2.5;
        // A copy is a second handle on the same entries: what is written through b is read through
        // a, and the new key appears in both.
        Zef::DataStore b = a;
        b[QStringLiteral("zeta")] = 9;
        b[QStringLiteral("new")] = true;
        QVERIFY(a.sharesWith(b));
        QCOMPARE(a.value(QStringLiteral("zeta")).toInt(), 9);
        QCOMPARE(a.keys(), (QStringList {"zeta", "alpha", "mid", "new"}));
        a[QStringLiteral("alpha")] = QStringLiteral("y"); // rewriting keeps the place
        QCOMPARE(b.keys(), (QStringList {"zeta", "alpha", "mid", "new"}));

        // Read through a const reference so that the const operator is chosen, the one that must
        // not make an entry for a missing key.
        const Zef::DataStore& constA = a;
        QVERIFY(!constA[QStringLiteral("absent")].isValid());
        QVERIFY(!a.hasKey(QStringLiteral("absent"))); // a const read adds nothing
        QCOMPARE(a.value(QStringLiteral("absent"), 5).toInt(), 5);

        // clone is the way to an independent store: setting zeta to 0 in c leaves it at 9 in a.
        Zef::DataStore c = a.clone();
        QVERIFY(!c.sharesWith(a));
        c[QStringLiteral("zeta")] = 0;
        QCOMPARE(a.value(QStringLiteral("zeta")).toInt(), 9);

        // The result tells whether the key was there, so removing it a second time gives false.
        // The keys left keep their order.
        QVERIFY(b.removeKey(QStringLiteral("alpha")));
        QVERIFY(!b.removeKey(QStringLiteral("alpha")));
        QCOMPARE(a.keys(), (QStringList {"zeta", "mid", "new"}));
        b.clear();
        QVERIFY(a.isEmpty());
        // The clone was made before alpha was removed and before the clear, so it still has zeta,
        // alpha, mid and new.
        QCOMPARE(c.count(), 4);

        // Stores travel in variants.
        const QVariant v = QVariant::fromValue(c);
        // Going through a variant copies the handle and not the entries.
        QVERIFY(v.value<Zef::DataStore>().sharesWith(c));
    }

    void domAccess_data()
    {
        QTest::addColumn<bool>("fromFile");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("texts");
        const QStringList all {"one", "two", "three"};
        // A path into a document starts below the root element, while a path into a file begins
        // with the root's name. The rows try each form on both, so that a mix-up gives an empty
        // list.
        QTest::newRow("document") << false << "Group.Item" << all;
        QTest::newRow("document, no such") << false << "Group.Nothing" << QStringList();
        QTest::newRow("document, root name is not part") << false << "Library.Group.Item" << QStringList();
        QTest::newRow("file") << true << "Library.Group.Item" << all;
        QTest::newRow("file, without root name") << true << "Group.Item" << QStringList();
        QTest::newRow("file, other root name") << true << "Other.Group.Item" << QStringList();
    }
    void domAccess()
    {
        QFETCH(bool, fromFile);
        QFETCH(QString, path);
        QFETCH(QStringList, texts);
        const QString file = QStringLiteral(TARVEL_TEST_DATA_DIR "/data/sample.xml");
        QDomDocument doc;
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(doc.setContent(&f));
        // Both ways of opening get the same file, so a difference in the result comes from how the
        // path is read.
        const Zef::DomAccess access = fromFile ? Zef::DomAccess(file) : Zef::DomAccess(doc);
        QVERIFY(access.isValid());
        const Zef::DomElement found = access.query(path);
        QStringList got;
        for (const QDomElement& e : found.elements())
            got << e.text();
        QCOMPARE(got, texts);
        // element() is the first match, or a null element when nothing matches; it must agree with
        // the list.
        QCOMPARE(found.element().isNull(), texts.isEmpty());
        if (!texts.isEmpty())
            QCOMPARE(found.element().text(), texts.first());
    }

    void domAccessBadFiles()
    {
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("broken\\.xml.*line 3, column")));
        Zef::DomAccess broken(QStringLiteral(TARVEL_TEST_DATA_DIR "/data/broken.xml"));
        QVERIFY(!broken.isValid());
        // Querying an access that is not valid is allowed and finds nothing.
        QVERIFY(broken.query(QStringLiteral("Library.Group")).elements().isEmpty());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot read XML file")));
        QVERIFY(!Zef::DomAccess(QStringLiteral("/no/such/file.xml")).isValid());

        QTemporaryDir dir;
        // A file far past the nesting limit has to end in a warning and an invalid access, not in
        // a stack that runs out.
        const QString deep = ZefTest::writeFile(dir.path(), QStringLiteral("deep.xml"), ZefTest::deepXml(100000));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("deep\\.xml.*nested more than 256")));
        QVERIFY(!Zef::DomAccess(deep).isValid());
        const QString sample = QStringLiteral(TARVEL_TEST_DATA_DIR "/data/sample.xml");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("sample\\.xml.*larger than 10 bytes")));
        // The second argument is the largest size in bytes that is read; the sample that is read
        // in full elsewhere is refused with a limit of 10.
        QVERIFY(!Zef::DomAccess(sample, 10).isValid());
    }

    // Every form of the scan (bytes, text, device with the parse) takes or refuses alike.
    void xmlScan_data()
    {
        // A null refusal means that the text is taken. An empty string means that it is refused
        // with whatever words, so the two must not be exchanged in a row. A line of 0 means that
        // the line is not checked.
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<qint64>("maxSize");
        QTest::addColumn<QString>("refusal"); // empty when taken
        QTest::addColumn<int>("line");
        // Exactly as deep as is allowed; its own size then serves as the limit, and one byte less
        // makes the next row.
        const QByteArray deepest = ZefTest::deepXml(Zef::XmlScanDepth);
        QTest::newRow("256 levels, at the size limit") << deepest << qint64(deepest.size()) << QString() << 0;
        QTest::newRow("a byte over the limit") << deepest << qint64(deepest.size() - 1) << "larger than" << 0;
        QTest::newRow("257 levels") << ZefTest::deepXml(Zef::XmlScanDepth + 1) << qint64(1 << 20)
                                    << "nested more than 256 levels deep" << 1;
        QTest::newRow("100000 levels") << ZefTest::deepXml(100000) << qint64(1 << 20) << "nested more than" << 1;
        // The outer element adds one level to the 256 inside it. The longer characters before them
        // make byte and character positions differ, which must not upset the count.
        QTest::newRow("257 levels after characters of 2, 3 and 4 bytes")
            << "<a t=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\">" + ZefTest::deepXml(Zef::XmlScanDepth) + "</a>" << qint64(1 << 20)
            << "nested more than 256 levels deep" << 1;
        QTest::newRow("100000 levels after a declaration")
            << ZefTest::deepXml(100000, "TarvelGUIProject", "<?xml version=\"1.0\"?>\n<!DOCTYPE TarvelGUIProject>\n")
            << qint64(1 << 20) << "nested more than" << 3;
        // Two thousand elements but only three levels: the depth must go down again when an
        // element ends.
        QByteArray siblings = "<a>";
        for (int i = 0; i < 1000; ++i)
            siblings += "<b><c/></b>";
        QTest::newRow("many siblings are not deep") << siblings + "</a>" << qint64(1 << 20) << QString() << 0;
        // Written out, the document is one element around one reference. The levels appear only
        // when the entity is expanded, so they have to be counted there.
        QTest::newRow("levels from an entity") << "<!DOCTYPE a [<!ENTITY e \"" + ZefTest::deepXml(260, "b", "", "b")
                                                       + "\">]><a>&e;</a>"
                                                << qint64(1 << 20) << "nested more than" << 1;
        QTest::newRow("not well-formed") << QByteArray("<a>\n<b></a>") << qint64(100) << "" << 2;

        // What a parse builds beyond the bytes, at each limit and past it.
        const qint64 big = 1 << 24;
        // From here on the size limit is 16777216 bytes, more than these rows need, so that it is
        // not the size that refuses them.
        QTest::newRow("256 attributes") << withAttributes(256) << big << QString() << 0;
        QTest::newRow("257 attributes") << withAttributes(257) << big << "an element has more than 256 attributes" << 1;
        QTest::newRow("40000 attributes") << withAttributes(40000) << big << "more than 256 attributes" << 1;
        QTest::newRow("100000 comments") << "<a>" + QByteArray("<!--x-->").repeated(100000) + "</a>" << big
                                         << QString() << 0;
        QTest::newRow("100001 comments") << "<a>\n" + QByteArray("<!--x-->").repeated(100001) + "</a>" << big
                                         << "more than 100000 comments" << 2;
        QTest::newRow("10000 instructions") << "<a>" + QByteArray("<?p x?>").repeated(10000) + "</a>" << big
                                            << QString() << 0;
        QTest::newRow("10001 instructions") << "<a>" + QByteArray("<?p x?>").repeated(10001) + "</a>" << big
                                            << "more than 10000 processing instructions" << 1;
        // With 4000 characters, 16 references make 64000 and stay under 65536, while 17 make
        // 68000. Over a whole document 262 make 1048000, under 1048576, and 263 make 1052000.
        const QByteArray value(4000, 'v');
        // Less than a megabyte of references that would grow to over 1.2 thousand million
        // characters. The limit is passed at the 17th, as 16 times 4096 is exactly 65536.
        QTest::newRow("an entity 300000 times in one value")
            << withEntity(QByteArray(4096, 'v'), "<a b=\"" + QByteArray("&e;").repeated(300000) + "\"/>") << big
            << "entity references expand to more than 65536 characters in one value" << 2;
        QTest::newRow("16 times in one value") << withEntity(value, "<a b=\"" + QByteArray("&e;").repeated(16) + "\"/>")
                                               << big << QString() << 0;
        QTest::newRow("17 times in a text") << withEntity(value, "<a>" + QByteArray("&e;").repeated(17) + "</a>") << big
                                            << "more than 65536 characters in one value" << 2;
        // Every value here is small enough by itself; these two rows test the sum over the
        // document.
        QTest::newRow("262 values") << withEntity(value, "<a>" + QByteArray("<b>&e;</b>").repeated(262) + "</a>") << big
                                    << QString() << 0;
        QTest::newRow("263 values") << withEntity(value, "<a>" + QByteArray("<b>&e;</b>").repeated(263) + "</a>") << big
                                    << "its entity references expand to more than 1048576 characters" << 2;
        // Each entity holds ten references to the one before it. The first has 2 characters, so
        // the tenth would have 2 times 10 to the 9th, from a few hundred bytes.
        QByteArray laughs = "<!DOCTYPE a [<!ENTITY l0 \"ha\">";
        for (int i = 1; i < 10; ++i)
            laughs += "<!ENTITY l" + QByteArray::number(i) + " \"" + ("&l" + QByteArray::number(i - 1) + ";").repeated(10)
                      + "\">";
        QTest::newRow("nested entities") << laughs + "]><a>&l9;</a>" << big << "expand to more than" << 1;
        // Character references in an entity's value are replaced when it is declared, so each use
        // brings in 1000 real comments. 101 uses make 101000, past the limit, while the expanded
        // text, 808000 characters, is still within its own.
        QTest::newRow("comments made by character references")
            << withEntity(QByteArray("&#60;!--x--&#62;").repeated(1000), "<a>" + QByteArray("<b>&e;</b>").repeated(101) + "</a>")
            << big << "more than 100000 comments" << 2;
        // Each entity leads to the other, so expanding x would not end; the refusal must name the
        // entity.
        QTest::newRow("entities in a circle")
            << QByteArray("<!DOCTYPE a [<!ENTITY x \"&y;\"><!ENTITY y \"&x;\">]><a>&x;</a>") << big
            << "the entity \"x\" refers to itself" << 1;
        // The entity is not used anywhere: declaring it is enough for the refusal. The same holds
        // for the attribute list below.
        QTest::newRow("parameter entities") << QByteArray("<!DOCTYPE a [<!ENTITY % p \"x\">]><a/>") << big
                                            << "parameter entities" << 1;
        // The quote swallows the rest of the text, so the scan reaches the end inside the literal.
        // It must stop there with an error; the line is left open.
        QTest::newRow("a document type's literal that does not end")
            << QByteArray("<!DOCTYPE a SYSTEM \"x><a/>") << big << "" << 0;
        QTest::newRow("attribute defaults") << QByteArray("<!DOCTYPE a [<!ATTLIST a b CDATA \"x\">]><a/>") << big
                                            << "attribute lists" << 1;
        QTest::newRow("empty") << QByteArray() << qint64(100) << "" << 0;
    }

    void xmlScan()
    {
        QFETCH(QByteArray, xml);
        QFETCH(qint64, maxSize);
        QFETCH(QString, refusal);
        QFETCH(int, line);
        // Null and empty are told apart here: an empty refusal is still a refusal.
        const bool taken = refusal.isNull();
        // The same limit is given to the form for bytes and the form for text, and both must come
        // to the same answer.
        for (const Zef::XmlScan& scan : {Zef::scanXml(xml, maxSize), Zef::scanXml(QString::fromUtf8(xml), maxSize)}) {
            QCOMPARE(bool(scan), taken);
            // Also right for a text that is taken, because a string contains the null string.
            QVERIFY2(scan.error.contains(refusal), qPrintable(scan.error));
            if (line)
                QCOMPARE(scan.line, line);
        }
        QBuffer device(&xml);
        QVERIFY(device.open(QIODevice::ReadOnly));
        QDomDocument doc;
        QString error;
        int at = 0, column = 0;
        QCOMPARE(Zef::parseXml(&device, maxSize, &doc, &error, &at, &column), taken);
        // A refusal must leave no half-built document behind.
        QCOMPARE(doc.isNull(), !taken);
        QVERIFY2(error.contains(refusal), qPrintable(error));
        if (line)
            QCOMPARE(at, line);
        // A project's parse, its depth taken by the linear pass and its form by the one
        // parse: the scan's refusal at the scan's place, or the document parser's document.
        QDomDocument project;
        Zef::XmlScan refusedAs;
        Zef::RecordExcess excess;
        // The third argument is left empty and no excess may be reported, so what refuses here is
        // what the scan refuses too.
        QCOMPARE(Zef::parseProject(xml, maxSize, {}, &project, &refusedAs, &excess), taken);
        QVERIFY(!excess);
        if (taken) {
            // Compared as text, which takes in the whole tree at once.
            QCOMPARE(project.toString(), doc.toString());
        } else {
            // A refusal has to be the scan's own, down to the column, so that a user reads the
            // same message whichever way the text came in.
            const Zef::XmlScan scan = Zef::scanXml(xml, maxSize);
            QCOMPARE(refusedAs.error, scan.error);
            QCOMPARE(refusedAs.line, scan.line);
            QCOMPARE(refusedAs.column, scan.column);
        }
    }

    // The shipped projects parse in one pass to the document the document parser makes.
    void projectParseMakesTheDocument()
    {
        const QFileInfoList files = QDir(QStringLiteral(TARVEL_SOURCE_DIR "/data/examples"))
                                        .entryInfoList({QStringLiteral("*.trvproj")}, QDir::Files);
        // Without this an empty folder would pass, as the loop below would check nothing.
        QVERIFY(!files.isEmpty());
        for (const QFileInfo& info : files) {
            QFile f(info.filePath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            QDomDocument parsed, project;
            QVERIFY(Zef::parseXml(bytes, 1 << 30, &parsed));
            Zef::XmlScan refusal;
            Zef::RecordExcess excess;
            QVERIFY2(Zef::parseProject(bytes, 1 << 30, {}, &project, &refusal, &excess), qPrintable(refusal.error));
            // The texts are long, so a failure names the file instead of printing the documents.
            QVERIFY2(project.toString() == parsed.toString(), qPrintable(info.fileName()));
            QCOMPARE(project.doctype().name(), parsed.doctype().name());
        }
    }

    // The scan's pass is linear in the text: what is past a limit is refused in a
    // moment however large, whatever the text's encoding.
    void scanRefusesQuickly_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("40000 attributes") << withAttributes(40000) << "more than 256 attributes";
        QTest::newRow("1000000 attributes") << withAttributes(1000000) << "more than 256 attributes";
        // 240 million bytes, which is still under the scan's size limit of 1 shifted by 30, so the
        // comments have to be what is refused.
        QTest::newRow("30000000 comments") << "<a>" + QByteArray("<!--x-->").repeated(30000000) + "</a>"
                                           << "more than 100000 comments";
        const QString wide = QString::fromLatin1(withAttributes(40000));
        // A byte-order mark for the little-endian form, followed by the string's own memory, two
        // bytes for each unit. This fits a machine that stores numbers in that order.
        QByteArray utf16 = "\xff\xfe";
        utf16.append(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2);
        QTest::newRow("40000 attributes in UTF-16") << utf16 << "more than 256 attributes";
        // Without the two bytes of the mark the encoding can be told only from the text itself.
        QTest::newRow("without a byte-order mark") << utf16.mid(2) << "more than 256 attributes";
    }

    void scanRefusesQuickly()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, refusal);
        // Started after the row's data is fetched, so that the scan alone is timed and not the
        // making of its input.
        QElapsedTimer clock;
        clock.start();
        const Zef::XmlScan scan = Zef::scanXml(xml, 1 << 30);
        const qint64 ms = clock.elapsed();
        // The reason is checked before the time: a quick refusal for another reason proves nothing
        // about the limit.
        QVERIFY2(scan.error.contains(refusal), qPrintable(scan.error));
        QVERIFY2(ms < 1000, qPrintable(QStringLiteral("%1 ms").arg(ms)));
    }

    void jsonRoundTrip()
    {
        const QVariantMap map {{"name", QStringLiteral("Résumé é")},
            {"list", QVariantList {1, QStringLiteral("two"), true, QVariant()}},
            {"nested", QVariantMap {{"x", 1.5}, {"deep", QVariantMap {{"k", QStringLiteral("€")}}}}}};
        const QString text = JSON::serialize(map, 0);
        // The output must be plain ASCII; other characters have to be written as escapes, as the
        // two checks below show.
        for (const QChar c : text)
            QVERIFY2(c.unicode() < 0x80, qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("R\\u00e9sum\\u00e9")));
        QVERIFY(text.contains(QStringLiteral("\\u20ac")));
        // An indent of 0 puts everything on one line.
        QVERIFY(!text.contains(QLatin1Char('\n')));
        const QVariantMap back = JSON::parse(text);
        QCOMPARE(back.value(QStringLiteral("name")).toString(), QStringLiteral("Résumé é"));
        const QVariantList list = back.value(QStringLiteral("list")).toList();
        // The null at the end counts as an entry and must not be dropped, either when writing or
        // when reading.
        QCOMPARE(list.size(), 4);
        QCOMPARE(list.at(0).toInt(), 1);
        QCOMPARE(list.at(1).toString(), QStringLiteral("two"));
        QCOMPARE(list.at(2).toBool(), true);
        QVERIFY(list.at(3).isNull());
        const QVariantMap nested = back.value(QStringLiteral("nested")).toMap();
        QCOMPARE(nested.value(QStringLiteral("x")).toDouble(), 1.5);
        QCOMPARE(nested.value(QStringLiteral("deep")).toMap().value(QStringLiteral("k")).toString(),
            QStringLiteral("€"));
    }

    void jsonEdgeCases_data()
    {
        // Only a top-level object gives entries; everything else an empty map.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantMap>("expected");
        // Text after a complete object spoils the whole, as the row with trailing garbage shows,
        // while white space around an object does no harm.
        QTest::newRow("malformed") << "{\"a\": " << QVariantMap();
        QTest::newRow("empty") << "" << QVariantMap();
        QTest::newRow("trailing garbage") << "{} x" << QVariantMap();
        QTest::newRow("array") << "[1,2]" << QVariantMap();
        QTest::newRow("lone text") << "\"\\u00e9\"" << QVariantMap();
        QTest::newRow("lone number") << "3" << QVariantMap();
        QTest::newRow("object") << " {\"k\": [1, \"\\u00e9\"]} "
                                << QVariantMap {{"k", QVariantList {1, QStringLiteral("é")}}};
    }
    void jsonEdgeCases()
    {
        QFETCH(QString, text);
        QFETCH(QVariantMap, expected);
        const QVariantMap got = JSON::parse(text);
        // Both maps are written out and compared as text, so it does not matter which numeric type
        // the parser keeps a number in.
        QCOMPARE(JSON::serialize(got, 0), JSON::serialize(expected, 0));
    }

    void promptsWithResponderNeverBlock()
    {
        ZefTest::ScriptedResponder r;
        // Making the scripted responder is enough to install it; from here the prompts ask it and
        // open no window.
        QCOMPARE(Zef::Prompts::responder(), &r);
        // Unscripted: the answers of a user pressing Escape.
        QCOMPARE(Zef::Prompts::question(nullptr, QStringLiteral("Save"), QStringLiteral("Save it?"),
                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel),
            QMessageBox::Cancel);
        // No buttons are given, so this also shows that the default set has a No, and that No is
        // what Escape means there.
        QCOMPARE(Zef::Prompts::question(nullptr, QStringLiteral("Q"), QStringLiteral("?")), QMessageBox::No);
        Zef::Prompts::warning(nullptr, QStringLiteral("Oops"), QStringLiteral("Failed."));
        QVERIFY(Zef::Prompts::getOpenFileName(nullptr, QStringLiteral("Open")).isEmpty());
        // Starts as true, so that the check below fails if the call does not touch it.
        bool ok = true;
        QVERIFY(
            Zef::Prompts::getText(nullptr, QStringLiteral("Name"), QStringLiteral("Name:"), QString(), &ok)
                .isEmpty());
        QVERIFY(!ok);
        // A cancelled number gives back the starting value, 4, and only ok tells it from an
        // accepted one.
        QCOMPARE(Zef::Prompts::getInt(nullptr, QStringLiteral("N"), QString(), 4, 0, 10, 1, &ok), 4);
        QVERIFY(!ok);
        QMenu menu;
        QAction* pick = menu.addAction(QStringLiteral("&Pick"));
        QCOMPARE(Zef::Prompts::execMenu(&menu, QPoint()), nullptr);
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Settings"));
        QCOMPARE(Zef::Prompts::execDialog(&dialog), int(QDialog::Rejected));

        // Scripted answers.
        r.buttons << QMessageBox::Yes;
        // File names and typed texts are taken from one queue in the order of the calls: the first
        // goes to getSaveFileName, the second to getText.
        r.fileNames << QStringLiteral("/tmp/a.ckt") << QStringLiteral("typed");
        // Outside the range 0 to 10 that the call below allows, so 10 comes back, as from a real
        // input box.
        r.numbers << 12;
        // The choice is matched with the text a user sees, without the ampersand that marks the
        // shortcut key.
        r.menuChoices << QStringLiteral("Pick");
        r.dialogResults << QDialog::Accepted;
        QCOMPARE(
            Zef::Prompts::question(nullptr, QStringLiteral("Q2"), QStringLiteral("?")), QMessageBox::Yes);
        QCOMPARE(
            Zef::Prompts::getSaveFileName(nullptr, QStringLiteral("Save As")), QStringLiteral("/tmp/a.ckt"));
        QCOMPARE(Zef::Prompts::getText(nullptr, QStringLiteral("T"), QString(), QString(), &ok),
            QStringLiteral("typed"));
        QVERIFY(ok);
        QCOMPARE(
            Zef::Prompts::getInt(nullptr, QStringLiteral("N2"), QString(), 4, 0, 10, 1, &ok), 10); // bounded
        // A scripted choice must also trigger the action, as a click would, since callers may
        // depend on the signal and not on the returned action.
        QSignalSpy triggered(pick, &QAction::triggered);
        QCOMPARE(Zef::Prompts::execMenu(&menu, QPoint()), pick);
        QCOMPARE(triggered.count(), 1);
        QCOMPARE(Zef::Prompts::execDialog(&dialog), int(QDialog::Accepted));

        // Eight unscripted prompts and six scripted ones. The warning was the third, at index 2,
        // and the unscripted dialog the eighth, at index 7.
        QCOMPARE(r.shown.size(), 14);
        QCOMPARE(r.shown.at(2).kind, Zef::PromptRecord::Message);
        QCOMPARE(r.shown.at(2).icon, QMessageBox::Warning);
        QCOMPARE(r.shown.at(2).text, QStringLiteral("Failed."));
        QCOMPARE(r.titles().at(7), QStringLiteral("Settings"));
    }

    void escapeAnswers_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("expected");
        // A single button is also the answer to Escape. Otherwise Cancel is taken if there is one,
        // then No.
        QTest::newRow("ok only") << int(QMessageBox::Ok) << int(QMessageBox::Ok);
        QTest::newRow("ok cancel") << int(QMessageBox::Ok | QMessageBox::Cancel) << int(QMessageBox::Cancel);
        QTest::newRow("yes no") << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::No);
        // Neither button means leaving things as they are, so no button is reported and the caller
        // has to deal with that.
        QTest::newRow("save discard")
            << int(QMessageBox::Save | QMessageBox::Discard) << int(QMessageBox::NoButton);
    }
    void escapeAnswers()
    {
        QFETCH(int, buttons);
        QFETCH(int, expected);
        // The base responder is used, without a script and without a default button, so the answer
        // comes from the set of buttons alone.
        Zef::PromptResponder plain;
        QCOMPARE(int(plain.message(
                     Zef::PromptRecord(), QMessageBox::StandardButtons(buttons), QMessageBox::NoButton)),
            expected);
    }

    void warningCollectorsNest()
    {
        ZefTest::WarningCollector outer(true);
        {
            ZefTest::WarningCollector inner;
            qWarning("first");
            QCOMPARE(inner.messages, QStringList{"first"});
        }
        qWarning("second");
        // The outer collector also gets what was said while the inner one was in place, and in the
        // order it was said.
        QCOMPARE(outer.messages, (QStringList{"first", "second"}));
        // matching goes by a part of the message, here the first three letters.
        QCOMPARE(outer.matching({"sec"}), QStringList{"second"});
    }

    // A save that fails leaves the old file byte for byte and says why; a link is
    // written through or refused, never replaced by a file.
    // DOM content streamed out reads back as it was, in a whole document and as an
    // element's content.
    void domThroughTheWriter_data()
    {
        QTest::addColumn<QString>("content");
        // The line break and the tab are given as character references, because a parser turns raw
        // ones in an attribute into spaces. They have to be written as references again to
        // survive.
        QTest::newRow("attributes") << QStringLiteral("<E a=\"x &amp; &lt;y&gt; &quot;z&quot;\" b=\"line&#10;tab&#9;\"/>");
        QTest::newRow("nested") << QStringLiteral("<A><B c=\"1\"><C/></B>text &amp; more<D/></A>");
        // CDATA cannot hold its own end mark, so such a text is split over two sections. The
        // writer may split it elsewhere, and canonical joins the parts before the compare.
        QTest::newRow("cdata end") << QStringLiteral("<T><![CDATA[a]]]]><![CDATA[>b <c>]]></T>");
        QTest::newRow("comment and instruction") << QStringLiteral("<R><!--note--><?tool run fast?><S/></R>");
        QTest::newRow("characters") << QString::fromUtf8("<U v=\"\u00e9\u03a9\U0001F600\">\u00e9\U0001F600</U>");
    }

    void domThroughTheWriter()
    {
        QFETCH(QString, content);
        QDomDocument source;
        // The wrapping element carries an attribute of its own, so that the second half of the
        // test can see attributes arrive as well.
        QVERIFY(source.setContent(QStringLiteral("<Root k=\"v\">%1</Root>").arg(content)));
        const QDomElement root = source.documentElement();

        QByteArray bytes;
        {
            // The writer lives in a block of its own, so it is finished before the bytes are read.
            Zef::XmlWriter xml(&bytes);
            // Writes the declaration and the document type and opens the root element of that
            // name; writeEndDocument below closes it again.
            Zef::startDocument(xml, QStringLiteral("Doc"));
            Zef::writeDomNode(xml, root);
            xml.writeEndDocument();
        }
        QVERIFY2(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE Doc>\n<Doc>\n  <Root"), bytes.constData());
        QDomDocument read;
        QVERIFY2(read.setContent(bytes), bytes.constData());
        QCOMPARE(read.doctype().name(), QStringLiteral("Doc"));
        // One step down from the root, since the writer put its own Doc element around the copied
        // one.
        QCOMPARE(canonical(read.documentElement().firstChildElement()), canonical(root));

        QDomDocument into;
        QDomElement e = into.createElement(QStringLiteral("Into"));
        into.appendChild(e);
        // The function fills an element from what the callback writes: its attributes and children
        // arrive in e, but not the name of the element they came from.
        QVERIFY(Zef::readWrittenContent(e, [&](Zef::XmlWriter& xml) {
            Zef::writeDomContent(xml, root);
            return true;
        }));
        QCOMPARE(e.attribute(QStringLiteral("k")), QStringLiteral("v"));
        // canonical includes the tag name, so it is made equal before the compare.
        e.setTagName(QStringLiteral("Root"));
        QCOMPARE(canonical(e), canonical(root));
        // A callback that returns false makes the whole call fail.
        QVERIFY(!Zef::readWrittenContent(e, [](Zef::XmlWriter&) { return false; }));
    }

    // The writer of our own gives, byte for byte, the UTF-8 of what Qt's stream writer
    // writes on a text for the same calls, error included; its DOM escapes are those of
    // a DOM document.
    void xmlWriterAsStreamWriter_data()
    {
        QTest::addColumn<QString>("value");
        // The two halves of one character beyond 16 bits. The rows below put them together, in the
        // wrong order, apart and at the end of the text.
        const QChar high(0xD83D), low(0xDE00);
        QString controls;
        for (ushort c = 0; c < 0x20; ++c)
            controls += QChar(c);
        QTest::newRow("empty") << QString();
        // Has the end mark of CDATA both whole and cut off at the very end, where the writer
        // cannot wait for a further character.
        QTest::newRow("markup") << QStringLiteral("a<b>c&d\"e'f ]]> ]]");
        QTest::newRow("white space") << QStringLiteral("\t a\r\nb\n\r\t");
        QTest::newRow("control characters") << controls;
        QTest::newRow("not characters") << (QStringLiteral("x") + QChar(0xFFFE) + QChar(0xFFFF) + QChar(0xFFFD));
        QTest::newRow("beyond Latin-1") << QString::fromUtf8("\xc3\xa9\xe4\xb8\xad\xc2\x85\x7f");
        QTest::newRow("surrogate pair") << (QString(high) + low + QLatin1Char('z'));
        // Low before high is no pair, so none of these three halves may be joined into a
        // character.
        QTest::newRow("lone surrogates") << (QString(low) + high + QLatin1Char('z') + high);
        // The halves become neighbours only if the control character between them is dropped
        // first, so the result depends on the order of dropping and pairing.
        QTest::newRow("pair around a dropped character") << (QString(high) + QChar(0x1) + low);
        QTest::newRow("high surrogate last") << (QStringLiteral("z") + high);
    }
    void xmlWriterAsStreamWriter()
    {
        QFETCH(QString, value);
        // Every kind of call, at three depths, with the value in each place it can go.
        auto drive = [&value](auto& xml, bool formatted, int indent) {
            // One body for both writers, which therefore need the same method names. A call added
            // here is compared for both at once.
            xml.setAutoFormatting(formatted);
            xml.setAutoFormattingIndent(indent);
            xml.writeDTD(QStringLiteral("<!DOCTYPE Doc>"));
            xml.writeStartElement(QStringLiteral("Doc"));
            xml.writeAttribute(QStringLiteral("v"), value);
            xml.writeComment(QStringLiteral("a comment"));
            xml.writeEmptyElement(QStringLiteral("Empty"));
            xml.writeAttribute(QStringLiteral("v"), value);
            xml.writeAttribute(QStringLiteral("n"), QStringLiteral("-12"));
            // An element closed without content, so the writer has to settle how to end a tag that
            // is still open.
            xml.writeStartElement(QStringLiteral("Open"));
            xml.writeEndElement();
            xml.writeStartElement(QString::fromUtf8("N\xc3\xa4me"));
            xml.writeCharacters(value);
            // An element right after text: indenting here would add white space to the text, so
            // the formatting must hold back.
            xml.writeEmptyElement(QStringLiteral("AfterText"));
            xml.writeEndElement();
            xml.writeStartElement(QStringLiteral("Deep"));
            xml.writeStartElement(QStringLiteral("Deeper"));
            // The added end mark forces the section to be split, whatever the value is.
            xml.writeCDATA(value + QStringLiteral("]]>"));
            xml.writeEndElement();
            xml.writeProcessingInstruction(QStringLiteral("pi"), QStringLiteral("data"));
            xml.writeStartElement(QStringLiteral("Text"));
            xml.writeCharacters(value);
            xml.writeEndElement();
            xml.writeEndElement();
            xml.writeComment(QStringLiteral("last"));
            // Doc is still open here, as the ends above closed only the elements inside it, so
            // this also tests the closing of what is left.
            xml.writeEndDocument();
        };
        // Six combinations for each value, every one with two new writers so that no state is
        // carried over.
        for (const bool formatted : {true, false})
            for (const int indent : {1, 2, 4}) {
                QString text;
                // Writes into a string, so encoding plays no part in it; the text is turned into
                // UTF-8 for the compare.
                QXmlStreamWriter theirs(&text);
                drive(theirs, formatted, indent);
                QByteArray bytes;
                Zef::XmlWriter ours(&bytes);
                drive(ours, formatted, indent);
                QCOMPARE(bytes, text.toUtf8());
                // The bytes may agree although one writer noticed a bad character and the other
                // did not, so the error state is compared by itself.
                QCOMPARE(ours.hasError(), theirs.hasError());
            }

        // Integer attributes as numbers' text; the declaration names UTF-8.
        QByteArray numbers;
        Zef::XmlWriter xml(&numbers);
        xml.writeStartDocument();
        xml.writeEmptyElement(QLatin1String("N"));
        for (const qint64 n : {qint64(0), qint64(-7), qint64(1234567), std::numeric_limits<qint64>::min()})
            xml.writeAttribute(QLatin1String("a"), n);
        // The tag has no end yet, because an empty element stays open for further attributes until
        // something else is written. The last number is the smallest of its type and has no
        // positive counterpart, so it cannot be written by negating it first.
        QCOMPARE(numbers, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><N a=\"0\" a=\"-7\" a=\"1234567\" "
                                     "a=\"-9223372036854775808\""));
        // Real attributes as QString::number writes them, whole numbers included.
        for (const double v : {0.0, -0.0, 1.0, -200.0, 0.5, -0.125, 2.675, 1e11, 999999999999.0, 1e12, -3e15, 1e21,
                               1.0 / 3, 1e-7, std::numeric_limits<double>::infinity(), std::nan("")})
            for (const auto& f : {qMakePair('f', 2), qMakePair('g', 12), qMakePair('g', 17), qMakePair('f', 0)}) {
                // A new writer for each pair of value and format. Among the values are fractions
                // that a double cannot hold exactly, such as 2.675, a whole number beyond 64 bits,
                // 1e21, and negative zero.
                QByteArray real;
                Zef::XmlWriter r(&real);
                r.writeEmptyElement(QLatin1String("R"));
                r.writeAttribute(QLatin1String("v"), v, f.first, f.second);
                // The expected text comes from Qt itself for the same format and precision, so the
                // rule is agreement and not a list of constants.
                QCOMPARE(real, "<R v=\"" + QString::number(v, f.first, f.second).toUtf8() + '"');
            }

        // The DOM escapes, as a DOM document writes the value in an attribute and as
        // text (characters XML cannot carry left out: the writer drops them).
        QString carried;
        // Below 0x20 only the tab and the two line end characters stay. Surrogates go even when
        // they form a good pair, so the row with the pair leaves just its z.
        for (const QChar c : value)
            if (c.unicode() >= 0x20 ? c.unicode() < 0xFFFE && !c.isSurrogate() : c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                carried += c;
        QDomDocument doc;
        QDomElement root = doc.createElement(QStringLiteral("Doc"));
        doc.appendChild(root);
        root.setAttribute(QStringLiteral("v"), carried);
        QDomElement child = doc.createElement(QStringLiteral("Text"));
        child.appendChild(doc.createTextNode(carried));
        root.appendChild(child);
        QByteArray dom;
        // The other set of escapes is chosen here; the compares above used the writer's default.
        Zef::XmlWriter domWriter(&dom, Zef::XmlWriter::Escapes::Dom);
        domWriter.setAutoFormatting(true);
        domWriter.setAutoFormattingIndent(1);
        domWriter.writeStartElement(QStringLiteral("Doc"));
        domWriter.writeAttribute(QStringLiteral("v"), carried);
        domWriter.writeStartElement(QStringLiteral("Text"));
        domWriter.writeCharacters(carried);
        // Closes Text and then Doc, both of which are still open.
        domWriter.writeEndDocument();
        // With formatting on, the writer starts a new line before its first element, which the DOM
        // document does not do, hence the line break in front. Both indent by 1.
        QCOMPARE(QString::fromUtf8(dom), QLatin1Char('\n') + doc.toString(1));
    }

    void saveFile_data()
    {
        QTest::addColumn<int>("hindrance"); // -1 none, else a ZefTest::Hindrance
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("link"); // "", "to a file", "dangling"
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("error"); // a part of the error text, empty when saved
        const int readOnly = int(ZefTest::Hindrance::ReadOnlyFolder), limit = int(ZefTest::Hindrance::SizeLimit);
        // Refuses links although there is none, to show that the policy does not touch a plain
        // file.
        QTest::newRow("saved") << -1 << 100 << "" << true << "";
        QTest::newRow("empty content") << -1 << 0 << "" << false << "";
        QTest::newRow("read-only folder") << readOnly << 100 << "" << false << "Permission denied";
        // The two sizes are for errors that come at different moments: a small content may fail
        // only when its buffer is written out, a large one during the write.
        QTest::newRow("size limit, buffered") << limit << 100 << "" << false << "File too large";
        QTest::newRow("size limit, large") << limit << 100000 << "" << false << "File too large";
        QTest::newRow("link followed") << -1 << 100 << "to a file" << false << "";
        QTest::newRow("dangling link followed") << -1 << 100 << "dangling" << false << "";
        QTest::newRow("link refused") << -1 << 100 << "to a file" << true << "is a symbolic link";
        QTest::newRow("dangling link refused") << -1 << 100 << "dangling" << true << "is a symbolic link";
    }
    void saveFile()
    {
        QFETCH(int, hindrance);
        QFETCH(int, size);
        QFETCH(QString, link);
        QFETCH(bool, refuse);
        QFETCH(QString, error);
        QTemporaryDir tmp;
        const QString folder = tmp.filePath(QStringLiteral("folder"));
        // The link's target lies outside the folder, so the folder can be checked for left-over
        // files without it.
        const QString outside = tmp.filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/file.txt");
        const QByteArray old("the old content");
        // Without a link the old content is in the file itself. With one, the file is a link to
        // outside, which exists only in the case "to a file"; otherwise the link dangles.
        if (link.isEmpty())
            ZefTest::writeFile(folder, QStringLiteral("file.txt"), old);
        else
            QVERIFY(QFile::link(outside, file));
        if (link == QLatin1String("to a file"))
            ZefTest::writeFile(tmp.path(), QStringLiteral("outside"), old);
        const QByteArray bytes(size, 'n');
        const auto save = [&] {
            return Zef::saveFile(file, bytes, refuse ? Zef::LinkPolicy::Refuse : Zef::LinkPolicy::Follow);
        };
        // The hindrance is in force only while save runs, so that the checks after it can read the
        // folder again.
        const QString answer = hindrance < 0 ? save() : ZefTest::hindered(ZefTest::Hindrance(hindrance), folder, save);
        // Where the content must be: in the link's target when there is a link, and in the file
        // itself when not.
        const QString written = link.isEmpty() ? file : outside;
        if (error.isEmpty()) {
            // An empty answer means saved; anything else is the error text.
            QCOMPARE(answer, QString());
            QCOMPARE(ZefTest::readFile(written), bytes);
        } else {
            QVERIFY2(answer.contains(error), qPrintable(answer));
            // After a failure the old content must still be there. A dangling link has no content
            // before or after, so the read gives nothing.
            QCOMPARE(ZefTest::readFile(written), link == QLatin1String("dangling") ? QByteArray() : old);
            // A refused or failed save must not create the target of a dangling link.
            QCOMPARE(QFileInfo::exists(outside), link == QLatin1String("to a file"));
        }
        // Holds for success and failure alike: a link stays a link and a file stays a file.
        QCOMPARE(QFileInfo(file).isSymLink(), !link.isEmpty());
        // No temporary file is left behind.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
                 QStringList{QStringLiteral("file.txt")});
    }

    // A save replaces only a regular file: a device, a pipe or a folder in the file's
    // place or at a link's end stays as it was, and the answer names the file and
    // what it is. No temporary file is left behind.
    // A picture of a user's path is read through the opener: an odd file is refused
    // unread, a picture past the pixel limit undecoded.
    void picturesThroughTheOpener_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem"); // empty: read
        QTest::newRow("picture") << "picture" << "";
        QTest::newRow("text") << "text" << "not a picture that can be read";
        // 20000000 pixels, against a limit of 16777216.
        QTest::newRow("too many pixels") << "large" << "the picture is 5000 x 4000 pixels; at most 16777216 are read";
        QTest::newRow("missing") << "missing" << "the file is missing";
        QTest::newRow("pipe") << "pipe" << "a named pipe, not a regular file";
        QTest::newRow("folder") << "folder" << "a folder, not a regular file";
    }
    void picturesThroughTheOpener()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.png"));
        // Keeps the odd file in place until the end of the test, so that it is there while the
        // picture is read.
        std::unique_ptr<ZefTest::OddFile> odd;
        if (kind == QLatin1String("picture") || kind == QLatin1String("large")) {
            // One bit for each pixel keeps the large picture small in memory and on disk, so the
            // number of pixels and not of bytes is what is tested.
            QImage image(kind == QLatin1String("large") ? QSize(5000, 4000) : QSize(30, 20), QImage::Format_Mono);
            // A new image has undefined contents until it is filled.
            image.fill(0);
            QVERIFY(image.save(path, "PNG"));
        } else if (kind == QLatin1String("text")) {
            // The name says PNG and the content does not, so the refusal has to come from the
            // content.
            ZefTest::writeFile(dir.path(), QStringLiteral("p.png"), "no picture");
        } else if (kind != QLatin1String("missing")) {
            odd.reset(new ZefTest::OddFile(kind, path));
            QVERIFY2(odd->unmade.isEmpty(), qPrintable(odd->unmade));
        }
        QString why;
        const QImage image = Zef::RegularFile::readPicture(path, &why);
        QCOMPARE(image.isNull(), !problem.isEmpty());
        // A picture that was read leaves no reason behind; a refusal begins with the row's text
        // and may go on after it.
        QVERIFY2(problem.isEmpty() ? why.isEmpty() : why.startsWith(problem), qPrintable(why));
        if (problem.isEmpty())
            QCOMPARE(image.size(), QSize(30, 20));
    }

    // A read holds what the file has, not its limit; a file at the limit is
    // read whole, one byte past it refused.
    void readHoldsTheFileNotItsLimit()
    {
        QTemporaryDir dir;
        const QString path = ZefTest::writeFile(dir.path(), QStringLiteral("f.txt"), "ten bytes!");
        QByteArray bytes;
        QString why;
        // The limit is about a thousand million bytes and the file has ten.
        QVERIFY2(Zef::RegularFile::read(path, &bytes, &why, qint64(1) << 30), qPrintable(why));
        QCOMPARE(bytes, QByteArray("ten bytes!"));
        // The capacity is checked and not the size, because a buffer reserved for the limit would
        // still report a size of 10.
        QVERIFY2(bytes.capacity() < (1 << 20), qPrintable(QString::number(bytes.capacity())));
        QVERIFY2(Zef::RegularFile::read(path, &bytes, &why, 10), qPrintable(why));
        QCOMPARE(bytes.size(), 10);
        QVERIFY(!Zef::RegularFile::read(path, &bytes, &why, 9));
        // The read before this one had left ten bytes here, so a refusal has to clear what the
        // caller passed in.
        QVERIFY(bytes.isEmpty());
        QVERIFY(!why.isEmpty());
    }

    void saveReplacesOnlyARegularFile_data()
    {
        QTest::addColumn<QString>("kind");   // an odd file's kind
        QTest::addColumn<bool>("linked");    // saved through a link to it
        QTest::addColumn<QString>("what");
        // Four kinds, each saved directly and through a link, make eight rows; the link that leads
        // to itself is the ninth.
        for (const QString& kind : {"device", "pipe", "pipe with a writer", "folder"}) {
            QTest::newRow(qPrintable(kind)) << kind << false << ZefTest::OddFile::whatOf(kind);
            QTest::newRow(qPrintable("link to a " + kind)) << kind << true << ZefTest::OddFile::whatOf(kind);
        }
        // Already a link, so it is not tried through a further one.
        QTest::newRow("self-link") << "self-link" << false << "a link that leads to itself";
    }
    void saveReplacesOnlyARegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(bool, linked);
        QFETCH(QString, what);
        QTemporaryDir tmp;
        const QString odd = tmp.filePath(QStringLiteral("odd"));
        // Has to live until the last check, as it stands for the odd file on disk.
        ZefTest::OddFile made(kind, odd);
        // Not every account may make each kind of file, such as a device, so a kind that could not
        // be made is skipped and not failed.
        if (!made.unmade.isEmpty())
            QSKIP(qPrintable(made.unmade));
        const QString file = linked ? tmp.filePath(QStringLiteral("x.trvproj")) : odd;
        if (linked)
            QVERIFY(QFile::link(odd, file));
        struct stat before, after;
        // lstat looks at the entry itself and does not follow a link, which the self-link needs:
        // there stat would fail.
        QCOMPARE(::lstat(QFile::encodeName(odd).constData(), &before), 0);
        QElapsedTimer timer;
        timer.start();
        const QString answer = Zef::saveFile(file, QByteArray("the project"));
        // Opening a pipe with nobody at its other end would wait without end, so a quick answer
        // shows that the save did not get stuck there.
        QVERIFY(timer.elapsed() < 1000);
        // The answer gives the path that was asked for, even when that is a link and the odd file
        // lies behind it.
        QVERIFY2(answer.contains(QStringLiteral("\"%1\" is ").arg(file)) && answer.contains(what), qPrintable(answer));
        QCOMPARE(::lstat(QFile::encodeName(odd).constData(), &after), 0);
        QCOMPARE(after.st_mode, before.st_mode);
        // The same mode could also belong to a new file of that kind; the same inode shows that
        // the entry was not exchanged.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(QFileInfo(file).isSymLink(), linked || kind == QLatin1String("self-link"));
        // Hidden catches temporary files whose names begin with a dot, and System lists pipes,
        // devices and broken links, which Qt leaves out otherwise.
        QStringList left = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
        left.removeAll(QStringLiteral("odd"));
        left.removeAll(QStringLiteral("x.trvproj"));
        QCOMPARE(left, QStringList());
    }

    // An icon is made when first drawn, once for all its copies; what it tells
    // before (null, sizes) it tells without being made.
    void lazyIcons()
    {
        // Counts the runs of the function that makes the icon; it must stay at 0 until something
        // is drawn.
        int made = 0;
        QImage red(16, 16, QImage::Format_ARGB32);
        red.fill(Qt::red);
        bool nullAsked = false;
        // Takes the function that makes the icon, the sizes it will have, and a function that
        // tells whether it is null. The last one notes that it was asked and then answers false.
        const QIcon icon = Zef::lazyIcon(
            [&]() {
                ++made;
                return QIcon(QPixmap::fromImage(red));
            },
            {QSize(16, 16)}, [&]() { return nullAsked = true, false; });
        QAction action(nullptr);
        // Passing through an action and being copied are what an icon goes through before it is
        // shown, and neither may make it.
        action.setIcon(icon);
        const QIcon copy = action.icon();
        QVERIFY(!copy.isNull());
        QVERIFY(nullAsked);
        QCOMPARE(copy.availableSizes(), QList<QSize>{QSize(16, 16)});
        QCOMPARE(made, 0);
        // The first drawing is done through the copy and the second through the original; one run
        // of the function for both shows that they share what was made.
        QCOMPARE(copy.pixmap(16).toImage().pixel(3, 3), QColor(Qt::red).rgb());
        QCOMPARE(icon.pixmap(16).toImage().pixel(3, 3), QColor(Qt::red).rgb());
        QCOMPARE(made, 1);

        // Picture files: the icon of the same files.
        QTemporaryDir dir;
        const QString small = dir.filePath("a-16.png"), large = dir.filePath("a-32.png");
        QVERIFY(red.save(small));
        QImage blue(32, 32, QImage::Format_ARGB32);
        blue.fill(Qt::blue);
        QVERIFY(blue.save(large));
        const QIcon pictures = Zef::pictureFileIcon({{small, QSize(16, 16)}, {large, QSize(32, 32)}});
        QIcon direct;
        direct.addFile(small, QSize(16, 16));
        direct.addFile(large, QSize(32, 32));
        QCOMPARE(pictures.availableSizes(), direct.availableSizes());
        // Besides the two sizes on file, one between them and one above both, where the choice of
        // picture and the scaling have to agree with Qt's own icon.
        for (int size : {16, 24, 32, 64})
            QCOMPARE(pictures.pixmap(size).toImage(), direct.pixmap(size).toImage());
        // No size is given here, so it has to come from the picture: the next line expects the 32
        // by 32 of the file.
        QVERIFY(!Zef::pictureFileIcon({{large, QSize()}}).isNull());
        QCOMPARE(Zef::pictureFileIcon({{large, QSize()}}).availableSizes(), QList<QSize>{QSize(32, 32)});
        QFile broken(dir.filePath("broken.png"));
        QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("not a picture") > 0);
        broken.close();
        // A missing file, one that is no picture, and no name at all. The lazy icon must answer
        // just as Qt's icon for the same path does, whatever that answer is.
        for (const QString& file : {dir.filePath("missing.png"), broken.fileName(), QString()}) {
            const QIcon lazy = Zef::pictureFileIcon({{file, QSize()}});
            QCOMPARE(lazy.isNull(), QIcon(file).isNull());
            QCOMPARE(lazy.pixmap(16).isNull(), QIcon(file).pixmap(16).isNull());
            QCOMPARE(lazy.availableSizes(), QIcon(file).availableSizes());
        }
    }

    void deleteDirectory()
    {
        QTemporaryDir tmp;
        const QString full = tmp.path() + QStringLiteral("/full");
        QVERIFY(QDir().mkpath(full + QStringLiteral("/sub")));
        QFile file(full + QStringLiteral("/sub/f.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Without the second argument set, a folder that still has something in it is left alone
        // and the call returns false.
        QVERIFY(!Zef::Application::deleteDirectory(full, false)); // not empty
        QVERIFY(QDir(full).exists());
        QVERIFY(Zef::Application::deleteDirectory(full, true));
        QVERIFY(!QDir(full).exists());
        QVERIFY(QDir().mkpath(full));
        // An empty folder needs no permission to delete contents.
        QVERIFY(Zef::Application::deleteDirectory(full, false));
        // Nothing was deleted, so the answer is false and not a success for a folder that is gone
        // anyway.
        QVERIFY(!Zef::Application::deleteDirectory(full, true)); // gone already

        // A link to a folder is not followed.
        const QString target = tmp.path() + QStringLiteral("/target");
        // The folder inside the target is what shows, further down, whether the deletion went
        // through the link.
        QVERIFY(QDir().mkpath(target + QStringLiteral("/keep")));
        QVERIFY(QFile::link(target, tmp.path() + QStringLiteral("/link")));
        QVERIFY(!Zef::Application::deleteDirectory(tmp.path() + QStringLiteral("/link"), true));
        QVERIFY(QDir(target + QStringLiteral("/keep")).exists());

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused an empty path")));
        // QDir takes an empty path for the working directory, so without the refusal this call
        // would aim at the folder the program runs in.
        QVERIFY(!Zef::Application::deleteDirectory(QString(), true));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused to delete /$")));
        QVERIFY(!Zef::Application::deleteDirectory(QStringLiteral("/"), true));
    }
};

// Sets up a full application object, which the menu, the dialog and the pixmaps of these tests
// need.
QTEST_MAIN(TestZefUtilities)
#include "tst_zefutilities.moc"
