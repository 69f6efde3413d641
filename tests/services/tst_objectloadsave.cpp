/*
 * Checks that objects' properties are written to XML and read back unchanged, and that stored
 * values that do not fit are refused. Most tests go the same way: fill a source object, save it
 * with savedAndReparsed(), load the parsed element into a new target and compare the two. Going
 * through text matters, because escaping and the base64 form are tested along with the values.
 * Others feed a handwritten document to loadProperties(), or compare the written text letter by
 * letter, which fixes the stored format. The small classes at the top each add one special case to
 * the choice of properties.
 */
#include "CQObjectLoadSave.h"
#include "PropertySupport.h"
#include "TestObjects.h"

#include <QRegularExpression>
#include <QTest>
#include <QWidget>
#include <QXmlStreamWriter>

// Below Qt's own classes without a SectionName; one class skipped by name.
class PlainWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int level READ level WRITE setLevel)

public:
    int level() const { return m_level; }
    void setLevel(int l) { m_level = l; }

private:
    int m_level = 0;
};

// The class named in SkipClassProperties loses its properties, so "level" is left out and "label"
// stays. Without a SectionName of its own, the class name serves as the section name.
class SkippingWidget : public PlainWidget
{
    Q_OBJECT
    Q_CLASSINFO("SkipClassProperties", "PlainWidget")
    Q_PROPERTY(QString label READ label WRITE setLabel)

public:
    QString label() const { return m_label; }
    void setLabel(const QString& l) { m_label = l; }

private:
    QString m_label;
};

// Adds one property that can be saved and one that cannot, since a pointer to an object has no
// stored form. Its own properties come after the inherited ones.
class SubElement : public TestElement
{
    Q_OBJECT
    Q_CLASSINFO("SectionName", "Sub")
    Q_PROPERTY(int extra READ extra WRITE setExtra)
    Q_PROPERTY(QObject* partner READ partner WRITE setPartner)

public:
    int extra() const { return m_extra; }
    void setExtra(int e) { m_extra = e; }
    QObject* partner() const { return m_partner; }
    void setPartner(QObject* p) { m_partner = p; }

private:
    int m_extra = 0;
    // Only pointed to, not owned: a test sets it to the object itself.
    QObject* m_partner = nullptr;
};

// A property stored only while a switch is on, and a name a subclass declares again.
class Switched : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("SectionName", "Switched")
    Q_PROPERTY(int count MEMBER count STORED isStored)
    Q_PROPERTY(QString name MEMBER name)

public:
    // Asked through STORED in the property's declaration, so one object can save "count" while
    // another of the same class does not.
    bool isStored() const { return stored; }
    bool stored = true;
    int count = 4;
    QString name = QStringLiteral("base");
};

// Its meta-object holds two properties called "name", the inherited string and this number. A
// lookup by name finds the one of the subclass.
class Redeclared : public Switched
{
    Q_OBJECT
    Q_PROPERTY(int name MEMBER number)

public:
    int number = 9;
};

class TestObjectLoadSave : public QObject
{
    Q_OBJECT

    static QStringList names(const QObject* o)
    {
        QStringList result;
        // The numbers are indexes into the object's own meta-object, inherited properties
        // included.
        for (int i : ZefServices::handledQtProperties(o))
            result << QString::fromLatin1(o->metaObject()->property(i).name());
        return result;
    }

    // A document of one stored property; returns its element.
    static QDomElement storedProperty(QDomDocument& doc, const QString& name, const QString& value, bool base64 = false)
    {
        // The element belongs to the caller's document, which therefore has to live as long as the
        // element is used. The Encoding attribute is written only for base64, as a plain value has
        // none.
        QDomElement root = doc.createElement("E");
        doc.appendChild(root);
        QDomElement e = doc.createElement("Property");
        e.setAttribute("Name", name);
        e.setAttribute("Value", value);
        if (base64)
            e.setAttribute("Encoding", "base64");
        root.appendChild(e);
        return root;
    }

