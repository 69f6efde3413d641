// The subcircuit element: ports and their node names, flip and rotation, the
// circuit face, internal nodes, the binding of ports and refused recursion.
#include "SubcircuitFixtures.h"

#include <QComboBox>

using namespace SubcircuitFixtures;

namespace
{
// An internal element and the name of one of its terminals, the form in which join() takes its
// ends.
typedef QPair<ICircuitElement*, QString> T;

// Records the element's signals in the order they come.
class Recorder : public QObject
{
public:
    // The recorder is the context of each connection, so these end when it is destroyed. Tests
    // create it after the set-up whose signals they do not want in the log.
    explicit Recorder(CSubCircuit* e)
    {
        // The port's own name and the new node name go into one entry; a null port is written as
        // "null" so that the log can still be compared.
        connect(e, &CSubCircuit::nodeNameChanged, this,
                [this](ICircuitElementNode* n, QString name) { log << "nodeNameChanged " + (n ? n->nodeName() : QString("null")) + " " + name; });
        connect(e, &CSubCircuit::elementChanged, this, [this] { log << "elementChanged"; });
        connect(e, &CSubCircuit::propertyChanged, this, [this](QString p) { log << "propertyChanged " + p; });
        connect(e, &CSubCircuit::propertyConfigurationChanged, this, [this] { log << "propertyConfigurationChanged"; });
        connect(e, &CSubCircuit::nodeRemoved, this, [this](ICircuitNode*) { log << "nodeRemoved"; });
        connect(e, &CSubCircuit::elementRemoved, this, [this](ICircuitElement*) { log << "elementRemoved"; });
        connect(e, &CSubCircuit::elementAdded, this, [this](ICircuitElement*) { log << "elementAdded"; });
    }
    QStringList log;
};

// A description of ports over the internal elements the test adds.
std::unique_ptr<CSubCircuitDesc> describe(Session& s, const QList<Port>& ports, const QString& file)
{
    Document doc;
    doc.ports = ports;
    return std::unique_ptr<CSubCircuitDesc>(new CSubCircuitDesc(s.save(doc, file)));
}

// A 40 by 20 picture, red on the left half and green on the right. The pixel at (0, 0) therefore
// tells a left-right mirror, which turns it green, from a top-bottom one, which leaves it red.
QPixmap halves()
{
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::green);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return QPixmap::fromImage(image);
}

// Gives the index within the Qt meta-object, which is what isQPropertyVisible() expects. It is not
// the index of an editable property such as a port record.
int qtPropertyIndex(QObject* o, const char* name) { return o->metaObject()->indexOfProperty(name); }
} // namespace

class TestSubCircuit : public QObject
{
    Q_OBJECT

private slots:
    // Ports in, out, gnd: their placeholders from the name service, their records at
    // the front, last port first, and the names already inside.
    void portRecords()
    {
        Session s;
        // A port is given by its name, its type, the id of the internal element behind it, the
        // saved node name and, if wanted, its position. R1_p with id 0 means terminal p of the
        // element that was saved as R1.
        auto desc = describe(s, {{"in", "e", 0, "R1_p", 20, -10}, {"out", "e", 0, "R1_n"}, {"gnd", "e", 1, "R2_n"}},
                             QStringLiteral("ports.subckt"));
        std::unique_ptr<CSubCircuit> e(Session::begin(desc.get()));
        // The internal elements have to be inside before addPorts(), which looks for the terminals
        // behind the ports. Their ids 0 and 1 match those in the description.
        ICircuitElement* r1 = s.addInternal(e.get(), QStringLiteral("resistor.ece"), 0, QStringLiteral("R1"));
        ICircuitElement* r2 = s.addInternal(e.get(), QStringLiteral("resistor.ece"), 1, QStringLiteral("R2"));
        // Joins both p terminals, so the name given to the port in has to reach R2 as well,
        // although no port names R2.p.
        Session::join(e.get(), {T(r1, "p"), T(r2, "p")});
        Recorder rec(e.get());
        Session::addPorts(e.get(), desc.get());

        QCOMPARE(e->elementNodeNames(), (QStringList{"in", "out", "gnd"}));
        // One record for each port. As each goes in at the front, the list grows from in, to out
        // in, to gnd out in; index 2 is thus the first port.
        QCOMPARE(e->propertyCount(), 3);
        QCOMPARE((QStringList{e->propertyName(0), e->propertyName(1), e->propertyName(2)}), (QStringList{"gnd", "out", "in"}));
        QCOMPARE(e->propertyGroup(0), QStringLiteral("Nodes"));
        // The numbers follow the order of the ports and not that of the records: in was added
        // first and holds $0 at index 2.
        QCOMPARE(e->propertyValue(2).toString(), QStringLiteral("sc_e$0"));
        QCOMPARE(e->propertyValue(1).toString(), QStringLiteral("sc_e$1"));
        QCOMPARE(e->propertyValue(0).toString(), QStringLiteral("sc_e$2"));
        // Behind in: R1.p, and through the internal node R2.p too.
        QCOMPARE(Session::nodeNameOf(r1, "p"), QStringLiteral("sc_e$0"));
        QCOMPARE(Session::nodeNameOf(r2, "p"), QStringLiteral("sc_e$0"));
        QCOMPARE(Session::nodeNameOf(r1, "n"), QStringLiteral("sc_e$1"));
        QCOMPARE(Session::nodeNameOf(r2, "n"), QStringLiteral("sc_e$2"));
        // What the first port sends: its node name, then the change of element and record, and
        // last propertyConfigurationChanged, since a new record changes the list. The entries of
        // the other ports are not compared.
        QCOMPARE(rec.log.mid(0, 4), (QStringList{"nodeNameChanged in sc_e$0", "elementChanged", "propertyChanged in",
                                                 "propertyConfigurationChanged"}));

        ICircuitElementNode* in = e->elementNode(QStringLiteral("in"));
        QVERIFY(in && in->isValid());
        QCOMPARE(in->parentElement(), static_cast<ICircuitElement*>(e.get()));
        QCOMPARE(in->nodeType(), QStringLiteral("e"));
        QCOMPARE(in->nodePoint(), QPointF(20, -10));
        QCOMPARE(in->nodeColor(), QColor("#0000ff"));
        // Port names are matched by case.
        QVERIFY(!e->elementNode(QStringLiteral("IN")));
        void* out = nullptr;
        QVERIFY(in->queryInterface(QStringLiteral("CSubCircuitElementNode"), &out) && out == e->port(0));
        // out still holds the port from the call before, so this also checks that a refused query
        // sets it back to null.
        QVERIFY(!in->queryInterface(QStringLiteral("IQueryable"), &out) && !out);
    }

