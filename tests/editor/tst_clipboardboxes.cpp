// Text boxes, global-parameter boxes and element-property boxes in the clipboard
// document: how a selection writes them and how paste brings them back.
#include "EditorFixture.h"

#include "CCircuitEditorClipboard.h"
#include "CCircuitEditorGlobaParamTextBox.h"
#include "CCircuitEditorSelection.h"
#include "CCircuitEditorTextBox.h"
#include "CCircuitElementPropertyTextBox.h"
#include "CClipboard.h"
#include "TextBoxColors.h"

#include <QDomDocument>
#include <QTextStream>

#include <QRegularExpression>

using namespace EditorFixture;

namespace
{
// Each test builds its own Desk on the stack, so canvas, circuit and clipboard start fresh every
// time. The Bench base is constructed first, which is why the constructor body can already use
// canvas.
struct Desk : Bench
{
    CClipboard board;
    Desk()
    {
        canvas->setClipboard(&board);
        // The colour table is static, shared by the whole process, and must be in place before a
        // box is written or pasted: a colour equal to its "Default" entry gets no attribute, and a
        // missing attribute reads back as that entry.
        TextBoxColors::setTable({{"Border", QVariantMap{{"Default", "#000000"}, {"Red", "#ff0000"}}},
                                 {"Fill", QVariantMap{{"Default", "#ffffff"}, {"Blue", "#0000ff"}}},
                                 {"Text", QVariantMap{{"Default", "#000000"}, {"Green", "#00ff00"}}}});
    }
    // Empties the shared table again so that these colours do not carry over into whatever runs
    // after this Desk.
    ~Desk() { TextBoxColors::setTable(QVariantMap()); }

    // Sets the font explicitly, so the point size a test expects comes from its own argument and
    // not from the application font.
    CCircuitEditorTextBox* textBox(const QRectF& r, const QString& text, int size = 10)
    {
        CCircuitEditorTextBox* box = canvas->addTextBox(r);
        QFont f(QStringLiteral("Sans"));
        f.setPointSize(size);
        box->setDefaultFont(f);
        box->setText(text);
        return box;
    }
    // The position is set again after the binding, so the box ends at the given point even if
    // taking on the property's text moved it.
    CCircuitElementPropertyTextBox* propertyBox(ICircuitElement* e, const QString& property, const QPointF& at)
    {
        CCircuitElementPropertyTextBox* box = canvas->addElementPropertyTextBox(at);
        box->setElementProperty(e, property);
        box->setPos(at);
        return box;
    }
    // The parse result is not checked here: malformed text yields a null element whose attributes
    // read as empty strings, and the caller's comparisons then fail. The returned element keeps
    // its own data alive after doc goes out of scope.
    QDomElement parse(const QString& text)
    {
        QDomDocument doc;
        doc.setContent(text);
        return doc.documentElement();
    }
    // Covers only what the canvas counts as plain text boxes. Global-parameter boxes and
    // element-property boxes have separate counters and are absent from this list.
    QList<CCircuitEditorTextBox*> textBoxes() const
    {
        QList<CCircuitEditorTextBox*> list;
        for (int i = 0; i < canvas->textBoxCount(); ++i)
            list << canvas->textBox(i);
        return list;
    }
};
} // namespace

