// Circuit elements: captions, property groups and defaults, terminal order, flip and
// rotation, comment, symbol face, assigned model and control references.
#include "CCircuitNode.h"
#include "CCircuitSolver.h"
#include "CCircuitSolverComponent.h"
#include "CircuitFixtures.h"

#include <QSvgRenderer>
#include <QtTest>

using namespace CircuitFixtures;

// Checks circuit elements made from fake descriptions: the order of their properties, the signals
// an edit sends, the effect of flips and rotation, and control references that survive the loss of
// their target. The workbench supplies the component, solver, circuit and a default description;
// it starts once for the run, opens before a test and closes after it. Elements that a test makes
// without adding them to the circuit are deleted by that test.
class TestCircuitElement : public QObject
{
    Q_OBJECT

    Workbench bench;
    // References rather than copies, so they follow when the bench changes its pointers. The bench
    // must stay declared above them, because members are initialised in declaration order.
    CCircuitSolverComponent*& comp = bench.comp;
    CCircuitSolver*& solver = bench.solver;
    ICircuit*& circuit = bench.circuit;
    FakeDesc*& desc = bench.desc;

    CCircuitElement* add(FakeDesc* dsc = nullptr) { return bench.add(dsc); }

private slots:
    void initTestCase() { bench.start(); }
    void init()
    {
        bench.open();
        circuit->clearCircuit(); // caption numbers start from 0
    }
    void cleanup() { bench.close(); }
    void cleanupTestCase() { bench.finish(); }

    // A caption is a prefix, the description's name, a $ and a running number. The number is
    // shared between the two kinds, so the second element gets $1 although its prefix and name
    // differ.
    void captions()
    {
        FakeDesc* dd = twoTerminal("D");
        dd->m_type = 1;
        CCircuitElement* r = makeElement(solver, desc);
        CCircuitElement* d = makeElement(solver, dd);
        QCOMPARE(r->elementCaption(), QStringLiteral("ece_R$0"));
        QCOMPARE(d->elementName(), QStringLiteral("dce_D$1"));
        QCOMPARE(r->defaultValue("Caption"), QVariant(QStringLiteral("ece_R$0")));
        QSignalSpy prop(r, SIGNAL(propertyChanged(QString)));
        QSignalSpy changed(r, SIGNAL(elementChanged()));
        // A new caption is announced as a property change alone; elementChanged must stay silent.
        r->setElementCaption("X");
        QCOMPARE(prop.count(), 1);
        QCOMPARE(prop.at(0).at(0).toString(), QStringLiteral("Caption"));
        QCOMPARE(changed.count(), 0);
        delete r;
        delete d;
        // Deleted last, because the element d was made from it.
        delete dd;
    }

