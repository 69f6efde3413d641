// Building the internal circuit from the subcircuit file, unique names, recursion,
// the exposed parameters as editable properties and the exposed output variables.
#include "SubcircuitFixtures.h"

#include "CCircuitOutputVariable.h"

#include <IPropertyEditor.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

using namespace SubcircuitFixtures;

namespace
{
// Two resistors R1 (ID 0) and R2 (ID 1) in series between the ports in and out.
Document divider()
{
    // The third item of a port is an element ID and the fourth names a caption and a terminal, so
    // in reaches R1.p and out reaches R2.n. The node mid refers to elements by ID too, not by
    // their place in the list. Tests append elements from ID 2 up so that these references stay
    // valid.
    Document doc;
    doc.elements = {{"resistor.ece", 0, "R1"}, {"resistor.ece", 1, "R2"}};
    doc.nodes = {{"mid", {{0, "n"}, {1, "p"}}}};
    doc.ports = {{"in", "e", 0, "R1_p"}, {"out", "e", 1, "R2_n"}};
    return doc;
}

// Lists captions in the order of the circuit's elements, this level only, so a test can check
// naming and order in one comparison.
QStringList captionsOf(ICircuit* c)
{
    QStringList out;
    for (int i = 0; i < c->elementCount(); ++i)
        out << c->element(i)->elementCaption();
    return out;
}

// Every internal caption and node name, through every depth.
void namesOf(ICircuit* c, QStringList& captions, QStringList& nodes)
{
    // Appends to both lists without clearing them, so one pair can gather the names of several
    // elements. Nodes of this level go in before those of nested elements, and the recursion ends
    // where fromElement gives null, which is an element that is not a subcircuit.
    for (int i = 0; i < c->nodeCount(); ++i)
        nodes << c->node(i)->nodeName();
    for (int i = 0; i < c->elementCount(); ++i) {
        captions << c->element(i)->elementCaption();
        if (CSubCircuit* sub = CSubCircuit::fromElement(c->element(i)))
            namesOf(sub, captions, nodes);
    }
}

// A minimal property handle for the editor notifications: it carries the object, the property
// index and the name, and leaves the value and the editor empty. The tests keep it on the stack
// across both notifications, so it must outlive the second one.
class Item : virtual public IProperty
{
public:
    // The name is copied into a byte array, so the pointer that name() returns stays valid as long
    // as the item lives, whatever happens to the caller's text.
    Item(QObject* o, int index, const char* name) : m_object(o), m_index(index), m_name(name) {}
    // Always answers false: a null out ends the expression at once, and otherwise the null just
    // assigned converts to false. The caller's pointer is thus cleared rather than left unset.
    bool queryInterface(const QString&, void** out) override { return out && (*out = nullptr); }
    // Refuses to delete itself, since the tests own the item as a local variable.
    bool destroySelf() override { return false; }
    const char* name() const override { return m_name.constData(); }
    QString propertyName() const override { return QString::fromLatin1(m_name); }
    int editablePropertyIndex() const override { return m_index; }
    int qtPropertyIndex() const override { return -1; }
    QString group() const override { return QString(); }
    QObject* object() const override { return m_object; }
    QVariant value() const override { return QVariant(); }
    IPropertyEditor* propertyEditor() const override { return nullptr; }

private:
    QObject* m_object;
    int m_index;
    QByteArray m_name;
};

// Returns the text the element writes for one of its exposed output variables, here called vout
// unless told otherwise. An empty result means the element wrote nothing at all, which the tests
// tell apart from an error text or a remark line.
QString statement(CSubCircuit* e, const QString& variable, const QString& name = QStringLiteral("vout"))
{
    CCircuitOutputVariable v(nullptr, 2, e, nullptr, nullptr, variable);
    v.setOutputVariableName(name);
    QString text;
    QTextStream out(&text);
    e->writeOutputVariableStatement(out, &v);
    out.flush();
    return text;
}
} // namespace

