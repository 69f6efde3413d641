// A circuit record read straight from a stream equals the one taken from the parsed
// document: tags, attributes, children, text and the "Property" children the object
// loader reads; the stream is left after the record, and a text cut short gives what
// was read.
#include <CircuitRecord.h>

#include <QtTest>

namespace
{
// Writes a record and its children as indented text, two spaces per level, so that whole trees
// compare as strings. The line number is left out because it differs between a streamed and a
// parsed record.
QString dump(const CircuitRecord& r, int depth = 0)
{
    // Attributes by name: a document keeps no order of them.
    QString out = QString(depth * 2, QLatin1Char(' ')) + r.tag;
    QStringList attributes;
    // The two-argument arg fills both places in one pass, so a value that itself contains %1 or %2
    // stays as it is.
    for (const auto& a : r.attributes)
        attributes << QStringLiteral(" %1=[%2]").arg(a.first, a.second);
    attributes.sort();
    out += attributes.join(QString());
    if (!r.text.isEmpty())
        out += QStringLiteral(" text=[%1]").arg(r.text);
    out += QLatin1Char('\n');
    for (const CircuitRecord& c : r.children)
        out += dump(c, depth + 1);
    return out;
}

// One line per property, five fields parted by bars. An ungrouped property shows a dash, while one
// whose group is the empty string shows an empty field. The last field is 1 or 0 and tells only
// whether the line number is positive.
QString dump(const Zef::PropertyRecords& list)
{
    QString out;
    for (const Zef::PropertyRecord& p : list)
        out += QStringLiteral("%1|%2|%3|%4|%5\n").arg(p.name, p.value, p.grouped ? p.group : QStringLiteral("-"))
                   .arg(p.binary).arg(p.line > 0);
    return out;
}

// The first record below the root, read from the stream; the stream's next record's tag.
CircuitRecord streamed(const QString& text, QString* next)
{
    QXmlStreamReader xml(text);
    // The first call enters the root element, the second stops on the record's start tag, where
    // read takes over.
    xml.readNextStartElement();
    xml.readNextStartElement();
    // read has to leave the reader at the record's own end, or the next call would not find the
    // following sibling. That call returns false at the root's end or on an error, and next is
    // then empty.
    CircuitRecord r = CircuitRecord::read(xml);
    *next = xml.readNextStartElement() ? xml.name().toString() : QString();
    return r;
}
} // namespace

