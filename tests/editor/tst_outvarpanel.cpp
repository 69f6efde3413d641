// The output-variable panel over the real circuit: row texts, the AC menu, picking,
// the "OutputVariables" part, reordering by buttons and by drag, and name editing.
#include "BoxTestSupport.h"
#include "COutputVariablesWidget.h"
#include "CCircuitEditorComponent.h"
#include "EditorFixture.h"

#include <ICircuitOutputVariable.h>

#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>

using EditorFixture::Bench;

namespace
{
// A terminal tied to no element and no node, so the panel's text can be driven through the type
// letters without building a circuit. Because nothing stands behind it, the texts expected in
// kindWords stop right after "_of_".
class FakeTerminal : public ICircuitElementNode
{
public:
    QString type;
    // The assignment's own value is the null pointer, so the result is false whatever is asked
    // for, and a non-null out is cleared first. A caller therefore reads null and not a stale
    // pointer.
    bool queryInterface(const QString&, void** out) override { return out && (*out = nullptr); }
    bool destroySelf() override { return false; }
    bool isValid() override { return true; }
    ICircuitElement* parentElement() override { return nullptr; }
    QString nodeName() override { return QStringLiteral("p"); }
    QString nodeType() override { return type; }
    QPointF nodePoint() override { return QPointF(); }
    QColor nodeColor() override { return QColor(); }
};

// A variable on a terminal of no element, or an element variable of no element.
class FakeVariable : public ICircuitOutputVariable
{
public:
    // A plain int, so a test can set a value that is no known kind. The accessors below follow it:
    // the terminal is handed out for TerminalVariable alone and the name "Vx" for ElementVariable
    // alone. With 5 the variable offers neither.
    int kind = TerminalVariable;
    bool ac = false;
    FakeTerminal terminal;
    bool queryInterface(const QString&, void** out) override { return out && (*out = nullptr); }
    bool destroySelf() override { return false; }
    QString outputVariableName() override { return QStringLiteral("out1"); }
    // Renaming has no effect and the name stays "out1", which is why the non-empty texts in
    // kindWords start with "out1=".
    void setOutputVariableName(QString) override {}
    void setACType(bool on) override { ac = on; }
    bool isACType() override { return ac; }
    int outputVariableType() override { return kind; }
    ICircuitElement* circuitElement() override { return nullptr; }
    ICircuitElementNode* circuitElementNode() override { return kind == TerminalVariable ? &terminal : nullptr; }
    ICircuitNode* circuitNode() override { return nullptr; }
    QString elementOutputVariableName() override { return kind == ElementVariable ? QStringLiteral("Vx") : QString(); }
};

// A bench with a resistor and a capacitor joined at one node, and a panel wired to it.
struct Panel
{
    // Declared before the panel on purpose of order: members are destroyed in reverse, so the
    // panel goes first while the canvas and XML helper it was given pointers to are still alive.
    Bench b;
    COutputVariablesWidget panel;
    ICircuitElement* r = nullptr;
    ICircuitElement* c = nullptr;
    ICircuitNode* node = nullptr;

    Panel()
    {
        panel.setXmlUtils(&b.xml);
        panel.setCircuitEditor(b.canvas.get());
        // Carries mode changes made on the canvas to the panel. pickingFollowsTheAddButton sets
        // the mode on the canvas itself and expects the Add button to follow.
        QObject::connect(b.canvas.get(), &CCircuitEditor::editorModeChanged, &panel,
                         &COutputVariablesWidget::slotEditorModeChanged);
        r = b.place("resistor.ece", QPointF(30, 0));
        c = b.place("capacitor.ece", QPointF(230, 0));
        // Joins the resistor's n to the capacitor's p, so a variable on that terminal and one on
        // this node have the same target. The resistor's p stays unconnected.
        node = b.canvas->makeConnection(b.terminalItem(r, "n"), b.terminalItem(c, "p"));
    }
    // Takes the first variable until none is left, so the shrinking list needs no index
    // arithmetic. A destructor's body runs before its members are destroyed, so panel and circuit
    // are both still there when the rows go.
    ~Panel()
    {
        while (circuit()->outputVariableCount())
            circuit()->removeOutputVariable(circuit()->outputVariable(0));
    }