// Each test describes a file as a Document, registers it with define, builds the element with make
// and then inspects the result. A fresh Session per run keeps circuits and descriptors apart, but
// the element counter is static and carries over between tests. A failing QVERIFY or QCOMPARE
// returns from the function it stands in, so later lines may rely on the checks before them.
class TestSubCircuitLoad : public QObject
{
    Q_OBJECT

private slots:
    void elementsAndNodes()
    {
        Session s;
        Document doc = divider();
        // ID 2 has a type that cannot be created and is left out. The capacitor keeps ID 3
        // although it becomes the third element, at index 2, so lookup by ID and by index part
        // ways from here on.
        doc.elements << Element{"nosuch.ece", 2} << Element{"capacitor.ece", 3, "C1"};
        // A node needs two terminals that exist. The node single has one, and gone has one left
        // because there is no element 9, so neither is built. The node third loses only 7.x and
        // keeps three.
        doc.nodes << Node{"single", {{0, "p"}}} << Node{"gone", {{9, "p"}, {1, "n"}}}
                  << Node{"third", {{3, "p"}, {3, "n"}, {7, "x"}, {0, "p"}}};
        s.define(doc, QStringLiteral("filter.subckt"));
        // The counter is shared by all subcircuit elements, so it must be reset before make for
        // the exact caption checked below to hold.
        CSubCircuit::elementCounter() = 0;
        CSubCircuit* e = s.make(QStringLiteral("filter.subckt"));
        QVERIFY(e);
        // The element is never placed in a circuit here, so the test has to free it, also when a
        // check returns early.
        std::unique_ptr<CSubCircuit> owner(e);
        QCOMPARE(e->elementCaption(), QStringLiteral("filter_subckt$0"));
        QCOMPARE(e->elementCount(), 3);
        // Internal captions are numbered by type, hence resistors 0 and 1 and then capacitor 0.
        // The saved captions R1 and C1 are not used for this; the original stays available as a
        // dynamic property.
        QCOMPARE(captionsOf(e), (QStringList{"resistor_ece$0", "resistor_ece$1", "capacitor_ece$0"}));
        // The two lookups meet here: ID 3 is found at index 2, while ID 2 finds nothing even
        // though three elements exist.
        QCOMPARE(e->circuitElement(3), e->element(2));
        QVERIFY(!e->circuitElement(2));
        QCOMPARE(e->element(0)->containerObject()->property("__OriginalElementCaption__").toString(), QStringLiteral("R1"));
        QCOMPARE(e->element(2)->containerObject()->property("_UniqueId_").toInt(), 3);
        // mid, and third whose third terminal is missing: both finished and named.
        QCOMPARE(e->nodeCount(), 2);
        // Saved node names get a number as well, so that two elements built from one file do not
        // share a node name.
        QCOMPARE(e->node(0)->nodeName(), QStringLiteral("mid$0"));
        QCOMPARE(e->node(1)->elementNodeCount(), 3);
        // The port in binds to R1.p, which the node third holds: the port's name is the node's.
        QCOMPARE(e->propertyName(1), QStringLiteral("in"));
        // One name is read in four places: the port property, the node, and the terminals R1.p and
        // C1.p that the node joins. They have to agree, or the netlist would split one connection
        // into several.
        QCOMPARE(e->node(1)->nodeName(), e->propertyValue(1).toString());
        QCOMPARE(Session::nodeNameOf(e->element(0), "p"), e->propertyValue(1).toString());
        QCOMPARE(Session::nodeNameOf(e->element(2), "p"), e->propertyValue(1).toString());

        s.define(divider(), QStringLiteral("amp.subckt"));
        std::unique_ptr<CSubCircuit> amp(s.make(QStringLiteral("amp.subckt")));
        // The number goes on from 0 to 1 although the type differs, so subcircuit captions count
        // across types, unlike the internal ones above.
        QCOMPARE(amp->elementCaption(), QStringLiteral("amp_subckt$1"));
    }

