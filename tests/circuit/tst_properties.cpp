// The element's property faces: editors per group, editor values, text conversion,
// the saving rule, the white-space rule and picking control nodes and branches on
// a stand-in canvas.
#include "ControlBranchesEditor.h"
#include "ControlNodesEditor.h"
#include "FactoryFixture.h"

#include <ICircuitEditor.h>
#include <IPropertyEditor.h>
#include <TestSupport.h>
#include <Zef/AbstractComponent.h>
#include <Zef/ComponentFactory.h>

#include <QComboBox>
#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPushButton>
#include <QSignalSpy>

using namespace FactoryFixture;

namespace
{
// The canvas as the picking editors see it: a view with "ReadOnly" that maps its
// items to elements and nodes.
class FakeCanvas : public QGraphicsView, virtual public ICircuitEditorExt
{
    Q_OBJECT
    Q_INTERFACES(ICircuitEditorExt)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)

public:
    // The 300 by 100 scene fits inside the fixed 320 by 120 view, so nothing scrolls and the items
    // stay within reach of simulated mouse presses.
    FakeCanvas()
    {
        setScene(&m_scene);
        m_scene.setSceneRect(0, 0, 300, 100);
        setFixedSize(320, 120);
    }
    QObject* containerObject() override { return this; }
    bool isReadOnly() const { return m_readOnly; }
    // Writes through the "ReadOnly" property land here too, and each one is recorded even when the
    // value does not change.
    void setReadOnly(bool on)
    {
        m_readOnly = on;
        readOnlyChanges.append(on);
    }

    // The scene owns the rectangle. The offset is in the rectangle itself, not in the item's
    // position, so its centre has to come from sceneBoundingRect: x = 20 gives the scene point
    // (30, 50).
    QGraphicsItem* addItem(qreal x)
    {
        auto* item = m_scene.addRect(x, 40, 20, 20);
        return item;
    }
    // Gives viewport coordinates, which is what a mouse press sent to viewport() expects.
    QPoint pointOf(QGraphicsItem* item) { return mapFromScene(item->sceneBoundingRect().center()); }

    // 1 for an item mapped to an element, 3 for one mapped to a circuit node and 0 for an item in
    // neither table.
    int typeOfItem(QGraphicsItem* item) const override
    {
        return elements.contains(item) ? 1 : nodes.contains(item) ? 3 : 0;
    }
    // An item that is not in the table gives null, because QHash::value returns a
    // default-constructed pointer.
    ICircuitElement* elementFromItem(QGraphicsItem* item) const override { return elements.value(item); }
    ICircuitElementNode* elementNodeFromItem(QGraphicsItem*) const override { return nullptr; }
    ICircuitNode* circuitNodeFromItem(QGraphicsItem* item) const override { return nodes.value(item); }
    // A reverse search through the values. It gives null for an element that is not shown, and
    // relies on one element having one item.
    QGraphicsItem* itemFor(ICircuitElement* e) override { return elements.key(e); }
    QGraphicsItem* itemFor(ICircuitElementNode*) override { return nullptr; }
    QGraphicsItem* itemFor(ICircuitNode* n) override { return nodes.key(n); }

    // The keys are items owned by the scene and the values belong to a solver, so nothing here is
    // owned. Empty both tables before clearing the scene, or the keys point to deleted items.
    QHash<QGraphicsItem*, ICircuitElement*> elements;
    QHash<QGraphicsItem*, ICircuitNode*> nodes;
    QList<bool> readOnlyChanges;

private:
    QGraphicsScene m_scene;
    bool m_readOnly = false;
};

// Exposes the canvas to the framework as its "controller".
class FakeCanvasComponent : public Zef::AbstractComponent
{
    Q_OBJECT

public:
    // Built on the first call and kept until the program ends. Each call returns the same object,
    // which lets registerCanvas reach the component the factory knows.
    static Zef::AbstractComponent* create()
    {
        static FakeCanvasComponent* c = new FakeCanvasComponent;
        return c;
    }
    // Only the last dotted part is compared, and the answer is still null while no canvas has been
    // set.
    QObject* fetchObject(const QString& name) const override
    {
        return name.section(QLatin1Char('.'), -1) == QLatin1String("controller") ? canvas : nullptr;
    }
    FakeCanvas* canvas = nullptr;
};