    // A second port of a name is left out; an unbound port still gets its name.
    void portsLeftOutOrUnbound()
    {
        Session s;
        // The second in asks for R1.n, which must stay as it is. The port free asks for id 7, and
        // no element with that id is added.
        auto desc = describe(s, {{"in", "e", 0, "R1_p"}, {"in", "e", 0, "R1_n"}, {"free", "e", 7, "R9_p"}},
                             QStringLiteral("twice.subckt"));
        std::unique_ptr<CSubCircuit> e(Session::begin(desc.get()));
        ICircuitElement* r1 = s.addInternal(e.get(), QStringLiteral("resistor.ece"), 0, QStringLiteral("R1"));
        // Kept to show that the port left out has not renamed the terminal it was meant for.
        const QString nBefore = Session::nodeNameOf(r1, "n");
        ZefTest::WarningCollector warnings(true);
        Session::addPorts(e.get(), desc.get());
        QCOMPARE(e->elementNodeNames(), (QStringList{"in", "free"}));
        QCOMPARE(warnings.matching({"in", "second one is left out"}).count(), 1);
        QCOMPARE(Session::nodeNameOf(r1, "n"), nBefore);
        // Index 1 is free: ports left out are not counted.
        CSubCircuitElementNode* free = e->port(1);
        QVERIFY(!free->internalElement && !free->isBound());
        // The last port stands at record 0. It holds $1 and not $2, so the port left out used up
        // no placeholder.
        QCOMPARE(e->propertyValue(0).toString(), QStringLiteral("sc_e$1"));
    }

    void flip_data()
    {
        QTest::addColumn<int>("flip");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("mirroredLeftRight");
        QTest::addColumn<bool>("mirroredTopBottom");
        // The port starts at (20, -10). A horizontal flip turns the sign of x and gives (-20,
        // -10), a vertical one the sign of y and gives (20, 10).
        QTest::newRow("horizontal") << int(CSubCircuit::Horizontal) << QPointF(-20, -10) << true << false;
        QTest::newRow("vertical") << int(CSubCircuit::Vertical) << QPointF(20, 10) << false << true;
        QTest::newRow("none") << int(CSubCircuit::None) << QPointF(20, -10) << false << false;
    }