    ICircuit* circuit() const { return b.circuit(); }
    QTreeWidget* list() const { return panel.outVarsList(); }
    template <class T> T* child(const char* name) const { return panel.findChild<T*>(QLatin1String(name)); }
    // Reads the variable kept in the row's item data, so a row is identified by its object and not
    // by its text. The row must exist: topLevelItem() gives null past the end, and the result is
    // used unchecked.
    ICircuitOutputVariable* rowVariable(int row) const
    {
        return list()->topLevelItem(row)->data(0, Qt::UserRole).value<ItemData>().outputVariable;
    }
    QStringList rowNames() const
    {
        QStringList names;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            names << rowVariable(i)->outputVariableName();
        return names;
    }
    // The circuit's own order, to hold against rowNames(), which walks the panel's rows. Tests
    // compare the two wherever a move in the panel has to reach the circuit.
    QStringList circuitNames() const
    {
        QStringList names;
        for (int i = 0; i < circuit()->outputVariableCount(); ++i)
            names << circuit()->outputVariable(i)->outputVariableName();
        return names;
    }
    // Three node variables named a, b and c.
    void addThree()
    {
        // All three sit on the same node, so the names are what tells them apart. Starting from an
        // empty panel, rows 0, 1 and 2 are a, b and c.
        for (const char* name : {"a", "b", "c"})
            circuit()->addOutputVariable(node)->setOutputVariableName(QLatin1String(name));
    }
    void select(int row) { list()->setCurrentItem(list()->topLevelItem(row)); }
    // Takes a position in viewport coordinates, the same ones rowCentre() returns. sendEvent()
    // comes back after the event has been handled, so a test can check the outcome on the next
    // line.
    void contextMenuAt(const QPoint& pos)
    {
        QContextMenuEvent e(QContextMenuEvent::Mouse, pos, list()->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(list()->viewport(), &e);
    }
    QPoint rowCentre(int row) const { return list()->visualItemRect(list()->topLevelItem(row)).center(); }
};

// The bytes of the pointer value itself, not of what it points to: eight of them on a 64-bit
// build, in the machine's own order. This is how an address would look if it were copied raw into
// a drag payload.
QByteArray pointerBytes(const void* p)
{
    return QByteArray(reinterpret_cast<const char*>(&p), sizeof p);
}
} // namespace

// A test builds the panel and circuit it needs and leaves nothing for the next, so tests can run
// alone. A slot ending in _data fills a table, and Qt Test runs the slot of the same name without
// that ending once for each row.
class TestOutVarPanel : public QObject
{
    Q_OBJECT

private slots:
    void kindWords_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("ac");
        QTest::addColumn<QString>("text");
        const int t = ICircuitOutputVariable::TerminalVariable;
        // For a terminal the type letter picks the word, and AC adds "_ac" for e, g and x but not
        // for d or p. For example, x with AC gives "out1=xvar_ac_of_", while p with AC stays
        // "out1=pwr_of_". An unknown or empty letter leaves the word out and keeps the rest.
        QTest::newRow("electrical") << t << "e" << false << "out1=nodev_of_";
        QTest::newRow("electrical AC") << t << "e" << true << "out1=nodev_ac_of_";
        QTest::newRow("digital AC") << t << "d" << true << "out1=dvar_of_";
        QTest::newRow("thermal") << t << "t" << false << "out1=tmpr_of_";
        QTest::newRow("power") << t << "p" << true << "out1=pwr_of_";
        QTest::newRow("general") << t << "g" << false << "out1=var_of_";
        QTest::newRow("general AC") << t << "g" << true << "out1=var_ac_of_";
        QTest::newRow("extended") << t << "x" << false << "out1=xvar_of_";
        QTest::newRow("extended AC") << t << "x" << true << "out1=xvar_ac_of_";
        QTest::newRow("other letter") << t << "a" << false << "out1=_of_";
        QTest::newRow("no letter") << t << "" << false << "out1=_of_";
        // An element variable shows its own name where the word would stand, so the empty type
        // letter plays no part.
        QTest::newRow("element variable") << int(ICircuitOutputVariable::ElementVariable) << "" << false
                                          << "out1=Vx_of_";
        // For a kind outside the known ones the whole text is empty; not even the variable's name
        // is shown.
        QTest::newRow("unknown kind") << 5 << "e" << false << "";
    }
    void kindWords()
    {
        QFETCH(int, kind);
        QFETCH(QString, type);
        QFETCH(bool, ac);
        // No circuit editor or XML helper is set here, so the text has to come from the variable
        // alone.
        COutputVariablesWidget panel;
        FakeVariable var;
        var.kind = kind;
        var.terminal.type = type;
        var.ac = ac;
        QTEST(panel.outvarText(&var), "text");
    }