    // Saves, writes the document as text and parses it again.
    static QDomElement savedAndReparsed(QObject* o, QDomDocument& reparsed)
    {
        // A null element means that saving or parsing failed. The result belongs to "reparsed",
        // which the caller has to keep, while the first document is gone on return.
        CQObjectLoadSave service;
        QDomDocument doc;
        QDomElement root = doc.createElement("CircuitElement");
        doc.appendChild(root);
        // An attribute of the element itself, by which roundTrip sees that saving properties
        // leaves the others in place.
        root.setAttribute("X", "10.00");
        if (!service.saveProperties(o, doc, root))
            return QDomElement();
        if (!reparsed.setContent(doc.toString(1)))
            return QDomElement();
        return reparsed.documentElement();
    }

private slots:
    void handledProperties()
    {
        TestElement element;
        // "hidden" is among them although isQPropertyVisible() hides it: visibility concerns
        // display and not this list. QObject's own objectName is missing.
        QCOMPARE(names(&element), QStringList({"shape", "flag", "caption", "gain", "colour", "hidden"}));
        SubElement sub;
        QCOMPARE(names(&sub), QStringList({"shape", "flag", "caption", "gain", "colour", "hidden", "extra", "partner"}));
        QCOMPARE(ZefServices::sectionName(&sub), QStringLiteral("Sub"));
        PlainWidget plain;
        // None of QWidget's many properties appear, only the one declared below Qt's classes.
        QCOMPARE(names(&plain), QStringList({"level"}));
        SkippingWidget skipping;
        QCOMPARE(names(&skipping), QStringList({"label"}));
        QCOMPARE(ZefServices::sectionName(&skipping), QStringLiteral("SkippingWidget"));
    }

    void roundTrip()
    {
        TestElement source;
        // Every value set here differs from the one a new element starts with, so a property that
        // was not loaded is noticed. The caption holds characters that XML has to escape, and the
        // colour has an alpha of its own.
        source.setShape(TestElement::Triangle);
        source.setFlag(true);
        source.setCaption("Amp <1> & \"two\"");
        source.setGain(2.5e-7);
        source.setColour(QColor(1, 2, 3, 4));
        source.setPropertyValue(0, "4.7k");
        // Entry 1 is in the group "Nodes" and is not saved, so the target must still have its
        // "e$1" at the end.
        source.setPropertyValue(1, "out");
        source.setPropertyValue(2, "slow");

        QDomDocument reparsed;
        const QDomElement root = savedAndReparsed(&source, reparsed);
        QVERIFY(!root.isNull());
        QCOMPARE(root.attribute("X"), QStringLiteral("10.00"));

        // Enumerations as integers; node names are not saved.
        QStringList written;
        for (QDomElement e = root.firstChildElement("Property"); !e.isNull(); e = e.nextSiblingElement("Property")) {
            written << e.attribute("Name");
            if (e.attribute("Name") == QLatin1String("shape"))
                QCOMPARE(e.attribute("Value"), QStringLiteral("2"));
        }
        // N1 would stand between "hidden" and "R" if it had been written.
        QCOMPARE(written, QStringList({"shape", "flag", "caption", "gain", "colour", "hidden", "R", "mode", "secret"}));

        CQObjectLoadSave service;
        TestElement target;
        target.log.clear();
        // The log of the target shows the order of the writes; the expected order is checked at
        // the end.
        QVERIFY(service.loadProperties(&target, reparsed, root));
        QCOMPARE(target.shape(), TestElement::Triangle);
        QVERIFY(target.flag());
        QCOMPARE(target.caption(), source.caption());
        QCOMPARE(target.gain(), 2.5e-7);
        QCOMPARE(target.colour(), QColor(1, 2, 3, 4));
        QCOMPARE(target.props.at(0).value.toString(), QStringLiteral("4.7k"));
        QCOMPARE(target.props.at(1).value.toString(), QStringLiteral("e$1"));
        QCOMPARE(target.props.at(2).value.toString(), QStringLiteral("slow"));
        // Qt properties first, then editable ones in index order.
        QCOMPARE(target.log, QStringList({"qt:shape", "qt:flag", "qt:caption", "qt:gain", "qt:colour", "qt:hidden",
                                          "ep:R", "ep:mode", "ep:secret"}));
    }