    void globalsAndParameters()
    {
        Session s;
        Document doc = divider();
        // Without ports the property list holds parameters alone, so the indexes used below start
        // at the first parameter.
        doc.ports.clear();
        // The items are element ID, kind, exposed name, internal property, saved value and group.
        // p2 and p4 share group 4 but sit on different elements, R2 and R1, which is what the
        // relay check further down needs.
        doc.parameters = {{0, "rparams", "p1", "r", "1", "0"},     {1, "rparams", "p2", "r", "2", "4"},
                          {0, "rparams", "p3", "nosuch", "3", ""}, {0, "rparams", "p4", "r", "4", "4"},
                          {1, "rparams", "p5", "r", "5", "2"},     {1, "rparams", "p6", "r", "6", "-1"},
                          {5, "rparams", "p7", "r", "7", "0"}};
        s.define(doc, QStringLiteral("params.subckt"));
        // The global variables are put into the XML as text, and the result is registered under a
        // type name of its own, so it is globals.subckt and not params.subckt that is built.
        QByteArray xml = doc.toXml(s.xml());
        // Global variables: "real", "int" and none.
        xml.replace("<CircuitInfo>", "<CircuitInfo><GlobalVariables><GlobalVariable Name=\"a\" Type=\"real\" Value=\"1\"/>"
                                     "<GlobalVariable Name=\"b\" Type=\"int\" Value=\"2\"/><GlobalVariable Name=\"c\" Value=\"x\"/>"
                                     "</GlobalVariables>");
        s.dict()->registerDesc(new CSubCircuitDesc(ZefTest::writeFile(s.dir.path(), QStringLiteral("globals.subckt"), xml)));
        std::unique_ptr<CSubCircuit> e(s.make(QStringLiteral("globals.subckt")));
        QCOMPARE(e->globalVariableCount(), 3);
        // Only the type "real" counts as real; "int" and a missing type both give false.
        QVERIFY(e->globalVariableIsReal(0) && !e->globalVariableIsReal(1) && !e->globalVariableIsReal(2));
        QCOMPARE(e->globalVariableValue(QStringLiteral("b")).toString(), QStringLiteral("2"));
        QStringList order, groups;
        for (int i = 0; i < e->propertyCount(); ++i) {
            order << e->propertyName(i);
            groups << e->propertyGroup(i);
        }
        // Grouped parameters come first and the rest follow in file order. Groups are numbered as
        // they are first met, not by their saved number: group 4 turns into Group 1 and group 2
        // into Group 2. p6 with group -1 is not listed at all.
        QCOMPARE(order, (QStringList{"p2", "p4", "p5", "p1", "p3", "p7"}));
        QCOMPARE(groups, (QStringList{"rparams - Group 1", "rparams - Group 1", "rparams - Group 2", "rparams", "rparams",
                                      "rparams"}));
        // p4 reads its own saved 4 and not the 2 of p2: members of a group may differ until one of
        // them is written.
        QCOMPARE(e->propertyValue(1).toString(), QStringLiteral("4"));

        // The group relay writes every member's internal property.
        auto* r1 = qobject_cast<IEditableProperties*>(e->circuitElement(0)->containerObject());
        auto* r2 = qobject_cast<IEditableProperties*>(e->circuitElement(1)->containerObject());
        // Looks up the index of the internal property r by name, since its position depends on the
        // resistor's description. The same index serves for r2 because both elements are of one
        // type. It is -1 if the property is absent, which the next check catches.
        const int r1r = CSubCircuitElementNode::nodesPropertyOf(r1, QStringLiteral("p")) >= 0 ? [&] {
            for (int i = 0; i < r1->propertyCount(); ++i)
                if (r1->propertyName(i) == QLatin1String("r"))
                    return i;
            return -1;
        }() : -1;
        QVERIFY(r1r >= 0);
        QStringList emitted;
        connect(e.get(), &CSubCircuit::propertyChanged, this, [&](QString p) { emitted << p; });
        // Writing p2 at index 0 carries the 5 over to p4 at index 1, with one signal for each.
        // Both resistors take the value, as p2 stands for R2 and p4 for R1.
        e->setPropertyValue(0, QStringLiteral("5"));
        QCOMPARE(emitted, (QStringList{"p2", "p4"}));
        QCOMPARE(e->propertyValue(1).toString(), QStringLiteral("5"));
        QCOMPARE(r1->propertyValue(r1r).toString(), QStringLiteral("5"));
        QCOMPARE(r2->propertyValue(r1r).toString(), QStringLiteral("5"));
        // p3 names no property of R1 and p7 no element: the value stays with the parameter.
        e->setPropertyValue(4, QStringLiteral("9"));
        // Neither write has a target inside the circuit, so R1 still reads 5 afterwards. The write
        // to p1 at index 3 then changes R1 to 7, which shows that an ungrouped parameter still
        // gets through.
        e->setPropertyValue(5, QStringLiteral("8"));
        QCOMPARE(r1->propertyValue(r1r).toString(), QStringLiteral("5"));
        e->setPropertyValue(3, QStringLiteral("7"));
        QCOMPARE(r1->propertyValue(r1r).toString(), QStringLiteral("7"));
        // An index past the end gives a valid variant holding an empty string, not an invalid
        // variant, and a negative index gives an empty name. Neither may reach into the list.
        QCOMPARE(e->propertyValue(99), QVariant(QString()));
        QVERIFY(e->propertyName(-1).isEmpty());
        QCOMPARE(e->propertyValueFromString(0, QStringLiteral("x")), QVariant(QStringLiteral("x")));
    }