    void propertyGroupsInOrder_data()
    {
        QTest::addColumn<bool>("mixed");
        QTest::newRow("compound") << false;
        QTest::newRow("general mixed") << true;
    }
    // Lists the properties as "group:name" and compares the whole order. The analog and digital
    // groups join the list just for a mixed description, and g1 stays out of it in both rows.
    void propertyGroupsInOrder()
    {
        QFETCH(bool, mixed);
        FakeDesc full;
        full.pins = {{"A", "e", {0, 0}}, {"B", "e", {1, 0}}, {"C", "d", {2, 0}}};
        full.controls = QStringList{"ctl"};
        full.mixed = mixed;
        full.st.setValue("s1", 1); // a number: still stored as text
        // Inserted before i0 on purpose of order: the expected list keeps i1 first, so properties
        // follow insertion and are not sorted by name.
        full.ip.setValue("i1", "2");
        full.ip.setValue("i0", "3");
        full.rp.setValue("r1", "4");
        full.ig.setValue("g1", "5");
        full.sp.setValue("t1", "six");
        full.stA.setValue("a1", "7");
        full.stD.setValue("d1", "8");
        CCircuitElement* e = makeElement(solver, &full);
        QStringList got;
        for (int i = 0; i < e->propertyCount(); ++i)
            got << e->propertyGroup(i) + ":" + e->propertyName(i);
        QStringList expected = {"Nodes:A", "Nodes:B", "Nodes:C", "Control Nodes/Branches:ctl", "stparams:s1",
                                "iparams:i1", "iparams:i0", "rparams:r1", "sparams:t1"};
        if (mixed)
            expected << "stparms_anlg:a1" << "stparms_dgtl:d1";
        QCOMPARE(got, expected);
        // Terminals are held in the reverse of the pin order while properties keep it, so terminal
        // 0 is C but property 0 is A. Do not use one index for the other.
        QCOMPARE(e->elementNodeNames(), QStringList({"C", "B", "A"}));
        QCOMPARE(e->elementNode(0)->nodeName(), QStringLiteral("C"));
        // Index 4 is s1, after three terminals and one control. The type is checked by itself
        // because comparing QVariants can convert between numbers and text.
        QCOMPARE(e->propertyValue(4).userType(), int(QMetaType::QString));
        QCOMPARE(e->propertyValue(4), QVariant(QStringLiteral("1")));
        // Index 3 is the control, which has no value until one is set.
        QVERIFY(e->propertyValue(3).toString().isNull());
        QVERIFY(e->hasDefaultValue("i0") && !e->hasDefaultValue("A") && !e->hasDefaultValue("ctl"));
        QCOMPARE(e->defaultValue("Rotation"), QVariant(0));
        QVERIFY(!e->defaultValue("g1").isValid());
        // Indices outside the list are answered with an empty value or name.
        QCOMPARE(e->propertyValue(99), QVariant(QString()));
        QCOMPARE(e->propertyName(-1), QString());
        QCOMPARE(e->elementNode("c"), nullptr); // case-sensitive
        // The prefix of the generated node name follows the pin's second string, which is "d" for
        // C.
        QVERIFY(nodeValue(e->elementNode("C")).startsWith("d$"));
        delete e;
    }

    void withoutParameters()
    {
        FakeDesc bare;
        bare.basic = false;
        bare.pins = {{"x", "t", {0, 0}}};
        CCircuitElement* e = makeElement(solver, &bare);
        QCOMPARE(e->propertyCount(), 1);
        QCOMPARE(e->propertyGroup(0), QStringLiteral("Nodes"));
        CCircuitElementNode* t = dynamic_cast<CCircuitElementNode*>(e->elementNode(0));
        QSignalSpy config(e, SIGNAL(propertyConfigurationChanged()));
        // Removing a terminal takes its property away with it, so the element is left with no
        // properties at all.
        e->removeElementNode(t);
        QCOMPARE(config.count(), 1);
        QCOMPARE(e->propertyCount(), 0);
        QVERIFY(!t->isValid());
        // Removal detaches the terminal and makes it invalid but does not free it, so the caller
        // has to delete it.
        delete t;
        // Both calls must accept null and do nothing.
        e->addElementNode(nullptr);
        e->removeElementNode(nullptr);
        delete e;
    }

    // Validity needs two things: membership of a circuit and a picture that is not null. The first
    // element starts without the one, the second stays without the other.
    void validity()
    {
        CCircuitElement* e = makeElement(solver, desc);
        QVERIFY(!e->isValid()); // in no circuit
        circuit->addElement(e);
        QVERIFY(e->isValid());
        CCircuitElement* svg = makeElement(solver, desc, false);
        circuit->addElement(svg);
        QVERIFY(!svg->isValid()); // a null picture
    }

    // A flip replaces the previous one and is worked out from the unflipped state. Vertical after
    // Horizontal therefore gives (x, -y) and not (-x, -y), and None restores the picture, hotspot
    // and terminals exactly.
    void flipsRestore()
    {
        CCircuitElement* e = add();
        const QImage before = e->pixmap().toImage();
        const QPointF hot = e->hotspot();
        const QPointF p = e->elementNode("p")->nodePoint();
        e->setFlip(CCircuitElement::Horizontal);
        QCOMPARE(e->hotspot(), QPointF(-hot.x(), hot.y()));
        QCOMPARE(e->elementNode("p")->nodePoint(), QPointF(-p.x(), p.y()));
        // The picture is 8 pixels wide and 4 high, so mirroring moves column 0 to column 7 here
        // and row 0 to row 3 below.
        QCOMPARE(e->pixmap().toImage().pixel(7, 0), before.pixel(0, 0));
        e->setFlip(CCircuitElement::Vertical);
        QCOMPARE(e->hotspot(), QPointF(hot.x(), -hot.y()));
        QCOMPARE(e->pixmap().toImage().pixel(0, 3), before.pixel(0, 0));
        QCOMPARE(e->flip(), int(ElementOrientation::Vertical));
        e->setFlip(CCircuitElement::None);
        QCOMPARE(e->pixmap().toImage(), before);
        QCOMPARE(e->hotspot(), hot);
        QCOMPARE(e->elementNode("p")->nodePoint(), p);
    }