// Qt Test runs each private slot as a test, except that textBoxForms_data only supplies the rows
// for textBoxForms, matched by its name.
class TestClipboardBoxes : public QObject
{
    Q_OBJECT

private slots:
    void textBoxForms_data()
    {
        QTest::addColumn<QString>("border");
        QTest::addColumn<QString>("fill");
        QTest::addColumn<QString>("text");
        // The expected colour attributes, listed in the order in which textBoxForms looks for
        // them, because the two lists are compared element by element.
        QTest::addColumn<QStringList>("written");
        QTest::newRow("default colours") << "#000000" << "#ffffff" << "#000000" << QStringList();
        QTest::newRow("red border") << "#ff0000" << "#ffffff" << "#000000" << QStringList({"BorderColor"});
        QTest::newRow("all three") << "#ff0000" << "#0000ff" << "#00ff00"
                                   << QStringList({"BorderColor", "FillColor", "TextColor"});
    }
    // One box alone: root "TextBox", two-space indent, the colours that differ, and the
    // same box again after paste.
    void textBoxForms()
    {
        QFETCH(QString, border);
        QFETCH(QString, fill);
        QFETCH(QString, text);
        QFETCH(QStringList, written);
        Desk d;
        CCircuitEditorTextBox* box = d.textBox(QRectF(40, 30, 120, 50), QStringLiteral("Vout{|?|}second"), 12);
        box->setBorderColor(QColor(border));
        box->setFillColor(QColor(fill));
        box->setTextColor(QColor(text));
        CCircuitEditorSelection* sel = d.canvas->groupSelection();
        sel->initFromItem(box);
        QVERIFY(sel->clipboardText().startsWith("<!DOCTYPE TarvelGUICircuitEditor>\n<TextBox "));
        // A single text box gives an empty tool tip, whereas a group gives a count, as
        // groupWithBoxes shows.
        QVERIFY(sel->clipboardToolTip().isEmpty());
        QCOMPARE(sel->textBoxList(), QList<CCircuitEditorTextBox*>({box}));
        const QDomElement root = d.parse(sel->clipboardText());
        QCOMPARE(root.attribute("X").toDouble(), 40.0);
        QCOMPARE(root.attribute("Width").toDouble(), 120.0);
        QCOMPARE(root.attribute("FontSize"), QStringLiteral("12"));
        QCOMPARE(root.text(), box->text());
        // Gathers the attributes that are present, so an unwanted one fails the test just as a
        // missing one does. For the row "red border" the result must be exactly BorderColor.
        QStringList colours;
        for (const char* a : {"BorderColor", "FillColor", "TextColor"})
            if (root.hasAttribute(a))
                colours << a;
        QCOMPARE(colours, written);

        sel->copy();
        // For a lone text box the paste point becomes the box's own position: the original stands
        // at (40, 30) and the copy must stand at (240, 130).
        const QRectF got = sel->paste(QPointF(240, 130), -1);
        QVERIFY(!got.isEmpty());
        QCOMPARE(d.canvas->textBoxCount(), 2);
        // New boxes are appended, so the original keeps index 0 and the copy gets index 1.
        CCircuitEditorTextBox* copy = d.canvas->textBox(1);
        QCOMPARE(sel->pastedItemList(), QList<QGraphicsItem*>({copy}));
        QCOMPARE(copy->pos(), QPointF(240, 130));
        QCOMPARE(copy->rect().size(), box->rect().size());
        QCOMPARE(copy->text(), box->text());
        QCOMPARE(copy->defaultFont().pointSize(), 12);
        QCOMPARE(copy->borderColor(), box->borderColor());
        QCOMPARE(copy->fillColor(), box->fillColor());
        QCOMPARE(copy->textColor(), box->textColor());
    }