// Registers the component once and builds the canvas once; later calls return the same canvas. Its
// contents therefore carry over from test to test, and Scene has to reset them.
FakeCanvas* registerCanvas()
{
    Zef::ComponentFactory* factory = Zef::ComponentFactory::instance();
    if (!factory->findComponent(QStringLiteral("FakeCanvas"))) {
        factory->registerComponentInfo(QStringLiteral("FakeCanvas"), &FakeCanvasComponent::create,
                                       &FakeCanvasComponent::staticMetaObject);
        factory->createComponent(QStringLiteral("FakeCanvas"));
    }
    // create() returns its single object, so a canvas set here is the one fetchObject hands out.
    auto* component = static_cast<FakeCanvasComponent*>(FakeCanvasComponent::create());
    if (!component->canvas)
        component->canvas = new FakeCanvas;
    return component->canvas;
}

// A minimal property item: it answers with a real name and editable index, and the rest is empty
// or null. An index of -1 makes it look like a plain Qt property instead of one of the element's
// own.
class FakeItem : virtual public IProperty
{
public:
    FakeItem(const QByteArray& name, int index) : m_name(name), m_index(index) {}
    bool queryInterface(const QString&, void** out) override
    {
        if (out)
            *out = nullptr;
        return false;
    }
    bool destroySelf() override { return false; }
    // The pointer refers to m_name and is valid only while the item lives.
    const char* name() const override { return m_name.constData(); }
    QString propertyName() const override { return QString::fromLatin1(m_name); }
    int editablePropertyIndex() const override { return m_index; }
    int qtPropertyIndex() const override { return -1; }
    QString group() const override { return QString(); }
    QObject* object() const override { return nullptr; }
    QVariant value() const override { return QVariant(); }
    IPropertyEditor* propertyEditor() const override { return nullptr; }

private:
    QByteArray m_name;
    int m_index;
};

// Counts calls. It needs its own meta-object because connectEditor is given the slot as
// SLOT(hit()) text.
class Receiver : public QObject
{
    Q_OBJECT
public:
    int hits = 0;
public slots:
    void hit() { ++hits; }
};

// Returns the first match, or -1 if there is none. The group is compared only when one is given,
// which tells apart entries that share a name.
int indexOf(CCircuitElement* e, const QString& name, const QString& group = QString())
{
    for (int i = 0; i < e->propertyCount(); ++i)
        if (e->propertyName(i) == name && (group.isEmpty() || e->propertyGroup(i) == group))
            return i;
    return -1;
}

// A null widget or one that is not a combo box gives an empty list, because the loop condition
// tests the cast pointer first.
QStringList comboItems(QWidget* w)
{
    QStringList out;
    auto* combo = qobject_cast<QComboBox*>(w);
    for (int i = 0; combo && i < combo->count(); ++i)
        out.append(combo->itemText(i));
    return out;
}

// Joins each prompt into "title: text", so that one comparison checks the wording, the order and
// the number of prompts.
QStringList messages(const ZefTest::ScriptedResponder& r)
{
    QStringList out;
    for (const Zef::PromptRecord& p : r.shown)
        out.append(p.title + ": " + p.text);
    return out;
}
} // namespace

class TestProperties : public QObject
{
    Q_OBJECT

    ZefTest::ScriptedResponder m_prompts;

