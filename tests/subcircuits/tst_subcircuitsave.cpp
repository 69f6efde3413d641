// The subcircuit file writer and the save-as-subcircuit wizard over the real project
// object, circuit model and services: the file's layout and values, failing saves,
// names, the two trees with renaming and grouping, and the component's save action.
#include "SubCircuitSaveFixture.h"

#include "CCircuitPreview.h"
#include "CSubCircuitEditor.h"
#include "CSubCircuitItem.h"
#include "DesignerFixture.h"
#include "CSubCircuit.h"
#include "CSubCircuitDesc.h"

#include <BoundedUncompress.h>

#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QWidgetAction>
#include <QStackedWidget>
#include <QTextCodec>
#include <QToolBar>
#include <QToolTip>

using namespace SubCircuitSaveFixture;
using Data = CSubCircuitSaveDialogData;

namespace
{
// R1, R2 and C1 joined at one node; R2's r and C1's v0 name the global variable gr.
struct Circuit
{
    // The element pointers below come from this workbench, so they are good only while it lives
    // and its circuit is not cleared. saveAction() clears the circuit as its last step and does
    // not touch them afterwards.
    Workbench w;
    ICircuitElement* r1;
    ICircuitElement* r2;
    ICircuitElement* c1;
    ICircuitElement* gnd;

    // The order of placing fixes the numbers the tests rely on: R1 is 0, R2 is 1, C1 is 2 and G1
    // is 3, both as IDs in the saved file and, for the first three, as positions in the trees.
    Circuit()
    {
        r1 = w.place(QStringLiteral("resistor.ece"), QStringLiteral("R1"));
        r2 = w.place(QStringLiteral("resistor.ece"), QStringLiteral("R2"), QPointF(200, 0));
        c1 = w.place(QStringLiteral("capacitor.ece"), QStringLiteral("C1"), QPointF(0, 200));
        gnd = w.place(QStringLiteral("ground.ece"), QStringLiteral("G1"), QPointF(200, 200));
        // makeConnection returns the node that joins the two terminals. The next call passes that
        // node in place of a second terminal, so C1 joins the same node and does not start
        // another.
        ICircuitNode* mid = w.solver()->makeConnection(r1->elementNode(QStringLiteral("n")), r2->elementNode(QStringLiteral("p")));
        w.solver()->makeConnection(c1->elementNode(QStringLiteral("p")), mid);
        // file() finds this node in the saved XML by its name.
        mid->setNodeName(QStringLiteral("mid"));
        w.solver()->makeConnection(c1->elementNode(QStringLiteral("n")), gnd->elementNode(QStringLiteral("ground")));
        // Both r and v0 are set to gr, but they lie in different groups. A save turns r in rparams
        // into 2k and leaves v0 in stparams as gr, which is the difference file() checks.
        w.circuit()->addGlobalVariable(QStringLiteral("gr"), QStringLiteral("2k"), true);
        set(r2, "rparams", "r", QStringLiteral("gr"));
        set(c1, "stparams", "v0", QStringLiteral("gr"));
    }
    // Sets a property by group and name, in the way an edit would. The element's container object
    // has to implement IEditableProperties, because the result of the cast is used unchecked.
    static void set(ICircuitElement* e, const char* group, const char* name, const QString& value)
    {
        auto* p = qobject_cast<IEditableProperties*>(e->containerObject());
        p->setPropertyValue(propertyIndex(e, QLatin1String(group), QLatin1String(name)), value);
    }
};

// A wizard bound to the workbench's canvas and circuit.
struct Wizard
{
    CSubCircuitSaveDialog dialog;
    // The dialog is handed bare pointers to the canvas and circuit, so a Circuit is declared
    // before its Wizard and outlives it. Both trees are filled by the time the constructor
    // returns.
    explicit Wizard(Workbench& w)
    {
        dialog.setCircuitEditor(w.canvas.get());
        dialog.setCircuit(w.circuit());
    }
    // Way into the dialog's private data, for the tests that need its widgets, its data roles or
    // the group counter.
    Data* d() const { return dialog.privatePointer(); }
    QTreeWidget* params() const { return d()->ui.lstExposedParameters; }
    QTreeWidget* outvars() const { return d()->ui.lstExposedOutputVariables; }
    // Finds a parameter by its proposed name, made of the element's name and the property's: R1
    // and r give R1_r.
    QTreeWidgetItem* param(const char* proposed) const { return itemNamed(dialog.paramItemList(), QLatin1String(proposed)); }
    // The name alone is not enough here: R1_i occurs once as OutVar and once as OutVarAC, so the
    // type is compared too. The lookup goes by the stored proposal and not the visible text, which
    // a rename changes. Returns null when nothing matches.
    QTreeWidgetItem* outvar(const char* proposed, const char* type = "OutVar") const
    {
        for (QTreeWidgetItem* item : dialog.outvarItemList())
            if (item->data(0, Data::ProposedNameRole).toString() == QLatin1String(proposed)
                && item->data(0, Data::OutVarTypeRole).toString() == QLatin1String(type))
                return item;
        return nullptr;
    }
    // Writes to the item directly and so goes round the tree's delegate, which would tick a
    // renamed item by itself. The tick therefore has to be set here. Without a name the item keeps
    // its proposed one.
    static void expose(QTreeWidgetItem* item, const QString& name = QString())
    {
        item->setCheckState(0, Qt::Checked);
        if (!name.isEmpty())
            item->setText(0, name);
    }
    // Accepts with a name; true when the dialog closed accepted.
    bool acceptAs(const QString& name)
    {
        dialog.setSubCircuitName(name);
        // Called by name through the meta-object, so the slot need not be public. A new QDialog
        // has the result Rejected, so a refused accept reads as false; overwrite() uses this to
        // try twice on one wizard.
        QMetaObject::invokeMethod(&dialog, "accept");
        return dialog.result() == QDialog::Accepted;
    }
};

// Direct children only, in document order; an empty tag matches every element. A null element
// gives an empty list, so a missing section shows up as a failed comparison and not as a crash.
QList<QDomElement> childList(const QDomElement& e, const QString& tag = QString())
{
    QList<QDomElement> list;
    for (QDomElement c = e.firstChildElement(tag); !c.isNull(); c = c.nextSiblingElement(tag))
        list << c;
    return list;
}

// Keeps the document order, so comparing the result checks the order of the sections as well as
// their presence.
QStringList tags(const QDomElement& e)
{
    QStringList names;
    for (const QDomElement& c : childList(e))
        names << c.tagName();
    return names;
}

// The value a saved element's property carries ("Property" children by "Name").
QString savedProperty(const QDomElement& element, const QString& name)
{
    for (const QDomElement& p : childList(element, QStringLiteral("Property")))
        if (p.attribute(QStringLiteral("Name")) == name)
            return p.attribute(QStringLiteral("Value"));
    // A marker and not an empty string, so that a property that is absent can be told from one
    // saved with an empty value.
    return QStringLiteral("<none>");
}

QString attrs(const QDomElement& e, const QStringList& names)
{
    QStringList values;
    for (const QString& n : names)
        values << e.attribute(n, QStringLiteral("<none>"));
    return values.join(QLatin1Char('|'));
}

// Records the visible entries of each popup menu before answering it.
struct MenuResponder : ZefTest::ScriptedResponder
{
    // Holds the entries of the latest menu alone. grouping() puts a marker here before each try,
    // and the marker stays if no menu opens.
    QStringList offered;
    QAction* menu(const Zef::PromptRecord& rec, QMenu* menu) override
    {
        offered.clear();
        for (QAction* a : menu->actions())
            if (a->isVisible())
                offered << a->text();
        // The base class gives the answer; this class just listens, so scripted choices work as
        // they do without it.
        return ZefTest::ScriptedResponder::menu(rec, menu);
    }
};

// The text with each tag's attributes in name order: the document model writes them
// in no fixed order.
QByteArray sortedAttributes(const QByteArray& text)
{
    // Matches opening and self-closing tags: name, attributes in double quotes, then an optional
    // slash. Closing tags and the DOCTYPE line do not match, since a letter or underscore has to
    // follow the angle bracket, and so they are copied as they are.
    static const QRegularExpression tag(QStringLiteral("<([A-Za-z_][\\w.-]*)((?:\\s+[\\w.-]+=\"[^\"]*\")*)(\\s*/?)>"));
    static const QRegularExpression attribute(QStringLiteral("[\\w.-]+=\"[^\"]*\""));
    const QString s = QString::fromUtf8(text);
    QString out;
    int at = 0;
    for (QRegularExpressionMatchIterator it = tag.globalMatch(s); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QStringList attributes;
        for (QRegularExpressionMatchIterator a = attribute.globalMatch(m.captured(2)); a.hasNext();)
            attributes << a.next().captured(0);
        // Whole name="value" strings are sorted. Names do not repeat within a tag, so the values
        // never decide the order: y="2" x="1" becomes x="1" y="2".
        attributes.sort();
        // Text between the previous tag and this one is carried over untouched, so differences in
        // indent, line breaks or content still show in the comparison.
        out += s.mid(at, m.capturedStart() - at) + QLatin1Char('<') + m.captured(1);
        for (const QString& a : qAsConst(attributes))
            out += QLatin1Char(' ') + a;
        out += m.captured(3) + QLatin1Char('>');
        at = m.capturedEnd();
    }
    // Adds what follows the last tag. With no tag at all, at is still 0 and the whole text comes
    // back unchanged.
    return (out + s.mid(at)).toUtf8();
}

// No visible tip reads as an empty string, which lets names() use an empty expected tip to mean
// that the name was accepted.
QString tipShown()
{
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}
} // namespace