    void rowsShowTheirTargets()
    {
        Panel p;
        ICircuitOutputVariable* onNode = p.circuit()->addOutputVariable(p.node);
        onNode->setOutputVariableName(QStringLiteral("out1"));
        ICircuitOutputVariable* onTerminal = p.circuit()->addOutputVariable(p.r, p.b.terminal(p.r, "n"));
        onTerminal->setOutputVariableName(QStringLiteral("out2"));
        // Nothing was called on the panel to get these rows: adding a variable to the circuit is
        // enough for its row to appear.
        QCOMPARE(p.list()->topLevelItemCount(), 2);
        QCOMPARE(p.panel.outvarText(onNode), QStringLiteral("out1=nodev_of_") + p.node->nodeName());
        // The terminal shows the node it is joined to, read afresh: a rename shows.
        QCOMPARE(p.panel.outvarText(onTerminal), QStringLiteral("out2=nodev_of_") + p.node->nodeName());
        p.node->setNodeName(QStringLiteral("mid"));
        QCOMPARE(p.panel.outvarText(onTerminal), QStringLiteral("out2=nodev_of_mid"));
        QCOMPARE(p.panel.outvarText(onNode), QStringLiteral("out1=nodev_of_mid"));
    }

    void acMenuOnlyWhereACApplies()
    {
        Panel p;
        BoxTestSupport::Responder responder;
        int menus = 0;
        // Counts the menus that open and picks the AC entry. The counter is captured by reference,
        // so the checks below see menus that opened while an event was being sent.
        auto chooseAC = [&menus](QMenu* m) {
            ++menus;
            return BoxTestSupport::entry(m, QStringLiteral("AC"));
        };
        ICircuitOutputVariable* onNode = p.circuit()->addOutputVariable(p.node);
        onNode->setOutputVariableName(QStringLiteral("out1"));
        QVERIFY(p.circuit()->addOutputVariable(p.r, QStringLiteral("i")));
        // Tall enough for empty space below the two rows, so a point five pixels above the
        // viewport's bottom edge lies on no row.
        p.panel.resize(400, 300);
        // Created after both variables were added, so the count of 1 below stands for the AC
        // change and not for the additions.
        QSignalSpy modified(&p.panel, &COutputVariablesWidget::projectPartModified);
        // One chooser more than the two menus expected from row 0. A menu that wrongly opened on
        // the element row or on empty space would still be answered, and would push the count past
        // 1.
        responder.menus << chooseAC << chooseAC << chooseAC;
        p.contextMenuAt(p.rowCentre(0));
        QCOMPARE(menus, 1);
        QVERIFY(onNode->isACType());
        QCOMPARE(p.panel.outvarText(onNode), QStringLiteral("out1=nodev_ac_of_") + p.node->nodeName());
        QCOMPARE(modified.count(), 1);
        // An element-variable row and empty space show no menu.
        p.contextMenuAt(p.rowCentre(1));
        p.contextMenuAt(QPoint(5, p.list()->viewport()->height() - 5));
        QCOMPARE(menus, 1);
        // Choosing AC a second time turns it off again: the entry is a toggle.
        p.contextMenuAt(p.rowCentre(0));
        QVERIFY(!onNode->isACType());
    }