    // A canvas showing one element, one electrical node and one digital node.
    struct Scene
    {
        // Declared first and so destroyed last, after the destructor body has removed the pointers
        // to its elements from the shared canvas.
        Fixture f;
        // Shared by all scenes and not owned here.
        FakeCanvas* canvas = registerCanvas();
        CCircuitElement* r1 = nullptr;
        CCircuitElement* r2 = nullptr;
        ICircuitNode* eNode = nullptr;
        ICircuitNode* dNode = nullptr;
        QGraphicsItem* elementItem = nullptr;
        QGraphicsItem* eItem = nullptr;
        QGraphicsItem* dItem = nullptr;
        Scene()
        {
            r1 = f.add(QStringLiteral("R.ece"));
            r2 = f.add(QStringLiteral("R.ece"));
            CCircuitElement* g1 = f.add(QStringLiteral("AND.dce"));
            CCircuitElement* g2 = f.add(QStringLiteral("AND.dce"));
            // Joining two resistor terminals yields the electrical node, and joining the gate
            // output to the other gate's input below yields the digital one. Only r1 and the two
            // nodes get items on the canvas; r2 stays off it.
            eNode = f.solver->makeConnection(f.terminal(r1, "n"), f.terminal(r2, "p"));
            dNode = f.solver->makeConnection(f.terminal(g1, "y"), f.terminal(g2, "a"));
            // The canvas may still hold an earlier scene. The tables go first because
            // scene()->clear() deletes the items used as their keys.
            canvas->elements.clear();
            canvas->nodes.clear();
            canvas->scene()->clear();
            // The items are 20 wide and start at 20, 120 and 220, so they never overlap, and the
            // corner of the canvas stays empty for a press that hits nothing.
            elementItem = canvas->addItem(20);
            eItem = canvas->addItem(120);
            dItem = canvas->addItem(220);
            canvas->elements.insert(elementItem, r1);
            canvas->nodes.insert(eItem, eNode);
            canvas->nodes.insert(dItem, dNode);
            canvas->readOnlyChanges.clear();
            canvas->show();
        }
        // The canvas outlives this object, so it is left empty and writable. Without the last
        // line, a test that made it read-only would affect the next one.
        ~Scene()
        {
            canvas->elements.clear();
            canvas->nodes.clear();
            canvas->scene()->clear();
            canvas->setReadOnly(false);
        }
        void press(QGraphicsItem* item) { press(canvas->pointOf(item)); }
        // Sends a press without a release, so the picking tests expect the result from the press
        // alone.
        void press(const QPoint& p) { QTest::mousePress(canvas->viewport(), Qt::LeftButton, {}, p); }
    };

private slots:
    void initTestCase()
    {
        CCircuitSolverComponent::CreateInstance();
        // Prompts go to the recorder instead of a dialog that would wait for a user. It is taken
        // out again in cleanupTestCase, because m_prompts dies with this object.
        Zef::Prompts::setResponder(&m_prompts);
    }
    // Also runs before each data row, so a test can compare the whole list of prompts and not just
    // the last one.
    void init() { m_prompts.shown.clear(); }
    void cleanupTestCase() { Zef::Prompts::setResponder(nullptr); }

    // Must run before any canvas exists.
    void selectWithoutCanvasDoesNothing()
    {
        ControlNodesEditor editor;
        // Called by name through the meta-object. Editor and caller are in the same thread, so the
        // slot has finished when the call returns and the state can be checked at once.
        QMetaObject::invokeMethod(&editor, "selectButtonClicked");
        QVERIFY(!editor.isPicking());
        QVERIFY(!QApplication::overrideCursor());
    }

    void editorsByGroup()
    {
        Fixture f;
        CCircuitElement* vc = f.add(QStringLiteral("VC.ece"));
        QVERIFY(vc);
        struct Expect
        {
            const char* name;
            bool has;
            const char* editorClass;
        };
        // A terminal name such as "p" has no editor, the control properties get the picking
        // widgets and an ordinary parameter gets a combo box.
        for (const Expect& x : {Expect{"p", false, nullptr}, Expect{"cp", true, "ControlNodesEditor"},
                                Expect{"cb", true, "ControlBranchesEditor"}, Expect{"gain", true, "QComboBox"}}) {
            const int i = indexOf(vc, QLatin1String(x.name));
            QVERIFY2(i >= 0, x.name);
            QCOMPARE(vc->hasEditor(i), x.has);
            std::unique_ptr<QWidget> w(vc->createEditor(i));
            // QCOMPARE compares two const char* values by content, and null matches only null, so
            // this also checks that "p" yields no widget.
            QCOMPARE(w ? w->metaObject()->className() : nullptr, x.editorClass);
            // Without a parent, the unique_ptr is the only owner and the widget is not deleted
            // twice.
            if (w)
                QVERIFY(!w->parent());
        }
        // -1 and propertyCount() lie just outside the valid range at either end. Both must be
        // answered quietly, with false, null or an invalid value.
        QVERIFY(!vc->hasEditor(-1));
        QVERIFY(!vc->hasEditor(vc->propertyCount()));
        QVERIFY(!vc->createEditor(vc->propertyCount()));
        QVERIFY(!vc->editorValue(-1, nullptr).isValid());
    }