// Each test builds a Circuit of its own. That matters because a successful save changes the live
// circuit, replacing gr in R2's r, and the next test needs it unresolved.
class TestSubCircuitSave : public QObject
{
    Q_OBJECT

private slots:
    // The parameter tree has three levels: element, property group, property. The output variable
    // tree has two, with the variables right below their element.
    void trees()
    {
        Circuit c;
        Wizard wz(c.w);
        // The ground has nothing to expose: one top-level item per other element.
        QCOMPARE(wz.params()->topLevelItemCount(), 3);
        QCOMPARE(wz.outvars()->topLevelItemCount(), 3);
        QTreeWidgetItem* r1 = wz.params()->topLevelItem(0);
        QCOMPARE(r1->text(0), QStringLiteral("R1 - (resistor)"));
        QCOMPARE(r1->data(0, Qt::UserRole).value<ICircuitElement*>(), c.r1);
        QVERIFY(r1->isExpanded());
        QCOMPARE(r1->childCount(), 1);
        QCOMPARE(r1->child(0)->text(0), QStringLiteral("rparams"));
        QVERIFY(r1->child(0)->isExpanded());
        QTreeWidgetItem* r = r1->child(0)->child(0);
        QCOMPARE(r, wz.param("R1_r"));
        QCOMPARE(r->text(0), QStringLiteral("R1_r"));
        QCOMPARE(r->checkState(0), Qt::Unchecked);
        // The tooltip and KeyRole hold the bare property name, while the text holds the proposal
        // and can be edited. Code that needs the property has to read the role and not the text.
        QCOMPARE(r->toolTip(0), QStringLiteral("r"));
        QCOMPARE(r->data(0, Data::KeyRole).toString(), QStringLiteral("r"));
        // An ungrouped item has no value at all under GroupRole, so membership is tested with
        // isValid() and not by comparing with 0.
        QVERIFY(!r->data(0, Data::GroupRole).isValid());
        // The whole set of flags is compared, so an extra one, such as dragging, would fail here
        // too.
        QCOMPARE(int(r->flags()), int(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
        QVERIFY(!(r1->flags() & Qt::ItemIsEditable));

        // Groups in their order; only iparams and rparams open.
        QTreeWidgetItem* c1 = wz.params()->topLevelItem(2);
        QCOMPARE(c1->text(0), QStringLiteral("C1 - (capacitor)"));
        QCOMPARE(c1->child(0)->text(0), QStringLiteral("rparams"));
        QCOMPARE(c1->child(1)->text(0), QStringLiteral("stparams"));
        QVERIFY(c1->child(0)->isExpanded());
        QVERIFY(!c1->child(1)->isExpanded());

        // Output variables: the DC set, then the AC set.
        QTreeWidgetItem* o = wz.outvars()->topLevelItem(0);
        QStringList texts;
        for (int i = 0; i < o->childCount(); ++i)
            texts << o->child(i)->text(0) + QLatin1Char(':') + o->child(i)->data(0, Data::OutVarTypeRole).toString();
        // Five variables for a resistor: i, v and p in the first set, i and v in the second. Two
        // names occur twice and differ in type alone.
        QCOMPARE(texts, QStringList({"R1_i:OutVar", "R1_v:OutVar", "R1_p:OutVar", "R1_i:OutVarAC", "R1_v:OutVarAC"}));
        QVERIFY(o->isExpanded());
        QCOMPARE(wz.dialog.outvarItemList().size(), 3 * 5);
        // One for R1, one for R2 and two for C1, its c and v0. Element and group items are not in
        // the list.
        QCOMPARE(wz.dialog.paramItemList().size(), 1 + 1 + 2);

        // Bound once: the same circuit changes nothing, the preview shows the canvas.
        wz.dialog.setCircuit(c.w.circuit());
        // The same item pointer as before shows that the tree was not rebuilt. A rebuild would
        // throw away ticks, names and groups already chosen.
        QCOMPARE(wz.dialog.paramItemList().first(), r);
        QCOMPARE(wz.dialog.subCircuitPreview()->scene(), c.w.canvas->graphicsScene());
        QCOMPARE(wz.dialog.subCircuitEditor()->circuitEditor(), static_cast<ICircuitEditor*>(c.w.canvas.get()));
    }

    // Sets one example of each thing the file can carry: a picture, a port, renamed and unrenamed
    // parameters and output variables, and a group. It then reads the file back section by section
    // and at last through CSubCircuitDesc.
    void file()
    {
        Circuit c;
        Wizard wz(c.w);
        CSubCircuitEditor* designer = wz.dialog.subCircuitEditor();
        // Width and height differ so that a swap of the two in the file would be noticed.
        QPixmap picture(40, 30);
        picture.fill(Qt::red);
        designer->subCircuitItem()->setPixmap(picture);
        QWidget source;
        // The drop at 28, 7 is saved as 30, 10 further down, so the port's position is stored
        // rounded and not exactly as dropped.
        QVERIFY(DesignerFixture::drop(designer->scene(), QPointF(28, 7),
                                      DesignerFixture::payloadOf(c.r1->elementNode(QStringLiteral("p"))), &source));
        Wizard::expose(wz.param("R1_r"), QStringLiteral("Rload"));
        Wizard::expose(wz.param("C1_c"));
        // Written straight into the role, in place of choosing Group from the menu. It comes out
        // as Group="1", while the ungrouped R1_r gets an empty Group.
        wz.param("C1_c")->setData(0, Data::GroupRole, 1);
        Wizard::expose(wz.outvar("R1_i", "OutVarAC"), QStringLiteral("iac"));
        Wizard::expose(wz.outvar("R2_v"));
        QVERIFY(wz.acceptAs(QStringLiteral("amp")));
        // The name without the folder and without the .subckt ending.
        QCOMPARE(wz.dialog.fileName(), QStringLiteral("amp"));

        const QByteArray bytes = ZefTest::readFile(c.w.file(QStringLiteral("amp")));
        QVERIFY(bytes.startsWith("<!DOCTYPE SubCircuit>\n<SubCircuit>\n <CircuitInfo>"));
        const QDomDocument doc = readDocument(c.w.file(QStringLiteral("amp")));
        // Laid out as the document model lays it out.
        QCOMPARE(sortedAttributes(bytes), sortedAttributes(doc.toByteArray(1)));
        const QDomElement root = doc.documentElement();
        QCOMPARE(tags(root), QStringList({"CircuitInfo", "SubCircuitInfo", "Pixmap", "Dimensions"}));
        const QDomElement info = root.firstChildElement(QStringLiteral("CircuitInfo"));
        QCOMPARE(tags(info), QStringList({"Elements", "Nodes", "TarvelProjectFile"}));
        QCOMPARE(tags(root.firstChildElement(QStringLiteral("SubCircuitInfo"))),
                 QStringList({"Nodes", "OutputVariables", "Parameters"}));

        // Elements in circuit order, numbered; the live objects carry the numbers.
        const QList<QDomElement> elements = childList(info.firstChildElement(QStringLiteral("Elements")));
        // The ground is saved with the others, although it has no item in either tree.
        QCOMPARE(elements.size(), 4);
        QCOMPARE(attrs(elements[2], {"ElementType", "ID", "ModelName"}), QStringLiteral("capacitor.ece|2|"));
        // The index is a dynamic property on the container object and matches the ID written to
        // the file. Ports, output variables and parameters refer to elements by this number.
        QCOMPARE(c.c1->containerObject()->property("_ElementListIndex_"), QVariant(2));
        // Global variables resolved in real parameters only: file, live circuit, project.
        QCOMPARE(savedProperty(elements[1], QStringLiteral("r")), QStringLiteral("2k"));
        QCOMPARE(savedProperty(elements[2], QStringLiteral("v0")), QStringLiteral("gr"));
        // The save changes the circuit on the canvas as well as the file. This is why the save
        // action asks first when global variables are in use.
        QCOMPARE(propertyText(c.r2, QStringLiteral("rparams"), QStringLiteral("r")), QStringLiteral("2k"));
        QCOMPARE(propertyText(c.c1, QStringLiteral("stparams"), QStringLiteral("v0")), QStringLiteral("gr"));
        QVERIFY(info.firstChildElement(QStringLiteral("GlobalVariables")).isNull());

        const QList<QDomElement> nodes = childList(info.firstChildElement(QStringLiteral("Nodes")));
        // Stays null if no node has the name; the list of terminals is then empty and the
        // comparison below fails.
        QDomElement mid;
        for (const QDomElement& n : nodes)
            if (n.attribute(QStringLiteral("Name")) == QLatin1String("mid"))
                mid = n;
        QStringList joined;
        for (const QDomElement& t : childList(mid, QStringLiteral("ElementNode")))
            joined << attrs(t, {"ElementID", "ElementNodeName"});
        // The first number is an element ID: R1's n, R2's p and C1's p, the three terminals the
        // fixture joined.
        QCOMPARE(joined, QStringList({"0|n", "1|p", "2|p"}));

        // The whole project (element numbers of its own), values resolved.
        QByteArray stored, project;
        QVERIFY(c.w.xml()->readBinaryData(info.firstChildElement(QStringLiteral("TarvelProjectFile")), stored));
        // Two steps are needed: the element's content is first decoded into bytes, and those bytes
        // are still compressed.
        QVERIFY(BoundedUncompress::uncompress(stored, &project));
        QStringList values;
        QDomDocument projectDoc;
        QVERIFY(projectDoc.setContent(project));
        QCOMPARE(projectDoc.documentElement().tagName(), QStringLiteral("TarvelGUIProject"));
        // The project file's text itself; each save numbers the elements afresh.
        const QString copy = c.w.folder() + QStringLiteral("/copy.trvproj");
        // Has to come after the wizard's save. By then gr is resolved in the live circuit, so this
        // copy holds the same values as the embedded project.
        QVERIFY(c.w.project()->saveProjectToFile(copy));
        // The pattern also matches the end of a longer attribute name such as ElementID, so
        // references to the numbers are blanked along with the numbers themselves.
        const QRegularExpression number(QStringLiteral("ID=\"\\d+\""));
        QCOMPARE(QString::fromUtf8(project).replace(number, QStringLiteral("ID")),
                 QString::fromUtf8(ZefTest::readFile(copy)).replace(number, QStringLiteral("ID")));
        const QDomNodeList props = projectDoc.elementsByTagName(QStringLiteral("Property"));
        for (int i = 0; i < props.size(); ++i) {
            const QDomElement p = props.at(i).toElement();
            if (p.attribute(QStringLiteral("Name")) == QLatin1String("r") || p.attribute(QStringLiteral("Name")) == QLatin1String("v0"))
                values << p.attribute(QStringLiteral("Value"));
        }
        // In element order: R1's r, R2's r resolved from gr to 2k, and C1's v0 left as gr.
        QCOMPARE(values, QStringList({"1k", "2k", "gr"}));

        const QDomElement sub = root.firstChildElement(QStringLiteral("SubCircuitInfo"));
        const QList<QDomElement> ports = childList(sub.firstChildElement(QStringLiteral("Nodes")));
        QCOMPARE(ports.size(), 1);
        QCOMPARE(attrs(ports[0], {"X", "Y", "ElementID", "ElementNodeOriginalName", "ElementNodeName", "ElementNodeType"}),
                 QStringLiteral("30|10|0|R1_p|R1_p|e"));
        QStringList outvars;
        for (const QDomElement& v : childList(sub.firstChildElement(QStringLiteral("OutputVariables"))))
            outvars << attrs(v, {"ElementID", "Name", "OriginalName", "OutVarType", "OutVarName"});
        // Name is what the user chose, OriginalName the proposal and OutVarName the bare variable.
        // The first entry was renamed to iac; the second kept R2_v, so its two names agree.
        // Variables that were not ticked are left out.
        QCOMPARE(outvars, QStringList({"0|iac|R1_i|OutVarAC|i", "1|R2_v|R2_v|OutVar|v"}));
        QStringList params;
        for (const QDomElement& p : childList(sub.firstChildElement(QStringLiteral("Parameters"))))
            params << attrs(p, {"ElementID", "ParameterType", "Name", "OriginalName", "ElementParameter", "Group",
                                "ParameterValue"});
        // The two bars in a row in the first entry are its empty Group; the 1 in the second is the
        // number set above. ParameterValue is the element's value at the time of saving.
        QCOMPARE(params, QStringList({"0|rparams|Rload|R1_r|r||1k", "2|rparams|C1_c|C1_c|c|1|1u"}));

        const QDomElement pixmap = root.firstChildElement(QStringLiteral("Pixmap"));
        QCOMPARE(attrs(pixmap, {"Width", "Height"}), QStringLiteral("40|30"));
        QByteArray pixels;
        QVERIFY(c.w.xml()->readBinaryData(pixmap, pixels));
        // 40 times 30 pixels at four bytes each make 4800, so the data is raw pixels and not an
        // encoded image.
        QCOMPARE(pixels.size(), 4800);
        QCOMPARE(attrs(root.firstChildElement(QStringLiteral("Dimensions")), {"Width", "Height", "Alignment"}),
                 QStringLiteral("6|6|ZoomFit"));

        // What the element type reads of it.
        CSubCircuitDesc desc(c.w.file(QStringLiteral("amp")));
        // The keys keep the file's order. Sorted by name, C1_c would come before Rload.
        QCOMPARE(desc.rparams().keys(), QStringList({"Rload", "C1_c"}));
        QCOMPARE(desc.outputVariables_AC().keys(), QStringList({"iac"}));
        QCOMPARE(desc.mainNodesAnalog(), QStringList({"R1_p"}));
        // Not the stored size of 40 by 30: the description gives out a picture of its own size.
        QCOMPARE(desc.pixmap().size(), QSize(70, 70));
    }

    void nothingExposed()
    {
        Circuit c;
        Wizard wz(c.w);
        QVERIFY(wz.acceptAs(QStringLiteral("bare")));
        const QDomElement sub = readDocument(c.w.file(QStringLiteral("bare"))).documentElement().firstChildElement(QStringLiteral("SubCircuitInfo"));
        // isNull() is what tells an empty section from a missing one, since hasChildNodes() is
        // false for both. The writer has to put both sections in even when nothing is exposed.
        QVERIFY(!sub.firstChildElement(QStringLiteral("OutputVariables")).isNull());
        QVERIFY(!sub.firstChildElement(QStringLiteral("OutputVariables")).hasChildNodes());
        QVERIFY(!sub.firstChildElement(QStringLiteral("Parameters")).isNull());
        QVERIFY(!sub.firstChildElement(QStringLiteral("Parameters")).hasChildNodes());
    }

    void latin1Locale()
    {
        // The locale codec belongs to the whole process, so it is kept here and put back below.
        QTextCodec* before = QTextCodec::codecForLocale();
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
        Circuit c;
        Wizard wz(c.w);
        // The capital omega does not exist in ISO-8859-1. Text written through the locale's codec
        // would lose it, so the name survives only if the writer picks its encoding itself.
        const QString name = QStringLiteral("R\u03a9");
        Wizard::expose(wz.param("R1_r"), name);
        // The result is kept and checked later: a failing QVERIFY returns at once and would leave
        // the other codec set for the tests that follow.
        const bool saved = wz.acceptAs(QStringLiteral("latin"));
        QTextCodec::setCodecForLocale(before);
        QVERIFY(saved);
        QCOMPARE(CSubCircuitDesc(c.w.file(QStringLiteral("latin"))).rparams().keys(), QStringList(name));
    }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tip");
        const QString unique = CSubCircuitSaveDialog::uniqueNameTip();
        const QString characters = CSubCircuitSaveDialog::nameCharactersTip();
        // An empty name gets the tip about unique names, and each other refused name here the one
        // about characters. An empty tip column marks an accepted name.
        QTest::newRow("empty") << "" << unique;
        QTest::newRow("a path") << "../x" << characters;
        QTest::newRow("a blank") << "a b" << characters;
        // In a regular expression a plain dollar sign also matches before a final line break, so
        // this row catches a check that ends with one.
        QTest::newRow("a final line break") << "a\n" << characters;
        QTest::newRow("a dash first") << "-a" << characters;
        // This row and the next sit on either side of the limit: 64 characters pass and 65 do not.
        QTest::newRow("65 characters") << QString(65, QLatin1Char('a')) << characters;
        QTest::newRow("64 characters") << QString(64, QLatin1Char('a')) << "";
        QTest::newRow("all kinds") << "_a-Z9" << "";
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(QString, tip);
        Circuit c;
        Wizard wz(c.w);
        wz.dialog.show();
        QCOMPARE(wz.acceptAs(name), tip.isEmpty());
        QCOMPARE(tipShown(), tip);
        // One file after an accepted name and none after a refused one, so the save leaves no
        // second file beside the result.
        QCOMPARE(QDir(c.w.folder()).entryList(QDir::Files).size(), tip.isEmpty() ? 1 : 0);
        QCOMPARE(wz.dialog.fileName(), tip.isEmpty() ? name : QString());
        QToolTip::hideText();
    }

    void overwrite()
    {
        Circuit c;
        const QString path = ZefTest::writeFile(c.w.folder(), QStringLiteral("amp.subckt"), "old");
        Wizard wz(c.w);
        wz.dialog.show();
        ZefTest::ScriptedResponder answers;
        // Used up in order: the first try is answered No and the second Yes, on the same wizard.
        answers.buttons = {QMessageBox::No, QMessageBox::Yes};
        QVERIFY(!wz.acceptAs(QStringLiteral("amp")));
        QCOMPARE(answers.titles(), QStringList({"Overwrite confirmation"}));
        QCOMPARE(answers.shown.last().text, QStringLiteral("A sub-circuit by this name already exists. Do you want to overwrite?"));
        // Declining the overwrite counts as a name already taken, so the wizard stays open and
        // shows the tip for unique names.
        QCOMPARE(tipShown(), CSubCircuitSaveDialog::uniqueNameTip());
        QCOMPARE(ZefTest::readFile(path), QByteArray("old"));
        QVERIFY(wz.acceptAs(QStringLiteral("amp")));
        QVERIFY(ZefTest::readFile(path).startsWith("<!DOCTYPE SubCircuit>"));
        QToolTip::hideText();
    }

    void failingSave_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("read-only library") << "read-only";
        QTest::newRow("no object saver, no XML utilities") << "no services";
        QTest::newRow("a link of that name") << "link";
    }
    // The row decides both what is broken and how the work is run. In each case the user agrees to
    // overwrite, the save then fails, and the old file and the live circuit have to be as they
    // were.
    void failingSave()
    {
        QFETCH(QString, how);
        Circuit c;
        QString path = ZefTest::writeFile(c.w.folder(), QStringLiteral("amp.subckt"), "old");
        QTemporaryDir outside;
        if (how == QLatin1String("link")) {
            QFile::remove(path);
            QVERIFY(QFile::link(ZefTest::writeFile(outside.path(), QStringLiteral("amp.subckt"), "old"), path));
            // From here on path is the file the link points to, so the last check reads that file
            // and shows that the save did not write through the link.
            path = outside.path() + QStringLiteral("/amp.subckt");
        }
        // All that is checked is packed into one string, because that is what the helpers running
        // this lambda hand back.
        auto work = [&]() {
            if (how == QLatin1String("no services"))
                Zef::ComponentFactory::instance()->destroyComponent(QStringLiteral("CPropertyEditorComponent"));
            Wizard wz(c.w);
            ZefTest::ScriptedResponder answers;
            answers.buttons = {QMessageBox::Yes};
            const bool accepted = wz.acceptAs(QStringLiteral("amp"));
            // The fields are: accepted, file name, box titles, text of the last box, and R2's r.
            // The last one has to read gr still, as a failed save must not leave the global
            // variables resolved.
            return QStringLiteral("%1|%2|%3|%4|%5")
                .arg(accepted)
                .arg(wz.dialog.fileName(), answers.titles().join(QLatin1Char(',')), answers.shown.last().text)
                .arg(propertyText(c.r2, QStringLiteral("rparams"), QStringLiteral("r")));
        };
        const QString result = how == QLatin1String("read-only")
                                   ? ZefTest::hindered(ZefTest::Hindrance::ReadOnlyFolder, c.w.folder(), work)
                               : how == QLatin1String("link") ? work()
                                                              : ZefTest::inChild(work);
        // The box names what failed and why: the folder or the file for a write.
        const QString reason = how == QLatin1String("read-only")
                                   ? QStringLiteral("the folder %1 cannot be written: .+").arg(QRegularExpression::escape(c.w.folder()))
                               : how == QLatin1String("link") ? QStringLiteral(".*amp\\.subckt is a symbolic link")
                                                              : QStringLiteral("the project services are missing");
        // The leading 0 means not accepted, and the empty field after it is the file name, which
        // is set by a successful save alone. The pattern is anchored at both ends, so a further
        // box would fail it.
        const QRegularExpression expected(QStringLiteral("^0\\|\\|Overwrite confirmation,Save Failure\\|"
                                                         "Could not save sub-circuit information into amp: %1\\.\\|gr$")
                                              .arg(reason));
        QVERIFY2(expected.match(result).hasMatch(), qPrintable(result));
        QCOMPARE(ZefTest::readFile(path), QByteArray("old"));
    }

