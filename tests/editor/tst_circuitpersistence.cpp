// The circuit as a project part and as a circuit document: round trips of elements,
// connections, hand-drawn wires, global variables and boxes; element IDs; the
// document's form; and what happens to records and files that cannot be used.
#include "BoxTestSupport.h"
#include "EditorFixture.h"

#include "CCircuitEditorGlobaParamTextBox.h"
#include "CCircuitEditorTextBox.h"
#include "CCircuitElementPropertyTextBox.h"
#include "TextBoxColors.h"

#include <IEditableProperties.h>
#include <TestSupport.h>

#include <QDomDocument>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdio>

#include <sys/stat.h>


using namespace EditorFixture;

namespace
{
// Appends the same skeleton that parsedPart() parses. The part must be the first child of the
// root, because loadPart() and the tests find it by that position.
QDomElement newPart(QDomDocument& doc)
{
    QDomElement root = doc.createElement(QStringLiteral("TarvelGUIProject"));
    doc.appendChild(root);
    QDomElement part = doc.createElement(QStringLiteral("ProjectPart"));
    part.setAttribute(QStringLiteral("ID"), QStringLiteral("TarvelCircuit"));
    root.appendChild(part);
    return part;
}

// A project part element parsed from text (the content of "ProjectPart").
QDomElement parsedPart(QDomDocument& doc, const QString& content)
{
    const QString text = QStringLiteral("<TarvelGUIProject><ProjectPart ID=\"TarvelCircuit\">%1</ProjectPart></TarvelGUIProject>")
                             .arg(content);
    // Failing to parse is an error in the test's own text, not in the code under test, so the run
    // is aborted.
    if (!doc.setContent(text))
        qFatal("fixture does not parse");
    return doc.documentElement().firstChildElement();
}

// Gives -1 both for an element without the property interface and for an unknown name, as the loop
// condition checks the pointer too. The metacast by interface ID already returns the address of
// that interface, which is why a static_cast from void* is correct here.
int propertyIndex(ICircuitElement* e, const QString& name)
{
    auto* p = static_cast<IEditableProperties*>(e->containerObject()->qt_metacast("com.halvorix.IEditableProperties/1.0"));
    for (int i = 0; p && i < p->propertyCount(); ++i)
        if (p->propertyName(i) == name)
            return i;
    return -1;
}

// Meant for elements known to have the property: neither the interface nor the index is checked
// before use. summary() therefore asks propertyIndex() first.
void setElementProperty(ICircuitElement* e, const QString& name, const QVariant& value)
{
    auto* p = static_cast<IEditableProperties*>(e->containerObject()->qt_metacast("com.halvorix.IEditableProperties/1.0"));
    p->setPropertyValue(propertyIndex(e, name), value);
}

// Same precondition as setElementProperty(): the element must offer the interface and have the
// property.
QVariant propertyOf(ICircuitElement* e, const QString& name)
{
    auto* p = static_cast<IEditableProperties*>(e->containerObject()->qt_metacast("com.halvorix.IEditableProperties/1.0"));
    return p->propertyValue(propertyIndex(e, name));
}

// What a circuit holds, in a comparable form: elements with type, position, model
// and rotation; nodes with their joined terminals and hand-drawn wires.
QStringList summary(Bench& b)
{
    // Elements are listed in circuit order, so a load that reorders them is noticed. Nodes are
    // sorted, so their order does not affect the comparison.
    QStringList out;
    ICircuit* c = b.circuit();
    for (int i = 0; i < c->elementCount(); ++i) {
        ICircuitElement* e = c->element(i);
        const QPointF p = b.item(e)->pos();
        // For the first resistor of buildCircuit() the line ends in "(33.456,0.004) model= rot=1
        // r=4.7k", which projectPartRoundTrip() relies on. An element without a property "r" gets
        // an empty value.
        out << QStringLiteral("E %1 %2 (%3,%4) model=%5 rot=%6 r=%7")
                   .arg(e->elementCaption(), e->elementDesc()->completeName())
                   .arg(p.x())
                   .arg(p.y())
                   .arg(e->assignedModelName())
                   .arg(e->rotation())
                   .arg(propertyIndex(e, QStringLiteral("r")) >= 0 ? propertyOf(e, QStringLiteral("r")).toString()
                                                                   : QString());
    }
    QStringList nodes;
    for (int i = 0; i < c->nodeCount(); ++i) {
        ICircuitNode* n = c->node(i);
        QStringList terms;
        for (int j = 0; j < n->elementNodeCount(); ++j)
            terms << n->elementNode(j)->parentElement()->elementCaption() + QLatin1Char('.') + n->elementNode(j)->nodeName();
        // The order in which terminals were joined carries no meaning, so it is taken out of the
        // comparison.
        terms.sort();
        CCircuitEditorNodeItem* item = b.canvas->nodeItem(n);
        QString wire;
        // Just hand-drawn wires are recorded; a node without one is described by its name and
        // terminals alone.
        if (item && item->isManuallyConnected()) {
            const QPainterPath path = item->internalShape();
            // Each path element becomes type:x,y, where type 0 starts a new stroke and 1 draws a
            // line to the point. A wire that begins at the origin and runs right reads " 0:0,0
            // 1:15.5,0".
            for (int k = 0; k < path.elementCount(); ++k)
                wire += QStringLiteral(" %1:%2,%3").arg(int(path.elementAt(k).type)).arg(path.elementAt(k).x).arg(path.elementAt(k).y);
            // The item's position is recorded next to the path, so a wire of the right form in the
            // wrong place still counts as different.
            wire += QStringLiteral(" at %1,%2").arg(item->pos().x()).arg(item->pos().y());
        }
        nodes << QStringLiteral("N %1 [%2]%3").arg(n->nodeName(), terms.join(QLatin1Char(' ')), wire);
    }
    nodes.sort();
    return out + nodes;
}

// Whether a variable is a string is told by a separate interface of the circuit, so it is fetched
// by its ID; the other values come from ICircuit itself.
QStringList globals(ICircuit* c)
{
    auto* strings = static_cast<ICircuitStringGlobalVariableSupport*>(
        c->containerObject()->qt_metacast("com.halvorix.ICircuitStringGlobalVariableSupport/1.0"));
    QStringList out;
    for (int i = 0; i < c->globalVariableCount(); ++i)
        out << QStringLiteral("%1=%2 real=%3 string=%4")
                   .arg(c->globalVariableName(i), c->globalVariableValue(i).toString())
                   .arg(c->globalVariableIsReal(i))
                   .arg(strings->globalVariableIsString(i));
    return out;
}

// One line per box, marked T, P or G by its kind and in canvas order within a kind. Colours are
// listed for plain text boxes alone. The values are those in effect, so a colour taken from the
// default table looks the same as one set on the box.
QStringList boxes(CCircuitEditor* canvas)
{
    QStringList out;
    for (int i = 0; i < canvas->textBoxCount(); ++i) {
        CCircuitEditorTextBox* t = canvas->textBox(i);
        out << QStringLiteral("T %1 %2pt [%3,%4 %5x%6] %7 %8 %9 \"%10\"")
                   .arg(t->defaultFont().family())
                   .arg(t->defaultFont().pointSize())
                   .arg(t->rect().x())
                   .arg(t->rect().y())
                   .arg(t->rect().width())
                   .arg(t->rect().height())
                   .arg(t->borderColor().name(), t->fillColor().name(), t->textColor().name(), t->text());
    }
    for (int i = 0; i < canvas->elementPropertyTextBoxCount(); ++i) {
        CCircuitElementPropertyTextBox* t = canvas->elementPropertyTextBox(i);
        out << QStringLiteral("P %1.%2 %3pt at %4,%5")
                   .arg(t->element()->elementCaption(), t->propertyName())
                   .arg(t->fontPointSize())
                   .arg(t->rect().x())
                   .arg(t->rect().y());
    }
    for (int i = 0; i < canvas->globalParamTextBoxCount(); ++i) {
        CCircuitEditorGlobaParamTextBox* t = canvas->globalParamTextBox(i);
        out << QStringLiteral("G %1 %2pt at %3,%4 \"%5\"")
                   .arg(t->globalParameterName())
                   .arg(t->defaultFont().pointSize())
                   .arg(t->rect().x())
                   .arg(t->rect().y())
                   .arg(t->text());
    }
    return out;
}

// Three elements, a node of three terminals, a node with a hand-drawn wire,
// three kinds of global variable and one box of each kind.
void buildCircuit(Bench& b)
{
    // The order of creation matters to the tests: the first resistor is element 0, the capacitor 1
    // and the second resistor 2. Likewise the node "out" is node 0 and the wired one node 1.
    ICircuitElement* r = b.place(QStringLiteral("resistor.ece"), QPointF(30, 0));
    ICircuitElement* c = b.place(QStringLiteral("capacitor.ece"), QPointF(230, 0));
    ICircuitElement* l = b.place(QStringLiteral("resistor.ece"), QPointF(30, 200));
    b.canvas->setInternalMove(true);
    b.item(r)->setPos(33.456, 0.004); // positions keep two decimals
    b.canvas->setInternalMove(false);
    setElementProperty(r, QStringLiteral("r"), QStringLiteral("4.7k"));
    r->containerObject()->setProperty("Rotation", 1);
    ICircuitNode* three = b.solver->makeConnection(b.terminal(r, "n"), b.terminal(c, "p"));
    three->setNodeName(QStringLiteral("out"));
    // Joins a third terminal to the node that already exists, instead of making another node from
    // two terminals.
    b.solver->makeConnection(b.terminal(l, "n"), three);
    ICircuitNode* wired = b.solver->makeConnection(b.terminal(c, "n"), b.terminal(l, "p"));
    // Five path elements in two strokes: the move to (3, 3) in the middle must survive as a move
    // and not become a line. Fractions and negative values are included on purpose of the same
    // check.
    QPainterPath path(QPointF(0, 0));
    path.lineTo(15.5, 0);
    path.lineTo(15.5, -120.25);
    path.moveTo(3, 3);
    path.lineTo(-7.125, 3);
    b.canvas->nodeItem(wired)->addShape(path, true);
    b.canvas->nodeItem(wired)->setPos(12.5, 7.75);

    ICircuit* circuit = b.circuit();
    // Covers the three kinds: one marked real, one not, and below a string through its own
    // interface. The notation "2.5e-3" has to come back as written, since globals() compares the
    // text.
    circuit->addGlobalVariable(QStringLiteral("gain"), QVariant(QStringLiteral("2.5e-3")), true);
    circuit->addGlobalVariable(QStringLiteral("steps"), QVariant(QStringLiteral("10")), false);
    auto* strings = static_cast<ICircuitStringGlobalVariableSupport*>(
        circuit->containerObject()->qt_metacast("com.halvorix.ICircuitStringGlobalVariableSupport/1.0"));
    strings->addStringGlobalVariable(QStringLiteral("path"), QStringLiteral("out/a b.dat"));

    CCircuitEditorTextBox* t = b.canvas->addTextBox(QRectF(10.5, 300.25, 120, 40));
    t->setDefaultFont(QFont(QStringLiteral("Sans"), 12));
    t->setText(QStringLiteral("Gain{|?|}stage {|W|}"));
    // This box alone gets a colour of its own, and just for the border. The saved part can then be
    // checked for which colours are written and which are left out.
    t->setBorderColor(QColor(QStringLiteral("#112233")));
    CCircuitEditorTextBox* plain = b.canvas->addTextBox(QRectF(200, 300, 60, 30));
    plain->setText(QStringLiteral("note"));
    CCircuitElementPropertyTextBox* p = b.canvas->addElementPropertyTextBox(QPointF(60, 40));
    // Bound to the capacitor, which is element 1, so a binding that falls back to the first
    // element would show up in boxes().
    p->setElementProperty(c, QStringLiteral("Caption"));
    CCircuitEditorGlobaParamTextBox* g = b.canvas->addGlobalParamTextBox(QRectF(0, 400, 80, 30));
    g->setGlobalParameterName(QStringLiteral("gain"));
    g->setText(QStringLiteral("gain = 2.5e-3"));
    Bench::settle();
}

// Each of the three sections holds a "Default" entry, the colour used for a box that has none of
// its own.
QVariantMap colourTable(const QString& border, const QString& fill, const QString& text)
{
    QVariantMap t;
    t[QStringLiteral("Border")] = QVariantMap{{QStringLiteral("Default"), border}};
    t[QStringLiteral("Fill")] = QVariantMap{{QStringLiteral("Default"), fill}};
    t[QStringLiteral("Text")] = QVariantMap{{QStringLiteral("Default"), text}};
    return t;
}

// Builds a fresh document for each call. The returned document keeps the whole tree alive, so
// callers can reach the part through it after this function ends. The flag is optional, for tests
// that look at the content instead.
QDomDocument savedPart(Bench& b, bool* ok = nullptr)
{
    QDomDocument doc;
    QDomElement part = newPart(doc);
    const bool saved = b.canvas->saveProjectPart(doc, part);
    if (ok)
        *ok = saved;
    return doc;
}

// The part loaded from the document, or streamed from its text as a file is opened.
bool loadPart(Bench& b, const QDomDocument& doc, bool streamed = false)
{
    bool ok = false;
    if (streamed) {
        const QByteArray text = doc.toByteArray();
        QXmlStreamReader xml(text);
        // The first step enters the root, the second the ProjectPart. Afterwards the reader must
        // stand on the end tag of that same part: stopping short or reading past it would upset
        // whatever follows in a project file.
        ok = xml.readNextStartElement() && xml.readNextStartElement() && b.canvas->readProjectPart(xml) &&
             xml.isEndElement() && xml.name() == QLatin1String("ProjectPart");
    } else {
        ok = b.canvas->loadProjectPart(doc, doc.documentElement().firstChildElement());
    }
    Bench::settle();
    return ok;
}

// Collects the labels of the direct children in document order, which lets the caller compare the
// last label of one save with the first of the next.
QList<int> ids(const QDomElement& parent)
{
    QList<int> out;
    for (QDomElement e = parent.firstChildElement(QStringLiteral("CircuitElement")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("CircuitElement")))
        out << e.attribute(QStringLiteral("ID")).toInt();
    return out;
}

// Something to undo.
void pushCommand(Bench& b)
{
    // The circuit must hold at least one element, since the command is made for element 0.
    b.canvas->undoStack()->push(new CElementCreateCmd(b.circuit()->element(0)));
}

// With TARVEL_CIRCUIT_CORPUS set, what the round trips save becomes seed input of
// the readers' fuzz targets (<folder>/circuit_part, <folder>/circuit_document).
void keepAsSeed(const QString& kind, const QString& name, const QByteArray& bytes)
{
    // With the variable unset or empty nothing is written, so an ordinary run leaves no seeds
    // behind.
    const QString folder = qEnvironmentVariable("TARVEL_CIRCUIT_CORPUS");
    if (!folder.isEmpty())
        ZefTest::writeFile(folder, kind + QLatin1Char('/') + name, bytes);
}

QString writeBytes(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    return ZefTest::writeFile(dir.path(), name, bytes);
}
} // namespace