    void globalVariableLists()
    {
        Fixture f;
        CCircuitElement* r = f.add(QStringLiteral("R.ece"));
        ICircuit* c = f.solver->circuit();
        // Three variables tell the lists apart: "a" is added with true, "n" with false and "s" as
        // a string. The editor of "order" then offers n and s, that of "r" only a, and that of
        // "model" only s.
        c->addGlobalVariable(QStringLiteral("a"), 1.5, true);
        c->addGlobalVariable(QStringLiteral("n"), 2, false);
        qobject_cast<ICircuitStringGlobalVariableSupport*>(c->containerObject())
            ->addStringGlobalVariable(QStringLiteral("s"), QStringLiteral("x"));
        std::unique_ptr<QWidget> iparams(r->createEditor(indexOf(r, "order")));
        std::unique_ptr<QWidget> rparams(r->createEditor(indexOf(r, "r")));
        std::unique_ptr<QWidget> sparams(r->createEditor(indexOf(r, "model")));
        QCOMPARE(comboItems(iparams.get()), QStringList({"n", "s"}));
        QCOMPARE(comboItems(rparams.get()), QStringList({"a"}));
        QCOMPARE(comboItems(sparams.get()), QStringList({"s"}));
        QVERIFY(qobject_cast<QComboBox*>(rparams.get())->isEditable());

        // With no circuit there are no variables to list, yet the editor must still be created.
        ICircuitElement* loose = f.solver->createElement(QStringLiteral("R.ece")); // in no circuit
        auto* le = qobject_cast<CCircuitElement*>(loose->containerObject());
        std::unique_ptr<QWidget> empty(le->createEditor(indexOf(le, "r")));
        QVERIFY(empty && comboItems(empty.get()).isEmpty());
    }

    void comboEditorValues()
    {
        Fixture f;
        CCircuitElement* r = f.add(QStringLiteral("R.ece"));
        f.solver->circuit()->addGlobalVariable(QStringLiteral("a"), 1.5, true);
        f.solver->circuit()->addGlobalVariable(QStringLiteral("b"), 2.5, true);
        const int i = indexOf(r, "r");
        std::unique_ptr<QWidget> w(r->createEditor(i));
        auto* combo = qobject_cast<QComboBox*>(w.get());
        // "b" is the second entry, after "a", so selecting it by name gives index 1.
        r->setEditorValue(i, combo, QStringLiteral("b"));
        QCOMPARE(combo->currentIndex(), 1);
        QCOMPARE(r->editorValue(i, combo), QVariant(QStringLiteral("b")));
        r->setEditorValue(i, combo, QStringLiteral("B")); // exact match only
        QCOMPARE(combo->lineEdit()->text(), QStringLiteral("B"));
        // 2.5 is also the value of variable "b", but entries are matched by name, so the number
        // stays as typed text and comes back as a string.
        r->setEditorValue(i, combo, QStringLiteral("2.5"));
        QCOMPARE(combo->lineEdit()->text(), QStringLiteral("2.5"));
        QCOMPARE(r->editorValue(i, combo), QVariant(QStringLiteral("2.5")));
        // A widget of the wrong kind gives an invalid value, which callers can tell from an empty
        // string.
        QLabel other;
        QVERIFY(!r->editorValue(i, &other).isValid());
    }

    void connectEditorSignals()
    {
        Fixture f;
        CCircuitElement* vc = f.add(QStringLiteral("VC.ece"));
        Receiver receiver;
        const int gain = indexOf(vc, "gain");
        std::unique_ptr<QWidget> combo(vc->createEditor(gain));
        vc->connectEditor(gain, combo.get(), &receiver, SLOT(hit()));
        qobject_cast<QComboBox*>(combo.get())->setEditText(QStringLiteral("7"));
        // Only a lower bound, because one edit of the text may raise more than one signal.
        QVERIFY(receiver.hits >= 1);

        receiver.hits = 0;
        const int cp = indexOf(vc, "cp");
        std::unique_ptr<QWidget> picker(vc->createEditor(cp));
        vc->connectEditor(cp, picker.get(), &receiver, SLOT(hit()));
        static_cast<ControlNodesEditor*>(picker.get())->emitChanged();
        QCOMPARE(receiver.hits, 0); // announced later
        // The wait runs the event loop, which the delayed announcement needs. One emitChanged must
        // arrive as exactly one call.
        QTRY_COMPARE_WITH_TIMEOUT(receiver.hits, 1, 1000);
    }