    void refusedSaves()
    {
        Circuit c;
        // A wizard without a circuit writes nothing.
        CSubCircuitSaveDialog empty;
        empty.setSubCircuitName(QStringLiteral("none"));
        QMetaObject::invokeMethod(&empty, "accept");
        // The wizard stays at Rejected, and the next line makes sure that no file was written
        // either.
        QCOMPARE(empty.result(), int(QDialog::Rejected));
        QVERIFY(!QFile::exists(c.w.file(QStringLiteral("none"))));

        // A circuit holding the type, directly or inside a subcircuit element, is not
        // saved under its name.
        SubcircuitFixtures::Document inner;
        inner.elements = {SubcircuitFixtures::Element(QStringLiteral("resistor.ece"), 0, QStringLiteral("R1"))};
        inner.ports = {SubcircuitFixtures::Port(QStringLiteral("a"), QStringLiteral("e"), 0, QStringLiteral("R1_p"))};
        // The inner type is registered before the outer one is saved and registered, because the
        // outer one contains an element of it.
        c.w.component()->registerDescFromFile(inner.save(c.w.folder(), QStringLiteral("leaf.subckt"), c.w.xml()));
        SubcircuitFixtures::Document outer = inner;
        outer.elements = {SubcircuitFixtures::Element(QStringLiteral("leaf.subckt"), 0, QStringLiteral("X1"))};
        c.w.component()->registerDescFromFile(outer.save(c.w.folder(), QStringLiteral("mid.subckt"), c.w.xml()));
        ICircuitElement* x = c.w.place(QStringLiteral("mid.subckt"), QStringLiteral("X9"));
        QVERIFY(x);
        // The placed element holds one element of its own, X1, so leaf is in the circuit one level
        // down.
        QCOMPARE(CSubCircuit::fromElement(x)->elementCount(), 1);
        // mid is held directly and leaf through mid, so the second name passes only if the check
        // goes into nested subcircuits.
        for (const char* name : {"mid", "leaf"}) {
            const QByteArray before = ZefTest::readFile(c.w.file(QLatin1String(name)));
            Wizard wz(c.w);
            ZefTest::ScriptedResponder answers;
            QVERIFY(!wz.acceptAs(QLatin1String(name)));
            // Both files exist, yet the overwrite question is not asked: the check for contained
            // types comes before it.
            QCOMPARE(answers.titles(), QStringList({"Save as Sub-Circuit"}));
            QCOMPARE(answers.shown.last().text,
                     QStringLiteral("The circuit holds the sub-circuit \"%1\" and cannot be saved under that name.")
                         .arg(QLatin1String(name)));
            QCOMPARE(ZefTest::readFile(c.w.file(QLatin1String(name))), before);
        }
    }