    // A group with an element, its property boxes, a text box and a global-parameter
    // box: written under "TextBoxes" and inside the element, pasted back bound to the
    // new element.
    void groupWithBoxes()
    {
        Desk d;
        d.circuit()->addGlobalVariable(QStringLiteral("Vin"), QStringLiteral("12"), true);
        ICircuitElement* r = d.place("resistor.ece", QPointF(30, 0));
        CCircuitElementPropertyTextBox* caption = d.propertyBox(r, QStringLiteral("Caption"), QPointF(20, 40));
        CCircuitEditorTextBox* note = d.textBox(QRectF(150, -20, 80, 30), QStringLiteral("note"));
        CCircuitEditorGlobaParamTextBox* param = d.canvas->addGlobalParamTextBox(QPointF(150, 30));
        param->setGlobalParameterName(QStringLiteral("Vin"));
        param->setText(QStringLiteral("Vin = 12"));
        CCircuitEditorTextBox* outside = d.textBox(QRectF(600, 600, 50, 30), QStringLiteral("far"));

        CCircuitEditorSelection* sel = d.canvas->groupSelection();
        // The rectangle spans x from -50 to 250 and y from -50 to 70. It takes in the resistor,
        // the note and the parameter box, but not the box at (600, 600).
        sel->initFromSelectionRect(QRectF(-50, -50, 300, 120));
        // The three are the resistor, the note and the parameter box. The caption box belongs to
        // its element and is not counted.
        QCOMPARE(sel->clipboardToolTip(), QStringLiteral("Group of 3 elements"));
        // The global-parameter box is listed among the text boxes, so note and param make two.
        QCOMPARE(sel->textBoxList().size(), 2);
        QVERIFY(!sel->textBoxList().contains(outside));
        const QDomElement root = d.parse(sel->clipboardText());
        const QDomElement element = root.firstChildElement("CircuitElements").firstChildElement("CircuitElement");
        const QDomElement ep = element.firstChildElement("EPTextBox");
        QCOMPARE(ep.attribute("Property"), QStringLiteral("Caption"));
        // A property box is stored relative to its element, not in scene coordinates, which lets
        // it follow the element to any paste point.
        QCOMPARE(QPointF(ep.attribute("X").toDouble(), ep.attribute("Y").toDouble()), caption->pos() - d.item(r)->pos());
        QCOMPARE(ep.attribute("Width").toDouble(), caption->rect().width());
        QStringList texts;
        for (QDomElement t = root.firstChildElement("TextBoxes").firstChildElement("TextBox"); !t.isNull();
             t = t.nextSiblingElement("TextBox"))
            texts << t.text();
        // Sorting makes the check independent of the order in which the boxes are written. The
        // capital V sorts before the small n.
        texts.sort();
        QCOMPARE(texts, QStringList({"Vin = 12", "note"}));
        // The group's reference point is the lower left corner of the united bounds, as scene y
        // grows downwards. The caption box is left out of the union.
        QRectF united = d.item(r)->sceneBoundingRect() | note->sceneBoundingRect() | param->sceneBoundingRect();
        QCOMPARE(root.attribute("X").toDouble(), united.left());
        QCOMPARE(root.attribute("Y").toDouble(), united.bottom());

        sel->copy();
        // The copied text reads back to the same document whether the document kept from
        // the copy serves or the text is parsed anew.
        const QString text = sel->clipboardText();
        QDomDocument kept, parsed;
        QVERIFY(CCircuitEditorClipboard::read(text, &kept));
        // The added line feed makes the string differ from the copied one, so the document kept
        // from the copy cannot be matched by its text. White space after the root element is legal
        // XML and does not change the root.
        QVERIFY(CCircuitEditorClipboard::read(text + QLatin1Char('\n'), &parsed));
        const auto serialised = [](const QDomDocument& doc) {
            QString out;
            QTextStream stream(&out);
            // Saves only the root element, so anything outside it plays no part in the comparison.
            doc.documentElement().save(stream, 1);
            return out;
        };
        QCOMPARE(serialised(kept), serialised(parsed));
        // Taken before the paste, this count is also the index of the first property box that the
        // paste adds.
        const int propertyBoxes = d.canvas->elementPropertyTextBoxCount();
        sel->paste(QPointF(0, 400), -1);
        QCOMPARE(d.circuit()->elementCount(), 2);
        ICircuitElement* pasted = d.circuit()->element(1);
        // The captions must differ, or the later check of the box text could not tell the new
        // element's caption from the old one.
        QVERIFY(pasted->elementCaption() != r->elementCaption());
        // The pasted caption box shows the new element's own caption, at the same offset.
        QCOMPARE(d.canvas->elementPropertyTextBoxCount(), propertyBoxes + 1);
        CCircuitElementPropertyTextBox* box = d.canvas->elementPropertyTextBox(propertyBoxes);
        QCOMPARE(box->element(), pasted);
        QCOMPARE(box->text(), pasted->elementCaption());
        QCOMPARE(box->pos() - d.item(pasted)->pos(), caption->pos() - d.item(r)->pos());
        // The global-parameter box comes back as an ordinary text box; no new global box.
        QCOMPARE(d.canvas->globalParamTextBoxCount(), 1);
        // The four are note, outside and the pasted copies of note and param.
        QCOMPARE(d.canvas->textBoxCount(), 4);
        // One element and two text boxes. The pasted caption box is not listed separately, and the
        // element comes first.
        QCOMPARE(sel->pastedItemList().size(), 3);
        QCOMPARE(sel->pastedItemList().first(), d.item(pasted));

        // erase deletes the selected boxes with the elements.
        sel->initFromSelectionRect(QRectF(-50, -50, 300, 120));
        sel->erase();
        QCOMPARE(d.circuit()->elementCount(), 1);
        QCOMPARE(d.canvas->globalParamTextBoxCount(), 0);
        // Compares pointer values only. The note is deleted by now and must not be dereferenced.
        QVERIFY(!d.textBoxes().contains(note));
        QVERIFY(d.textBoxes().contains(outside));
    }