    // Streamed properties are the document's, attribute for attribute; loaded values keep
    // none of the document's text (which would hold its memory once it is gone).
    void streamedAndLoadedValues()
    {
        TestElement source;
        source.setCaption("Amp <1> & \"two\"");
        source.setColour(QColor(1, 2, 3, 4));
        source.setPropertyValue(0, "4.7k");
        QDomDocument doc;
        QDomElement saved = doc.createElement("E");
        doc.appendChild(saved);
        CQObjectLoadSave service;
        QVERIFY(service.saveProperties(&source, doc, saved));
        QByteArray bytes;
        {
            // The writer is destroyed at the end of this block, before the bytes are parsed.
            Zef::XmlWriter xml(&bytes);
            xml.writeStartElement(QLatin1String("E"));
            QVERIFY(service.writeProperties(&source, xml));
            xml.writeEndElement();
        }
        QDomDocument streamed;
        QVERIFY(streamed.setContent(bytes));
        // Turns each element into one line, so that two documents can be compared. A missing
        // attribute is shown as a dash and so differs from an empty one: Name "a" and Value "1"
        // alone give "Property:a|-|1|-".
        auto listed = [](const QDomElement& root) {
            QStringList out;
            for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
                QStringList attributes;
                for (const char* a : {"Name", "Group", "Value", "Encoding"})
                    attributes << (e.hasAttribute(a) ? e.attribute(a) : QStringLiteral("-"));
                out << e.tagName() + ':' + attributes.join('|');
            }
            return out;
        };
        QCOMPARE(listed(streamed.documentElement()), listed(saved));