    // Saved node names come out unique: e$3, out and e$5 give e$<i>, out$<j>, e$<k>.
    void uniqueNames()
    {
        Session s;
        Document inner = divider();
        inner.elements << Element{"resistor.ece", 2, "R3"} << Element{"resistor.ece", 3, "R4"};
        // This assignment replaces the node mid of the divider. Two of the new names already look
        // numbered and one does not, so both forms go through the renaming.
        inner.nodes = {{"e$3", {{0, "n"}, {1, "p"}}}, {"out", {{1, "n"}, {2, "p"}}}, {"e$5", {{2, "n"}, {3, "p"}}}};
        s.define(inner, QStringLiteral("inner.subckt"));
        Document outer = divider();
        outer.elements << Element{"inner.subckt", 2, "X1"};
        outer.nodes << Node{"out", {{1, "n"}, {2, "in"}}};
        s.define(outer, QStringLiteral("outer.subckt"));

        ICircuitElement* a = s.create(QStringLiteral("resistor.ece"));
        ICircuitElement* b = s.create(QStringLiteral("resistor.ece"));
        s.circuit()->addElement(a);
        s.circuit()->addElement(b);
        ICircuitNode* n = s.solver()->makeConnection(a->elementNode("p"), b->elementNode("p"));
        // Takes out$0 in the placing circuit beforehand. Numbering that looked only at internal
        // nodes would hand out this name again, and the check below would find it.
        n->setNodeName(QStringLiteral("out$0"));
        QList<CSubCircuit*> made;
        // Two elements of one type and a third that nests the same type again make clashes likely.
        // Each is placed before the next is made.
        for (const char* type : {"inner.subckt", "inner.subckt", "outer.subckt"}) {
            made << s.make(QLatin1String(type));
            s.circuit()->addElement(made.last());
        }
        QStringList captions, nodes;
        for (CSubCircuit* e : made)
            namesOf(e, captions, nodes);
        // A set drops duplicates, so equal sizes mean that no name occurs twice. The lists hold 4
        // + 4 + 7 captions and 3 + 3 + 5 nodes, the last figure of each counting the nested
        // element's own.
        QCOMPARE(QSet<QString>(captions.begin(), captions.end()).size(), captions.size());
        QCOMPARE(QSet<QString>(nodes.begin(), nodes.end()).size(), nodes.size());
        QVERIFY(!nodes.contains(QStringLiteral("out$0")));
        // Only the part before the dollar sign is compared: e$3 keeps its stem e while its number
        // is chosen anew. A name like e$3$0 would pass this too, but the names must also differ
        // between the two elements, as checked next.
        QCOMPARE(made.at(0)->node(0)->nodeName().section(QLatin1Char('$'), 0, 0), QStringLiteral("e"));
        QCOMPARE(made.at(0)->node(2)->nodeName().section(QLatin1Char('$'), 0, 0), QStringLiteral("e"));
        QVERIFY(made.at(0)->node(0)->nodeName() != made.at(1)->node(0)->nodeName());
        // The nested element's port joins the outer internal node and counts it.
        CSubCircuit* nested = CSubCircuit::fromElement(made.at(2)->circuitElement(2));
        QVERIFY(nested);
        QCOMPARE(nested->connectionCount(), 1);
        // The parent of a nested element is the outer element, which is itself a circuit, and not
        // the solver's circuit. The cast gives both sides of the comparison the same type.
        QCOMPARE(nested->parentCircuit(), static_cast<ICircuit*>(made.at(2)));
        QVERIFY(nested->elementCaption().startsWith(QLatin1String("inner_subckt$")));
    }