    void saveAction()
    {
        Circuit c;
        // No button is scripted yet, so the first question is answered No.
        ZefTest::ScriptedResponder answers;
        QAction* action = c.w.component()->fetchAction(QStringLiteral("CSubCircuitComponent.saveAsSubCircuit"));
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("Save as Sub-Circuit..."));

        // Globals: No changes nothing and opens no wizard.
        action->trigger();
        QCOMPARE(answers.titles(), QStringList({"The global parameters usages to be replaced"}));
        QCOMPARE(answers.shown.last().text,
                 QStringLiteral("Global variables usages will be replaced with their values.You may want to save the "
                                "circuit first and then save it as a sub-circuit. Do you want to proceed anyway?"));
        QCOMPARE(propertyText(c.r2, QStringLiteral("rparams"), QStringLiteral("r")), QStringLiteral("gr"));

        // Yes: the wizard, bound to the editor and circuit; the file it saved is registered.
        answers.buttons = {QMessageBox::Yes};
        answers.dialogResults = {QDialog::Accepted};
        QString bound;
        // Runs in place of the user while the wizard is open. What it sees is put into bound and
        // compared later, since a failing QCOMPARE in here would leave the lambda and not the
        // test.
        answers.onDialog = [&](QDialog* dialog) {
            auto* wizard = qobject_cast<CSubCircuitSaveDialog*>(dialog);
            bound = QStringLiteral("%1 %2").arg(wizard->circuit() == c.w.circuit()).arg(wizard->circuitEditor() != nullptr);
            wizard->setSubCircuitName(QStringLiteral("amp"));
            QMetaObject::invokeMethod(wizard, "accept");
        };
        action->trigger();
        QCOMPARE(bound, QStringLiteral("1 1"));
        // The dictionary key is the file name with its ending, not the bare name typed into the
        // wizard.
        IElementDesc* desc = c.w.dict()->desc(QStringLiteral("amp.subckt"));
        QVERIFY(desc);
        QCOMPARE(desc->type(), 5);