    void controlTexts()
    {
        Scene s;
        CCircuitElement* vc = s.f.add(QStringLiteral("VC.ece"));
        const int cp = indexOf(vc, "cp");
        const int cb = indexOf(vc, "cb");
        // A control property accepts a plain name or a pointer. Text comes back unchanged,
        // including its parentheses, a node is shown by its name and an element by its caption.
        vc->setPropertyValue(cp, QStringLiteral("(N7)"));
        QCOMPARE(vc->propertyValueString(cp), QStringLiteral("(N7)"));
        vc->setPropertyValue(cp, QVariant::fromValue(s.eNode));
        QCOMPARE(vc->propertyValueString(cp), s.eNode->nodeName());
        vc->setPropertyValue(cb, QVariant::fromValue(static_cast<ICircuitElement*>(s.r1)));
        QCOMPARE(vc->propertyValueString(cb), s.r1->elementCaption());
        // A valid variant that holds a null pointer, not an invalid variant; it is shown as empty
        // text.
        vc->setPropertyValue(cb, QVariant::fromValue(static_cast<ICircuitElement*>(nullptr)));
        QCOMPARE(vc->propertyValueString(cb), QString());
        // For a control property, empty text means no value and gives an invalid variant. For
        // "gain" below, it is a valid empty string.
        QVERIFY(!vc->propertyValueFromString(cp, QString()).isValid());
        QCOMPARE(vc->propertyValueFromString(cp, QStringLiteral("N7")), QVariant(QStringLiteral("N7")));
        QCOMPARE(vc->propertyValueFromString(indexOf(vc, "gain"), QString()), QVariant(QString()));
        QCOMPARE(vc->propertyValueString(vc->propertyCount()), QString());

        // editor values of the picking widgets
        std::unique_ptr<QWidget> nodes(vc->createEditor(cp));
        vc->setEditorValue(cp, nodes.get(), QVariant::fromValue(s.eNode));
        QCOMPARE(vc->editorValue(cp, nodes.get()).value<ICircuitNode*>(), s.eNode);
        vc->setEditorValue(cp, nodes.get(), QStringLiteral("x")); // a name leaves it
        QCOMPARE(static_cast<ControlNodesEditor*>(nodes.get())->circuitNode(), s.eNode);
        std::unique_ptr<QWidget> branches(vc->createEditor(cb));
        // With nothing picked yet, the result is an invalid variant and not one holding a null
        // element.
        QVERIFY(!vc->editorValue(cb, branches.get()).isValid());
        vc->setEditorValue(cb, branches.get(), QVariant::fromValue(static_cast<ICircuitElement*>(s.r2)));
        QCOMPARE(vc->editorValue(cb, branches.get()).value<ICircuitElement*>(), static_cast<ICircuitElement*>(s.r2));
    }

    void savingRuleAndVisibility()
    {
        Fixture f;
        CCircuitElement* r1 = f.add(QStringLiteral("R.ece"));
        CCircuitElement* r2 = f.add(QStringLiteral("R.ece"));
        // This index counts the element's own properties, while the three below are Qt meta-object
        // indexes. The two numberings must not be mixed: canLoadSaveProperty takes the first kind
        // and isQPropertyVisible the second.
        const int p = indexOf(r1, "p", QStringLiteral("Nodes"));
        const int flip = r1->metaObject()->indexOfProperty("Flip");
        const int rotation = r1->metaObject()->indexOfProperty("Rotation");
        const int comment = r1->metaObject()->indexOfProperty("Comment");
        QVERIFY(r1->canLoadSaveProperty(p));
        QVERIFY(r1->isQPropertyVisible(flip));
        // One connected terminal is enough to switch the rules: "p" is no longer saved and Flip
        // and Rotation are hidden, while Comment and "r" are unaffected.
        ICircuitNode* n = f.solver->makeConnection(f.terminal(r1, "p"), f.terminal(r2, "p"));
        QVERIFY(!r1->canLoadSaveProperty(p)); // the node carries the name
        QVERIFY(!r1->isQPropertyVisible(flip));
        QVERIFY(!r1->isQPropertyVisible(rotation));
        QVERIFY(r1->isQPropertyVisible(comment));
        QVERIFY(r1->canLoadSaveProperty(indexOf(r1, "r")));
        // Unlike hasEditor, this answers true for an index outside the element's own properties.
        QVERIFY(r1->canLoadSaveProperty(-1));
        // Not being saved does not hide the name: it can still be edited while connected.
        QVERIFY(r1->isEditablePropertyVisible(p));
        // Taking the terminal off the node undoes both effects, so the answers follow the present
        // connection and are not remembered.
        f.solver->breakConnection(f.terminal(r1, "p"), n);
        QVERIFY(r1->canLoadSaveProperty(p));
        QVERIFY(r1->isQPropertyVisible(flip));
    }