    void recursion_data()
    {
        QTest::addColumn<QString>("chain");
        // Each letter is a file, and each file holds the next one, the last holding the first. The
        // chain "a" is direct recursion, "ab" goes through a second file.
        QTest::newRow("a holds a") << "a";
        QTest::newRow("a holds b holds a") << "ab";
    }

    void recursion()
    {
        QFETCH(QString, chain);
        Session s;
        for (int i = 0; i < chain.size(); ++i) {
            Document doc = divider();
            // The modulo closes the ring. For "a" the next index is (0 + 1) % 1 = 0, so a holds a;
            // for "ab" file a holds b, and b holds index (1 + 1) % 2 = 0, which is a.
            const QString next = chain.at((i + 1) % chain.size()) + QStringLiteral(".subckt");
            doc.elements << Element{next, 2, "X1"};
            doc.nodes << Node{"x", {{1, "n"}, {2, "in"}}};
            s.define(doc, chain.at(i) + QStringLiteral(".subckt"));
        }
        // Must be in place before make, because the warning comes while the internal circuit is
        // built.
        ZefTest::WarningCollector warnings(true);
        std::unique_ptr<CSubCircuit> e(s.make(QStringLiteral("a.subckt")));
        QVERIFY(e);
        // Exactly one warning: the build stops at the first repeated type instead of descending
        // again, and still returns a usable element.
        QCOMPARE(warnings.matching({"a.subckt", "leaves out", "contain itself"}).count(), 1);
        // The mark for a type under construction has to be gone once make returns.
        QVERIFY(!CSubCircuit::isBeingBuilt(QStringLiteral("a.subckt")));
        if (chain == QLatin1String("a")) {
            QCOMPARE(e->elementCount(), 2);
        } else {
            // Here a keeps its nested b, and b is the one that lost its element X1, leaving its
            // two resistors. The chain is cut where a type returns, not where it first nests.
            CSubCircuit* b = CSubCircuit::fromElement(e->circuitElement(2));
            QVERIFY(b);
            QCOMPARE(b->elementCount(), 2);
            QCOMPARE(warnings.messages.filter(QStringLiteral("b.subckt")).count(), 1);
        }
    }