    void flip()
    {
        QFETCH(int, flip);
        QFETCH(QPointF, point);
        QFETCH(bool, mirroredLeftRight);
        Session s;
        auto desc = describe(s, {{"in", "e", 0, "R1_p", 20, -10}}, QStringLiteral("flip.subckt"));
        std::unique_ptr<CSubCircuit> e(Session::begin(desc.get()));
        e->setElementPixmap(halves());
        s.addInternal(e.get(), QStringLiteral("resistor.ece"), 0, QStringLiteral("R1"));
        Session::addPorts(e.get(), desc.get());
        // Created after addPorts(), so that the log holds the signals of the flip alone.
        Recorder rec(e.get());
        e->setFlip(CSubCircuit::EFlip(flip));
        QCOMPARE(e->elementNode(QStringLiteral("in"))->nodePoint(), point);
        QCOMPARE(e->flip(), flip);
        // Setting None on an element that is not flipped changes nothing, so no signal may come.
        QCOMPARE(rec.log, flip == CSubCircuit::None ? QStringList() : (QStringList{"elementChanged", "propertyChanged Flip"}));
        // The picture the canvas draws is the element's own symbol, flipped.
        const QImage shown = e->symbol()->pixmap().toImage();
        // Two ways to the same picture, which have to agree: the symbol's and the element's own.
        QCOMPARE(e->pixmap().toImage(), shown);
        QCOMPARE(QColor(shown.pixel(0, 0)) == QColor(Qt::green), mirroredLeftRight);
        // The unflipped picture is kept next to the shown one. Flipping back can then restore it
        // exactly, as the check further down demands.
        QCOMPARE(e->unflippedPixmap().toImage().pixel(0, 0), qRgb(255, 0, 0));
        // Rotation moves nothing; back to None restores the picture and the port.
        e->setRotation(CSubCircuit::Ninety);
        // The rotation is stored and reported, but nodePoint() still gives the position from
        // before.
        QCOMPARE(e->rotation(), int(CSubCircuit::Ninety));
        QCOMPARE(e->elementNode(QStringLiteral("in"))->nodePoint(), point);
        e->setFlip(CSubCircuit::None);
        QCOMPARE(e->elementNode(QStringLiteral("in"))->nodePoint(), QPointF(20, -10));
        QCOMPARE(e->pixmap().toImage().pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(e->hotspot(), QPointF(0, 0));
    }

    // Joined to an outer node: the node's name goes inside, flip and rotation are refused
    // silently and hidden; released, they work again.
    void joinedToOuterNode()
    {
        Session s;
        auto desc = describe(s, {{"in", "e", 0, "R1_p"}, {"out", "e", 0, "R1_n"}}, QStringLiteral("join.subckt"));
        // Held by a bare pointer, unlike in the tests above: once it is added to the circuit, the
        // circuit looks after its deletion.
        CSubCircuit* e = Session::begin(desc.get());
        ICircuitElement* r1 = s.addInternal(e, QStringLiteral("resistor.ece"), 0, QStringLiteral("R1"));
        Session::addPorts(e, desc.get());
        ICircuitElement* outer = s.create(QStringLiteral("resistor.ece"));
        ICircuitElement* other = s.create(QStringLiteral("resistor.ece"));
        s.circuit()->addElement(outer);
        s.circuit()->addElement(other);
        s.circuit()->addElement(e);
        QCOMPARE(e->parentCircuit(), s.circuit());
        // The outer node has to exist first, as a node joins two terminals; the element is then
        // joined to that node.
        ICircuitNode* n1 = s.solver()->makeConnection(outer->elementNode("p"), other->elementNode("p"));
        QVERIFY(n1);
        n1->setNodeName(QStringLiteral("N1"));
        Recorder rec(e);
        // The name N1 passes from the outer node to the port and from there to R1.p behind it.
        QVERIFY(s.solver()->makeConnection(e->elementNode(QStringLiteral("in")), n1));
        QCOMPARE(e->connectionCount(), 1);
        // The last record belongs to the first port, because records are put in at the front.
        QCOMPARE(e->propertyValue(e->propertyCount() - 1).toString(), QStringLiteral("N1"));
        QCOMPARE(Session::nodeNameOf(r1, "p"), QStringLiteral("N1"));
        // No propertyConfigurationChanged this time: a value changes, but the list of records
        // stays the same.
        QCOMPARE(rec.log, (QStringList{"nodeNameChanged in N1", "elementChanged", "propertyChanged in"}));
        const int rotation = qtPropertyIndex(e, "Rotation");
        QVERIFY(!e->isQPropertyVisible(rotation));
        QVERIFY(!e->isQPropertyVisible(qtPropertyIndex(e, "Flip")));
        // Caption stays visible, so joining hides the two properties that are refused and not the
        // element's whole list.
        QVERIFY(e->isQPropertyVisible(qtPropertyIndex(e, "Caption")));

        // Cleared so that the check below sees nothing but what the two refused calls send.
        rec.log.clear();
        e->setFlip(CSubCircuit::Horizontal);
        e->setRotation(CSubCircuit::Ninety);
        QCOMPARE(e->flip(), int(CSubCircuit::None));
        QCOMPARE(e->rotation(), int(CSubCircuit::Zero));
        QVERIFY(rec.log.isEmpty());

        // A rename of the outer node travels inside too.
        n1->setNodeName(QStringLiteral("N2"));
        QCOMPARE(Session::nodeNameOf(r1, "p"), QStringLiteral("N2"));

        QVERIFY(s.solver()->disconnectElement(e));
        QCOMPARE(e->connectionCount(), 0);
        QVERIFY(e->isQPropertyVisible(rotation));
        // On release the inner terminal does not keep N1 or N2. It gets a fresh placeholder, here
        // of the kind starting with e$, so it is no longer tied by name to the outer node.
        QVERIFY(Session::nodeNameOf(r1, "p").startsWith(QLatin1String("e$")));
        e->setFlip(CSubCircuit::Horizontal);
        QCOMPARE(e->flip(), int(CSubCircuit::Horizontal));
    }

    void circuitElementById()
    {
        Session s;
        std::unique_ptr<CSubCircuitDesc> desc(new CSubCircuitDesc(s.save(Document(), QStringLiteral("ids.subckt"))));
        std::unique_ptr<CSubCircuit> e(Session::begin(desc.get()));
        QList<ICircuitElement*> list;
        // Id 2 is left out on purpose, so ids and positions differ: id 3 is found at position 2. A
        // lookup by position would give a wrong element or none.
        for (int id : {0, 1, 3})
            list << s.addInternal(e.get(), QStringLiteral("resistor.ece"), id);
        QCOMPARE(e->circuitElement(3), list.at(2));
        QCOMPARE(e->circuitElement(0), list.at(0));
        QCOMPARE(e->circuitElement(1), list.at(1));
        QVERIFY(!e->circuitElement(2));
        // A negative id is answered with null like an unknown one.
        QVERIFY(!e->circuitElement(-1));
    }

    // First captions from the process-wide counter; a description of another kind
    // gives a caption and nothing else.
    void captions()
    {
        Session s;
        // The counter is shared by the whole process and given out by reference. Without this
        // reset the numbers below would depend on which tests ran before.
        CSubCircuit::elementCounter() = 0;
        std::unique_ptr<CSubCircuitDesc> filter(new CSubCircuitDesc(s.save(Document(), QStringLiteral("filter.subckt"))));
        std::unique_ptr<CSubCircuitDesc> amp(new CSubCircuitDesc(s.save(Document(), QStringLiteral("amp.subckt"))));
        std::unique_ptr<CSubCircuit> a(Session::begin(filter.get()));
        std::unique_ptr<CSubCircuit> b(Session::begin(amp.get()));
        // The dot of filter.subckt becomes an underscore, and the counter supplies the $0. The
        // next element continues with $1 although its description is another one.
        QCOMPARE(a->elementCaption(), QStringLiteral("filter_subckt$0"));
        QCOMPARE(b->elementName(), QStringLiteral("amp_subckt$1"));
        QCOMPARE(a->elementDesc(), static_cast<IElementDesc*>(filter.get()));

        CSubCircuit plain;
        // A description from the dictionary that is not a subcircuit: the caption still takes the
        // next number, but no elements or ports are made from it.
        plain.setElementDesc(s.dict()->desc(QStringLiteral("resistor.ece")));
        QCOMPARE(plain.elementCaption(), QStringLiteral("resistor$2"));
        QCOMPARE(plain.elementCount(), 0);
        QCOMPARE(plain.propertyCount(), 0);
        CSubCircuit none;
        none.setElementDesc(nullptr);
        QVERIFY(none.elementCaption().isEmpty());
        // 0, 1 and 2 were handed out. The element with a null description got no caption and used
        // no number.
        QCOMPARE(CSubCircuit::elementCounter(), 3);
    }

    void elementFace()
    {
        Session s;
        std::unique_ptr<CSubCircuitDesc> desc(new CSubCircuitDesc(s.save(Document(), QStringLiteral("face.subckt"))));
        std::unique_ptr<CSubCircuit> e(Session::begin(desc.get()));
        // Until it is placed in a circuit the element has no parent, hence no solver, and does not
        // count as valid.
        QVERIFY(!e->isValid());
        QVERIFY(!e->parentCircuit());
        QVERIFY(!e->solver());
        // Comment and model are accepted and dropped: the getters stay empty afterwards.
        e->setComment(QStringLiteral("x"));
        QVERIFY(e->comment().isEmpty());
        e->assignModel(QStringLiteral("m"));
        QVERIFY(e->assignedModelName().isEmpty());
        QVERIFY(!e->svgRenderer());
        // Name, caption and the Qt property Caption are three ways to one value; setting one has
        // to show in the others.
        e->setElementName(QStringLiteral("named"));
        QCOMPARE(e->elementCaption(), QStringLiteral("named"));
        QCOMPARE(e->property("Caption").toString(), QStringLiteral("named"));
        QVERIFY(!e->hasDefaultValue(QStringLiteral("Caption")) && !e->defaultValue(QStringLiteral("x")).isValid() && !e->object());
        QVERIFY(e->canLoadSaveProperty(0) && e->isEditablePropertyVisible(0));

        // Interfaces: by identifier, and by name.
        for (const char* iid : {"com.halvorix.ICircuitElement/1.0", "com.halvorix.IEditableProperties/1.0",
                                "com.halvorix.ICircuit/1.0", "com.halvorix.ICircuitStringGlobalVariableSupport/1.0",
                                "com.halvorix.ICircuitBlockOutputVariablesPartWriter/1.0",
                                "com.halvorix.IPropertyEditorNotifications/1.0", "CSubCircuit", "IDefaultProperty",
                                "ICircuitElementSymbol"})
            QVERIFY2(e->qt_metacast(iid), iid);
        // The symbol interface answers to its plain class name, which is in the list above, but
        // not to an identifier with a version.
        QVERIFY(!e->qt_metacast("com.halvorix.ICircuitElementSymbol/1.0"));
        void* out = nullptr;
        // Without a place to put the result the query is refused and nothing is written.
        QVERIFY(!e->queryInterface(QStringLiteral("ICircuitElement"), nullptr));
        QVERIFY(e->queryInterface(QStringLiteral("ICircuitElementSymbol"), &out));
        // Base classes of one object can lie at different addresses. The pointer handed out as
        // void* has to be that of the very interface asked for, or the caller's cast back would go
        // wrong.
        QCOMPARE(out, static_cast<void*>(static_cast<ICircuitElementSymbol*>(e.get())));
        QVERIFY(e->queryInterface(QStringLiteral("QObject"), &out) && out == static_cast<QObject*>(e.get()));
        // ICircuit is reached through qt_metacast but not through this query, which again clears
        // out.
        QVERIFY(!e->queryInterface(QStringLiteral("ICircuit"), &out) && !out);

        // Placed, then taken out by a null parent: the last parent stays.
        s.circuit()->addElement(e.get());
        // A null parent is ignored, so parentCircuit() and solver() still answer afterwards.
        e->setParentCircuit(nullptr);
        QCOMPARE(e->parentCircuit(), s.circuit());
        QCOMPARE(e->solver(), static_cast<ICircuitSolver*>(s.solver()));
        s.circuit()->removeElement(e.get());
        // Carries out the scheduled deletion now, while the test still knows about it.
        Session::flush(); // the circuit scheduled its deletion
        // The object is already gone. Giving up the pointer without deleting keeps the unique_ptr
        // from freeing it a second time.
        e.release();
    }

    void internalElements()
    {
        Session s;
        std::unique_ptr<CSubCircuitDesc> desc(new CSubCircuitDesc(s.save(Document(), QStringLiteral("c.subckt"))));
        std::unique_ptr<CSubCircuit> e(Session::begin(desc.get()));
        QSignalSpy added(e.get(), &CSubCircuit::elementAdded);
        ICircuitElement* r1 = s.create(QStringLiteral("resistor.ece"));
        ICircuitElement* r2 = s.create(QStringLiteral("resistor.ece"));
        // Four calls and two signals: adding r1 again and adding null are both ignored, without an
        // announcement.
        e->addElement(r1);
        e->addElement(r1);
        e->addElement(r2);
        e->addElement(nullptr);
        QCOMPARE(added.count(), 2);
        QCOMPARE(e->elementCount(), 2);
        // On being added the elements get captions from their type, with the dot turned into an
        // underscore and a number that tells them apart.
        QCOMPARE(r1->elementCaption(), QStringLiteral("resistor_ece$0"));
        QCOMPARE(r2->elementCaption(), QStringLiteral("resistor_ece$1"));
        // validateName() is false for a name in use, so the caption has been entered with the name
        // service.
        QVERIFY(!s.names()->validateName(QStringLiteral("resistor_ece$0")));
        // addElement() sets two parents: the circuit that the element asks for its surroundings,
        // and the QObject parent that deletes it along with the subcircuit.
        QCOMPARE(r1->parentCircuit(), static_cast<ICircuit*>(e.get()));
        QCOMPARE(r1->containerObject()->parent(), static_cast<QObject*>(e.get()));
        // Positions just outside either end give null, for nodes as well, of which there are none
        // here.
        QVERIFY(!e->element(-1) && !e->element(2) && !e->node(-1) && !e->node(0));
        QCOMPARE(e->element(1), r2);
        // Output variables of the internal circuit are stubs.
        QVERIFY(!e->addOutputVariable(r1, QStringLiteral("i")) && !e->addOutputVariable(r1, r1->elementNode("p")));
        QVERIFY(!e->addOutputVariable(static_cast<ICircuitNode*>(nullptr)) && !e->outputVariable(0));
        QCOMPARE(e->outputVariableCount(), 0);
        // An element destroyed elsewhere leaves the list.
        delete r2->containerObject();
        QCOMPARE(e->elementCount(), 1);
    }

    void globalVariables()
    {
        Session s;
        CSubCircuit e;
        // Follows the list of variables: adding and removing count, changing a value does not.
        QSignalSpy changed(&e, &CSubCircuit::propertyConfigurationChanged);
        e.addGlobalVariable(QStringLiteral("a"), QVariant(QStringLiteral("1")), true);
        e.addGlobalVariable(QStringLiteral("b"), QVariant(QStringLiteral("2")), false);
        e.addStringGlobalVariable(QStringLiteral("s"), QStringLiteral("text"));
        QCOMPARE(changed.count(), 3);
        QCOMPARE(e.globalVariableCount(), 3);
        // Index 9 does not exist; the answer is false and not an error.
        QVERIFY(e.globalVariableIsReal(0) && !e.globalVariableIsReal(1) && !e.globalVariableIsReal(9));
        QVERIFY(e.globalVariableIsString(2) && !e.globalVariableIsString(0) && !e.globalVariableIsString(3));
        e.removeGlobalVariable(QStringLiteral("a"));
        QCOMPARE(changed.count(), 4);
        // Removing a moves the others up: b goes from index 1 to 0. Indexes kept from before a
        // removal no longer fit.
        QCOMPARE(e.globalVariableName(0), QStringLiteral("b"));
        QCOMPARE(e.globalVariableValue(0).toString(), QStringLiteral("2"));
        QCOMPARE(e.globalVariableValue(QStringLiteral("s")).toString(), QStringLiteral("text"));
        e.removeGlobalVariable(QStringLiteral("nothing"));
        // Nothing was removed for the unknown name, so the count stays at 4.
        QCOMPARE(changed.count(), 4);
        e.setGlobalVariable(QStringLiteral("b"), QStringLiteral("5"));
        QCOMPARE(e.globalVariableValue(QStringLiteral("b")).toString(), QStringLiteral("5"));
        // Still 4 after the new value, since the set of variables is the same as before.
        QCOMPARE(changed.count(), 4);
        // An unknown name and a bad index give an invalid QVariant, which differs from a variable
        // holding an empty text.
        QVERIFY(!e.globalVariableValue(QStringLiteral("nothing")).isValid());
        QVERIFY(!e.globalVariableValue(5).isValid());
        QVERIFY(e.globalVariableName(-1).isEmpty());
        // Global variables are not editable properties of the element.
        QCOMPARE(e.propertyCount(), 0);
    }

    void models()
    {
        CSubCircuit e;
        e.addModel(QStringLiteral("m1"), QStringLiteral("f1"));
        // The same name with another file replaces the file: m1 with f1 becomes m1 with f2, and
        // the count stays 1.
        e.addModel(QStringLiteral("m1"), QStringLiteral("f2"));
        QCOMPARE(e.modelCount(), 1);
        QCOMPARE(e.modelFile(0), QStringLiteral("f2"));
        // The same file under another name replaces the name, so m1 with f2 becomes m2 with f2.
        // Neither a name nor a file can stand in the list twice.
        e.addModel(QStringLiteral("m2"), QStringLiteral("f2"));
        QCOMPARE(e.modelCount(), 1);
        QCOMPARE(e.modelName(0), QStringLiteral("m2"));
        e.addModel(QStringLiteral("m3"), QStringLiteral("f3"));
        e.removeModel(QStringLiteral("m2"));
        // With m2 gone, m3 moves up to index 0.
        QCOMPARE(e.modelName(0), QStringLiteral("m3"));
        e.removeModel(QStringLiteral("none"));
        QCOMPARE(e.modelCount(), 1);
        QVERIFY(e.modelName(1).isEmpty() && e.modelFile(-1).isEmpty());
    }

    void nodesByName_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("asked");
        // Both lists hold positions from before the call. found gives the nodes to be returned,
        // order gives the node list as the call leaves it, since the lookup can move nodes.
        QTest::addColumn<QList<int>>("found");
        QTest::addColumn<QList<int>>("order");
        // Nodes 0 and 2 match with y between them. Node 2 is moved in front of node 0, so the list
        // reads 2, 0, 1, yet the result keeps the old order 0, 2.
        QTest::newRow("x y x: brought together") << QStringList{"x", "y", "x"} << "x" << QList<int>{0, 2} << QList<int>{2, 0, 1};
        QTest::newRow("x x y: stays") << QStringList{"x", "x", "y"} << "x" << QList<int>{0, 1} << QList<int>{0, 1, 2};
        // Nodes 2 and 3 are neighbours already, so nothing moves, although the match at 0 still
        // stands apart from them.
        QTest::newRow("x y x x: last two together") << QStringList{"x", "y", "x", "x"} << "x" << QList<int>{0, 2, 3}
                                                    << QList<int>{0, 1, 2, 3};
        QTest::newRow("one match") << QStringList{"x", "y"} << "y" << QList<int>{1} << QList<int>{0, 1};
        // An empty name finds nothing and leaves the list alone.
        QTest::newRow("empty name") << QStringList{"x", "y"} << "" << QList<int>{} << QList<int>{0, 1};
    }