class TestCircuitRecord : public QObject
{
    Q_OBJECT

private slots:
    void streamEqualsDocument_data()
    {
        QTest::addColumn<QString>("record");
        QTest::newRow("element") << QStringLiteral(
            "<CircuitElement ElementType=\"resistor.ece\" ID=\"2\" X=\"80.00\" Y=\"-50.00\" ModelName=\"\">"
            "<Property Value=\"R1\" Name=\"Caption\"/><Property Value=\"1k\" Name=\"r\" Group=\"rparams\"/>"
            "<Property Name=\"Blob\" Value=\"AAAA\" Encoding=\"base64\"/><Property Name=\"NoValue\"/>"
            "<Property Value=\"x\" Name=\"Empty\" Group=\"\"/>"
            "<LostConnection Terminal=\"p\" Node=\"in\"><ElementNode Name=\"n\" ElementID=\"7\"/><Port Name=\"p\"/>"
            "</LostConnection></CircuitElement>");
        QTest::newRow("node with nested terminals and a shape") << QStringLiteral(
            "<CircuitNode Name=\"gnd\" X=\"1.5\" Y=\"2\"><ElementNode Name=\"n\" ElementID=\"1\"/>"
            "<Group><ElementNode Name=\"p\" ElementID=\"2\"/></Group>"
            "<Shape><ShapeElement Type=\"0\" X=\"0\" Y=\"0\"/><ShapeElement Type=\"1\" X=\"10\" Y=\"0\"/></Shape>"
            "<Property Value=\"gnd\" Name=\"NodeName\"/></CircuitNode>");
        // (Characters beyond U+FFFF: the document parser cuts them.)
        QTest::newRow("references, text and CDATA") << QStringLiteral(
            "<CircuitElement ElementType=\"a&amp;b\" Odd=\"&#x2126;&lt;&quot;\">  <!-- note --> one "
            "<![CDATA[ <two> ]]><?pi data?><Property Name=\"&#233;\" Value=\"&#xF600;\"/>three</CircuitElement>");
        // QDomDocument by default drops text nodes that are only white space, so the streamed
        // record must come to the same text.
        QTest::newRow("white space only") << QStringLiteral("<CircuitNode>\n   \n<ElementNode/>  </CircuitNode>");
        QTest::newRow("unknown names") << QStringLiteral("<Whatever a=\"1\" b=\"2\"><Inner c=\"3\">t</Inner></Whatever>");
    }
    void streamEqualsDocument()
    {
        QFETCH(QString, record);
        // After directly follows the record, so finding its tag in next shows that reading neither
        // stopped inside the record nor ran past it.
        const QString text = QStringLiteral("<Part>") + record + QStringLiteral("<After/></Part>");
        QString next;
        const CircuitRecord fromStream = streamed(text, &next);
        QDomDocument doc;
        QVERIFY(doc.setContent(text));
        const QDomElement e = doc.documentElement().firstChildElement();
        const CircuitRecord fromDom = CircuitRecord::fromDom(e);
        QCOMPARE(dump(fromStream), dump(fromDom));
        QCOMPARE(next, QStringLiteral("After"));
        // A streamed record has no line number and a parsed one does, so the property comparison
        // below turns a closing |1 into |0 on both sides.
        QCOMPARE(fromStream.line, -1);
        QVERIFY(fromDom.line > 0);
        // The properties as the loader reads them from either, lines apart.
        QCOMPARE(dump(fromStream.properties()).replace(QLatin1String("|1\n"), QLatin1String("|0\n")),
                 dump(Zef::propertyRecords(e)).replace(QLatin1String("|1\n"), QLatin1String("|0\n")));
        QCOMPARE(dump(fromDom.properties()), dump(Zef::propertyRecords(e)));
        // Made a document element again, it reads back the same.
        QDomDocument again;
        QCOMPARE(dump(CircuitRecord::fromDom(fromStream.toDom(again))), dump(fromStream));
    }

    // The text ends inside the ElementNode start tag, so the reader never reports that element and
    // it is missing from the result. LostConnection and CircuitElement are kept although their end
    // tags never come.
    void cutShortGivesWhatWasRead()
    {
        const QString text = QStringLiteral("<Part><CircuitElement ID=\"1\"><Property Name=\"a\" Value=\"1\"/>"
                                            "<LostConnection Terminal=\"p\"><ElementNode Name=\"n\"");
        QString next;
        const CircuitRecord r = streamed(text, &next);
        QCOMPARE(dump(r), QStringLiteral("CircuitElement ID=[1]\n  Property Name=[a] Value=[1]\n"
                                         "  LostConnection Terminal=[p]\n"));
        QVERIFY(next.isEmpty());
    }

    void lookUps()
    {
        QString next;
        const CircuitRecord r = streamed(
            QStringLiteral("<P><N A=\"1\" B=\"\"><E i=\"1\"/><S><E i=\"2\"/></S><E i=\"3\"/></N></P>"), &next);
        // B is present but empty and C is missing; attribute alone would not tell them apart,
        // hasAttribute does.
        QVERIFY(r.hasAttribute(QStringLiteral("B")));
        QVERIFY(!r.hasAttribute(QStringLiteral("C")));
        QVERIFY(r.attribute(QStringLiteral("C")).isEmpty());
        QCOMPARE(r.attribute(QStringLiteral("A")), QStringLiteral("1"));
        // childrenOf stays one level deep and passes over the E inside S; descendantsOf goes into
        // S and keeps document order, hence 1, 2, 3.
        QStringList direct, all;
        for (const CircuitRecord* e : r.childrenOf(QStringLiteral("E")))
            direct << e->attribute(QStringLiteral("i"));
        for (const CircuitRecord* e : r.descendantsOf(QStringLiteral("E")))
            all << e->attribute(QStringLiteral("i"));
        QCOMPARE(direct, QStringList({"1", "3"}));
        QCOMPARE(all, QStringList({"1", "2", "3"}));
        QCOMPARE(r.firstChild(QStringLiteral("S"))->children.size(), 1);
        // No match gives a null pointer, so a caller must check the result before using it.
        QVERIFY(!r.firstChild(QStringLiteral("X")));
    }
};

QTEST_MAIN(TestCircuitRecord)
#include "tst_circuitrecord.moc"