// The tests keep no state in the class: each sets up its own editor and, where needed, its own
// temporary folder. What they share is the colour table, which lives outside the class and is
// therefore set and reset around each run.
class TestCircuitPersistence : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each data row as well, so a table changed by one test does not reach the next.
    // Black on white are the defaults against which saved colours are judged.
    void init() { TextBoxColors::setTable(colourTable("#000000", "#ffffff", "#000000")); }
    void cleanup() { TextBoxColors::setTable(QVariantMap()); }

    void projectPartRoundTrip_data()
    {
        QTest::addColumn<bool>("streamed");
        QTest::newRow("document") << false;
        QTest::newRow("streamed") << true;
    }
    void projectPartRoundTrip()
    {
        QFETCH(bool, streamed);
        Bench b;
        buildCircuit(b);
        // The title interface is fetched once and used again after each load, which relies on
        // loading into the same circuit object.
        auto* title = static_cast<ICircuitTitle*>(b.circuit()->containerObject()->qt_metacast("com.halvorix.ICircuitTitle/1.0"));
        title->setTitle(QStringLiteral("Amplifier"));
        QStringList circuit = summary(b);
        const QStringList vars = globals(b.circuit()), shown = boxes(b.canvas.get());
        // Pins down the exact text that the next statement replaces; if the form of summary()
        // changed, the replacement would silently do nothing.
        QVERIFY(circuit.first().contains(QStringLiteral("(33.456,0.004) model= rot=1 r=4.7k")));
        // Adjusts the expectation to what a file can hold: with two decimals 33.456 is written as
        // 33.46 and 0.004 as 0.00, which reads back as 0.
        circuit.first().replace(QStringLiteral("(33.456,0.004)"), QStringLiteral("(33.46,0)"));

        bool ok = false;
        const QDomDocument first = savedPart(b, &ok);
        QVERIFY(ok);
        // A second save of the unchanged circuit, needed below to show that different labels still
        // describe the same circuit.
        const QDomDocument second = savedPart(b);
        keepAsSeed(QStringLiteral("circuit_part"), QStringLiteral("every-record.trvproj"), first.toByteArray(1));
        const QDomElement part = first.documentElement().firstChildElement();
        QCOMPARE(part.attribute(QStringLiteral("Title")), QStringLiteral("Amplifier"));
        const QDomElement firstElement = part.firstChildElement(QStringLiteral("CircuitElement"));
        QCOMPARE(firstElement.attribute(QStringLiteral("X")), QStringLiteral("33.46"));
        QCOMPARE(firstElement.attribute(QStringLiteral("Y")), QStringLiteral("0.00"));
        // The box whose colours are the defaults carries none; the other only its border.
        const QDomElement plainBox = part.elementsByTagName(QStringLiteral("TextBox")).at(1).toElement();
        QVERIFY(!plainBox.hasAttribute(QStringLiteral("BorderColor")) && !plainBox.hasAttribute(QStringLiteral("FillColor")));
        const QDomElement colouredBox = part.firstChildElement(QStringLiteral("TextBox"));
        QCOMPARE(colouredBox.attribute(QStringLiteral("BorderColor")), QStringLiteral("#112233"));
        // The text colour of this box equals the default, so it is left out even though the border
        // colour is written.
        QVERIFY(!colouredBox.hasAttribute(QStringLiteral("TextColor")));
        QCOMPARE(colouredBox.attribute(QStringLiteral("FontSize")), QStringLiteral("12"));

        // Saving again labels the elements anew; both parts load to the same circuit.
        const QList<int> a = ids(part), c = ids(second.documentElement().firstChildElement());
        QCOMPARE(a.size(), 3);
        // Numbering goes on from one save to the next: if the three labels of the first save end
        // with 7, the second save starts with 8.
        QCOMPARE(c.first(), a.last() + 1);
        for (const QDomDocument* doc : {&first, &second}) {
            // Cleared before each load, so the title found afterwards can only have come from the
            // part.
            title->setTitle(QString());
            QVERIFY(loadPart(b, *doc, streamed));
            // The editor still holds the circuit when the part is loaded, so equal summaries also
            // show that loading replaces the content instead of adding to it.
            QCOMPARE(summary(b), circuit);
            QCOMPARE(globals(b.circuit()), vars);
            QCOMPARE(boxes(b.canvas.get()), shown);
            QCOMPARE(title->title(), QStringLiteral("Amplifier"));
            // Node 1 is the one with the hand-drawn wire, so this also expects the nodes to be
            // loaded in their old order.
            QVERIFY(b.canvas->nodeItem(b.circuit()->node(1)) && b.canvas->nodeItem(b.circuit()->node(1))->isManuallyConnected());
        }
        // A loaded box writes its point size, not a pixel size.
        const QDomDocument third = savedPart(b);
        QCOMPARE(third.documentElement().firstChildElement().firstChildElement(QStringLiteral("TextBox")).attribute(QStringLiteral("FontSize")),
                 QStringLiteral("12"));
    }

    // Box texts that XML marks up (a CDATA end among them) come back from the file as written.
    void boxTextsThroughTheFile_data()
    {
        QTest::addColumn<QString>("text");
        // The sequence "]]>" closes a CDATA section, so it cannot stand inside one as it is; the
        // writer has to split or escape it for the text to survive.
        QTest::newRow("cdata end") << QStringLiteral("a]]>b");
        QTest::newRow("cdata ends") << QStringLiteral("]]>]]>x]]>");
        QTest::newRow("markup") << QStringLiteral("<b>&amp;\"quoted\"</b> 'single'");
    }

    void boxTextsThroughTheFile()
    {
        QFETCH(QString, text);
        Bench b;
        b.canvas->addTextBox(QRectF(0, 0, 60, 30))->setText(text);
        CCircuitEditorGlobaParamTextBox* g = b.canvas->addGlobalParamTextBox(QRectF(0, 50, 60, 30));
        g->setText(text);
        // Goes through bytes and a second parse. Handing over the document in memory would bypass
        // the escaping that is tested here.
        const QByteArray bytes = savedPart(b).toByteArray(1);
        QDomDocument read;
        QVERIFY2(read.setContent(bytes), bytes.constData());
        QVERIFY(loadPart(b, read));
        // The box from before the save must be gone, leaving just the loaded one.
        QCOMPARE(b.canvas->textBoxCount(), 1);
        QCOMPARE(b.canvas->textBox(0)->text(), text);
        QCOMPARE(b.canvas->globalParamTextBox(0)->text(), text);
    }

    void documentRoundTrip()
    {
        QTemporaryDir dir;
        Bench b;
        buildCircuit(b);
        // Replaces the resistance with characters of three kinds: one within Latin-1, one beyond
        // it, and one that takes two units in a QString.
        setElementProperty(b.circuit()->element(0), QStringLiteral("r"), QString::fromUtf8("4k7 \u00e9\u03a9\U0001F600"));
        QStringList circuit = summary(b);
        circuit.first().replace(QStringLiteral("(33.456,0.004)"), QStringLiteral("(33.46,0)"));
        const QString one = dir.filePath(QStringLiteral("one.ckt")), two = dir.filePath(QStringLiteral("two.ckt"));
        // Other components reach the documents through the editor's interface.
        auto* editor = static_cast<ICircuitEditor*>(b.canvas->qt_metacast("com.halvorix.ICircuitEditor/1.0"));
        QVERIFY(editor);
        // Saves the same circuit twice, once through the class and once through the interface; the
        // comparison below expects the same document from both.
        QVERIFY(b.canvas->save(one));
        QVERIFY(editor->save(two));

        QFile f(one);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        keepAsSeed(QStringLiteral("circuit_document"), QStringLiteral("wired.ckt"), bytes);
        // Fixes the start of the file to the byte, including the indentation by two spaces, so a
        // change of the form does not go unnoticed.
        QVERIFY(bytes.startsWith("<!DOCTYPE TarvelCircuit>\n<TarvelCircuit>\n  <CircuitElement "));
        QVERIFY(bytes.contains("\n    <ElementNode "));
        // Without an XML declaration the file does not name its encoding, so the loader has to
        // take it as Latin-1 by itself. The loads below check that with the character é.
        QVERIFY(!bytes.contains("<?xml") && !bytes.contains("<!--"));
        // Global variables and boxes belong to the project part and not to the circuit document,
        // which is why both lists are expected to be empty after the load.
        QVERIFY(!bytes.contains("GlobalVar") && !bytes.contains("TextBox"));
        // Latin-1 bytes; anything beyond it as character references.
        QVERIFY(bytes.contains("4k7 \xe9&#937;&#128512;"));

        // The two files differ only in their labels.
        QFile g(two);
        QVERIFY(g.open(QIODevice::ReadOnly));
        QString x = QString::fromLatin1(bytes), y = QString::fromLatin1(g.readAll());
        // Matches numbers in ID and ElementID alone, so everything else in the two files, element
        // types and positions included, must be equal.
        const QRegularExpression label(QStringLiteral("(ElementID|ID)=\"\\d+\""));
        // Checked before the labels are masked; two identical files would mean that the second
        // save did not number anew.
        QVERIFY(x != y);
        QCOMPARE(x.replace(label, QStringLiteral("L")), y.replace(label, QStringLiteral("L")));

        for (const QString& file : {one, two}) {
            QVERIFY(editor->load(file));
            Bench::settle();
            QCOMPARE(summary(b), circuit);
            QCOMPARE(propertyOf(b.circuit()->element(0), QStringLiteral("r")).toString(), QString::fromUtf8("4k7 \u00e9\u03a9\U0001F600"));
            QVERIFY(globals(b.circuit()).isEmpty());
            QVERIFY(boxes(b.canvas.get()).isEmpty());
        }
    }

    // Every load starts a fresh undo history.
    void loadClearsUndo_data()
    {
        QTest::addColumn<bool>("document");
        QTest::newRow("project part") << false;
        QTest::newRow("circuit document") << true;
    }
    void loadClearsUndo()
    {
        QFETCH(bool, document);
        Bench b;
        b.place(QStringLiteral("resistor.ece"));
        // Both forms are saved before the command is pushed, while the circuit holds its single
        // element.
        const QByteArray saved = b.canvas->circuitDocument();
        const QDomDocument part = savedPart(b);
        pushCommand(b);
        // Confirms that there is something to clear, as an empty history from the start would
        // satisfy the final check as well.
        QVERIFY(b.canvas->undoStack()->canUndo());
        if (document)
            QVERIFY(b.canvas->loadCircuitDocument(saved));
        else
            QVERIFY(loadPart(b, part));
        QVERIFY(!b.canvas->undoStack()->canUndo());
        // Still one element: the load has replaced the one that was there.
        QCOMPARE(b.circuit()->elementCount(), 1);
    }

    // Records that cannot be used are skipped, each with one warning that names its
    // line; the rest loads. Nodes listed before their elements join them all the same.
    void unusableRecords_data() { projectPartRoundTrip_data(); }
    void unusableRecords()
    {
        QFETCH(bool, streamed);
        Bench b;
        QDomDocument doc;
        // The records are arranged around labels 7, 8 and 9: label 7 occurs twice, while 42 and 99
        // belong to no element. The node records come first, so their terminals cannot be resolved
        // at the time they are read.
        const QDomElement part = parsedPart(doc, QStringLiteral(
            "<CircuitNode Name=\"late\" X=\"0\" Y=\"0\">"
            "  <ElementNode Name=\"p\" ElementID=\"7\"/><ElementNode Name=\"p\" ElementID=\"8\"/>"
            "  <ElementNode Name=\"nope\" ElementID=\"7\"/><ElementNode Name=\"p\" ElementID=\"99\"/>"
            "  <ElementNode Name=\"p\" ElementID=\"9\"/>"
            "  <Shape><ShapeElement Type=\"0\" X=\"1\" Y=\"2\"/><ShapeElement Type=\"1\" X=\"5\" Y=\"2\"/></Shape>"
            "</CircuitNode>"
            "<CircuitNode Name=\"lonely\"><ElementNode Name=\"n\" ElementID=\"7\"/></CircuitNode>"
            "<CircuitNode Name=\"unknown\"><ElementNode Name=\"n\" ElementID=\"7\"/><ElementNode Name=\"n\" ElementID=\"42\"/></CircuitNode>"
            "<CircuitElement ElementType=\"nosuch.ece\" ID=\"6\" X=\"0\" Y=\"0\" ModelName=\"\"/>"
            "<CircuitElement ElementType=\"resistor.ece\" ID=\"7\" X=\"10\" Y=\"20\" ModelName=\"\"/>"
            "<CircuitElement ElementType=\"resistor.ece\" ID=\"8\" X=\"100\" Y=\"20\" ModelName=\"\"/>"
            "<CircuitElement ElementType=\"resistor.ece\" ID=\"7\" X=\"200\" Y=\"20\" ModelName=\"\"/>"
            "<CircuitElement ElementType=\"capacitor.ece\" ID=\"9\" X=\"300\" Y=\"20\" ModelName=\"\"/>"
            "<EPTextBox FontFamily=\"Sans\" FontSize=\"9\" X=\"0\" Y=\"0\" Width=\"40\" Height=\"21\" ElementIndex=\"0\" Property=\"Caption\"/>"
            "<EPTextBox FontFamily=\"Sans\" X=\"0\" Y=\"0\" Width=\"40\" Height=\"21\" ElementIndex=\"4\" Property=\"Caption\"/>"
            "<TextBox FontFamily=\"Sans\" FontSize=\"-1\" X=\"0\" Y=\"0\" Width=\"40\" Height=\"30\"><![CDATA[a]]></TextBox>"
            "<TextBox FontFamily=\"Sans\" X=\"0\" Y=\"0\" Width=\"40\" Height=\"30\"><![CDATA[b]]></TextBox>"));
        ZefTest::WarningCollector warnings(true);
        keepAsSeed(QStringLiteral("circuit_part"), QStringLiteral("unusable-records.trvproj"), doc.toByteArray(1));
        QVERIFY(loadPart(b, doc, streamed));
        ICircuit* c = b.circuit();
        // Five records, four elements: "nosuch.ece" is dropped, while the second one labelled 7 is
        // loaded. The indices are 0 for the first 7, 1 for 8, 2 for the second 7 and 3 for the
        // capacitor.
        QCOMPARE(c->elementCount(), 4);
        // The node listed first still joins; the unresolved third and fourth terminals
        // are passed over and the fifth, the wire and the position are read.
        QCOMPARE(c->nodeCount(), 1);
        ICircuitNode* n = c->node(0);
        QCOMPARE(n->nodeName(), QStringLiteral("late"));
        // Terminal "p" of the elements 7, 8 and 9. The two unresolved entries in between do not
        // cost the node its other terminals.
        QCOMPARE(n->elementNodeCount(), 3);
        QCOMPARE(b.nodeOf(b.terminal(c->element(3), "p")), n);
        QCOMPARE(b.nodeOf(b.terminal(c->element(0), "p")), n); // the first element labelled 7
        // The second element with label 7 stays unconnected: for a label that occurs twice, the
        // first element is the one that is meant.
        QVERIFY(!b.nodeOf(b.terminal(c->element(2), "p")));
        QVERIFY(b.canvas->nodeItem(n)->isManuallyConnected());
        // The move to (1, 2) and the line to (5, 2).
        QCOMPARE(b.canvas->nodeItem(n)->internalShape().elementCount(), 2);
        // The box of the dropped record binds nothing; the one of the fifth record
        // binds the capacitor, not a neighbour.
        QCOMPARE(b.canvas->elementPropertyTextBoxCount(), 1);
        // ElementIndex counts records, not loaded elements. Record 4 is the capacitor, which
        // became element 3 because record 0 was dropped; using the index directly on the circuit
        // would miss it.
        QCOMPARE(b.canvas->elementPropertyTextBox(0)->element(), c->element(3));
        // The box that asked for 9 points was dropped with its element. This one names no size and
        // gets 8.
        QCOMPARE(b.canvas->elementPropertyTextBox(0)->fontPointSize(), 8);
        // A size of -1 cannot be used and is treated like a missing one: both text boxes end up
        // with 8 points.
        QCOMPARE(b.canvas->textBox(0)->defaultFont().pointSize(), 8);
        QCOMPARE(b.canvas->textBox(1)->defaultFont().pointSize(), 8);
        const QStringList mine = warnings.matching({"skipped"});
        // One entry for each thing left out. The node "unknown" also names the absent element 42,
        // yet it gets a single warning for the node as a whole.
        const QStringList expected = {"\"nosuch.ece\"", "\"nope\" of element 7", "\"p\" of element 99", "\"lonely\"",
                                      "\"unknown\"", "ElementIndex 0"};
        for (const QString& w : expected)
            QVERIFY2(warnings.matching({"skipped", w}).size() == 1, qPrintable(w + QStringLiteral(": ") + mine.join('|')));
        // Equal counts mean that nothing else was reported as skipped, for example the repeated
        // label 7.
        QCOMPARE(mine.size(), expected.size());
        for (const QString& w : mine)
            QVERIFY2(QRegularExpression(QStringLiteral("record at line [1-9]")).match(w).hasMatch(), qPrintable(w));
    }

    // A reason met by many records (nodes naming elements that are not there) is logged
    // for the first few and then once with the count of the others.
    void repeatedSkipsLoggedOnce_data() { projectPartRoundTrip_data(); }
    void repeatedSkipsLoggedOnce()
    {
        QFETCH(bool, streamed);
        Bench b;
        QByteArray records = "<CircuitElement ElementType=\"resistor.ece\" ID=\"1\" X=\"0\" Y=\"0\" ModelName=\"\"/>";
        // Each node joins one terminal that is there and one of an element from 100 to 1099 that
        // is not, so all thousand are dropped for the same reason.
        for (int i = 0; i < 1000; ++i)
            records += "<CircuitNode Name=\"n" + QByteArray::number(i)
                       + "\"><ElementNode Name=\"p\" ElementID=\"1\"/><ElementNode Name=\"p\" ElementID=\""
                       + QByteArray::number(100 + i) + "\"/></CircuitNode>";
        QDomDocument doc;
        parsedPart(doc, QString::fromLatin1(records));
        ZefTest::WarningCollector warnings(true);
        QVERIFY(loadPart(b, doc, streamed));
        QCOMPARE(b.circuit()->elementCount(), 1);
        QCOMPARE(b.circuit()->nodeCount(), 0);
        // Five are reported one by one and the remaining 995 in a single line: 5 + 995 = 1000
        // records, and six warnings in total.
        QCOMPARE(warnings.matching({"record at line", "fewer than two terminals that are there"}).size(), 5);
        QCOMPARE(warnings.matching({"995 more records skipped (nodes join fewer than two terminals that are there)"}).size(), 1);
        QCOMPARE(warnings.matching({"skipped"}).size(), 6);
    }

    // Control nodes name nodes that exist only once every node record is read.
    void controlNodesResolved_data()
    {
        QTest::addColumn<bool>("document");
        QTest::newRow("project part") << false;
        QTest::newRow("circuit document") << true;
    }
    void controlNodesResolved()
    {
        QFETCH(bool, document);
        Bench b;
        ICircuitElement* r = b.place(QStringLiteral("resistor.ece"), QPointF(0, 0));
        ICircuitElement* c = b.place(QStringLiteral("capacitor.ece"), QPointF(200, 0));
        ICircuitElement* v = b.place(QStringLiteral("vcvs.ece"), QPointF(0, 200));
        ICircuitNode* n = b.solver->makeConnection(b.terminal(r, "n"), b.terminal(c, "p"));
        n->setNodeName(QStringLiteral("ctrl"));
        // The control node is set by its name; after loading, the property must hold the node
        // itself.
        setElementProperty(v, QStringLiteral("cp"), QStringLiteral("ctrl"));
        // Makes sure that the element has this property at all, since setting it does not report
        // an unknown name.
        QVERIFY(propertyIndex(v, QStringLiteral("cp")) >= 0);
        const QByteArray saved = b.canvas->circuitDocument();
        const QDomDocument part = savedPart(b);
        if (document)
            QVERIFY(b.canvas->loadCircuitDocument(saved));
        else
            QVERIFY(loadPart(b, part));
        // The source was placed third, so it is element 2 again after the load.
        ICircuitElement* again = b.circuit()->element(2);
        QCOMPARE(again->elementDesc()->completeName(), QStringLiteral("vcvs.ece"));
        // Compares the pointer and not the name: the property must refer to the node of the newly
        // loaded circuit, not to the one that was replaced.
        QCOMPARE(propertyOf(again, QStringLiteral("cp")).value<ICircuitNode*>(), b.circuit()->node(0));
    }

    void colourDefaultsFollowTheTable()
    {
        Bench b;
        CCircuitEditorTextBox* t = b.canvas->addTextBox(QRectF(0, 0, 60, 30));
        t->setText(QStringLiteral("x"));
        // Saved while the black and white table is in force. The box has no colours of its own, so
        // the part contains none.
        const QDomDocument doc = savedPart(b);
        // Changed between saving and loading: had the old defaults been written to the file, the
        // box would come back black and white instead of in these colours.
        TextBoxColors::setTable(colourTable("#ff0000", "#00ff00", "#0000ff"));
        QVERIFY(loadPart(b, doc));
        QCOMPARE(b.canvas->textBox(0)->borderColor(), QColor(QStringLiteral("#ff0000")));
        QCOMPARE(b.canvas->textBox(0)->fillColor(), QColor(QStringLiteral("#00ff00")));
        QCOMPARE(b.canvas->textBox(0)->textColor(), QColor(QStringLiteral("#0000ff")));
    }

    void emptyAfterNewAndClose_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("new") << false;
        QTest::newRow("close") << true;
    }
    void emptyAfterNewAndClose()
    {
        QFETCH(bool, close);
        Bench b;
        buildCircuit(b);
        // Gives the undo history an entry, so that finding it empty at the end means something.
        pushCommand(b);
        auto* titled = qobject_cast<ICircuitTitle*>(b.circuit()->containerObject());
        QVERIFY(titled);
        titled->setTitle(QStringLiteral("old project"));
        // Closing a part and starting a new one must leave the same state, so one set of checks
        // serves both rows.
        QVERIFY(close ? b.canvas->closeProjectPart() : b.canvas->newProjectPart());
        Bench::settle();
        QCOMPARE(titled->title(), QString());
        QCOMPARE(b.circuit()->elementCount(), 0);
        QCOMPARE(b.circuit()->nodeCount(), 0);
        QVERIFY(boxes(b.canvas.get()).isEmpty());
        QVERIFY(b.canvas->elementItems().isEmpty() && b.canvas->nodeItems().isEmpty());
        QVERIFY(!b.canvas->undoStack()->canUndo());
        QCOMPARE(b.canvas->projectPartID(), QStringLiteral("TarvelCircuit"));
    }

    void withoutSolverNothingHappens()
    {
        Bench b;
        b.place(QStringLiteral("resistor.ece"));
        const QDomDocument doc = savedPart(b);
        // An editor created directly and not through the fixture, so no solver has been given to
        // it.
        CCircuitEditor bare;
        QDomDocument out;
        QDomElement part = newPart(out);
        QVERIFY(!bare.saveProjectPart(out, part));
        // A refused save must not leave half a part behind in the document.
        QVERIFY(!part.hasChildNodes());
        // The document is a good one, saved by the complete editor above, so the refusal is due to
        // the missing solver alone.
        QVERIFY(!bare.loadProjectPart(doc, doc.documentElement().firstChildElement()));
    }

    // A document that cannot be read changes nothing and says why; one of another
    // kind too; text after a NUL byte is not read.
    void unreadableDocuments_data()
    {
        // Values that start with "-" are not file contents but tell the test which kind of file to
        // set up: none at all, a FIFO, a link or a very large file. An XML document cannot begin
        // with that character, so the two uses do not collide.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        QTest::newRow("not well-formed") << QByteArray("<TarvelCircuit>\n  <CircuitElement ID=\"1\">\n")
                                         << "line 3, column 1";
        QTest::newRow("another root") << QByteArray("<TarvelGUIProject/>")
                                      << "not a TarvelGUI circuit file: its root element is \"TarvelGUIProject\"";
        QTest::newRow("plain text") << QByteArray("hello\n")
                                    << "not a TarvelGUI circuit file: Start tag expected. at line 1, column";
        QTest::newRow("empty") << QByteArray() << "line 1";
        // The length is given because the constructor would otherwise stop at the NUL: 15
        // characters of start tag, the NUL and 16 of end tag make 32. Reading ends at the NUL, so
        // the root element is never closed.
        QTest::newRow("NUL before the root ends") << QByteArray("<TarvelCircuit>\0</TarvelCircuit>", 32) << "line 1";
        QTest::newRow("missing file") << QByteArray("-") << "the file is missing";
        // Refused before anything waits on them or reads them.
        QTest::newRow("FIFO") << QByteArray("-fifo") << "not a regular file";
        QTest::newRow("link to /dev/zero") << QByteArray("-devzero") << "not a regular file";
        QTest::newRow("300 MB") << QByteArray("-large") << "it is 314,572,800 bytes; at most 268,435,456 are read";
        // Counted before anything is built.
        const QByteArray element = "<CircuitElement ElementType=\"resistor.ece\" ID=\"1\"/>";
        // One more than the limit, so this row tests the boundary itself; the nodes below do the
        // same with theirs.
        QTest::newRow("100,001 elements") << "<TarvelCircuit>" + element.repeated(100001) + "</TarvelCircuit>"
                                          << "it holds 100,001 elements; at most 100,000 are read";
        QTest::newRow("200,001 nodes naming no element")
            << "<TarvelCircuit>" + QByteArray("<CircuitNode><ElementNode ElementID=\"9\"/></CircuitNode>").repeated(200001)
                   + "</TarvelCircuit>"
            << "it holds 200,001 nodes; at most 200,000 are read";
        QTest::newRow("100000 levels") << ZefTest::deepXml(100000, "TarvelCircuit", "<?xml version=\"1.0\"?>\n", "CircuitElement")
                                       << "not a TarvelGUI circuit file: the elements are nested more than 256 levels deep at line 2, column 4112";
    }
    void unreadableDocuments()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        QTemporaryDir dir;
        Bench b;
        buildCircuit(b);
        // Taken before the attempt, since a refused document must leave circuit and boxes as they
        // are.
        const QStringList before = summary(b), shown = boxes(b.canvas.get());
        // For the marker "-" nothing is created under this name, which makes it the missing file.
        QString file = dir.filePath(QStringLiteral("none.ckt"));
        const QByteArray data = QTest::currentDataTag();
        if (bytes == "-fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        else if (bytes == "-devzero")
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), file));
        else if (bytes == "-large") {
            QFile f(file); // sparse: no disk is used
            // 300 << 20 is 314,572,800 bytes, above the limit of 268,435,456. The start tag makes
            // it begin like a proper document, so just the size speaks against it.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("<TarvelCircuit>") > 0 && f.resize(300 << 20));
        } else if (bytes != "-")
            file = writeBytes(dir, QStringLiteral("bad.ckt"), bytes);
        bytes.clear();
        BoxTestSupport::Responder answers;
        // Starts as true so that the check below fails if the load is not carried out at all.
        bool loaded = true;
        const ZefTest::Cost cost = ZefTest::costOf([&] { loaded = b.canvas->load(file); });
        QVERIFY(!loaded);
        std::printf("Load circuit: %-32s refused in %5lld ms, peak memory %+7lld kB\n", data.constData(), cost.ms,
                    cost.peakKb);
        // Flushed at once so that the line appears in its place among the other output of the
        // test.
        std::fflush(stdout);
        QVERIFY(cost.ms < 5000);
        // The bound is 262,144 kB or 256 MB, less than the large file, so reading that file whole
        // before refusing it would be noticed.
        QVERIFY(cost.peakKb >= 0 && cost.peakKb < 256 * 1024);
        Bench::settle();
        // One message per failed load, and it must name both the file and the reason.
        QCOMPARE(answers.messages.size(), 1);
        QVERIFY2(answers.messages.first().startsWith(QStringLiteral("Load failed: ")), qPrintable(answers.messages.first()));
        QVERIFY2(answers.messages.first().contains(file) && answers.messages.first().contains(why),
                 qPrintable(answers.messages.first()));
        QCOMPARE(summary(b), before);
        QCOMPARE(boxes(b.canvas.get()), shown);
    }

    void textAfterNulIgnored()
    {
        Bench b;
        b.place(QStringLiteral("resistor.ece"));
        QByteArray bytes = b.canvas->circuitDocument();
        // What follows the NUL is broken markup, so the load would fail if it were read.
        bytes.append('\0').append("<garbage");
        // Empties the circuit first; the element counted at the end then comes from the loaded
        // bytes.
        b.canvas->newProjectPart();
        QVERIFY(b.canvas->loadCircuitDocument(bytes));
        QCOMPARE(b.circuit()->elementCount(), 1);
    }

    void saveFailureKeepsTheCircuit()
    {
        QTemporaryDir dir;
        Bench b;
        b.place(QStringLiteral("resistor.ece"));
        BoxTestSupport::Responder answers;
        // Neither of the two folders exists, so the file cannot be created there.
        const QString file = dir.filePath(QStringLiteral("missing/folder/x.ckt"));
        QVERIFY(!b.canvas->save(file));
        QCOMPARE(answers.messages.size(), 1);
        QVERIFY2(answers.messages.first().startsWith(QStringLiteral("Save failed: ")) && answers.messages.first().contains(file),
                 qPrintable(answers.messages.first()));
        QVERIFY(!QFile::exists(file));
        QCOMPARE(b.circuit()->elementCount(), 1);
    }
    // A save that cannot be completed leaves what was at the target as it was and no
    // temporary file beside it: a file size limit stops the write (of a document small
    // enough to be buffered, and of a large one), a read-only folder refuses it, a folder
    // put in the file's place cannot be replaced.
    void failedSaveKeepsTheOldFile_data()
    {
        // A plain int and not the enum, because the folder case is no hindrance that the helper
        // knows.
        QTest::addColumn<int>("hindrance"); // -1: the folder in the file's place
        QTest::addColumn<int>("added");
        QTest::newRow("size limit, small document") << int(ZefTest::Hindrance::SizeLimit) << 1;
        QTest::newRow("size limit, large document") << int(ZefTest::Hindrance::SizeLimit) << 39;
        QTest::newRow("read-only folder") << int(ZefTest::Hindrance::ReadOnlyFolder) << 1;
        QTest::newRow("target became a folder") << -1 << 39;
    }
    void failedSaveKeepsTheOldFile()
    {
        QFETCH(int, hindrance);
        QFETCH(int, added);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("x.ckt"));
        Bench b;
        b.place(QStringLiteral("resistor.ece"));
        // This save has to succeed: what it writes is the old file that the failing one must leave
        // untouched.
        QVERIFY(b.canvas->save(file));
        QByteArray old = ZefTest::readFile(file);
        if (hindrance < 0) {
            // Puts a folder with a file in it under the same name. From here on the old content is
            // that of the inner file, which must still be there afterwards.
            QVERIFY(QFile::remove(file));
            QVERIFY(QDir().mkdir(file));
            old = "kept";
            ZefTest::writeFile(file, QStringLiteral("inner"), old);
        }
        // The circuit now differs from the saved one, so an unchanged file proves that nothing of
        // the new document reached it.
        for (int i = 1; i <= added; ++i)
            b.place(QStringLiteral("capacitor.ece"), QPointF(200 * i, 0));

        // Packs the result and the messages into one string, such as "0|Save failed: ...", so that
        // both can be returned through the helper together.
        const auto save = [&] {
            BoxTestSupport::Responder answers;
            const bool saved = b.canvas->save(file);
            return QString::number(saved) + QLatin1Char('|') + answers.messages.join(QLatin1Char('|'));
        };
        // The folder in the file's place is hindrance enough, so in that case the save runs
        // directly.
        const QString answer = hindrance < 0 ? save() : ZefTest::hindered(ZefTest::Hindrance(hindrance), dir.path(), save);
        QVERIFY2(answer.startsWith(QStringLiteral("0|Save failed: Cannot write the circuit to \"%1\": ").arg(file)),
                 qPrintable(answer));
        // The single separator is the one after the result, so exactly one message was shown.
        QCOMPARE(answer.count(QLatin1Char('|')), 1);
        QCOMPARE(ZefTest::readFile(hindrance < 0 ? file + QStringLiteral("/inner") : file), old);
        // In each case the one entry is called x.ckt, be it the old file or the folder; anything
        // else would be a leftover of the save.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList(QStringLiteral("x.ckt")));
        // The circuit in the editor keeps the resistor and the added capacitors, so the user can
        // try to save again elsewhere.
        QCOMPARE(b.circuit()->elementCount(), 1 + added);
    }
};

QTEST_MAIN(TestCircuitPersistence)
#include "tst_circuitpersistence.moc"