    void nodesByName()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, asked);
        QFETCH(QList<int>, found);
        QFETCH(QList<int>, order);
        Session s;
        std::unique_ptr<CSubCircuitDesc> desc(new CSubCircuitDesc(s.save(Document(), QStringLiteral("n.subckt"))));
        std::unique_ptr<CSubCircuit> e(Session::begin(desc.get()));
        QList<ICircuitNode*> nodes;
        for (const QString& name : names) {
            // The two elements of a node get ids 100 apart, for the second node 1 and 101, so that
            // no id comes twice.
            ICircuitElement* r1 = s.addInternal(e.get(), QStringLiteral("resistor.ece"), nodes.count());
            ICircuitElement* r2 = s.addInternal(e.get(), QStringLiteral("resistor.ece"), nodes.count() + 100);
            CSubCircuitInternalNode* n = Session::join(e.get(), {T(r1, "p"), T(r2, "p")});
            // Set after the node was joined and added, because adding renames a node after the
            // caption. Set this late, the names stay as given and may be equal.
            n->setNodeName(name);
            nodes << n;
        }
        QList<ICircuitNode*> expected;
        for (int i : found)
            expected << nodes.at(i);
        // Comes before the list is read, as this very call does the moving that is checked next.
        QCOMPARE(e->circuitNodesByName(asked), expected);
        QList<ICircuitNode*> after;
        for (int i : order)
            after << nodes.at(i);
        QList<ICircuitNode*> list;
        for (int i = 0; i < e->nodeCount(); ++i)
            list << e->node(i);
        QCOMPARE(list, after);
    }

    // Nodes are renamed after the caption when added and made unique with it.
    void nodeNamesFollowTheCaption()
    {
        Session s;
        std::unique_ptr<CSubCircuitDesc> desc(new CSubCircuitDesc(s.save(Document(), QStringLiteral("f.subckt"))));
        std::unique_ptr<CSubCircuit> e(Session::begin(desc.get()));
        // Has to be set before the node is added, since the node's new name is built from the
        // caption held at that moment.
        e->setElementName(QStringLiteral("filter_subckt$1"));
        ICircuitElement* r1 = s.addInternal(e.get(), QStringLiteral("resistor.ece"), 0);
        ICircuitElement* r2 = s.addInternal(e.get(), QStringLiteral("resistor.ece"), 1);
        // Put together by hand in place of join(), so that the node already carries the name out
        // when addNode() sees it.
        auto* node = new CSubCircuitInternalNode(e.get());
        node->setParentCircuit(e.get());
        node->addElementNode(r1->elementNode("p"));
        node->addElementNode(r2->elementNode("p"));
        node->setNodeName(QStringLiteral("out"));
        e->addNode(node);
        // The caption, an underscore and the old name: filter_subckt$1 and out give
        // filter_subckt$1_out. The joined terminals are renamed with the node.
        QCOMPARE(node->nodeName(), QStringLiteral("filter_subckt$1_out"));
        QCOMPARE(Session::nodeNameOf(r2, "p"), QStringLiteral("filter_subckt$1_out"));
        e->setElementCaption(QStringLiteral("other$4"));
        // A new caption does not put its own text into the node's name. The stem in front of the $
        // stays, and a number that is free follows, here 0.
        QCOMPARE(node->nodeName(), QStringLiteral("filter_subckt$0"));
        QCOMPARE(Session::nodeNameOf(r1, "p"), QStringLiteral("filter_subckt$0"));
        e->setElementCaption(QStringLiteral("other$5"));
        // At the second change $0 is still held by the node itself, so the next number, 1, is
        // taken.
        QCOMPARE(node->nodeName(), QStringLiteral("filter_subckt$1"));
        // The new name is registered, so nobody else can be given it.
        QVERIFY(!s.names()->validateName(QStringLiteral("filter_subckt$1")));
    }

    // Two internal nodes, three internal elements: nodes go first, each announced.
    void clearCircuit()
    {
        Session s;
        std::unique_ptr<CSubCircuitDesc> desc(new CSubCircuitDesc(s.save(Document(), QStringLiteral("clr.subckt"))));
        CSubCircuit* e = Session::begin(desc.get());
        // These turn null when their object is destroyed, which tells deletion from merely being
        // taken off a list.
        QList<QPointer<QObject>> objects;
        QList<ICircuitElement*> rs;
        for (int i = 0; i < 3; ++i) {
            rs << s.addInternal(e, QStringLiteral("resistor.ece"), i);
            objects << rs.last()->containerObject();
        }
        // The middle element takes part in both nodes, so it loses its two joined terminals one
        // after the other before it goes itself.
        objects << Session::join(e, {T(rs[0], "p"), T(rs[1], "p")}) << Session::join(e, {T(rs[1], "n"), T(rs[2], "n")});
        e->addGlobalVariable(QStringLiteral("g"), QStringLiteral("1"), true);
        e->addModel(QStringLiteral("m"), QStringLiteral("f"));
        // Without this early return the elements would be gone before the real run; the count of 3
        // below shows that they are not.
        e->clearCircuit(); // not placed: no solver, nothing happens
        QCOMPARE(e->elementCount(), 3);
        s.circuit()->addElement(e);
        // Attached after the element was placed, so the log begins with the clearing.
        Recorder rec(e);
        e->clearCircuit();
        QCOMPARE(rec.log, (QStringList{"nodeRemoved", "nodeRemoved", "elementRemoved", "elementRemoved", "elementRemoved"}));
        QCOMPARE(e->elementCount(), 0);
        QCOMPARE(e->nodeCount(), 0);
        // Global variables and models are not part of what is cleared: one of each was added and
        // one of each remains.
        QCOMPARE(e->globalVariableCount(), 1);
        QCOMPARE(e->modelCount(), 1);
        // Checked before flush(), so the nodes and elements are destroyed within clearCircuit()
        // and not left to the event loop.
        for (const QPointer<QObject>& o : objects)
            QVERIFY(!o);
        Session::flush();
    }

    // Joining, releasing, renaming and following of an internal node.
    void internalNode()
    {
        Session s;
        CSubCircuit e;
        ICircuitElement* r1 = s.addInternal(&e, QStringLiteral("resistor.ece"), 0);
        ICircuitElement* r2 = s.addInternal(&e, QStringLiteral("resistor.ece"), 1);
        ICircuitElement* r3 = s.addInternal(&e, QStringLiteral("resistor.ece"), 2);
        // The element's own editable properties. Writing through them stands for a terminal being
        // renamed from outside the node.
        auto* rp = qobject_cast<IEditableProperties*>(r1->containerObject());
        const QString r2Old = Session::nodeNameOf(r2, "p");
        // Registers the old name of r2.p by hand, so that its release can be seen further down.
        s.names()->takeName(r2Old);
        // nodesPropertyOf() finds the record that holds the node name of terminal p; the test does
        // not have to know its index.
        rp->setPropertyValue(CSubCircuitElementNode::nodesPropertyOf(rp, "p"), QStringLiteral("N5"));
        // A QPointer, because the node deletes itself at the end and the test has to see it
        // happen.
        QPointer<CSubCircuitInternalNode> node = new CSubCircuitInternalNode(&e);
        node->setParentCircuit(&e);
        QSignalSpy changed(node.data(), &CSubCircuitInternalNode::nodeChanged);
        node->addElementNode(r1->elementNode("p"));
        // The first terminal gives the node its name and its type; those that follow are renamed
        // to match.
        QCOMPARE(node->nodeName(), QStringLiteral("N5"));
        QCOMPARE(node->nodeType(), QStringLiteral("e"));
        // One terminal connects nothing, so the node becomes valid with the second.
        QVERIFY(!node->isValid());
        node->addElementNode(r2->elementNode("p"));
        node->addElementNode(r2->elementNode("p"));
        QVERIFY(node->isValid());
        // r2.p was added twice but counts once.
        QCOMPARE(node->elementNodeCount(), 2);
        // Two terminals have the indexes 0 and 1; index 2 gives null.
        QVERIFY(!node->elementNode(2));
        QCOMPARE(Session::nodeNameOf(r2, "p"), QStringLiteral("N5"));
        QVERIFY(s.names()->validateName(r2Old)); // released
        e.addNode(node);
        QCOMPARE(e.nodeCount(), 1);

        // Rename: the same name does nothing; another is written everywhere, one signal.
        node->setNodeName(node->nodeName());
        // Cleared here, so that the count below belongs to the one rename.
        changed.clear();
        node->setNodeName(QStringLiteral("N6"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(Session::nodeNameOf(r1, "p"), QStringLiteral("N6"));
        QCOMPARE(Session::nodeNameOf(r2, "p"), QStringLiteral("N6"));

        // Follow: a terminal renamed on its element renames the node and the others.
        node->addElementNode(r3->elementNode("n"));
        changed.clear();
        rp->setPropertyValue(CSubCircuitElementNode::nodesPropertyOf(rp, "p"), QStringLiteral("N7"));
        QCOMPARE(node->nodeName(), QStringLiteral("N7"));
        QCOMPARE(Session::nodeNameOf(r2, "p"), QStringLiteral("N7"));
        QCOMPARE(Session::nodeNameOf(r3, "n"), QStringLiteral("N7"));
        // Passing N7 on changes the records of r2 and r3 as well. Those changes must not set off
        // the node again, so the count has to be exactly one.
        QCOMPARE(changed.count(), 1);

        // Release: a fresh name, nodeChanged before elementNodeRemoved.
        QStringList order;
        // Both lambdas append to one list, which makes the order of the two signals visible; two
        // separate spies would give counts without it.
        connect(node.data(), &CSubCircuitInternalNode::nodeChanged, this, [&] { order << "nodeChanged"; });
        connect(node.data(), &CSubCircuitInternalNode::elementNodeRemoved, this, [&] { order << "elementNodeRemoved"; });
        node->removeElementNode(r3->elementNode("n"));
        QCOMPARE(order, (QStringList{"nodeChanged", "elementNodeRemoved"}));
        QVERIFY(Session::nodeNameOf(r3, "n").startsWith(QLatin1String("e$")));
        // The released terminal's new name is registered too, so it cannot clash with one handed
        // out later.
        QVERIFY(!s.names()->validateName(Session::nodeNameOf(r3, "n")));
        // r1 keeps following after its other terminal... r1 has one joined terminal.
        rp->setPropertyValue(CSubCircuitElementNode::nodesPropertyOf(rp, "p"), QStringLiteral("N8"));
        QCOMPARE(Session::nodeNameOf(r2, "p"), QStringLiteral("N8"));

        // The last terminal gone, the node deletes itself and leaves the list.
        node->removeElementNode(r1->elementNode("p"));
        node->removeElementNode(r2->elementNode("p"));
        // Removing the last terminal leaves the object alive until the event loop runs, so a
        // caller can still finish its work with the pointer.
        QVERIFY(node);
        Session::flush();
        QVERIFY(!node);
        // The list of the subcircuit follows by itself, and a lookup by the old name finds no
        // leftover.
        QCOMPARE(e.nodeCount(), 0);
        QVERIFY(e.circuitNodesByName(QStringLiteral("N8")).isEmpty());
    }

    void assignPower()
    {
        Session s;
        CSubCircuit e;
        ICircuitElement* ap = s.addInternal(&e, QStringLiteral("assign_power.tce"), 0);
        ICircuitElement* r1 = s.addInternal(&e, QStringLiteral("resistor.ece"), 1);
        // The gate stands between the two resistors as something that must not be offered later,
        // when the editor lists the elements to choose from.
        s.addInternal(&e, QStringLiteral("and2.dce"), 2);
        ICircuitElement* r2 = s.addInternal(&e, QStringLiteral("resistor.ece"), 3);
        QVERIFY(ap && r1 && r2);
        auto* node = new CSubCircuitInternalNode(&e);
        node->setParentCircuit(&e);
        // Without a terminal of the power element the node has nothing to edit, and index 0 is
        // answered with no editor and an invalid value.
        QCOMPARE(node->propertyCount(), 0);
        QVERIFY(!node->createEditor(0) && !node->propertyValue(0).isValid());
        QSignalSpy config(node, &CSubCircuitInternalNode::propertyConfigurationChanged);
        // The name is asked from the element itself, so the test does not depend on how the
        // terminal is called.
        const QString terminal = ap->elementNodeNames().value(0);
        node->addElementNode(ap->elementNode(terminal));
        // Joining that terminal brings in a new property, which an open property editor has to be
        // told about.
        QCOMPARE(config.count(), 1);
        QCOMPARE(node->propertyCount(), 1);
        QCOMPARE(node->propertyName(0), QStringLiteral("ECE_Element"));
        QCOMPARE(node->propertyGroup(0), QStringLiteral("Assign Power"));
        QVERIFY(node->hasEditor(0));
        std::unique_ptr<QWidget> editor(node->createEditor(0));
        auto* combo = qobject_cast<QComboBox*>(editor.get());
        QVERIFY(combo && !combo->isEditable());
        // Of the four elements inside, two are offered: the power element itself and the gate are
        // left out.
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), r1->elementName());
        QCOMPARE(combo->itemText(1), r2->elementName());
        // Goes into the combo box and is read back from it; the node's own value is set separately
        // two lines on.
        node->setEditorValue(0, combo, QVariant::fromValue<ICircuitElement*>(r2));
        QCOMPARE(node->editorValue(0, combo).value<ICircuitElement*>(), r2);
        // The text is turned back into the element by its name, and that element is then stored in
        // the property.
        node->setPropertyValue(0, node->propertyValueFromString(0, r1->elementName()));
        QCOMPARE(node->propertyValue(0).value<ICircuitElement*>(), r1);
        QCOMPARE(node->propertyValueString(0), r1->elementName());
        // A name that no element has gives an invalid value and not a null element.
        QVERIFY(!node->propertyValueFromString(0, QStringLiteral("nobody")).isValid());
        // The assigned element destroyed is forgotten.
        delete r1->containerObject();
        QVERIFY(!node->propertyValue(0).value<ICircuitElement*>());
        QVERIFY(node->propertyValueString(0).isEmpty());
        // Its terminal was not taken off again, so the node does not delete itself here and the
        // test does it.
        delete node;
    }

    // Saved names of ports: less the saved caption first, then the two readings.
    void binding_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("savedCaption");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("terminal"); // empty: none
        // The saved caption and its underscore come off first, so R1_p leaves p.
        QTest::newRow("R1_p") << "resistor.ece" << "R1" << "R1_p" << "p";
        // What is left is in_p, which the resistor does not have. The part after the last
        // underscore, p, does name one of its terminals.
        QTest::newRow("R1_in_p, p there") << "resistor.ece" << "R1" << "R1_in_p" << "p";
        // The same saved name on an element without p: here in_p is itself the terminal. The
        // result depends on the terminals the element has, not on the text alone.
        QTest::newRow("R1_in_p, in_p only") << "inonly.ece" << "R1" << "R1_in_p" << "in_p";
        // R1 is no prefix of this name. Neither the part after the last underscore, p, nor the one
        // after the first, 1_in_p, names a terminal.
        QTest::newRow("R_1_in_p") << "inonly.ece" << "R1" << "R_1_in_p" << "";
        // The caption has an underscore of its own. Splitting at the first would give ece$2_in_1
        // and at the last 1, so only taking off the saved caption leads to in_1.
        QTest::newRow("resistor_ece$2_in_1") << "inonly.ece" << "resistor_ece$2" << "resistor_ece$2_in_1" << "in_1";
        // The saved caption X does not fit, so the part after the first underscore is used: in_1.
        QTest::newRow("R1_in_1 under another caption") << "inonly.ece" << "X" << "R1_in_1" << "in_1";
        // The test puts in the element's present caption for CAPTION, because its number is not
        // known when the rows are made.
        QTest::newRow("its caption, none saved") << "inonly.ece" << "" << "CAPTION_in_1" << "in_1";
        // Taking off the caption leaves an empty name, which must not match any terminal.
        QTest::newRow("caption alone") << "inonly.ece" << "R1" << "R1_" << "";
        QTest::newRow("empty") << "resistor.ece" << "R1" << "" << "";
    }

    void binding()
    {
        QFETCH(QString, type);
        QFETCH(QString, savedCaption);
        QFETCH(QString, name);
        QFETCH(QString, terminal);
        Session s;
        CSubCircuit e;
        ICircuitElement* internal = s.addInternal(&e, type, 0, savedCaption);
        name.replace(QLatin1String("CAPTION"), internal->elementCaption());
        ICircuitElementNode* t = CSubCircuitElementNode::findTerminal(internal, name);
        // QString() is null and still compares equal to the empty text in the column, which stands
        // for no terminal found.
        QCOMPARE(t ? t->nodeName() : QString(), terminal);
        QVERIFY(!CSubCircuitElementNode::findTerminal(nullptr, name));
    }

    // A port's node name reaches every terminal behind it, one and two levels deep;
    // an unbound port of a nested element is found by its name.
    void nameTravelsInside_data()
    {
        QTest::addColumn<QString>("original"); // the outer port's saved name
        QTest::addColumn<QString>("portName");
        // The saved caption inner1 comes off and leaves in, the port of the nested element, so the
        // outer port is bound although it is called x.
        QTest::newRow("bound to the nested port") << "inner1_in" << "x";
        // The saved name leads nowhere, so the port stays unbound. Its own name, in, is what
        // connects it with the nested port.
        QTest::newRow("unbound, named like the nested port") << "nothing" << "in";
    }

    void nameTravelsInside()
    {
        QFETCH(QString, original);
        QFETCH(QString, portName);
        Session s;
        // The nested "n" must not take the name of "in", although "n" occurs in "in".
        auto innerDesc = describe(s, {{"in", "e", 0, "R1_p"}, {"n", "e", 1, "R2_p"}}, QStringLiteral("inner.subckt"));
        // Id 1 is the nested element, which gets this id by hand below; the resistor next to it
        // has id 0.
        auto outerDesc = describe(s, {{portName, "e", 1, original}}, QStringLiteral("outer.subckt"));
        CSubCircuit* outer = Session::begin(outerDesc.get());
        ICircuitElement* r = s.addInternal(outer, QStringLiteral("resistor.ece"), 0, QStringLiteral("R1"));
        CSubCircuit* inner = Session::begin(innerDesc.get());
        ICircuitElement* ir = s.addInternal(inner, QStringLiteral("resistor.ece"), 0, QStringLiteral("R1"));
        ICircuitElement* ir2 = s.addInternal(inner, QStringLiteral("resistor.ece"), 1, QStringLiteral("R2"));
        // Puts ir.p and ir2.n on one node. The port in thus has two terminals behind it, while the
        // port n leads to ir2.p, which stays apart.
        Session::join(inner, {T(ir, "p"), T(ir2, "n")});
        // The nested ports are needed before the nested element can be joined inside the outer
        // one.
        Session::addPorts(inner, innerDesc.get());
        // The id and the saved caption are what the outer port is matched by; they are set here
        // because the element does not come from a saved file.
        inner->setProperty("_UniqueId_", 1);
        inner->setProperty("__OriginalElementCaption__", QStringLiteral("inner1"));
        outer->addElement(inner);
        QCOMPARE(inner->parent(), static_cast<QObject*>(outer));
        // On being added the element gets a new caption in place of inner1. The outer port can
        // therefore be bound only through the saved caption.
        QVERIFY(inner->elementCaption().startsWith(QLatin1String("inner_subckt$")));
        Session::join(outer, {T(r, "p"), T(inner, "in")});
        QCOMPARE(inner->connectionCount(), 1);
        Session::addPorts(outer, outerDesc.get());
        // This separates the two rows; from here on they have to behave alike.
        QCOMPARE(outer->port(0)->isBound(), original != QLatin1String("nothing"));

        ICircuitElement* a = s.create(QStringLiteral("resistor.ece"));
        ICircuitElement* b = s.create(QStringLiteral("resistor.ece"));
        s.circuit()->addElement(a);
        s.circuit()->addElement(b);
        s.circuit()->addElement(outer);
        ICircuitNode* n1 = s.solver()->makeConnection(a->elementNode("p"), b->elementNode("p"));
        n1->setNodeName(QStringLiteral("N1"));
        Recorder rec(outer);
        QVERIFY(s.solver()->makeConnection(outer->elementNode(portName), n1));
        // One round of signals from the outer element, although the name passes through two levels
        // and several terminals.
        QCOMPARE(rec.log, (QStringList{"nodeNameChanged " + portName + " N1", "elementChanged", "propertyChanged " + portName}));
        // Index 1 is the port in and index 0 the port n, as records stand last port first.
        QCOMPARE(inner->propertyValue(1).toString(), QStringLiteral("N1"));
        QCOMPARE(inner->propertyName(0), QStringLiteral("n"));
        // Still a placeholder of its own, and so is the terminal behind it: n must not follow
        // merely because the letter occurs in in.
        QVERIFY(inner->propertyValue(0).toString().startsWith(QLatin1String("sc_e$")));
        QVERIFY(Session::nodeNameOf(ir2, "p").startsWith(QLatin1String("sc_e$")));
        QCOMPARE(Session::nodeNameOf(ir, "p"), QStringLiteral("N1"));
        QCOMPARE(Session::nodeNameOf(ir2, "n"), QStringLiteral("N1"));
        QCOMPARE(Session::nodeNameOf(r, "p"), QStringLiteral("N1"));
        // The nested element is not in the main circuit itself; it gets the solver by way of its
        // parents.
        QCOMPARE(inner->solver(), static_cast<ICircuitSolver*>(s.solver()));
    }

    // An element cannot hold itself or an element enclosing it; walks up the parents end.
    void recursionRefused()
    {
        Session s;
        std::unique_ptr<CSubCircuitDesc> desc(new CSubCircuitDesc(s.save(Document(), QStringLiteral("self.subckt"))));
        // outer is owned here. The other two become its children through addElement() and go with
        // it, so bare pointers are enough.
        std::unique_ptr<CSubCircuit> outer(Session::begin(desc.get()));
        CSubCircuit* middle = Session::begin(desc.get());
        CSubCircuit* inner = Session::begin(desc.get());
        outer->addElement(middle);
        middle->addElement(inner);
        QCOMPARE(inner->parentCircuit(), static_cast<ICircuit*>(middle));
        ZefTest::WarningCollector warnings(true);
        // The four cases: itself at the top, the element two levels up, the direct parent, and
        // itself at the bottom. Each has to be found by walking up the parents, and each gives one
        // warning.
        outer->addElement(outer.get());
        inner->addElement(outer.get());
        inner->addElement(middle);
        inner->addElement(inner);
        QCOMPARE(warnings.matching({"cannot hold", "encloses it"}).count(), 4);
        // The counts are the same as before the four attempts, so nothing was half added.
        QCOMPARE(outer->elementCount(), 1);
        QCOMPARE(inner->elementCount(), 0);
        QCOMPARE(middle->elementCount(), 1);
        // A chain that comes back to itself (made by hand) has no solver.
        outer->setParentCircuit(inner);
        // outer now has inner as its parent, so the way up runs inner, middle, outer, inner and so
        // on. The search has to notice the ring and give null, or it would not end.
        QVERIFY(!inner->solver());
        QVERIFY(!outer->solver());
        // Three elements were built from this description and none has left its mark behind.
        QVERIFY(!CSubCircuit::isBeingBuilt(QStringLiteral("self.subckt")));
    }
};

ZEFTEST_MAIN(TestSubCircuit)
#include "tst_subcircuit.moc"