    // The clipboard text is what a DOM document of the same entries writes (the order
    // of attributes within a tag aside, which such a document does not keep), markup
    // characters, line ends and tabs in values and in text included.
    void textAsDomDocumentWritesIt()
    {
        Desk d;
        ICircuitElement* a = d.place("resistor.ece", QPointF(0, 0));
        ICircuitElement* b = d.place("resistor.ece", QPointF(100, 0));
        ICircuitNode* node = d.solver->makeConnection(d.terminal(a, "n"), d.terminal(b, "p"));
        QVERIFY(node);
        // Holds each character that needs care in XML, plus one outside ASCII. It serves both as
        // an attribute value, through the node name, and as element text.
        const QString odd = QStringLiteral("a<b>&\"c\" 'd'\t\ne\r]]>f \u00b5");
        node->setNodeName(odd);
        CCircuitEditorTextBox* box = d.textBox(QRectF(0, 80, 80, 30), odd);
        // Rewrites each tag with its attributes in sorted order, so <A Y="2" X="1"> becomes <A
        // X="1" Y="2">. Matching up to the next quote works because quotes inside values are
        // escaped.
        const auto sortedAttributes = [](QString text) {
            static const QRegularExpression tag(QStringLiteral("<(\\w+)((?: \\w+=\"[^\"]*\")+)"));
            static const QRegularExpression attribute(QStringLiteral(" \\w+=\"[^\"]*\""));
            QString out;
            int from = 0;
            for (auto m = tag.globalMatch(text); m.hasNext();) {
                const QRegularExpressionMatch t = m.next();
                QStringList attributes;
                for (auto a = attribute.globalMatch(t.captured(2)); a.hasNext();)
                    attributes << a.next().captured(0);
                attributes.sort();
                out += text.midRef(from, t.capturedStart() - from) + QLatin1Char('<') + t.captured(1) +
                       attributes.join(QString());
                // The match ends after the last attribute, so the closing bracket, the text and
                // tags without attributes are copied unchanged with the next slice.
                from = t.capturedEnd();
            }
            return out + text.midRef(from);
        };
        CCircuitEditorSelection* sel = d.canvas->groupSelection();
        // The indent must be the one the selection writes with: 1 for a group, 2 for a single
        // item.
        const auto check = [&](int indent) {
            const QString text = sel->clipboardText();
            QDomDocument doc;
            QVERIFY(doc.setContent(text));
            QCOMPARE(sortedAttributes(text), sortedAttributes(doc.toString(indent)));
        };
        sel->initFromSelectionRect(QRectF(-100, -100, 400, 300));
        QCOMPARE(sel->elementList().size(), 2);
        check(1);
        // An XML parser turns a raw tab or line end in an attribute value into a space, so these
        // characters survive only as character references.
        QVERIFY(sel->clipboardText().contains(QStringLiteral("&#x9;&#xa;e&#xd;]]&gt;f")));
        sel->initFromItem(box);
        check(2);
    }

    // A pasted element's property boxes keep their font, so that saving, reopening and
    // saving again writes the same text (record IDs aside: they count per process).
    void pastedPropertyBoxesKeepTheirSize()
    {
        Desk d;
        ICircuitElement* r = d.place("resistor.ece", QPointF(30, 0));
        // Creates the box through the element's item instead of Desk::propertyBox, so it has the
        // size that the editor itself gives a caption box.
        d.item(r)->createElementPropertyTextBoxForCaptionProperty();
        QCOMPARE(d.canvas->elementPropertyTextBoxCount(), 1);
        const int size = d.canvas->elementPropertyTextBox(0)->fontPointSize();
        QCOMPARE(size, 8);
        CCircuitEditorSelection* sel = d.canvas->groupSelection();
        // Only the element is selected. Its property box has to travel with it.
        sel->initFromItem(d.item(r));
        sel->copy();
        sel->paste(QPointF(0, 300), -1);
        QCOMPARE(d.canvas->elementPropertyTextBoxCount(), 2);
        CCircuitElementPropertyTextBox* pasted = d.canvas->elementPropertyTextBox(1);
        QCOMPARE(pasted->fontPointSize(), size);
        QCOMPARE(pasted->rect().size(), d.canvas->elementPropertyTextBox(0)->rect().size());
        // Reduces ID="17" to ID. The pattern has no word boundary, so attributes whose names
        // merely end in ID lose their numbers too.
        const auto withoutIds = [](QByteArray text) {
            return QString::fromUtf8(text).replace(QRegularExpression(QStringLiteral("ID=\"\\d+\"")), "ID");
        };
        // Saved before loading, because the same canvas is then refilled from this text and saved
        // once more.
        const QByteArray first = d.canvas->circuitDocument();
        QVERIFY(d.canvas->loadCircuitDocument(first));
        QCOMPARE(withoutIds(d.canvas->circuitDocument()), withoutIds(first));
    }

    void pasteTextBoxDefaults()
    {
        Desk d;
        // A hand-written entry without font size, border or text colour, put straight on the board
        // with no copy beforehand. Paste has to fill in what is absent.
        d.board.addData(ClipboardData(QIcon(), QStringLiteral("<TextBox X=\"5\" Y=\"5\" Width=\"60\" Height=\"30\""
                                                              " FillColor=\"#0000ff\">plain</TextBox>"),
                                      QString()));
        QVERIFY(!d.canvas->groupSelection()->paste(QPointF(5, 5), 0).isEmpty());
        QCOMPARE(d.canvas->textBoxCount(), 1);
        CCircuitEditorTextBox* box = d.canvas->textBox(0);
        QCOMPARE(box->text(), QStringLiteral("plain"));
        QCOMPARE(box->fillColor(), QColor("#0000ff"));
        QCOMPARE(box->borderColor(), TextBoxColors::defaultColor("Border"));
        // Without a FontSize attribute the application font decides the size, not the 10 points
        // that Desk::textBox uses.
        QCOMPARE(box->defaultFont().pointSize(), QApplication::font().pointSize());
    }
};

// Supplies main with the application object that the canvas and QApplication::font need. The moc
// file is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestClipboardBoxes)
#include "tst_clipboardboxes.moc"