        TestElement target;
        QVERIFY(service.loadProperties(&target, streamed, streamed.documentElement()));
        QCOMPARE(target.caption(), source.caption());
        QCOMPARE(target.props.at(0).value.toString(), QStringLiteral("4.7k"));
        for (QDomElement e = streamed.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            // Strings in Qt share their buffer when copied. The loaded values have to be equal in
            // text but have buffers of their own, so they are held against every Value in the
            // document.
            QVERIFY(!target.caption().isSharedWith(e.attribute("Value")));
            QVERIFY(!target.props.at(0).value.toString().isSharedWith(e.attribute("Value")));
        }
    }

    // Editable properties of one name and group keep their order.
    void repeatedEditableNamesKeepOrder()
    {
        TestElement source;
        // They come after the four entries of the constructor, at the indexes 4 and 5.
        source.props << TestElement::Prop{"P", "pins", "first"} << TestElement::Prop{"P", "pins", "second"};
        QDomDocument reparsed;
        const QDomElement root = savedAndReparsed(&source, reparsed);
        TestElement target;
        target.props << TestElement::Prop{"P", "pins", "x"} << TestElement::Prop{"P", "pins", "y"};
        CQObjectLoadSave service;
        QVERIFY(service.loadProperties(&target, reparsed, root));
        // Name and group are the same for both, so only the order can tell them apart: the first
        // stored one goes to the first match.
        QCOMPARE(target.props.at(4).value.toString(), QStringLiteral("first"));
        QCOMPARE(target.props.at(5).value.toString(), QStringLiteral("second"));
    }

    void valuesWithoutFormAreSkipped()
    {
        SubElement sub;
        sub.setExtra(7);
        // The pointer is not null, so it is left out for its type and not for a missing value.
        // Saving still succeeds, as the written "extra" shows.
        sub.setPartner(&sub);
        QDomDocument reparsed;
        const QDomElement root = savedAndReparsed(&sub, reparsed);
        QStringList written;
        for (QDomElement e = root.firstChildElement("Property"); !e.isNull(); e = e.nextSiblingElement("Property"))
            written << e.attribute("Name");
        QVERIFY(written.contains("extra"));
        QVERIFY(!written.contains("partner"));
        SubElement target;
        CQObjectLoadSave service;
        QVERIFY(service.loadProperties(&target, reparsed, root));
        QCOMPARE(target.extra(), 7);
    }

    void badPropertiesWarnAndRestIsLoaded()
    {
        QDomDocument doc;
        // The two bad properties stand before the two good ones, so loading has to go on after an
        // error.
        QVERIFY(doc.setContent(QStringLiteral("<E><Property Name=\"nosuch\" Value=\"1\"/>"
                                              "<Property Name=\"gain\" Value=\"abc\"/>"
                                              "<Property Name=\"caption\" Value=\"kept\"/>"
                                              "<Property Name=\"R\" Group=\"rparams\" Value=\"9\"/></E>")));
        TestElement target;
        CQObjectLoadSave service;
        // Both warnings must really come, or Qt Test reports a failure.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no property \"nosuch\""));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot load \"abc\" into property \"gain\""));
        // One bad property is enough for false, although the others have been loaded. Callers
        // cannot take false to mean that the object is unchanged.
        QVERIFY(!service.loadProperties(&target, doc, doc.documentElement()));
        QCOMPARE(target.caption(), QStringLiteral("kept"));
        QCOMPARE(target.gain(), 1.0);
        QCOMPARE(target.props.at(0).value.toString(), QStringLiteral("9"));
        QVERIFY(!service.loadProperties(nullptr, doc, doc.documentElement()));
    }
    // The written text of each kind of object, as files have it: enumerations and
    // flags as numbers, a property whose STORED answers false left out, a name a
    // subclass declares again written twice; objects of a class written again write
    // the same. Loading gives the name to the subclass's property.
    void writtenText()
    {
        ValueKinds kinds;
        kinds.rotation = ValueKinds::R270;
        // Left is 1 and Top is 8, which gives the 9 in the expected text.
        kinds.setSides(ValueKinds::Sides(ValueKinds::Left) | ValueKinds::Top);
        Switched on, off;
        off.stored = false;
        Redeclared again;
        CQObjectLoadSave service;
        QByteArray bytes;
        {
            Zef::XmlWriter xml(&bytes);
            // The same object goes first and last, so its text must not change once its class has
            // been written before. The result has several root elements and is no XML document,
            // which is why it is compared as text.
            for (QObject* o : std::initializer_list<QObject*>{&kinds, &on, &off, &again, &kinds}) {
                xml.writeStartElement(QLatin1String("E"));
                QVERIFY(service.writeProperties(o, xml));
                xml.writeEndElement();
            }
        }
        // Lists, the polygon and the variant are written as base64 with an Encoding attribute, all
        // other kinds as plain text. Existing files depend on these exact forms.
        const QString kindsText = QStringLiteral(
            "<E><Property Name=\"Rotation\" Value=\"3\"/><Property Name=\"Sides\" Value=\"9\"/>"
            "<Property Name=\"Mark\" Value=\"m\"/><Property Name=\"Colour\" Value=\"#ff0000\"/>"
            "<Property Name=\"Day\" Value=\"2026-12-15\"/><Property Name=\"Hour\" Value=\"07:30:00.000\"/>"
            "<Property Name=\"Stamp\" Value=\"2026-12-15T07:30:00.000Z\"/>"
            "<Property Name=\"Names\" Value=\"AAAAAA==\" Encoding=\"base64\"/>"
            "<Property Name=\"Values\" Value=\"AAAAAA==\" Encoding=\"base64\"/>"
            "<Property Name=\"Outline\" Value=\"AAAAAA==\" Encoding=\"base64\"/>"
            "<Property Name=\"Any\" Value=\"AAAAAgAAAAAD\" Encoding=\"base64\"/><Property Name=\"Keys\" Value=\"\"/></E>");
        const QString text = QString::fromUtf8(bytes);
        // The second "E" has no "count", because its object answers false for STORED. The third
        // has "name" twice, the inherited string first and then the number.
        QCOMPARE(text, kindsText +
                           QStringLiteral("<E><Property Name=\"count\" Value=\"4\"/><Property Name=\"name\" Value=\"base\"/></E>"
                                          "<E><Property Name=\"name\" Value=\"base\"/></E>"
                                          "<E><Property Name=\"count\" Value=\"4\"/><Property Name=\"name\" Value=\"base\"/>"
                                          "<Property Name=\"name\" Value=\"9\"/></E>") +
                           kindsText);

        QDomDocument doc;
        // The text "12" would fit the inherited string as well, so the check below shows by which
        // property it was taken.
        QVERIFY(doc.setContent(QStringLiteral("<E><Property Name=\"name\" Value=\"12\"/></E>")));
        Redeclared target;
        QVERIFY(service.loadProperties(&target, doc, doc.documentElement()));
        QCOMPARE(target.number, 12);
        QCOMPARE(target.name, QStringLiteral("base"));
    }

    // Every value the service saves loads back as it was, including the ones
    // whose text is empty.
    void savedValuesLoadBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("invalid date") << "Day" << QVariant(QDate());
        QTest::newRow("invalid time") << "Hour" << QVariant(QTime());
        QTest::newRow("invalid date and time") << "Stamp" << QVariant(QDateTime());
        QTest::newRow("null character") << "Mark" << QVariant(QChar());
        // XML 1.0 does not allow this character, not even as a character reference, so it needs
        // another form than the plain letter used for "m".
        QTest::newRow("control character") << "Mark" << QVariant(QChar(0x1));
        QTest::newRow("invalid variant") << "Any" << QVariant();
        // Has to come back as text and not as the number 1, so the type must be stored with the
        // value.
        QTest::newRow("variant text") << "Any" << QVariant(QStringLiteral("1"));
        QTest::newRow("variant list") << "Any" << QVariant(QVariantList {1.5, QStringLiteral("x"), QVariant()});
        QTest::newRow("string list") << "Names" << QVariant(QStringList {"a", QString(), ""});
        // A list within a list, with a colour and an invalid date, so the types have to survive at
        // each level.
        QTest::newRow("nested list") << "Values" << QVariant(QVariantList {QVariantList {QColor(1, 2, 3)}, QDate()});
        QTest::newRow("polygon") << "Outline" << QVariant(QPolygon(QVector<QPoint> {QPoint(1, 2), QPoint(-3, 4)}));
    }
    void savedValuesLoadBack()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        ValueKinds source;
        // False for an unknown name or a value that cannot be converted, so a mistake in a row is
        // noticed here.
        QVERIFY(source.setProperty(name.toLatin1().constData(), value));
        QDomDocument reparsed;
        const QDomElement root = savedAndReparsed(&source, reparsed);
        QVERIFY(!root.isNull());
        ValueKinds target;
        CQObjectLoadSave service;
        QVERIFY(service.loadProperties(&target, reparsed, root));
        // Compared with what the source gives back and not with the row's value, because setting
        // the property may have converted it.
        QCOMPARE(target.property(name.toLatin1().constData()), source.property(name.toLatin1().constData()));
    }

    // A stored key-sequence text, or a value set in code, gives a value whose saved text
    // reads back to it: twice over, the second save writes what the first did.
    void keySequenceTextRoundTrip_data()
    {
        QTest::addColumn<QString>("stored"); // null: the property is set to "set"
        QTest::addColumn<QKeySequence>("set");
        QTest::addColumn<QKeySequence>("value"); // what it reads as
        QTest::newRow("unknown keys after a quote") << "\",\\\\\\ute\"" << QKeySequence()
                                                    << QKeySequence(Qt::Key_QuoteDbl);
        QTest::newRow("unknown keys only") << ",\\\\\\ute" << QKeySequence() << QKeySequence();
        QTest::newRow("a word") << "garbage text" << QKeySequence() << QKeySequence();
        QTest::newRow("empty") << "" << QKeySequence() << QKeySequence();
        QTest::newRow("one key") << "Ctrl+S" << QKeySequence() << QKeySequence(Qt::CTRL | Qt::Key_S);
        QTest::newRow("two keys") << "Ctrl+S, Ctrl+Q" << QKeySequence()
                                  << QKeySequence(Qt::CTRL | Qt::Key_S, Qt::CTRL | Qt::Key_Q);
        // The comma is both a key and the separator: "Ctrl+," is the first key, the next comma
        // separates, and the last one is the second key.
        QTest::newRow("commas") << "Ctrl+,, ," << QKeySequence() << QKeySequence(Qt::CTRL | Qt::Key_Comma, Qt::Key_Comma);
        QTest::newRow("plus") << "Ctrl++" << QKeySequence() << QKeySequence(Qt::CTRL | Qt::Key_Plus);
        QTest::newRow("backslash") << "Alt+\\" << QKeySequence() << QKeySequence(Qt::ALT | Qt::Key_Backslash);
        QTest::newRow("four keys, modifiers")
            << "Meta+Ctrl+X, Shift+Tab, F1, Backspace" << QKeySequence()
            << QKeySequence(Qt::META | Qt::CTRL | Qt::Key_X, Qt::SHIFT | Qt::Key_Tab, Qt::Key_F1, Qt::Key_Backspace);
        QTest::newRow("a letter beyond ASCII") << "Ctrl+\u00c9" << QKeySequence() << QKeySequence(Qt::CTRL | Qt::Key_Eacute);
        // The unknown part is dropped and the keys around it move together, so B becomes the
        // second key.
        QTest::newRow("an unknown key between") << "A, Nothing, B" << QKeySequence() << QKeySequence(Qt::Key_A, Qt::Key_B);
        // A sequence set in code can hold keys that have no text. They are dropped on saving, and
        // the known key behind them moves to the front.
        QTest::newRow("set: unknown key first") << QString() << QKeySequence(Qt::Key_unknown, Qt::Key_A)
                                                << QKeySequence(Qt::Key_A);
        QTest::newRow("set: no such key code") << QString() << QKeySequence(Qt::Key_Comma, 0x1234567)
                                               << QKeySequence(Qt::Key_Comma);
    }
    void keySequenceTextRoundTrip()
    {
        QFETCH(QString, stored);
        QFETCH(QKeySequence, set);
        QFETCH(QKeySequence, value);
        QDomDocument doc;
        const QDomElement root = storedProperty(doc, "Keys", stored);
        CQObjectLoadSave service;
        ValueKinds first;
        if (stored.isNull())
            first.keys = set;
        else
            QVERIFY(service.loadProperties(&first, doc, root));
        // For a value set in code this cannot be asked yet: the object still holds the unknown
        // key, and only saving and loading removes it.
        if (!stored.isNull())
            QCOMPARE(first.keys, value);
        QString texts[2];
        ValueKinds* from = &first;
        ValueKinds again[2];
        // The first round saves the starting object and loads it into again[0], the second saves
        // again[0] and loads it into again[1].
        for (int round = 0; round < 2; ++round) {
            QDomDocument reparsed;
            const QDomElement saved = savedAndReparsed(from, reparsed);
            for (QDomElement p = saved.firstChildElement("Property"); !p.isNull(); p = p.nextSiblingElement("Property"))
                if (p.attribute("Name") == QLatin1String("Keys"))
                    texts[round] = p.attribute("Value");
            QVERIFY(service.loadProperties(&again[round], reparsed, saved));
            QCOMPARE(again[round].keys, value);
            from = &again[round];
        }
        // The portable text is the same in every language, while the native text is not, so a
        // stored file can be read anywhere.
        QCOMPARE(texts[0], value.toString(QKeySequence::PortableText));
        QCOMPARE(texts[1], texts[0]);
    }

    // A date-time equal to the property's own value in local time rather than UTC: the
    // property keeps its own, and saving it again must give the same text.
    void dateTimeTextIsStable_data()
    {
        QTest::addColumn<QDateTime>("value");
        // The target in the test starts with this same value, which is what makes the first two
        // rows special.
        const QDateTime own = ValueKinds().stamp;
        // QDateTime compares the instant and not the zone, so this value equals the target's own
        // although its text differs.
        QTest::newRow("local time of the same instant") << own.toLocalTime();
        QTest::newRow("offset of the same instant") << own.toOffsetFromUtc(3600);
        // One millisecond is the smallest difference, so here the target has to take over the new
        // value.
        QTest::newRow("another instant") << own.addMSecs(1).toLocalTime();
        // Half past eleven at night, one hour behind UTC, is half past midnight of the next day in
        // UTC, and that day is in the year 10000. Turned into UTC for saving, the year would have
        // five digits.
        QTest::newRow("offset beyond year 9999 in UTC")
            << QDateTime(QDate(9999, 12, 31), QTime(23, 30), Qt::OffsetFromUTC, -3600);
    }
    void dateTimeTextIsStable()
    {
        QFETCH(QDateTime, value);
        ValueKinds source;
        source.stamp = value;
        QDomDocument first;
        const QDomElement saved = savedAndReparsed(&source, first);
        ValueKinds target;
        CQObjectLoadSave service;
        QVERIFY(service.loadProperties(&target, first, saved));
        // Equality of the instant alone; whether the text is stable too is shown by the comparison
        // of the two documents below.
        QCOMPARE(target.stamp, value);
        QDomDocument again;
        savedAndReparsed(&target, again);
        // Compares the whole documents, so every other property has to be stable as well.
        QCOMPARE(again.toString(1), first.toString(1));
    }

    // Stored values that do not fit their property are refused with a warning
    // naming it, and the property keeps its value.
    void unfitValuesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("base64");
        auto b64 = [](const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); };
        // Placed where a list or polygon has its count, it promises far more entries than there
        // are bytes behind it. The value has to be refused without making room for them.
        const QByteArray huge("\x7f\xff\xff\xff", 4);
        // One past R270, which is 3, so the number converts but names no rotation.
        QTest::newRow("enum number of no value") << "Rotation" << "4" << false;
        QTest::newRow("enum unknown key") << "Rotation" << "R45" << false;
        // Lies between Right, 2, and Top, 8, and belongs to no flag.
        QTest::newRow("flag bit of no value") << "Sides" << "4" << false;
        // An enumeration is stored as plain text only, so the base64 form is refused whatever it
        // holds.
        QTest::newRow("enum as base64") << "Rotation" << b64(QByteArray(4, '\0')) << true;
        QTest::newRow("list count beyond the bytes") << "Names" << b64(huge) << true;
        QTest::newRow("polygon count beyond the bytes") << "Outline" << b64(huge + "12345678") << true;
        // The length is given by hand here and in the rows below, because the bytes contain zeros,
        // at which a plain C string would end.
        QTest::newRow("nested count beyond the bytes")
            << "Values" << b64(QByteArray("\0\0\0\1\0\0\0\x0b\0", 9) + huge) << true;
        QTest::newRow("bytes left over") << "Outline" << b64(QByteArray(5, '\0')) << true;
        QTest::newRow("colour as base64") << "Colour" << b64(QByteArray("\x07\xff\xff\0\1\0\2\0\3\0\0", 11)) << true;
        QTest::newRow("colour of no kind in a list")
            << "Values" << b64(QByteArray("\0\0\0\1\0\0\0\x43\0\x09", 10) + QByteArray(10, '\1')) << true;
        QTest::newRow("variant of a user type") << "Any" << b64(QByteArray("\0\0\x04\0\0\0\0\0\1X", 10)) << true;
        // The Encoding attribute promises base64, but these characters are not in its alphabet.
        QTest::newRow("not base64") << "Names" << "@@" << true;
    }
    void unfitValuesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(bool, base64);
        QDomDocument doc;
        const QDomElement root = storedProperty(doc, name, value, base64);
        ValueKinds target;
        // Read from the target itself, so that the last check compares with the value it had and
        // not with one written into the test.
        const QVariant before = target.property(name.toLatin1().constData());
        CQObjectLoadSave service;
        // The warning has to name the property of the row, and the test fails if it does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("property \"%1\"").arg(name)));
        QVERIFY(!service.loadProperties(&target, doc, root));
        QCOMPARE(target.property(name.toLatin1().constData()), before);
    }
};

QTEST_MAIN(TestObjectLoadSave)
#include "tst_objectloadsave.moc"