    // Editors offer the placing circuit's global variables by kind.
    void editors()
    {
        Session s;
        Document doc = divider();
        // One parameter of each kind, plus g1 with a group number. That exposed name equals a
        // global variable's name on purpose or not makes no difference: the map below finds
        // properties, the boxes list variables.
        doc.parameters = {{0, "rparams", "r", "r", "1"}, {0, "iparams", "n", "order", "1"}, {0, "stparams", "v", "v0", "0"},
                          {1, "rparams", "g1", "r", "1", "3"}};
        s.define(doc, QStringLiteral("ed.subckt"));
        CSubCircuit* e = s.make(QStringLiteral("ed.subckt"));
        s.circuit()->addGlobalVariable(QStringLiteral("g1"), QStringLiteral("1"), true);
        s.circuit()->addGlobalVariable(QStringLiteral("g2"), QStringLiteral("2"), false);
        qobject_cast<ICircuitStringGlobalVariableSupport*>(s.circuit()->containerObject())
            ->addStringGlobalVariable(QStringLiteral("s"), QStringLiteral("t"));
        // Indexes are looked up by name because grouping and ports shift the order of the
        // properties.
        QMap<QString, int> index;
        for (int i = 0; i < e->propertyCount(); ++i)
            index.insert(e->propertyName(i), i);
        // The choices come from the circuit the element is placed in. Without one the editor is
        // still created, only with an empty list.
        std::unique_ptr<QWidget> none(e->createEditor(index["r"]));
        QCOMPARE(qobject_cast<QComboBox*>(none.get())->count(), 0); // not placed yet
        // From here on the circuit holds the element. Editors have to be created after this call
        // to offer its variables.
        s.circuit()->addElement(e);
        QVERIFY(e->hasEditor(index["r"]) && e->hasEditor(index["n"]));
        // Real and integer parameters get an editor; the string parameter, the grouped one and the
        // port do not, and createEditor gives null for them as seen with v.
        QVERIFY(!e->hasEditor(index["v"]) && !e->hasEditor(index["g1"]) && !e->hasEditor(index["in"]));
        QVERIFY(!e->createEditor(index["v"]));
        std::unique_ptr<QWidget> re(e->createEditor(index["r"]));
        std::unique_ptr<QWidget> ie(e->createEditor(index["n"]));
        auto* rc = qobject_cast<QComboBox*>(re.get());
        auto* ic = qobject_cast<QComboBox*>(ie.get());
        QVERIFY(rc && ic && rc->isEditable());
        // The real parameter is offered g1 alone, the variable added as real. The integer one gets
        // g2, which is not real, and after it the string variable s.
        QCOMPARE(rc->count(), 1);
        QCOMPARE(rc->itemText(0), QStringLiteral("g1"));
        QCOMPARE(ic->count(), 2);
        QCOMPARE((QStringList{ic->itemText(0), ic->itemText(1)}), (QStringList{"g2", "s"}));
        e->setEditorValue(index["n"], ic, QStringLiteral("s"));
        QCOMPARE(ic->currentIndex(), 1);
        QCOMPARE(e->editorValue(index["n"], ic).toString(), QStringLiteral("s"));
        // This value is no item of the list, so it has to survive as free text in the editable
        // box. The s set before it was item 1 and moved the current index instead.
        e->setEditorValue(index["r"], rc, QStringLiteral("4.7k"));
        QCOMPARE(e->editorValue(index["r"], rc).toString(), QStringLiteral("4.7k"));
        QVERIFY(!e->editorValue(index["v"], rc).isValid());
    }

    // A value with inner white space is refused when its editor closes: the box, and
    // the value held when the editor opened comes back, internal element included.
    void whiteSpaceRefused_data()
    {
        QTest::addColumn<QString>("edited");
        QTest::addColumn<bool>("refused");
        QTest::newRow("inner space") << "10 k" << true;
        QTest::newRow("spaces at the ends") << " 10k " << false;
    }