        // An empty circuit: a message and no wizard.
        c.w.circuit()->clearCircuit();
        // Drops the earlier boxes so that the titles below come from this trigger alone. They show
        // that an empty circuit is reported without the question about global variables.
        answers.shown.clear();
        action->trigger();
        QCOMPARE(answers.titles(), QStringList({"Empty Circuit"}));
        QCOMPARE(answers.shown.last().text,
                 QStringLiteral("It is not possible to create a sub-circuit with no elements.\n"
                                "Please construct a circuit before choosing to save it as a sub-circuit"));
    }

    void renaming_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("checkedAfter");
        QTest::newRow("new name exposes") << false << "Rload" << "Rload" << true;
        QTest::newRow("empty takes the proposal back") << false << "" << "R1_r" << false;
        QTest::newRow("empty keeps an exposed item exposed") << true << "" << "R1_r" << true;
        QTest::newRow("the proposal itself exposes nothing") << false << "R1_r" << "R1_r" << false;
    }
    // Feeds the typed text to the tree's delegate as if an edit had been finished. A new name
    // ticks the item, an empty text brings back the proposal without touching the tick, and the
    // unchanged proposal does nothing.
    void renaming()
    {
        QFETCH(bool, checked);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(bool, checkedAfter);
        Circuit c;
        Wizard wz(c.w);
        QTreeWidgetItem* item = wz.param("R1_r");
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
        QLineEdit editor(typed);
        wz.params()->setCurrentItem(item);
        // The delegate works on model indexes, and making the item current is how its index is
        // obtained here.
        const QModelIndex index = wz.params()->currentIndex();
        wz.params()->itemDelegate()->setModelData(&editor, wz.params()->model(), index);
        QCOMPARE(item->text(0), text);
        QCOMPARE(item->checkState(0) == Qt::Checked, checkedAfter);
        // The delegate of the other tree is the same kind.
        QVERIFY(dynamic_cast<ItemDelegate*>(wz.outvars()->itemDelegate()));
    }

    // One long sequence: each step starts from the groups the last one left, so steps cannot be
    // moved or dropped on their own.
    void grouping()
    {
        Circuit c;
        Wizard wz(c.w);
        MenuResponder answers;
        QTreeWidget* tree = wz.params();
        wz.dialog.resize(1000, 710);
        wz.dialog.show();
        // Brings up the page with the trees. The signal is raised by hand because setting the
        // combo box's index from code does not emit activated.
        QMetaObject::invokeMethod(wz.d()->panelComboBox, "activated", Q_ARG(int, 1));
        // The menu over a selection: the entries it offered, the one chosen.
        auto menuOn = [&](const QList<QTreeWidgetItem*>& items, const QString& choice = QString()) {
            tree->clearSelection();
            for (QTreeWidgetItem* i : items)
                i->setSelected(true);
            // The marker is replaced when a menu opens, so finding it afterwards means none did.
            answers.offered = QStringList({"<no menu>"});
            answers.menuChoices = choice.isEmpty() ? QStringList() : QStringList(choice);
            // The point is the same each time, so the entries offered depend on the selection and
            // not on where the click falls.
            QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(5, 5), tree->viewport()->mapToGlobal(QPoint(5, 5)));
            QCoreApplication::sendEvent(tree->viewport(), &ev);
            return answers.offered;
        };
        auto group = [](QTreeWidgetItem* i) { return i->data(0, Data::GroupRole); };
        QTreeWidgetItem* r1 = wz.param("R1_r");
        QTreeWidgetItem* r2 = wz.param("R2_r");
        QTreeWidgetItem* cc = wz.param("C1_c");
        QTreeWidgetItem* v0 = wz.param("C1_v0");

        QCOMPARE(menuOn({r1, r2}, QStringLiteral("Group")), QStringList({"Group"}));
        QCOMPARE(menuOn({cc, v0}, QStringLiteral("Group")), QStringList({"Group"}));
        for (QTreeWidgetItem* i : {r1, r2, cc, v0})
            QCOMPARE(i->checkState(0), Qt::Checked);
        // Each new group takes the next number: R1_r and R2_r get 1, C1_c and C1_v0 get 2.
        // Grouping also ticked all four, though none was ticked before.
        QCOMPARE(QList<QVariant>({group(r1), group(r2), group(cc), group(v0)}), QList<QVariant>({1, 1, 2, 2}));
        QCOMPARE(menuOn({cc}, QStringLiteral("Ungroup")), QStringList({"Ungroup"}));
        QVERIFY(!group(cc).isValid());
        // A single item without a group has nothing to group with and nothing to leave.
        QCOMPARE(menuOn({cc}), QStringList({"<no menu>"}));
        // A grouped item in the selection takes the others into its group.
        QCOMPARE(menuOn({cc, r1}, QStringLiteral("Group")), QStringList({"Group"}));
        QCOMPARE(group(cc), QVariant(1));
        // Still 3: groups 1 and 2 were new, while C1_c joining group 1 used up no number.
        QCOMPARE(wz.d()->groupCounter, 3);

        // Only top-level and group items: they are let go, and Group alone is offered.
        QTreeWidgetItem* top = wz.params()->topLevelItem(0);
        QCOMPARE(menuOn({top, top->child(0)}), QStringList({"Group"}));
        QVERIFY(!top->isSelected() && !top->child(0)->isSelected());

        // The members of the current item's group turn cyan, the rest stay white.
        tree->setCurrentItem(r1);
        auto colours = [&]() {
            QStringList out;
            for (QTreeWidgetItem* i : {r1, r2, cc, v0})
                out << i->background(0).color().name();
            return out;
        };
        // R1_r is current and stays white itself. R2_r and C1_c share its group 1 and turn cyan;
        // C1_v0 is in group 2.
        QCOMPARE(colours(), QStringList({"#ffffff", "#00ffff", "#00ffff", "#ffffff"}));

        // A click that unchecks a grouped item takes it out of its group; the slot runs
        // queued, after the tree has handled the click.
        cc->setCheckState(0, Qt::Unchecked);
        const QPoint at = tree->visualItemRect(cc).center();
        QMouseEvent release(QEvent::MouseButtonRelease, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        // A release without a press does not change the tick, so the box was cleared by hand above
        // and this event just starts the dialog's handling.
        QCoreApplication::sendEvent(tree->viewport(), &release);
        // Still grouped right after the event; the group goes once the event loop has run the
        // queued slot.
        QCOMPARE(group(cc), QVariant(1));
        QCoreApplication::processEvents();
        QVERIFY(!group(cc).isValid());
        // All four are white again, although R1_r and R2_r still share group 1.
        QCOMPARE(colours(), QStringList({"#ffffff", "#ffffff", "#ffffff", "#ffffff"}));
        QCOMPARE(group(r2), QVariant(1)); // checked members keep theirs
    }

    void panelSwitch()
    {
        Circuit c;
        Wizard wz(c.w);
        const QList<QAction*> actions = wz.d()->ui.subCircuitViewTools->actions();
        QStringList designerTools;
        // The combo box's own action is left out, as it has to stay enabled on both pages or there
        // would be no way back.
        for (QAction* a : actions)
            if (!a->isSeparator() && a != wz.d()->panelComboBoxAction)
                designerTools << a->text();
        QCOMPARE(designerTools, QStringList({"Zoom In", "Zoom Out", "Zoom Fit", "Zoom One", "Resize", "Select Image"}));
        QCOMPARE(wz.d()->panelComboBox->count(), 2);
        QCOMPARE(wz.d()->panelComboBox->itemText(1), QStringLiteral("Outvar/Parameter Selection"));
        // Page 1 first and then 0, so the designer's tools are seen going off and coming on again.
        for (int index : {1, 0}) {
            QMetaObject::invokeMethod(wz.d()->panelComboBox, "activated", Q_ARG(int, index));
            QCOMPARE(wz.d()->ui.stackedWidget->currentIndex(), index);
            for (QAction* a : actions)
                if (!a->isSeparator() && a != wz.d()->panelComboBoxAction)
                    QCOMPARE(a->isEnabled(), index == 0);
        }
    }
};

// Gives the test a main function with a QApplication, which its widgets need.
QTEST_MAIN(TestSubCircuitSave)
#include "tst_subcircuitsave.moc"