    // Inner white space is refused with the message and the property goes back to
    // its default; a terminal's node name (no default) goes back to the name it had.
    void whiteSpaceRule_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("refused");
        QTest::newRow("outer blanks") << "r" << " 10 " << false;
        QTest::newRow("inner blank") << "r" << "1 0" << true;
        QTest::newRow("tab") << "r" << "1\t0" << true;
        QTest::newRow("plain") << "r" << "10" << false;
        QTest::newRow("node name") << "p" << "a b" << true;
    }
    void whiteSpaceRule()
    {
        QFETCH(QString, property);
        QFETCH(QString, value);
        QFETCH(bool, refused);
        Fixture f;
        CCircuitElement* r1 = f.add(QStringLiteral("R.ece"));
        CCircuitElement* r2 = f.add(QStringLiteral("R.ece"));
        ICircuitNode* n = f.solver->makeConnection(f.terminal(r1, "p"), f.terminal(r2, "p"));
        const int i = indexOf(r1, property);
        // Kept from before the edit, as the name that must come back when the new one is refused.
        const QString before = n->nodeName();
        r1->setPropertyValue(i, value);
        FakeItem item(property.toLatin1(), i);
        // The check happens when the editor closes, not when the value is set, so both calls are
        // needed in this order. The item tells which property was being edited; no editor widget
        // is needed.
        r1->editorAboutToDestroyNotification(&item, nullptr);
        if (!refused) {
            QVERIFY(m_prompts.shown.isEmpty());
            // An accepted value keeps its outer blanks: " 10 " is not trimmed to "10".
            QCOMPARE(r1->propertyValue(i).toString(), value);
            return;
        }
        // All three texts go into one arg() call, so a '%' inside the caption or the value is not
        // taken for a placeholder.
        QCOMPARE(messages(m_prompts),
                 QStringList(QStringLiteral("Invalid Property Value: Property \"%1\" of \"%2\" cannot have a value with "
                                            "spaces in it. Hence \"%3\" is not a valid value.\n\nPlease specify a "
                                            "valid value.")
                                 .arg(property, r1->elementCaption(), value)));
        QCOMPARE(m_prompts.shown.at(0).icon, QMessageBox::Information);
        const QString now = r1->propertyValue(i).toString();
        if (property == QLatin1String("r")) {
            // The default value of "r", not the value it had before the edit.
            QCOMPARE(now, QStringLiteral("1k"));
        } else {
            // The old name has to be back in all three places: on the edited terminal, on the node
            // and on the other terminal of the net.
            QCOMPARE(now, before);
            QCOMPARE(n->nodeName(), now);
            QCOMPARE(f.nodeValue(r2, "p"), now);
        }
    }

    // A blank node name is refused and the user hears of it when the editor closes,
    // once; the net keeps its name. The node's own "NodeName" likewise.
    void blankNodeNameTold()
    {
        Fixture f;
        CCircuitElement* r1 = f.add(QStringLiteral("R.ece"));
        CCircuitElement* r2 = f.add(QStringLiteral("R.ece"));
        ICircuitNode* n = f.solver->makeConnection(f.terminal(r1, "p"), f.terminal(r2, "p"));
        const QString before = n->nodeName();
        const int i = indexOf(r1, "p");
        // Must come before the call that prints the warning. An announced message that never
        // arrives fails the test, so this also checks that the warning is given.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be empty"));
        // A single blank counts as empty here, so this is a different refusal from the one for
        // inner white space.
        r1->setPropertyValue(i, QStringLiteral(" "));
        FakeItem item("p", i);
        r1->editorAboutToDestroyNotification(&item, nullptr);
        // The second notification must stay silent: the refusal is reported once and then
        // forgotten, so the list below still has one entry.
        r1->editorAboutToDestroyNotification(&item, nullptr);
        QCOMPARE(messages(m_prompts),
                 QStringList(QStringLiteral("Invalid Property Value: Property \"p\" of \"%1\" cannot be empty: a node "
                                            "needs a name. It keeps \"%2\".")
                                 .arg(r1->elementCaption(), before)));
        QCOMPARE(n->nodeName(), before);
        QCOMPARE(f.nodeValue(r1, "p"), before);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be empty"));
        // Here the name is set on the node object through its Qt property, so the item below
        // carries index -1 and is recognised by its name.
        n->containerObject()->setProperty("NodeName", QString());
        auto* notes = qobject_cast<IPropertyEditorNotifications*>(n->containerObject());
        QVERIFY(notes);
        FakeItem nodeItem("NodeName", -1);
        notes->editorAboutToDestroyNotification(&nodeItem, nullptr);
        // Two because the prompt from the first half is still in the list, which is cleared only
        // between tests.
        QCOMPARE(m_prompts.shown.count(), 2);
        QVERIFY(m_prompts.shown.at(1).text.contains(QStringLiteral("\"NodeName\"")));
        QCOMPARE(n->nodeName(), before);
    }

    void whiteSpaceRuleIgnoresQtProperties()
    {
        Fixture f;
        CCircuitElement* r = f.add(QStringLiteral("R.ece"));
        // Leaves a value that would be refused, then closes the editor of another property. Only
        // the property named by the item is checked, so no prompt may appear; a null item is
        // ignored as well.
        r->setPropertyValue(indexOf(r, "r"), QStringLiteral("1 0"));
        FakeItem item("Comment", -1);
        r->editorAboutToDestroyNotification(&item, nullptr);
        r->editorAboutToDestroyNotification(nullptr, nullptr);
        QVERIFY(m_prompts.shown.isEmpty());
    }

    void pickNode()
    {
        Scene s;
        ControlNodesEditor editor;
        QSignalSpy changed(&editor, SIGNAL(changed()));
        QMetaObject::invokeMethod(&editor, "selectButtonClicked");
        QVERIFY(editor.isPicking());
        QVERIFY(s.canvas->isReadOnly());
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::CrossCursor);

        // The items lie between 40 and 60 in scene height, so this point hits none of them. A miss
        // neither ends picking nor shows a message.
        s.press(QPoint(5, 5)); // empty canvas: keep picking
        QVERIFY(editor.isPicking());
        // One valid press stores the node, ends picking, and gives back the read-only state and
        // the cursor.
        s.press(s.eItem);
        QVERIFY(!editor.isPicking());
        QCOMPARE(editor.circuitNode(), s.eNode);
        QVERIFY(!s.canvas->isReadOnly());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(m_prompts.shown.isEmpty());
        // The signal is not sent during the press itself. Checking for 0 first matters, because
        // wait() only notices signals that arrive after it has started.
        QCOMPARE(changed.count(), 0);
        QVERIFY(changed.wait(1000));
        QCOMPARE(changed.count(), 1);
    }

    // A wrong pick shows its message and keeps the value chosen before.
    void wrongPicksKeepValue_data()
    {
        QTest::addColumn<bool>("nodeEditor");
        QTest::addColumn<int>("target"); // 0 element item, 1 electrical node, 2 digital node
        QTest::addColumn<QString>("message");
        QTest::newRow("node editor, element") << true << 0 << "You can click only on element or circuit nodes";
        QTest::newRow("node editor, digital node") << true << 2 << "You can click only on electrical nodes";
        QTest::newRow("branch editor, node") << false << 1 << "You can click only on elements";
    }
    void wrongPicksKeepValue()
    {
        QFETCH(bool, nodeEditor);
        QFETCH(int, target);
        QFETCH(QString, message);
        Scene s;
        ControlNodesEditor nodes;
        ControlBranchesEditor branches;
        // Both editors start with a value, so the one not in use is checked as well. r2 is chosen
        // because the element on the canvas is r1, and a pick taken by mistake would show.
        nodes.setCircuitNode(s.eNode);
        branches.setElement(s.r2);
        QWidget* editor = nodeEditor ? static_cast<QWidget*>(&nodes) : &branches;
        QMetaObject::invokeMethod(editor, "selectButtonClicked");
        // The order of this list matches the numbers in the "target" column.
        s.press(QList<QGraphicsItem*>({s.elementItem, s.eItem, s.dItem}).at(target));
        QCOMPARE(messages(m_prompts), QStringList(QStringLiteral("Invalid selection: ") + message));
        QCOMPARE(nodes.circuitNode(), s.eNode);
        QCOMPARE(branches.element(), static_cast<ICircuitElement*>(s.r2));
        // Unlike a press on empty canvas, a wrong item ends picking, so the canvas and the cursor
        // are back to normal.
        QVERIFY(!s.canvas->isReadOnly());
        QVERIFY(!QApplication::overrideCursor());
    }

    void pickElement()
    {
        Scene s;
        ControlBranchesEditor editor;
        QMetaObject::invokeMethod(&editor, "selectButtonClicked");
        s.press(s.elementItem);
        QCOMPARE(editor.element(), static_cast<ICircuitElement*>(s.r1));
        QVERIFY(!editor.isPicking());
        // Clearing is the way to remove a value; ending a pick without choosing leaves it as it
        // was.
        QMetaObject::invokeMethod(&editor, "clearButtonClicked");
        QVERIFY(!editor.element());
    }

    // Ways out of picking that leave the value alone: Escape, a press outside the
    // canvas, and the editor's destruction; "ReadOnly" and the cursor come back.
    void endingPicking_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("escape") << 0;
        QTest::newRow("press elsewhere") << 1;
        QTest::newRow("editor destroyed") << 2;
        QTest::newRow("canvas was read-only") << 3;
    }
    void endingPicking()
    {
        QFETCH(int, way);
        Scene s;
        // A separate window, so a press on it falls outside the canvas.
        QPushButton elsewhere;
        elsewhere.show();
        // The canvas is read-only before picking starts, so the editor has to restore the earlier
        // state and not simply switch the property off.
        if (way == 3)
            s.canvas->setReadOnly(true);
        // Created on the heap because the third row deletes it while picking is still going on.
        auto* editor = new ControlNodesEditor;
        editor->setCircuitNode(s.eNode);
        QMetaObject::invokeMethod(editor, "selectButtonClicked");
        QVERIFY(s.canvas->isReadOnly());
        if (way == 0 || way == 3)
            QTest::keyPress(s.canvas->viewport(), Qt::Key_Escape);
        else if (way == 1)
            QTest::mousePress(&elsewhere, Qt::LeftButton);
        // Skipped for the destroyed editor, which is still picking at this point; the delete below
        // is what ends it.
        if (way != 2) {
            QVERIFY(!editor->isPicking());
            QCOMPARE(editor->circuitNode(), s.eNode);
            // While picking, a digital node would bring up a message, so the empty prompt list at
            // the end also proves that this press was ignored.
            s.press(s.dItem); // no longer picking: nothing happens
            QCOMPARE(editor->circuitNode(), s.eNode);
        }
        delete editor;
        // True only for the row that started read-only; the other three must find the canvas
        // writable again.
        QCOMPARE(s.canvas->isReadOnly(), way == 3);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(m_prompts.shown.isEmpty());
    }

    void valueForgetsDestroyedNode()
    {
        Scene s;
        ControlNodesEditor editor;
        editor.setCircuitNode(s.eNode);
        s.f.solver->breakConnection(s.eNode);
        // Deferred deletions normally wait for the event loop, which does not run here, so they
        // are carried out by hand before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The editor must give null and not a dangling pointer. s.eNode itself must not be used
        // after this, and the scene's destructor only empties the tables without following the
        // pointers.
        QVERIFY(!editor.circuitNode());
    }
};

QTEST_MAIN(TestProperties)
#include "tst_properties.moc"