    void whiteSpaceRefused()
    {
        QFETCH(QString, edited);
        QFETCH(bool, refused);
        Session s;
        Document doc = divider();
        doc.parameters = {{0, "rparams", "r", "r", "1k"}};
        s.define(doc, QStringLiteral("ws.subckt"));
        std::unique_ptr<CSubCircuit> e(s.make(QStringLiteral("ws.subckt")));
        // With no group in use the parameter follows the ports, so it is the last property.
        const int i = e->propertyCount() - 1;
        // Differs from the saved 1k, so that a refusal can be seen to restore the value held when
        // the editor opened and not the one from the file.
        e->setPropertyValue(i, QStringLiteral("2k"));
        Item item(e.get(), i, "r");
        ZefTest::ScriptedResponder answers;
        // The order matters: the first notification comes while 2k is held, the edit is then
        // accepted for the moment, and only the closing notification judges it.
        e->editorCreatedNotification(&item, nullptr);
        e->setPropertyValue(i, edited);
        e->editorAboutToDestroyNotification(&item, nullptr);
        QCOMPARE(answers.titles(), refused ? QStringList{"Invalid Property Value"} : QStringList());
        if (refused)
            QCOMPARE(answers.shown.first().text,
                     QStringLiteral("Property \"r\" of \"%1\" cannot have a value with spaces in it. Hence \"10 k\" is "
                                    "not a valid value.\n\nPlease specify a valid value.")
                         .arg(e->elementCaption()));
        // An accepted value is kept exactly as typed: " 10k " is not trimmed.
        const QString kept = refused ? QStringLiteral("2k") : edited;
        QCOMPARE(e->propertyValue(i).toString(), kept);
        auto* r1 = qobject_cast<IEditableProperties*>(e->circuitElement(0)->containerObject());
        for (int k = 0; k < r1->propertyCount(); ++k)
            if (r1->propertyName(k) == QLatin1String("r"))
                QCOMPARE(r1->propertyValue(k).toString(), kept);
    }