    void pickingFollowsTheAddButton()
    {
        Panel p;
        auto* add = p.child<QPushButton>("cmdAddVariable");
        p.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.panel));
        // A plain click picks one variable and leaves the mode.
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(p.b.canvas->mode(), CCircuitEditor::OutVarSelectionMode);
        // The pick is handed to the panel's slot directly, so no mouse position on the canvas is
        // involved. After a plain click this one pick must uncheck the button and bring the canvas
        // back to EditMode.
        p.panel.on_circuitEditor_outvarSelected(p.node);
        QCOMPARE(p.list()->topLevelItemCount(), 1);
        QVERIFY(!add->isChecked());
        QCOMPARE(p.b.canvas->mode(), CCircuitEditor::EditMode);
        // A Ctrl click keeps the mode for three picks, until Escape.
        QTest::mouseClick(add, Qt::LeftButton, Qt::ControlModifier);
        p.panel.on_circuitEditor_outvarSelected(p.node);
        p.panel.on_circuitEditor_outvarSelected(p.r, p.b.terminal(p.r, "p"));
        p.panel.on_circuitEditor_outvarSelected(p.c, QStringLiteral("i"), false);
        // One row from the plain click and three from the Ctrl picks: a node, a terminal and an
        // element variable.
        QCOMPARE(p.list()->topLevelItemCount(), 4);
        QCOMPARE(p.b.canvas->mode(), CCircuitEditor::OutVarSelectionMode);
        // The key goes to the panel's list, not to the canvas, and must still end the picking mode
        // on the canvas.
        QTest::keyClick(p.list(), Qt::Key_Escape);
        QVERIFY(!add->isChecked());
        QCOMPARE(p.b.canvas->mode(), CCircuitEditor::EditMode);
        // The same node twice: two variables with two names. Null picks add nothing.
        QCOMPARE(p.rowVariable(0)->circuitNode(), p.rowVariable(1)->circuitNode());
        // Row 0 came from the plain click and row 1 from the first Ctrl pick, both on the same
        // node. A name derived from the target alone would make them equal.
        QVERIFY(p.rowNames().at(0) != p.rowNames().at(1));
        // The casts say which kind of pick is null: first a node, then a terminal. The last call
        // passes an empty variable name instead. The count has to stay at four.
        p.panel.on_circuitEditor_outvarSelected(static_cast<ICircuitNode*>(nullptr));
        p.panel.on_circuitEditor_outvarSelected(p.r, static_cast<ICircuitElementNode*>(nullptr));
        p.panel.on_circuitEditor_outvarSelected(p.r, QString(), true);
        QCOMPARE(p.list()->topLevelItemCount(), 4);
        // The canvas switching modes by itself moves the button silently.
        p.b.canvas->setMode(CCircuitEditor::OutVarSelectionMode);
        QVERIFY(add->isChecked());
        p.b.canvas->setMode(CCircuitEditor::EditMode);
        QVERIFY(!add->isChecked());
    }

    // A name both lists of the element hold ("i", "v") is picked plain or AC by its list;
    // a name of the AC list alone is AC.
    void pickedKindFollowsTheList_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ac");
        QTest::newRow("plain i") << "i" << false;
        QTest::newRow("AC i") << "i" << true;
        QTest::newRow("AC v") << "v" << true;
        QTest::newRow("plain v") << "v" << false;
    }
    void pickedKindFollowsTheList()
    {
        QFETCH(QString, name);
        QFETCH(bool, ac);
        Panel p;
        // The circuit is held through an interface, so its QObject is fetched with
        // containerObject() and the signal is named as text. The argument type must be spelled as
        // the signal declares it, or the spy does not connect.
        QSignalSpy added(p.circuit()->containerObject(), SIGNAL(outputVariableAdded(ICircuitOutputVariable*)));
        // Raises the canvas's signal by name, so the whole way is covered: the canvas signals, the
        // panel adds a variable to the circuit, and the circuit's signal brings the row.
        // invokeMethod() returns false if no method matches these argument types.
        QVERIFY(QMetaObject::invokeMethod(p.b.canvas.get(), "outvarSelected", Q_ARG(ICircuitElement*, p.r),
                                          Q_ARG(QString, name), Q_ARG(bool, ac)));
        QCOMPARE(added.count(), 1);
        QCOMPARE(p.list()->topLevelItemCount(), 1);
        ICircuitOutputVariable* var = p.rowVariable(0);
        QCOMPARE(var->elementOutputVariableName(), name);
        QCOMPARE(var->isACType(), ac);
    }

    void canvasPicksReachThePanel()
    {
        Panel p;
        // indexOfSignal() gives -1 for an unknown signature, so a missing signal is reported with
        // this message before the call below is tried.
        QVERIFY2(p.b.canvas->metaObject()->indexOfSignal("outvarSelected(ICircuitNode*)") >= 0,
                 "the canvas raises no output-variable picks");
        QVERIFY(QMetaObject::invokeMethod(p.b.canvas.get(), "outvarSelected", Q_ARG(ICircuitNode*, p.node)));
        QCOMPARE(p.list()->topLevelItemCount(), 1);
    }

    void componentHandsOutItsPanel()
    {
        auto* comp = new CCircuitEditorComponent;
        CCircuitEditor* canvas = comp->circuitEditor();
        auto* panel = qobject_cast<COutputVariablesWidget*>(
            comp->fetchWidget(QStringLiteral("CCircuitEditorComponent.outVarsWidget")));
        QVERIFY(panel);
        // A different prefix before the dot yields the same panel, so the component hands out one
        // object and does not make a new one for each request.
        QCOMPARE(static_cast<QObject*>(comp->fetchWidget(QStringLiteral("x.outVarsWidget"))),
                 static_cast<QObject*>(panel));
        // Announced twice to show that a repeat does no harm: the panel must still hold this
        // canvas and follow its mode.
        comp->creationAnnounced();
        comp->creationAnnounced();
        QCOMPARE(panel->circuitEditor(), canvas);
        canvas->setMode(CCircuitEditor::OutVarSelectionMode);
        QVERIFY(panel->findChild<QPushButton*>(QStringLiteral("cmdAddVariable"))->isChecked());
        // A QPointer turns null when its object is destroyed, which shows that the panel goes with
        // the component. The canvas does not, so it is deleted separately at the end, after the
        // panel that points to it.
        QPointer<COutputVariablesWidget> gone(panel);
        delete comp;
        QVERIFY(!gone);
        delete canvas;
    }

    // With the circuit wired twice, each variable still has one row.
    void wiredTwiceAddsOneRow()
    {
        Panel p;
        // Panel's constructor has already set this same editor. If the second call doubled the
        // connections, the single variable added next would get two rows.
        p.panel.setCircuitEditor(p.b.canvas.get());
        p.circuit()->addOutputVariable(p.node);
        QCOMPARE(p.list()->topLevelItemCount(), 1);
    }

    void saveAndLoadKeepTheRowOrder()
    {
        Panel p;
        ICircuitOutputVariable* onNode = p.circuit()->addOutputVariable(p.node);
        onNode->setOutputVariableName(QStringLiteral("vmid"));
        onNode->setACType(true);
        p.circuit()->addOutputVariable(p.r, p.b.terminal(p.r, "p"))->setOutputVariableName(QStringLiteral("vp"));
        ICircuitOutputVariable* ofElement = p.circuit()->addOutputVariable(p.c, QStringLiteral("i"));
        ofElement->setOutputVariableName(QStringLiteral("ic"));
        // Whether the element's "i" starts out as AC is not fixed by this test, so the expected
        // attribute is taken from the variable itself.
        const QString elementAC = ofElement->isACType() ? QStringLiteral("true") : QStringLiteral("false");
        // The rows stand as vmid, vp, ic. Moving row 2 up gives vmid, ic, vp, which differs from
        // the order of creation, so the saved order shows that the move was kept.
        p.select(2);
        p.child<QToolButton>("cmdUp")->click();
        QCOMPARE(p.rowNames(), QStringList({"vmid", "ic", "vp"}));

        QDomDocument doc;
        QDomElement part = doc.createElement(QStringLiteral("ProjectPart"));
        doc.appendChild(part);
        QVERIFY(p.panel.saveProjectPart(doc, part));
        const QDomNodeList entries = part.elementsByTagName(QStringLiteral("OutputVar"));
        QCOMPARE(entries.count(), 3);
        // The attribute map promises no order, so the "name=value" texts are sorted before they
        // are compared.
        auto attrs = [&entries](int i) {
            QStringList out;
            const QDomNamedNodeMap map = entries.at(i).attributes();
            for (int j = 0; j < map.count(); ++j)
                out << map.item(j).nodeName() + QLatin1Char('=') + map.item(j).nodeValue();
            out.sort();
            return out;
        };
        // Type is 0 for a node, 1 for a terminal and 2 for an element variable. An entry carries
        // the attributes that find its own kind of target and none of the others.
        QCOMPARE(attrs(0), QStringList({"ACType=true", "Name=vmid", "Node=" + p.node->nodeName(), "Type=0"}));
        QCOMPARE(attrs(1), QStringList({"ACType=" + elementAC, "Element=" + p.c->elementName(), "ElementVarName=i",
                                        "Name=ic", "Type=2"}));
        QCOMPARE(attrs(2), QStringList({"ACType=false", "Element=" + p.r->elementName(), "ElementNode=p",
                                        "Name=vp", "Type=1"}));

        // Emptying the circuit empties the list as well, so what the load brings back can come
        // from the XML alone. The spy is created afterwards and does not count these removals.
        while (p.circuit()->outputVariableCount())
            p.circuit()->removeOutputVariable(p.circuit()->outputVariable(0));
        QCOMPARE(p.list()->topLevelItemCount(), 0);
        QSignalSpy modified(&p.panel, &COutputVariablesWidget::projectPartModified);
        QVERIFY(p.panel.loadProjectPart(doc, part));
        QCOMPARE(p.rowNames(), QStringList({"vmid", "ic", "vp"}));
        QCOMPARE(p.circuitNames(), p.rowNames());
        QVERIFY(p.rowVariable(0)->isACType());
        QCOMPARE(p.rowVariable(2)->circuitElementNode(), p.b.terminal(p.r, "p"));
        QVERIFY(modified.count() >= 3);
    }

    void loadReadsWhatItCan_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("kind"); // -1: no variable
        QTest::addColumn<bool>("ac");
        // %N, %R and %r are filled in by the test body, because the names of the node and the
        // resistor are known only once its circuit exists.
        QTest::newRow("no Type is a node") << "Node='%N' Name='a'" << 0 << false;
        // A Type that cannot be read as a number counts as 0, the same as a missing one, so the
        // entry is taken as a node variable.
        QTest::newRow("Type not a number") << "Type='x' Node='%N' Name='a'" << 0 << false;
        QTest::newRow("AC exactly true") << "Type='0' Node='%N' Name='a' ACType='true'" << 0 << true;
        QTest::newRow("AC capital T is off") << "Type='0' Node='%N' Name='a' ACType='True'" << 0 << false;
        QTest::newRow("terminal") << "Type='1' Element='%R' ElementNode='n' Name='a'" << 1 << false;
        QTest::newRow("missing element") << "Type='1' Element='nosuch' ElementNode='n' Name='a'" << -1 << false;
        QTest::newRow("missing terminal") << "Type='1' Element='%R' ElementNode='zz' Name='a'" << -1 << false;
        QTest::newRow("missing node") << "Type='0' Node='nosuch' Name='a'" << -1 << false;
        QTest::newRow("element case matters") << "Type='2' Element='%r' ElementVarName='i' Name='a'" << -1 << false;
        // The node and the element named here both exist, so the kind is the one reason left to
        // skip the entry.
        QTest::newRow("unknown kind") << "Type='3' Node='%N' Element='%R' Name='a'" << -1 << false;
    }
    void loadReadsWhatItCan()
    {
        QFETCH(QString, entry);
        QFETCH(int, kind);
        Panel p;
        // replace() respects case by default, so %R and %r stay separate. The second becomes the
        // resistor's name in the other case: a name such as R1 turns into r1, and r1 would turn
        // into R1.
        entry.replace(QLatin1String("%N"), p.node->nodeName())
            .replace(QLatin1String("%R"), p.r->elementName())
            .replace(QLatin1String("%r"), p.r->elementName().toUpper() == p.r->elementName()
                                              ? p.r->elementName().toLower()
                                              : p.r->elementName().toUpper());
        QDomDocument doc;
        // arg() fills both %1 markers, so the same entry also sits one level deeper, inside Other.
        // One row at most is expected, which shows that only direct children of the part are read.
        QVERIFY(doc.setContent(QStringLiteral("<ProjectPart ID='OutputVariables'><OutputVar %1/>"
                                              "<Other><OutputVar %1/></Other></ProjectPart>")
                                   .arg(entry)));
        QVERIFY(p.panel.loadProjectPart(doc, doc.documentElement()));
        QCOMPARE(p.list()->topLevelItemCount(), kind < 0 ? 0 : 1);
        if (kind < 0)
            return;
        QCOMPARE(p.rowVariable(0)->outputVariableType(), kind);
        QCOMPARE(p.rowVariable(0)->outputVariableName(), QStringLiteral("a"));
        QTEST(p.rowVariable(0)->isACType(), "ac");
    }

    void loadNeedsCircuitAndXmlUtils()
    {
        QDomDocument doc;
        QDomElement part = doc.createElement(QStringLiteral("ProjectPart"));
        COutputVariablesWidget bare;
        QVERIFY(!bare.loadProjectPart(doc, part));
        Panel p;
        // The bare panel above lacks both the circuit and the XML helper. This one still has its
        // circuit, so the missing helper alone must make the load fail.
        p.panel.setXmlUtils(nullptr);
        QVERIFY(!p.panel.loadProjectPart(doc, part));
        QCOMPARE(p.panel.projectPartID(), QStringLiteral("OutputVariables"));
    }

    void upAndDownMoveTheVariableOfTheRow()
    {
        Panel p;
        p.addThree();
        auto* up = p.child<QToolButton>("cmdUp");
        auto* down = p.child<QToolButton>("cmdDown");
        QSignalSpy modified(&p.panel, &COutputVariablesWidget::projectPartModified);
        p.select(0);
        QVERIFY(!up->isEnabled() && down->isEnabled());
        // Called directly because a disabled button would swallow a click. The slot itself has to
        // leave the first row where it is, as on_cmdDown_clicked() does for the last row.
        p.panel.on_cmdUp_clicked();
        QCOMPARE(p.rowNames(), QStringList({"a", "b", "c"}));
        p.select(2);
        QVERIFY(up->isEnabled() && !down->isEnabled());
        p.panel.on_cmdDown_clicked();
        QCOMPARE(p.rowNames(), QStringList({"a", "b", "c"}));
        // The circuit's own order moved behind the panel's back: Down on row a still
        // moves a, and the circuit follows the rows.
        auto* reorder = dynamic_cast<ICircuitOutputVariableReorderSupport*>(p.circuit());
        QVERIFY(reorder);
        // Moves c from index 2 to index 0, so the circuit now has c, a, b while the rows still
        // show a, b, c. Row 0 and circuit index 0 now mean different variables; using the row
        // number as the circuit's index would move c.
        reorder->moveOutputVariable(2, 0);
        QCOMPARE(p.circuitNames(), QStringList({"c", "a", "b"}));
        p.select(0);
        down->click();
        QCOMPARE(p.rowNames(), QStringList({"b", "a", "c"}));
        QCOMPARE(p.circuitNames(), p.rowNames());
        // The selection goes along with the moved row, so pressing Down again would move the same
        // variable further.
        QCOMPARE(p.list()->currentItem(), p.list()->topLevelItem(1));
        // Reordering does not report the project part as modified, unlike deleting a variable or
        // switching its AC type.
        QCOMPARE(modified.count(), 0);
    }

    void deleteRemovesFromTheCircuit()
    {
        Panel p;
        p.circuit()->addOutputVariable(p.node);
        p.select(0);
        QSignalSpy modified(&p.panel, &COutputVariablesWidget::projectPartModified);
        p.child<QPushButton>("cmdDeleteVariable")->click();
        QCOMPARE(p.circuit()->outputVariableCount(), 0);
        QCOMPARE(p.list()->topLevelItemCount(), 0);
        QCOMPARE(modified.count(), 1);
        QVERIFY(!p.child<QToolButton>("cmdUp")->isEnabled());
        QVERIFY(!p.child<QToolButton>("cmdDown")->isEnabled());
        p.child<QPushButton>("cmdDeleteVariable")->click(); // no row: nothing
    }

    // Delete Variable is offered while a row is current, as the arrows are.
    void deleteOfferedWithACurrentRowOnly()
    {
        Panel p;
        auto* remove = p.child<QPushButton>("cmdDeleteVariable");
        QVERIFY(!remove->isEnabled());
        p.addThree();
        // Adding rows makes none of them current, so there is still nothing to delete.
        QVERIFY(!remove->isEnabled());
        p.select(1);
        QVERIFY(remove->isEnabled());
        remove->click();
        QCOMPARE(p.circuit()->outputVariableCount(), 2);
        // Which row becomes current after a removal is left to the list. The check asks only that
        // the button agrees with it, whichever way that goes.
        QCOMPARE(remove->isEnabled(), p.list()->currentItem() != nullptr);
    }

    void dragMovesRowsInPlaceAndTheCircuitFollows()
    {
        Panel p;
        p.addThree();
        auto* list = p.panel.outVarsList();
        // mimeData() returns an object the caller owns, hence the unique_ptr. The payload is made
        // and dropped by hand, without running a real drag.
        std::unique_ptr<QMimeData> payload(list->mimeData({list->topLevelItem(2)}));
        QVERIFY(payload);
        // No format of the payload may hold the address of a row's variable, so each one is
        // searched for the raw bytes of all three pointers.
        for (const QString& format : payload->formats())
            for (int i = 0; i < 3; ++i)
                QVERIFY(!payload->data(format).contains(pointerBytes(p.rowVariable(i))));
        QTreeWidgetItem* moved = list->topLevelItem(2);
        // A null parent with index 0 means before the first top-level row. Taking row 2 there
        // turns a, b, c into c, a, b.
        QVERIFY(list->dropMimeData(nullptr, 0, payload.get(), Qt::MoveAction));
        QCOMPARE(p.rowNames(), QStringList({"c", "a", "b"}));
        QCOMPARE(list->topLevelItem(0), moved); // the same row, not a copy
        QCOMPARE(p.circuitNames(), p.rowNames());
        // Below the last row appends.
        payload.reset(list->mimeData({list->topLevelItem(0)}));
        QVERIFY(list->dropMimeData(nullptr, -1, payload.get(), Qt::MoveAction));
        QCOMPARE(p.rowNames(), QStringList({"a", "b", "c"}));
        QCOMPARE(p.circuitNames(), p.rowNames());
        // A payload made before the rows changed is refused.
        payload.reset(list->mimeData({list->topLevelItem(0)}));
        // The rename happens between making the payload and dropping it, so the payload describes
        // rows that are no longer as they were. The drop must return false and leave the order
        // alone.
        p.rowVariable(0)->setOutputVariableName(QStringLiteral("renamed"));
        QVERIFY(!list->dropMimeData(nullptr, 3, payload.get(), Qt::MoveAction));
        QCOMPARE(p.rowNames(), QStringList({"renamed", "b", "c"}));
        // A drop that does not come from this list moves nothing.
        payload.reset(list->mimeData({list->topLevelItem(0)}));
        // The payload is fresh and the action is a move, so neither is a reason to refuse. An
        // event made by hand has no running drag behind it, and so does not name this list as its
        // source.
        QDropEvent drop(p.rowCentre(2), Qt::MoveAction, payload.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &drop);
        QVERIFY(!drop.isAccepted());
        QCOMPARE(p.rowNames(), QStringList({"renamed", "b", "c"}));
    }

    void emptyNameIsRefused()
    {
        Panel p;
        ICircuitOutputVariable* var = p.circuit()->addOutputVariable(p.node);
        var->setOutputVariableName(QStringLiteral("out1"));
        p.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.panel));
        // The refused texts come first and the accepted one last, so the name is still "out1" each
        // time the first two are checked.
        for (const QString& text : {QString(), QStringLiteral("  "), QStringLiteral("vout")}) {
            p.list()->editItem(p.list()->topLevelItem(0));
            auto* field = p.list()->viewport()->findChild<QLineEdit*>();
            QVERIFY(field);
            // The editor opens with the bare name, not with the row's full text such as
            // "out1=nodev_of_" and the node.
            QCOMPARE(field->text(), var->outputVariableName());
            field->setText(text);
            emit field->editingFinished();
            // An editor closed through deleteLater() lives on until its deferred delete is
            // handled. Handling it here keeps findChild() in the next round from returning the old
            // field.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(var->outputVariableName(), text == QLatin1String("vout") ? text : QStringLiteral("out1"));
        }
    }
};

QTEST_MAIN(TestOutVarPanel)
#include "tst_outvarpanel.moc"