    void svgHotspot()
    {
        CCircuitElement* e = add();
        // The hotspot is the centre of the view box, offset included: 10 + 40 / 2 = 30 and 20 + 60
        // / 2 = 50. A horizontal flip negates x.
        QSvgRenderer* r = new QSvgRenderer(QByteArray("<svg xmlns='http://www.w3.org/2000/svg' viewBox='10 20 40 60'/>"));
        e->setSvgRenderer(r);
        // The element becomes the renderer's parent and so owns it.
        QCOMPARE(r->parent(), static_cast<QObject*>(e));
        QCOMPARE(e->svgRenderer(), r);
        e->setFlip(CCircuitElement::Horizontal);
        QCOMPARE(e->hotspot(), QPointF(-30, 50));
        e->setFlip(CCircuitElement::None);
        QCOMPARE(e->hotspot(), QPointF(30, 50));
        // QPointer turns null when its object dies. No events run before the check, so replacing
        // the renderer must delete the old one at once.
        QPointer<QSvgRenderer> watch = r;
        e->setSvgRenderer(nullptr);
        QVERIFY(!watch);
    }

    // A connected terminal locks the orientation, since turning the element would move the
    // terminal away from its node. Refused changes send no signal.
    void frozenWhileConnected()
    {
        CCircuitElement* a = add();
        CCircuitElement* b = add();
        ICircuitNode* n = solver->makeConnection(a->elementNode("p"), b->elementNode("p"));
        QSignalSpy changed(a, SIGNAL(elementChanged()));
        QSignalSpy prop(a, SIGNAL(propertyChanged(QString)));
        a->setRotation(CCircuitElement::Ninety);
        a->setFlip(CCircuitElement::Vertical);
        // The Qt property is a second way in, and the lock must hold there too.
        a->setProperty("Rotation", int(CCircuitElement::OneEighty));
        QCOMPARE(a->rotation(), 0);
        QCOMPARE(a->flip(), 0);
        QCOMPARE(changed.count() + prop.count(), 0);
        solver->breakConnection(n);
        changed.clear();
        prop.clear();
        a->setRotation(CCircuitElement::Ninety);
        // The rotation is stored as the enum number, so Ninety reads back as 1 and not as 90.
        QCOMPARE(a->rotation(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(prop.count(), 1);
        QCOMPARE(prop.at(0).at(0).toString(), QStringLiteral("Rotation"));
        a->setRotation(CCircuitElement::Ninety); // same value: nothing
        a->setRotation(CCircuitElement::ERotation(7)); // out of range: nothing
        QCOMPARE(changed.count(), 1);
        QCOMPARE(a->getRotation(), CCircuitElement::Ninety);
    }

    void commentSignals()
    {
        CCircuitElement* e = add();
        QStringList order;
        connect(e, &CCircuitElement::elementChanged, this, [&] { order << "changed"; });
        connect(e, &CCircuitElement::propertyChanged, this, [&](const QString& n) { order << n; });
        // The comment is already empty, so this is no change. Events are processed before the
        // check so that a delayed signal would be seen too.
        e->setComment(QString());
        QCoreApplication::processEvents();
        QVERIFY(order.isEmpty());
        e->setComment("note");
        // propertyChanged arrives during the call, but elementChanged waits for the event loop, so
        // code that listens to it sees the new comment later.
        QCOMPARE(order, QStringList({"Comment"}));
        QCoreApplication::processEvents();
        QCOMPARE(order, QStringList({"Comment", "changed"}));
        QCOMPARE(qobject_cast<ICircuitElementComment*>(e)->comment(), QStringLiteral("note"));
    }

    void queryInterface_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("QObject") << "QObject" << true;
        QTest::newRow("ICircuitElement") << "ICircuitElement" << true;
        QTest::newRow("ICircuitElementSymbol") << "ICircuitElementSymbol" << true;
        QTest::newRow("IEditableProperties") << "IEditableProperties" << true;
        QTest::newRow("IDefaultProperty") << "IDefaultProperty" << true;
        QTest::newRow("Ext only by identifier") << "IEditablePropertiesExt" << false;
        QTest::newRow("unknown") << "Nonsense" << false;
    }
    // Two lookups with different keys: queryInterface takes plain class names and must set the
    // output to null on a miss, while qt_metacast takes identifier strings. A null output pointer
    // is refused even for a known name.
    void queryInterface()
    {
        QFETCH(QString, name);
        QFETCH(bool, found);
        CCircuitElement* e = add();
        void* out = &out; // a stale value must not come back as an answer
        QCOMPARE(e->symbol()->queryInterface(name, &out), found);
        QCOMPARE(out != nullptr, found);
        QVERIFY(!e->symbol()->queryInterface(name, nullptr));
        QVERIFY(e->symbol()->destroySelf());
        QVERIFY(e->qt_metacast("com.halvorix.ICircuitElementEx/1.0"));
        QVERIFY(e->qt_metacast("com.halvorix.IPropertyEditorNotifications/1.0"));
        QVERIFY(!e->qt_metacast("com.halvorix.ICircuitElementSymbol/1.0")); // the loader's identifier
    }

    // Assigning a model turns the current values of the st group into defaults: w starts at 1, is
    // edited to 5, and 5 becomes its default. The sp group is left out, so s is edited to b but
    // keeps the default a.
    void assignModel()
    {
        CCircuitElement* e = add();
        FakeDesc withParams;
        withParams.st.setValue("w", "1");
        withParams.sp.setValue("s", "a");
        CCircuitElement* p = makeElement(solver, &withParams);
        QSignalSpy spy(p, SIGNAL(assignedModelChanged()));
        // This description adds no terminals, so property 0 is w and property 1 is s.
        p->setPropertyValue(0, QVariant(QStringLiteral("5")));
        p->setPropertyValue(1, QVariant(QStringLiteral("b")));
        p->assignModel("mod");
        QCOMPARE(spy.count(), 1);
        QCOMPARE(p->assignedModelName(), QStringLiteral("mod"));
        QCOMPARE(p->defaultValue("w"), QVariant(QStringLiteral("5")));
        QCOMPARE(p->defaultValue("s"), QVariant(QStringLiteral("a"))); // sparams keep theirs
        QCOMPARE(p->propertyValue(0), QVariant(QStringLiteral("5")));
        // The model belongs to the one element it was assigned to.
        QCOMPARE(e->assignedModelName(), QString());
        delete p;
    }

    void nodesEditSignals()
    {
        CCircuitElement* e = add();
        QSignalSpy names(e, SIGNAL(nodeNameChanged(ICircuitElementNode*, QString)));
        QSignalSpy changed(e, SIGNAL(elementChanged()));
        QSignalSpy prop(e, SIGNAL(propertyChanged(QString)));
        // Terminal order and property order differ, so the index is looked up by the terminal's
        // name.
        const int i = e->nodePropertyIndex("n");
        e->setPropertyValue(i, QVariant(QStringLiteral("gnd")));
        QCOMPARE(names.count(), 1);
        QCOMPARE(names.at(0).at(0).value<ICircuitElementNode*>(), e->elementNode("n"));
        QCOMPARE(names.at(0).at(1).toString(), QStringLiteral("gnd"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(prop.at(0).at(0).toString(), QStringLiteral("n"));
        // Edits outside the list are dropped without a signal, so the count below stays at 1.
        e->setPropertyValue(-1, QVariant(QStringLiteral("x")));
        e->setPropertyValue(99, QVariant(QStringLiteral("x")));
        QCOMPARE(prop.count(), 1);
    }

    // A control property holds text until resolving replaces it with a pointer. Names in
    // indepNodes are looked up as nodes and those in indepBranches as elements; "other" is in
    // neither list and keeps its text.
    void controlReferences()
    {
        static FakeDesc ctl; // outlives the elements made from it
        ctl.m_name = "F";
        ctl.pins = desc->pins;
        ctl.electrical = true;
        ctl.controls = QStringList{"cn", "cb", "other"};
        ctl.indepNodes = QStringList{"cn"};
        ctl.indepBranches = QStringList{"cb"};
        CCircuitElement* a = add();
        CCircuitElement* b = add();
        CCircuitElement* f = add(&ctl);
        ICircuitNode* n = solver->makeConnection(a->elementNode("p"), b->elementNode("p"));
        n->setNodeName("ctrl");
        // The two terminals take properties 0 and 1, so the controls start at 2.
        const int cn = 2, cb = 3, other = 4;
        QCOMPARE(f->propertyName(cn), QStringLiteral("cn"));
        f->setPropertyValue(cn, QVariant(QStringLiteral("ctrl")));
        f->setPropertyValue(cb, QVariant(QStringLiteral("nobody")));
        f->setPropertyValue(other, QVariant(QStringLiteral("left")));
        f->resolveControlNodesAndBranches();
        QCOMPARE(f->propertyValue(cn).value<ICircuitNode*>(), n);
        // A branch name that matches no element is shown in parentheses after resolving.
        QCOMPARE(f->propertyValue(cb), QVariant(QStringLiteral("(nobody)")));
        QCOMPARE(f->propertyValue(other), QVariant(QStringLiteral("left")));

        // An element found by its caption, or by the original caption a subcircuit leaves.
        a->setProperty("__OriginalElementCaption__", "R_orig");
        f->setPropertyValue(cb, QVariant(QStringLiteral("R_orig")));
        // Called by name, so the method must stay known to Qt's meta-object system.
        QVERIFY(QMetaObject::invokeMethod(f, "resolveControlNodesAndBranches"));
        QCOMPARE(f->propertyValue(cb).value<ICircuitElement*>(), static_cast<ICircuitElement*>(a));

        // A destroyed node leaves its last name pending, resolved again when it returns.
        n->setNodeName("ctrl2");
        solver->breakConnection(n);
        // processEvents does not deliver deferred deletes, so they are sent explicitly to destroy
        // the node before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(f->propertyValue(cn), QVariant(QStringLiteral("ctrl2")));
        QCoreApplication::processEvents();
        QCOMPARE(f->propertyValue(cn), QVariant(QStringLiteral("ctrl2"))); // nothing of that name yet
        // Made from other terminals than the first node, which shows that the reference is found
        // again by name alone.
        ICircuitNode* again = solver->makeConnection(a->elementNode("n"), b->elementNode("n"));
        again->setNodeName("ctrl2");
        f->resolveControlNodesAndBranches();
        QCOMPARE(f->propertyValue(cn).value<ICircuitNode*>(), again);

        // The same for a referenced element: an element added under the caption resolves it.
        const QString caption = a->elementCaption();
        circuit->removeElement(a);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The pending text is the element's real caption, although the reference was entered as
        // R_orig.
        QCOMPARE(f->propertyValue(cb), QVariant(caption));
        CCircuitElement* back = makeElement(solver, desc);
        // The caption must be set before the element is added, because adding is what resolves the
        // reference; no explicit resolve call follows.
        back->setElementCaption(caption);
        circuit->addElement(back);
        QCOMPARE(f->propertyValue(cb).value<ICircuitElement*>(), static_cast<ICircuitElement*>(back));
    }

    void destructorReleasesCaption()
    {
        CCircuitElement* e = makeElement(solver, desc);
        INameService* ns = comp;
        // The name is taken by hand, so the check after the delete shows that the destructor gave
        // it back.
        ns->takeName(e->elementCaption());
        const QString caption = e->elementCaption();
        delete e;
        QVERIFY(ns->validateName(caption));
    }
};

QTEST_MAIN(TestCircuitElement)
#include "tst_circuitelement.moc"