    // One rule for node names, on an element's terminal and on a subcircuit element's
    // port: inner white space is refused when the editor closes and the name held before
    // comes back; a blank name is refused at once and told then; blanks at the ends stay.
    void nodeNameRule_data()
    {
        QTest::addColumn<bool>("port");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("box");
        const QList<QStringList> names = {{"inner blank", "a b", "spaces in it"}, {"tab", "a\tb", "spaces in it"},
                                          {"blanks at the ends", " a ", ""},       {"blank", "   ", "cannot be empty"},
                                          {"empty", "", "cannot be empty"},        {"plain", "a", ""}};
        // Six names for two kinds of owner give twelve rows, so terminal and port are held to the
        // same outcome. The third item is a fragment of the expected message, and an empty one
        // means no box.
        for (bool port : {false, true})
            for (const QStringList& n : names)
                QTest::newRow(qPrintable((port ? "port, " : "terminal, ") + n[0])) << port << n[1] << n[2];
    }
    void nodeNameRule()
    {
        QFETCH(bool, port);
        QFETCH(QString, edited);
        QFETCH(QString, box);
        Session s;
        s.define(divider(), QStringLiteral("names.subckt"));
        std::unique_ptr<CSubCircuit> e(s.make(QStringLiteral("names.subckt")));
        ICircuitElement* r1 = e->element(0);
        // A port is a property of the subcircuit element, a terminal one of R1 itself. Both are
        // reached through the same two interfaces, so the steps below need no further distinction.
        QObject* owner = port ? static_cast<QObject*>(e.get()) : r1->containerObject();
        auto* props = qobject_cast<IEditableProperties*>(owner);
        auto* notes = qobject_cast<IPropertyEditorNotifications*>(owner);
        QVERIFY(props && notes);
        const QByteArray name = port ? "in" : "p";
        int i = 0;
        while (i < props->propertyCount() && props->propertyName(i) != QLatin1String(name))
            ++i;
        QVERIFY(i < props->propertyCount());
        const QString before = props->propertyValue(i).toString();
        Item item(owner, i, name.constData());
        ZefTest::ScriptedResponder answers;
        // Blank names also log a warning as they are set, so the expectation must be registered
        // first. QTest fails a run in which an expected message never comes, hence the condition.
        if (edited.trimmed().isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be empty"));
        notes->editorCreatedNotification(&item, nullptr);
        props->setPropertyValue(i, edited);
        notes->editorAboutToDestroyNotification(&item, nullptr);
        QStringList texts;
        for (const Zef::PromptRecord& shown : answers.shown)
            texts << shown.text;
        QCOMPARE(texts.size(), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty())
            QVERIFY2(texts.first().contains(box), qPrintable(texts.first()));
        // Whichever way a name is refused, at once or on closing, the earlier one is back by now.
        // Accepted names keep their outer blanks.
        QCOMPARE(props->propertyValue(i).toString(), box.isEmpty() ? edited : before);
        // The port and the terminal it stands for keep one name.
        if (port)
            QCOMPARE(Session::nodeNameOf(r1, "p"), props->propertyValue(i).toString());
    }

    // The exposed output variables, three levels deep.
    void outputVariables()
    {
        Session s;
        Document c = divider();
        // Exposes the variable i of R2 as y. In b the name x stands for this y, and in a the name
        // deep stands for x, so deep ends at R2 inside the innermost element.
        c.outputVariables = {{1, "y", "", "i"}};
        s.define(c, QStringLiteral("c.subckt"));
        Document b = divider();
        b.elements << Element{"c.subckt", 2};
        b.outputVariables = {{2, "x", "", "y"}, {2, "bad", "", "nosuch"}};
        s.define(b, QStringLiteral("b.subckt"));
        Document a = divider();
        a.elements << Element{"b.subckt", 2} << Element{"capacitor.ece", 3};
        // The name vr is listed twice, and the checks below expect the first entry, v, to win. The
        // entries err and nope fail at different depths: bad exists in b but leads nowhere in c,
        // while nothing is unknown to b itself.
        a.outputVariables = {{0, "vr", "", "v"},  {0, "vr", "", "i"},   {2, "deep", "", "x"}, {2, "err", "", "bad"},
                             {3, "empty", "", ""}, {9, "lost", "", "v"}, {2, "nope", "", "nothing"}};
        s.define(a, QStringLiteral("a.subckt"));
        std::unique_ptr<CSubCircuit> e(s.make(QStringLiteral("a.subckt")));
        CSubCircuit* eb = CSubCircuit::fromElement(e->circuitElement(2));
        CSubCircuit* ec = CSubCircuit::fromElement(eb->circuitElement(2));
        QVERIFY(eb && ec);
        QCOMPARE(statement(e.get(), QStringLiteral("vr")), QStringLiteral("vout=v_of_") + e->circuitElement(0)->elementCaption());
        QCOMPARE(statement(e.get(), QStringLiteral("deep")), QStringLiteral("vout=i_of_") + ec->circuitElement(1)->elementCaption());
        // A name that cannot be followed through a nested subcircuit gives an error text. One
        // whose element does not exist, such as lost with ID 9, gives a remark line instead, and a
        // name that is not exposed gives no output.
        QCOMPARE(statement(e.get(), QStringLiteral("err")), QStringLiteral("vout=Error!!!"));
        QCOMPARE(statement(e.get(), QStringLiteral("nope")), QStringLiteral("vout=Error!!!"));
        QCOMPARE(statement(e.get(), QStringLiteral("empty")), QStringLiteral("# information about this out-var not available!"));
        QCOMPARE(statement(e.get(), QStringLiteral("lost")), QStringLiteral("# information about this out-var not available!"));
        QCOMPARE(statement(e.get(), QStringLiteral("unknown")), QString());
        QCOMPARE(e->resolveOutputVariable(0), QString());
        QCOMPARE(e->resolveOutputVariable(99), QString());
        QString part;
        QTextStream out(&part);
        e->writeOutputVariablesPart(out, nullptr);
        QVERIFY(part.isEmpty());
        s.circuit()->addElement(e.get());
        // Clearing the internal circuit also drops the exposed variables, so vr, which worked
        // above, now writes nothing.
        e->clearCircuit();
        QCOMPARE(statement(e.get(), QStringLiteral("vr")), QString());
        s.circuit()->removeElement(e.get());
        Session::flush();
        // The flush has already deleted the removed element, so the pointer must give up ownership
        // without freeing it again. It is not to be dereferenced after the flush.
        e.release();
    }
};

// The class above uses Q_OBJECT in a source file, so the moc output has to be included at the end,
// after the class is complete.
ZEFTEST_MAIN(TestSubCircuitLoad)
#include "tst_subcircuitload.moc"
