// What the user does on the canvas: mouse, keys, menus, the clipboard document and paste.
#include "EditorFixture.h"
#include "CanvasUser.h"

#include "CCircuitEditorClipboard.h"
#include "CCircuitEditorInteraction.h"
#include "CCircuitEditorSelection.h"
#include "CanvasHelperItems.h"
#include "ClipboardState.h"
#include "CCircuitEditorTextBox.h"
#include "CCircuitElementPropertyTextBox.h"
#include "CClipboard.h"
#include "CCircuitElement.h"

#include <IElementDesc.h>
#include <IElementExplorer.h>
#include <Zef/AbstractComponent.h>
#include <Zef/ComponentFactory.h>
#include <TestSupport.h>
#include <Zef/Prompts.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDomDocument>
#include <QGraphicsRectItem>
#include <QMenu>
#include <QSet>
#include <QSignalSpy>
#include <QLineEdit>
#include <QAction>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <functional>

// QSignalSpy stores signal arguments as QVariant, which needs a metatype for each argument type.
// These declarations go with the registrations in initTestCase.
Q_DECLARE_METATYPE(ICanvas*)
Q_DECLARE_METATYPE(Qt::MouseButton)

using namespace EditorFixture;
using namespace CanvasUser;

namespace
{
// Records messages and menus; picks the menu entry named `pick`.
struct Responder : Zef::PromptResponder
{
    // Each message as "title: text", in the order shown; tests compare the joined string.
    QStringList messages;
    // The texts of the last menu in order, with "-" for a separator. The list is cleared for each
    // menu, so after several menus it describes only the latest.
    QStringList entries;
    int menus = 0;
    QString pick;
    // Takes precedence over `pick` from 0 upwards. It is needed where two entries carry the same
    // text, which `pick` cannot tell apart. Separators and titles count as places too.
    int pickIndex = -1; // picks the entry at this place, where set
    // Runs while the menu is up and before an entry is chosen, so a test can record state that
    // exists only at that moment, such as the selection.
    std::function<void()> onMenu;
    QMessageBox::StandardButton message(const Zef::PromptRecord& rec, QMessageBox::StandardButtons,
                                        QMessageBox::StandardButton) override
    {
        messages << rec.title + ": " + rec.text;
        return QMessageBox::Ok;
    }
    // Records the entries and returns the chosen action. The loop does not stop at a match, since
    // it also has to list the remaining entries; of two entries with the same text the later one
    // is taken. Returning null stands for a menu that was dismissed, and an index past the end
    // gives null as well.
    QAction* menu(const Zef::PromptRecord&, QMenu* m) override
    {
        ++menus;
        if (onMenu)
            onMenu();
        entries.clear();
        QAction* chosen = nullptr;
        for (QAction* a : m->actions()) {
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
            if (a->text() == pick)
                chosen = a;
        }
        return pickIndex >= 0 ? m->actions().value(pickIndex) : chosen;
    }
};

// Stands in for the editor component: exposes its manual-connection action.
class FakeEditorComponent : public Zef::AbstractComponent
{
    Q_OBJECT

public:
    // Parented to the component, so it goes when the component does. The initialiser runs once the
    // base class is built, which is why `this` can serve as the parent here.
    QAction* manual = new QAction(this);
    FakeEditorComponent()
    {
        // Without this the action would never become checked nor emit toggled, and the W key test
        // listens for exactly that.
        manual->setCheckable(true);
        addExposedObjectName(QStringLiteral("manualCtorMode"));
    }
    static Zef::AbstractComponent* CreateInstance() { return new FakeEditorComponent; }
    // Answers to the full name, with the component's name and a dot in front, while
    // addExposedObjectName was given the short one. Other names go to the base class.
    QObject* fetchObject(const QString& completeName) const override
    {
        if (completeName == QLatin1String("CCircuitEditorComponent.manualCtorMode"))
            return manual;
        return Zef::AbstractComponent::fetchObject(completeName);
    }
};

} // namespace

// Each test works on its own Desk and drives the canvas with events from the CanvasUser helpers,
// then reads the result from the circuit, the scene, the undo stack or the clipboard. A test that
// expects a menu, message or dialog installs its local Responder before the event and sets it back
// to null afterwards, because the prompts hold only a pointer to it.
class TestInteraction : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test. It registers the argument types of the canvas
    // signals and the mode type, so that the spies made later can record them.
    void initTestCase()
    {
        qRegisterMetaType<ICanvas*>();
        qRegisterMetaType<Qt::MouseButton>();
        qRegisterMetaType<Qt::KeyboardModifiers>();
        qRegisterMetaType<CCircuitEditor::Mode>();
    }

    // The mode travels as an int and is cast in the test. `placed` is used three times: as the
    // element count, as the number of double-click signals, and as whether there is something to
    // undo. Of the refusals, only the one in mode 1 comes with a message; the others are silent.
    void doubleClickPlaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("placed");
        QTest::addColumn<int>("messages");
        QTest::newRow("element") << "resistor.ece" << 0 << false << 1 << 0;
        QTest::newRow("group row") << "" << 0 << false << 0 << 0;
        QTest::newRow("read-only") << "resistor.ece" << 0 << true << 0 << 0;
        QTest::newRow("variables") << "resistor.ece" << 1 << false << 0 << 1;
        QTest::newRow("manual") << "resistor.ece" << 2 << false << 0 << 0;
    }
    void doubleClickPlaces()
    {
        QFETCH(QString, name);
        QFETCH(int, mode);
        QFETCH(bool, readOnly);
        QFETCH(int, placed);
        QFETCH(int, messages);
        Desk d;
        Responder r;
        Zef::Prompts::setResponder(&r);
        d.explorer.current = name;
        d.canvas->setMode(CCircuitEditor::Mode(mode));
        d.canvas->setReadOnly(readOnly);
        QSignalSpy spy(d.canvas.get(), &CCircuitEditor::canvasDoubleClickEvent);
        mouse(d.canvas.get(), QEvent::MouseButtonDblClick, QPointF(33, 47));
        Zef::Prompts::setResponder(nullptr);
        QCOMPARE(d.circuit()->elementCount(), placed);
        // The signal goes with a placement, not with the mouse event: a double click that places
        // nothing must not emit it.
        QCOMPARE(spy.count(), placed);
        QCOMPARE(d.canvas->undoStack()->canUndo(), placed == 1);
        QCOMPARE(r.messages.size(), messages);
        if (messages)
            QCOMPARE(r.messages.first(), QStringLiteral("Error: Cannot create new items in \"Add Variable\" mode"));
        if (placed) {
            CCircuitEditorElementItem* item = d.canvas->elementItems().first();
            // Takes the scene position of the element's first terminal, not of its body, and
            // compares it with its own snapped position. The two are equal only when the terminal
            // already lies on the grid, which lets wires meet it.
            const QPointF t = item->nodeItem(d.circuit()->element(0)->elementNodeNames().first())->scenePos();
            QCOMPARE(t, d.canvas->snapToGrid(t));
        }
    }

    // A right click is reported as a click event. A plain press on empty canvas starts panning at
    // once, before any movement, and the release ends it without adding a click event, so the
    // spy's count stays at 1.
    void clicksAndPanning()
    {
        Desk d;
        QSignalSpy spy(d.canvas.get(), &CCircuitEditor::canvasClickEvent);
        click(d.canvas.get(), QPointF(10, 10), Qt::RightButton);
        QCOMPARE(spy.count(), 1);
        // Argument 2 of the first recorded signal is the mouse button.
        QCOMPARE(spy.at(0).at(2).toInt(), int(Qt::RightButton));
        QVERIFY(!d.canvas->interaction()->isPanning());
        mouse(d.canvas.get(), QEvent::MouseButtonPress, QPointF(10, 10));
        QVERIFY(d.canvas->interaction()->isPanning());
        mouse(d.canvas.get(), QEvent::MouseButtonRelease, QPointF(10, 10));
        QVERIFY(!d.canvas->interaction()->isPanning());
        QCOMPARE(spy.count(), 1);
    }

    // Starts a wire from the drawn line of an existing node. Released on the same line it must
    // change nothing; released on a free terminal it adds that terminal to the node.
    void wireDragFromNode()
    {
        Desk d;
        ICircuitElement* r = d.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = d.place("capacitor.ece", QPointF(230, 0));
        ICircuitElement* l = d.place("resistor.ece", QPointF(30, 150));
        ICircuitNode* node = d.solver->makeConnection(d.terminal(r, "n"), d.terminal(c, "p"));
        CCircuitEditorNodeItem* n = d.canvas->nodeItem(node);
        // The point halfway along the node's path, mapped from item to scene coordinates. It lies
        // on the wire itself, whatever route the wire takes, whereas the middle of the bounding
        // rectangle could miss a bent one.
        const QPointF onWire = n->mapToScene(n->internalShape().pointAtPercent(0.5));
        QSignalSpy spy(d.canvas.get(), &CCircuitEditor::canvasClickEvent);
        // Back on the node itself: nothing joined.
        click(d.canvas.get(), onWire);
        QCOMPARE(node->elementNodeCount(), 2);
        // Onto a terminal: joined, no click event.
        mouse(d.canvas.get(), QEvent::MouseButtonPress, onWire);
        // Checked between press and release, because the start item exists only while the wire is
        // being drawn; the last line of the test expects it gone.
        QVERIFY(d.canvas->connectionStartItem() == n);
        mouse(d.canvas.get(), QEvent::MouseButtonRelease, d.terminalItem(l, "p")->scenePos());
        QCOMPARE(d.nodeOf(d.terminal(l, "p")), node);
        QCOMPARE(node->elementNodeCount(), 3);
        // The spy has been listening since before the first click, so neither the release on the
        // node's own wire nor the joining release may be reported as a canvas click.
        QCOMPARE(spy.count(), 0);
        QVERIFY(!d.canvas->connectionStartItem());
    }

    void wireAcrossAPictureReachesItsTerminal()
    {
        Desk d;
        ICircuitElement* source = d.place("vsrc_dc.ece", QPointF(-100, 60));
        ICircuitElement* block = d.place("resistor.ece", QPointF(100, 0));
        QVERIFY(source && block);
        // Drawn from an opaque picture, as a subcircuit's symbol is: a box with a terminal
        // on each side.
        auto* e = qobject_cast<CCircuitElement*>(block->containerObject());
        // The cast goes to the concrete class, since the renderer and the pixmap are set there and
        // not through the ICircuitElement interface.
        QVERIFY(e);
        QPixmap box(60, 40);
        box.fill(Qt::cyan);
        // The SVG renderer is emptied, then the pixmap set, and only then is the item reloaded, so
        // that it takes up the element's new picture with both changes in place.
        e->setSharedSvgRenderer(QSharedPointer<QSvgRenderer>());
        e->setElementPixmap(box);
        d.item(block)->reloadElement();
        // The wire is later judged by grabbed pixels, so the window has to be on screen before
        // anything is drawn or grabbed.
        QVERIFY(QTest::qWaitForWindowExposed(d.canvas.get()));
        // The left terminal to the source's p, then the right one to its n: a straight
        // line from the right terminal across the box.
        for (const char* end : {"p", "n"}) {
            // Set again for each of the two wires, because a finished manual wire puts the canvas
            // back into edit mode.
            d.canvas->setMode(CCircuitEditor::ManualConnectionMode);
            click(d.canvas.get(), d.terminalItem(block, end)->scenePos());
            click(d.canvas.get(), d.terminalItem(source, end)->scenePos());
            ICircuitNode* node = d.nodeOf(d.terminal(block, end));
            QVERIFY(node && d.nodeOf(d.terminal(source, end)) == node);
        }
        QTest::qWait(50);
        // Along the run inside the box the wire shows, up to the terminal.
        const QImage shown = d.canvas->viewport()->grab().toImage();
        const QPointF from = d.terminalItem(block, "n")->scenePos(), to = d.terminalItem(source, "n")->scenePos();
        // Shrunk by 4 on each side, so that the samples stay clear of the box's border and of the
        // terminals on it, which have pixels of their own.
        const QRectF inside = d.item(block)->mapRectToScene(d.item(block)->rect()).adjusted(4, 4, -4, -4);
        int samples = 0;
        for (int k = 1; k < 100; ++k) {
            const QPointF at = from + (to - from) * k / 100.0;
            if (!inside.contains(at))
                continue;
            ++samples;
            const QColor c = shown.pixelColor(d.canvas->mapFromScene(at));
            // The box was filled with cyan, whose green is 255. A pixel with green above 230 is
            // therefore the box, which means that the picture covers the wire at that point.
            if (c.green() > 230) // the picture itself
                QFAIL(qPrintable(QStringLiteral("the wire is hidden at (%1, %2): %3").arg(at.x()).arg(at.y()).arg(c.name())));
        }
        // Keeps the loop from passing without a check: if the line missed the box, no point would
        // be sampled and nothing could fail.
        QVERIFY(samples > 5);
    }

    // Draws a wire click by click: the first terminal starts it, a click on empty canvas adds a
    // bend, and a second terminal finishes it and returns to edit mode. The second half abandons a
    // wire with Escape.
    void manualWire()
    {
        Desk d;
        ICircuitElement* r = d.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = d.place("capacitor.ece", QPointF(230, 100));
        d.canvas->setMode(CCircuitEditor::ManualConnectionMode);
        // Empty canvas before the first terminal: nothing.
        click(d.canvas.get(), QPointF(120, 50));
        QVERIFY(!d.canvas->manualConnectorLine());
        const QPointF from = d.terminalItem(r, "n")->scenePos();
        const QPointF to = d.terminalItem(c, "p")->scenePos();
        click(d.canvas.get(), from);
        QVERIFY(d.canvas->manualConnectorLine());
        // This click lies 3 below the row of the first terminal. The bend has to land on from.y
        // and not on from.y + 3, which the check of the path's element 1 confirms further down.
        click(d.canvas.get(), QPointF(to.x(), from.y() + 3)); // straightened onto from's row
        click(d.canvas.get(), to);
        QCOMPARE(d.canvas->mode(), CCircuitEditor::EditMode);
        QVERIFY(!d.canvas->manualConnectorLine());
        ICircuitNode* node = d.nodeOf(d.terminal(r, "n"));
        QVERIFY(node && d.nodeOf(d.terminal(c, "p")) == node);
        CCircuitEditorNodeItem* n = d.canvas->nodeItem(node);
        // The node has to know that it was drawn by hand; the path below must then keep the
        // clicked route.
        QVERIFY(n->isManuallyConnected());
        const QPainterPath path = n->mapToScene(n->internalShape());
        QCOMPARE(path.elementAt(0).x, from.x());
        QCOMPARE(path.elementAt(1).y, from.y());

        // Escape leaves a wire in progress.
        d.canvas->setMode(CCircuitEditor::ManualConnectionMode);
        click(d.canvas.get(), d.terminalItem(r, "p")->scenePos());
        QVERIFY(d.canvas->manualConnectorLine());
        // Made after the mode was set, so the single change counted at the end is the one that
        // Escape causes.
        QSignalSpy modes(d.canvas.get(), &CCircuitEditor::editorModeChanged);
        key(d.canvas.get(), Qt::Key_Escape);
        QVERIFY(!d.canvas->manualConnectorLine());
        QCOMPARE(d.canvas->mode(), CCircuitEditor::EditMode);
        QCOMPARE(modes.count(), 1);
    }

    // Terminal items are made only where something needs them: placing makes none, yet
    // a press on a terminal's square, just outside its element's bounds, starts and ends
    // a wire there; the element far from the pointer still has none.
    void terminalItemsAreMadeUnderThePointer()
    {
        Desk d;
        ICircuitElement* r = d.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = d.place("capacitor.ece", QPointF(230, 100));
        ICircuitElement* far = d.place("resistor.ece", QPointF(-300, -200));
        // The precondition of the whole test: placing alone has made no terminal items. `far` is
        // never clicked and must still have none at the end.
        for (ICircuitElement* e : {r, c, far})
            QVERIFY(!d.item(e)->hasNodeItems());
        // A point within the terminal's square, half a grid step out from the element.
        auto outside = [&d](ICircuitElement* e, const char* name) {
            // The position is worked out from terminalPos and terminalIndex and not read from a
            // terminal item, so the setup does not ask for the very item that the click is meant
            // to bring about.
            CCircuitEditorElementItem* item = d.item(e);
            const QPointF at = item->mapToScene(item->terminalPos(item->terminalIndex(d.terminal(e, name))));
            const QPointF out = at - item->sceneBoundingRect().center();
            const double len = std::hypot(out.x(), out.y());
            // Moves the point outwards from the element's centre through the terminal by 0.4 of a
            // grid step. With a grid of 10 and an offset of (30, 0), the length is 30 and the step
            // added is (4, 0). The terminal must not lie at the centre, or the length would be 0.
            return at + out * (0.4 * d.canvas->gridSize() / len);
        };
        const QPointF from = outside(r, "n"), to = outside(c, "p");
        // Makes sure that both points really lie outside the elements. Inside the bounds, the
        // clicks would prove nothing about terminals reaching beyond them.
        QVERIFY(!d.item(r)->sceneBoundingRect().contains(from) && !d.item(c)->sceneBoundingRect().contains(to));
        d.canvas->setMode(CCircuitEditor::ManualConnectionMode);
        click(d.canvas.get(), from);
        QVERIFY(d.canvas->manualConnectorLine());
        // The cast gives both sides of the comparison the same pointer type, which QCOMPARE needs.
        QCOMPARE(d.canvas->connectionStartItem(), static_cast<QGraphicsItem*>(d.item(r)->nodeItem(d.terminal(r, "n"))));
        click(d.canvas.get(), to);
        ICircuitNode* node = d.nodeOf(d.terminal(r, "n"));
        QVERIFY(node && d.nodeOf(d.terminal(c, "p")) == node);
        QVERIFY(!d.item(far)->hasNodeItems());
    }

    // A wire ending on a terminal that already sits in a node joins that node (manual
    // wire from a free terminal) or merges the two nodes (drag from another node): no
    // terminal ever sits in two nodes, and the node keeps its name.
    void wireToWiredTerminalJoinsItsNode()
    {
        Desk d;
        ICircuitElement* r = d.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = d.place("capacitor.ece", QPointF(230, 0));
        ICircuitElement* l = d.place("resistor.ece", QPointF(30, 150));
        ICircuitElement* g = d.place("capacitor.ece", QPointF(230, 250));
        ICircuitNode* out = d.solver->makeConnection(d.terminal(r, "n"), d.terminal(c, "p"));
        // A name set by hand, so that a node which was replaced by a new one instead of being
        // extended would show.
        out->setNodeName(QStringLiteral("out"));
        // Counts how often a terminal occurs over all nodes of the circuit: 0 means free and 1 is
        // right for a wired one. A 2 would mean that a wire was added without joining or merging
        // the nodes.
        const auto homes = [&d](ICircuitElementNode* t) {
            int count = 0;
            for (int i = 0; i < d.circuit()->nodeCount(); ++i)
                for (int j = 0; j < d.circuit()->node(i)->elementNodeCount(); ++j)
                    count += d.circuit()->node(i)->elementNode(j) == t;
            return count;
        };
        const int nodes = d.circuit()->nodeCount();
        d.canvas->setMode(CCircuitEditor::ManualConnectionMode);
        click(d.canvas.get(), d.terminalItem(l, "p")->scenePos());
        click(d.canvas.get(), d.terminalItem(c, "p")->scenePos());
        QCOMPARE(d.canvas->mode(), CCircuitEditor::EditMode);
        // Joining puts the free terminal into the existing node, so the number of nodes stays as
        // it was before the wire.
        QCOMPARE(d.circuit()->nodeCount(), nodes);
        QCOMPARE(d.nodeOf(d.terminal(l, "p")), out);
        QCOMPARE(homes(d.terminal(c, "p")), 1);
        QCOMPARE(out->nodeName(), QStringLiteral("out"));
        QCOMPARE(out->elementNodeCount(), 3);
        // One undo takes back the whole wire: `out` drops from 3 terminals to 2, and the terminal
        // of `l` is free again. The merge below starts from that state.
        d.canvas->undoStack()->undo();
        QCOMPARE(out->elementNodeCount(), 2);
        QVERIFY(!d.nodeOf(d.terminal(l, "p")));

        // Makes a second node from terminals that `out` does not hold, so that the drag which
        // follows has two nodes to merge.
        QVERIFY(d.solver->makeConnection(d.terminal(l, "n"), d.terminal(g, "n")));
        CCircuitEditorNodeItem* wire = d.canvas->nodeItem(out);
        mouse(d.canvas.get(), QEvent::MouseButtonPress, wire->mapToScene(wire->internalShape().pointAtPercent(0.5)));
        mouse(d.canvas.get(), QEvent::MouseButtonRelease, d.terminalItem(g, "n")->scenePos());
        QCOMPARE(homes(d.terminal(g, "n")), 1);
        QCOMPARE(d.nodeOf(d.terminal(g, "n")), out);
        QCOMPARE(d.nodeOf(d.terminal(l, "n")), out);
        // The 2 terminals left after the undo plus the 2 of the merged node. `out`, where the drag
        // began, is the node that survives.
        QCOMPARE(out->elementNodeCount(), 4);
    }

    // W toggles the component's action whatever the modifiers; a finished manual wire
    // clears it again.
    void wKeyAndManualAction()
    {
        Zef::ComponentFactory* f = Zef::ComponentFactory::instance();
        // Registered under the name that fetchObject expects in front of the dot, so the W key
        // finds this action in place of the real component's.
        f->registerComponentInfo(QStringLiteral("CCircuitEditorComponent"), &FakeEditorComponent::CreateInstance,
                                 &FakeEditorComponent::staticMetaObject);
        auto* comp = qobject_cast<FakeEditorComponent*>(f->createComponent(QStringLiteral("CCircuitEditorComponent")));
        QVERIFY(comp);
        Desk d;
        // Ties the mode to the action, so a key that toggles the action also switches the canvas.
        // The canvas is the context object, which ends the connection together with the canvas.
        QObject::connect(comp->manual, &QAction::toggled, d.canvas.get(), [&](bool on) {
            d.canvas->setMode(on ? CCircuitEditor::ManualConnectionMode : CCircuitEditor::EditMode);
        });
        // Three presses with different modifiers: plain W switches on, Shift+W off, Ctrl+W on
        // again. The third leaves the canvas in manual mode for the wire that follows.
        key(d.canvas.get(), Qt::Key_W);
        QVERIFY(comp->manual->isChecked());
        key(d.canvas.get(), Qt::Key_W, Qt::ShiftModifier);
        QVERIFY(!comp->manual->isChecked());
        key(d.canvas.get(), Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(d.canvas->mode(), CCircuitEditor::ManualConnectionMode);
        ICircuitElement* r = d.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = d.place("capacitor.ece", QPointF(230, 0));
        click(d.canvas.get(), d.terminalItem(r, "n")->scenePos());
        click(d.canvas.get(), d.terminalItem(c, "p")->scenePos());
        QCOMPARE(d.canvas->mode(), CCircuitEditor::EditMode);
        // Finishing the wire must clear the action as well as the mode. If it stayed checked, the
        // next W would switch it off instead of starting a wire.
        QVERIFY(!comp->manual->isChecked());
        // The factory is one shared instance, so the component is taken down here; otherwise later
        // tests would find it too.
        f->destroyComponent(QStringLiteral("CCircuitEditorComponent"));
    }

    void groupSelectAndDelete()
    {
        Desk d;
        ICircuitElement* r = d.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = d.place("capacitor.ece", QPointF(230, 0));
        d.place("resistor.ece", QPointF(30, 200));
        d.solver->makeConnection(d.terminal(r, "n"), d.terminal(c, "p"));
        // Read-only: the drag draws nothing and collects nothing.
        d.canvas->setReadOnly(true);
        // The band from (-50, -50) to (300, 50) surrounds the two joined elements but not the one
        // placed at y = 200. The same drag is made twice, first read-only and then not, so the
        // difference comes from that setting alone.
        drag(d.canvas.get(), QPointF(-50, -50), QPointF(300, 50), Qt::ControlModifier);
        QVERIFY(d.canvas->selectionRectangle()->rect().isEmpty());
        QVERIFY(d.canvas->groupSelection()->itemList().isEmpty());
        d.canvas->setReadOnly(false);
        drag(d.canvas.get(), QPointF(-50, -50), QPointF(300, 50), Qt::ControlModifier);
        // Two elements and the wire between them.
        QCOMPARE(d.canvas->groupSelection()->itemList().size(), 3);
        QCOMPARE(d.canvas->selectionRectangle()->itemList().size(), 3);
        key(d.canvas.get(), Qt::Key_Delete);
        QCOMPARE(d.circuit()->elementCount(), 1);
        // The rectangle goes with its group. One left standing would frame nothing.
        QVERIFY(!d.canvas->selectionRectangle());
    }

    // The rubber band takes what the scene picks by shape: elements, then the wires all
    // of whose elements were taken, then text boxes, in the scene's order; the rectangle
    // frames elements without wires and the wires with their elements.
    void bandTakesWhatTheScenePicks()
    {
        // Works out by itself, from the scene's own hit test, what each band should take, and
        // compares that with the group selection and with the rectangle's frame. The layout mixes
        // wired elements, an unwired one and boxes, so that the seven bands meet different
        // combinations.
        Desk d;
        CCircuitEditor* c = d.canvas.get();
        ICircuitElement* r1 = d.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c1 = d.place("capacitor.ece", QPointF(230, 0));
        ICircuitElement* r2 = d.place("resistor.ece", QPointF(30, 200));
        ICircuitElement* r3 = d.place("resistor.ece", QPointF(430, 200));
        d.place("capacitor.ece", QPointF(230, 400)); // no wire
        d.solver->makeConnection(d.terminal(r1, "n"), d.terminal(c1, "p"));
        d.solver->makeConnection(d.terminal(r2, "n"), d.terminal(r3, "p"));
        d.solver->makeConnection(d.terminal(r1, "p"), d.terminal(r2, "p"));
        c->addTextBox(QRectF(0, 300, 120, 40));
        c->addTextBox(QRectF(400, 0, 120, 40));
        c->addGlobalParamTextBox(QRectF(400, 400, 120, 40));
        QCoreApplication::processEvents();
        QGraphicsScene* scene = c->graphicsScene();
        // The first band surrounds the whole scene, the last lies far from everything and takes
        // nothing. Those between cut through the layout, so that some wires lose one of their
        // elements.
        const QRectF rects[] = {scene->itemsBoundingRect().adjusted(-20, -20, 20, 20), QRectF(-50, -50, 350, 100),
                                QRectF(-50, -50, 600, 300), QRectF(100, 120, 300, 40), QRectF(20, 280, 60, 200), QRectF(380, 150, 120, 100),
                                QRectF(-2000, -2000, 10, 10)};
        int taken = 0, lone = 0;
        for (const QRectF& band : rects) {
            // Each band from a canvas with the last one's rectangle still shown.
            drag(c, band.topLeft(), band.bottomRight(), Qt::ControlModifier);
            // Read back from the rectangle instead of reusing `band`, because the drag passes
            // through whole view pixels and may end slightly off the numbers given.
            const QRectF r = c->selectionRectangle()->mapRectToScene(c->selectionRectangle()->rect());
            // The items come in the scene's stacking order, topmost first. The lists below keep
            // that order, and the group selection is compared with it.
            QList<QGraphicsItem*> hits = scene->items(r, Qt::IntersectsItemShape);
            QList<QGraphicsItem*> elements, nodes, boxes;
            QSet<ICircuitElement*> picked;
            // Elements are collected in a pass of their own, since a wire can be judged only when
            // the set of picked elements is complete.
            for (QGraphicsItem* i : hits)
                if (i->type() == CCircuitEditorElementItem::Type) {
                    elements << i;
                    picked << static_cast<CCircuitEditorElementItem*>(i)->element();
                } else if (i->type() == CCircuitEditorTextBox::Type) {
                    boxes << i;
                }
            for (QGraphicsItem* i : hits) {
                ICircuitNode* n = i->type() == CCircuitEditorNodeItem::Type
                                      ? static_cast<CCircuitEditorNodeItem*>(i)->circuitNode()
                                      : nullptr;
                // Starts as false for anything that is not a node item. For a wire it stays true
                // only while each terminal's parent element was picked: a wire from r1 to r2 drops
                // out when the band holds r1 alone.
                bool all = n;
                for (int t = 0; n && t < n->elementNodeCount(); ++t)
                    all = all && picked.contains(n->elementNode(t)->parentElement());
                if (all)
                    nodes << i;
            }
            QCOMPARE(c->groupSelection()->itemList(), elements + nodes + boxes);
            // Framed: the unwired elements and boxes, each wire taken with its elements.
            QSet<QGraphicsItem*> framed;
            // A wired element is not framed on its own account. It enters the frame further down,
            // through a wire that was taken.
            for (QGraphicsItem* i : elements + boxes)
                if (i->type() != CCircuitEditorElementItem::Type ||
                    !static_cast<CCircuitEditorElementItem*>(i)->circuitNodeItemCount())
                    framed << i;
            for (QGraphicsItem* i : nodes) {
                framed << i;
                ICircuitNode* n = static_cast<CCircuitEditorNodeItem*>(i)->circuitNode();
                for (int t = 0; t < n->elementNodeCount(); ++t)
                    framed << c->elementItem(n->elementNode(t)->parentElement());
            }
            const QList<QGraphicsItem*> list = c->selectionRectangle()->itemList();
            // Compared as sets, because the order of the frame's list is not fixed here. The size
            // check that follows catches an item listed twice, which a set would hide.
            QCOMPARE(QSet<QGraphicsItem*>(list.begin(), list.end()), framed);
            QCOMPARE(list.size(), framed.size());
            taken += elements.size() + nodes.size() + boxes.size();
            // Counts the bands that take one element, no wire, and frame nothing. The band at
            // (380, 150) is of that kind: it surrounds the point where r3 was placed, while r3's
            // wire leads to r2 on the far left.
            lone += elements.size() == 1 && nodes.isEmpty() && framed.isEmpty();
        }
        // All of it, each corner case and nothing were taken.
        QCOMPARE(c->groupSelection()->itemList().size(), 0);
        // Guards against a run in which the bands take next to nothing and the comparisons pass on
        // empty lists.
        QVERIFY(taken > 20);
        QCOMPARE(lone, 1); // a wired element whose wires were not taken: not framed
    }

    // Tab selects the next item down the stacking order: past the lowest element the
    // wire, past the wire the top item again.
    void tabSelectsTheNextItem()
    {
        Desk d;
        ICircuitElement* r = d.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = d.place("capacitor.ece", QPointF(230, 0));
        ICircuitNode* node = d.solver->makeConnection(d.terminal(r, "n"), d.terminal(c, "p"));
        QVERIFY(node);
        QGraphicsScene* scene = d.canvas->graphicsScene();
        // Collects the selectable items from the top of the stacking order downwards; this is the
        // order in which Tab is expected to move.
        QList<QGraphicsItem*> order;
        for (QGraphicsItem* item : scene->items())
            if (item->flags() & QGraphicsItem::ItemIsSelectable)
                order << item;
        QGraphicsItem* wire = d.canvas->nodeItem(node);
        // Fixes the layout the two cases rely on: the element `r` is second to last and the wire
        // last. From `r`, Tab must go to the wire; from the wire it must wrap round to the first
        // entry.
        QCOMPARE(order.mid(order.size() - 2), (QList<QGraphicsItem*>{d.item(r), wire}));
        for (QGraphicsItem* from : {static_cast<QGraphicsItem*>(d.item(r)), wire}) {
            scene->clearSelection();
            from->setSelected(true);
            key(d.canvas.get(), Qt::Key_Tab);
            QCOMPARE(scene->selectedItems(), QList<QGraphicsItem*>{from == wire ? order.first() : wire});
        }
    }

    // Cut takes the rubber band's group away with its rectangle: a double click where
    // the group stood places the explorer's element.
    void groupCutThenPlace()
    {
        Desk d;
        ICircuitElement* r = d.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = d.place("capacitor.ece", QPointF(230, 0));
        d.solver->makeConnection(d.terminal(r, "n"), d.terminal(c, "p"));
        drag(d.canvas.get(), QPointF(-50, -50), QPointF(300, 50), Qt::ControlModifier);
        QCOMPARE(d.canvas->groupSelection()->itemList().size(), 3);
        d.canvas->cut();
        QCOMPARE(d.circuit()->elementCount(), 0);
        // Right after the cut the rectangle may be gone or merely hidden. After the double click
        // below it has to be gone.
        QVERIFY(!d.canvas->selectionRectangle() || !d.canvas->selectionRectangle()->isVisible());
        d.explorer.current = QStringLiteral("capacitor.ece");
        const QPointF at(130, 0);
        // A real double click delivers an ordinary press and release first, so they are sent here
        // too. They also show whether an invisible leftover of the group would catch the click.
        click(d.canvas.get(), at);
        mouse(d.canvas.get(), QEvent::MouseButtonDblClick, at);
        QCOMPARE(d.circuit()->elementCount(), 1);
        QVERIFY(!d.canvas->selectionRectangle());
    }

    void contextMenus()
    {
        Desk d;
        Responder r;
        Zef::Prompts::setResponder(&r);
        QObject receiver;
        // Adds an entry the way another part of the program can: the signal hands over the menu
        // before it is shown, so "Extra" is expected at the end of the list. `receiver` is the
        // context object and ends the connection when the test leaves.
        connect(d.canvas.get(), &CCircuitEditor::canvasContextMenuEvent, &receiver,
                [](ICanvas*, QMenu* m, Qt::KeyboardModifiers) { m->addAction(QStringLiteral("Extra")); });
        // A context menu event carries both the position in the viewport and the global one. Both
        // come from the same viewport point, so they cannot disagree.
        auto request = [&](const QPointF& at) {
            const QPoint vp = d.canvas->mapFromScene(at);
            QContextMenuEvent e(QContextMenuEvent::Mouse, vp, d.canvas->viewport()->mapToGlobal(vp));
            QApplication::sendEvent(d.canvas->viewport(), &e);
        };
        request(QPointF(100, 100));
        QCOMPARE(r.entries, QStringList({"Add Global Parameters", "Edit/Remove Global Parameters",
                                         "Insert Global Parameter Text Boxes", "-", "Add Text Box",
                                         "Add Element-Property Text Box", "-", "Paste",
                                         "Paste From System Clipboard", "Extra"}));
        // No menu at all in the other modes or read-only.
        const int before = r.menus;
        d.canvas->setMode(CCircuitEditor::ManualConnectionMode);
        request(QPointF(100, 100));
        d.canvas->setMode(CCircuitEditor::EditMode);
        d.canvas->setReadOnly(true);
        request(QPointF(100, 100));
        d.canvas->setReadOnly(false);
        QCOMPARE(r.menus, before);

        // Three selected elements, each pair joined: the first in the selection list is
        // dropped, the other two are offered "Disconnect" and come apart.
        ICircuitElement* a = d.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* b = d.place("capacitor.ece", QPointF(230, 0));
        ICircuitElement* e = d.place("resistor.ece", QPointF(30, 200));
        d.solver->makeConnection(d.terminal(a, "n"), d.terminal(b, "p"));
        d.solver->makeConnection(d.terminal(b, "n"), d.terminal(e, "p"));
        d.solver->makeConnection(d.terminal(e, "n"), d.terminal(a, "p"));
        for (ICircuitElement* x : {a, b, e})
            d.item(x)->setSelected(true);
        // Copied before the request, since opening the menu changes the selection by dropping its
        // first item. The checks below go by the places in this list, not by the order in which
        // the elements were placed.
        const QList<QGraphicsItem*> sel = d.canvas->graphicsScene()->selectedItems();
        QList<QGraphicsItem*> selectedAtMenu;
        // Takes the selection while the menu is open, when it has to show just the two elements
        // that "Disconnect" will part.
        r.onMenu = [&] { selectedAtMenu = d.canvas->graphicsScene()->selectedItems(); };
        r.pick = QStringLiteral("Disconnect");
        request(QPointF(100, 100));
        r.onMenu = nullptr;
        QCOMPARE(r.entries, QStringList({"Disconnect"}));
        QCOMPARE(selectedAtMenu.size(), 2);
        QVERIFY(!selectedAtMenu.contains(sel.first()));
        // Tries each terminal of one element against each of the other. The first half of the
        // condition is needed because nodeOf gives null for a free terminal, and two free
        // terminals would otherwise count as joined.
        auto joined = [&](QGraphicsItem* x, QGraphicsItem* y) {
            ICircuitElement* ex = d.canvas->elementFromItem(x);
            ICircuitElement* ey = d.canvas->elementFromItem(y);
            for (const QString& tx : ex->elementNodeNames())
                for (const QString& ty : ey->elementNodeNames())
                    if (d.nodeOf(ex->elementNode(tx)) && d.nodeOf(ex->elementNode(tx)) == d.nodeOf(ey->elementNode(ty)))
                        return true;
            return false;
        };
        // Only the two offered elements come apart. With the list {X, Y, Z}, Y and Z are parted
        // while X keeps its wires to both.
        QVERIFY(!joined(sel.at(1), sel.at(2)));
        QVERIFY(joined(sel.at(0), sel.at(1)));
        QVERIFY(joined(sel.at(0), sel.at(2)));
        // Dismissed: nothing comes apart.
        d.solver->makeConnection(d.terminal(a, "n"), d.terminal(b, "p"));
        const int nodes = d.circuit()->nodeCount();
        for (ICircuitElement* x : {a, b})
            d.item(x)->setSelected(true);
        // "Disconnect" is the only entry, so no text matches an empty pick and the menu gets null
        // back, as when the user dismisses it. The node count must not move.
        r.pick.clear();
        request(QPointF(100, 100));
        QCOMPARE(r.entries, QStringList({"Disconnect"}));
        QCOMPARE(d.circuit()->nodeCount(), nodes);

        // "Paste From System Clipboard" keeps the paste index.
        d.canvas->graphicsScene()->clearSelection();
        // Any index other than the default would do. Pasting from the system clipboard must not
        // reset the entry chosen in the clipboard list.
        d.canvas->setPasteIndex(3);
        r.pick = QStringLiteral("Paste From System Clipboard");
        request(QPointF(100, 100));
        QCOMPARE(d.canvas->pasteIndex(), 3);
        Zef::Prompts::setResponder(nullptr);
    }

    // Each box and global-parameter entry of the canvas menu opens its dialog; what the
    // dialog sees and what is left afterwards.
    void canvasMenuEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("title");
        QTest::newRow("add global") << "Add Global Parameters" << "Add Global Parameter";
        QTest::newRow("edit global") << "Edit/Remove Global Parameters" << "Edit/Remove Gloable Parameters";
        QTest::newRow("insert global") << "Insert Global Parameter Text Boxes" << "Insert global parameter text boxes";
        QTest::newRow("text box") << "Add Text Box" << "Edit Text";
        QTest::newRow("property box") << "Add Element-Property Text Box" << "Element-Property Selection Dialog";
    }
    // Picks one entry of the canvas menu and answers the dialog it opens. What the dialog could
    // see of the canvas is noted in `seen` during the answer and compared afterwards, together
    // with what is left on the canvas.
    void canvasMenuEntries()
    {
        QFETCH(QString, entry);
        QFETCH(QString, title);
        Desk d;
        // Extends the menu Responder with an answer to dialogs, so one object picks the entry and
        // then serves the dialog which that entry opens.
        struct DialogResponder : Responder
        {
            std::function<int(QDialog*)> answer;
            QStringList titles;
            int dialog(const Zef::PromptRecord&, QDialog* dlg) override
            {
                titles << dlg->windowTitle();
                return answer(dlg);
            }
        } r;
        r.pick = entry;
        const QPointF at(120, 80);
        QString seen;
        // Tells the dialogs apart by their widgets: a name field is the add dialog, a text edit is
        // the text box dialog. The others are rejected, after a look at the property box if there
        // is one.
        r.answer = [&](QDialog* dlg) {
            if (QLineEdit* name = dlg->findChild<QLineEdit*>("txtVariableName")) {
                name->setText(QStringLiteral("g1"));
                return int(QDialog::Accepted);
            }
            if (QTextEdit* text = dlg->findChild<QTextEdit*>("textEdit")) {
                // The new box is already on the canvas while its dialog is open, so its font can
                // be read here. Reading textBox(0) relies on the box being added before the dialog
                // is shown.
                seen = QString::number(d.canvas->textBox(0)->defaultFont().pointSize());
                text->setPlainText(QStringLiteral("hello"));
                return int(QDialog::Accepted);
            }
            if (d.canvas->elementPropertyTextBoxCount() == 1) {
                CCircuitElementPropertyTextBox* box = d.canvas->elementPropertyTextBox(0);
                seen = QStringLiteral("%1 %2,%3").arg(box->fontPointSize()).arg(box->pos().x()).arg(box->pos().y());
            }
            return int(QDialog::Rejected);
        };
        Zef::Prompts::setResponder(&r);
        const QPoint vp = d.canvas->mapFromScene(at);
        QContextMenuEvent e(QContextMenuEvent::Mouse, vp, d.canvas->viewport()->mapToGlobal(vp));
        QApplication::sendEvent(d.canvas->viewport(), &e);
        Zef::Prompts::setResponder(nullptr);
        Bench::settle();
        QCOMPARE(r.titles, QStringList({title}));
        // The click is rounded to a whole viewport pixel, so the box stands where that pixel maps
        // back to, which need not be exactly (120, 80).
        const QString point = QStringLiteral("%1,%2").arg(d.canvas->mapToScene(vp).x()).arg(d.canvas->mapToScene(vp).y());
        if (entry == "Add Global Parameters")
            QCOMPARE(d.circuit()->globalVariableCount(), 1);
        if (entry == "Add Text Box") {
            QCOMPARE(seen, QStringLiteral("8"));
            QCOMPARE(d.canvas->textBoxCount(), 1);
            QCOMPARE(d.canvas->textBox(0)->pos(), d.canvas->mapToScene(vp));
        }
        if (entry == "Add Element-Property Text Box") {
            // The point size, then the position the box had while the dialog was open.
            QCOMPARE(seen, "8 " + point);
            QCOMPARE(d.canvas->elementPropertyTextBoxCount(), 0); // no choice made: the new box goes
        }
    }

    // Output-variable selection mode: presses on terminals, nodes and elements pick.
    void outputVariablePicks()
    {
        Desk d;
        Responder r;
        Zef::Prompts::setResponder(&r);
        ICircuitElement* res = d.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* cap = d.place("capacitor.ece", QPointF(230, 0));
        ICircuitNode* node = d.solver->makeConnection(d.terminal(res, "n"), d.terminal(cap, "p"));
        d.canvas->setMode(CCircuitEditor::OutVarSelectionMode);
        QList<QPair<ICircuitElement*, ICircuitElementNode*>> terminals;
        QList<ICircuitNode*> nodes;
        QList<QPair<ICircuitElement*, QString>> names;
        QList<bool> kinds;
        QObject receiver;
        // outvarSelected has three overloads, so qOverload has to name the one meant. Each is
        // recorded in its own list, which also shows that a press picks through the right one.
        connect(d.canvas.get(), qOverload<ICircuitElement*, ICircuitElementNode*>(&CCircuitEditor::outvarSelected),
                &receiver, [&](ICircuitElement* e, ICircuitElementNode* t) { terminals << qMakePair(e, t); });
        connect(d.canvas.get(), qOverload<ICircuitNode*>(&CCircuitEditor::outvarSelected), &receiver,
                [&](ICircuitNode* n) { nodes << n; });
        connect(d.canvas.get(), qOverload<ICircuitElement*, QString, bool>(&CCircuitEditor::outvarSelected), &receiver,
                [&](ICircuitElement* e, QString n, bool ac) {
                    names << qMakePair(e, n);
                    kinds << ac;
                });

        click(d.canvas.get(), d.terminalItem(res, "p")->scenePos());
        QCOMPARE(terminals.size(), 1);
        QCOMPARE(terminals.first().first, res);
        QCOMPARE(terminals.first().second, d.terminal(res, "p"));
        CCircuitEditorNodeItem* n = d.canvas->nodeItem(node);
        click(d.canvas.get(), n->mapToScene(n->internalShape().pointAtPercent(0.5)));
        QCOMPARE(nodes, QList<ICircuitNode*>({node}));

        // The element's popup: titled sections in order, each key once.
        void* basic = nullptr;
        // queryInterface writes an untyped pointer, so the type in the cast below has to match the
        // interface named in this string.
        QVERIFY(res->elementDesc()->queryInterface("IElementBasicParametersDesc", &basic));
        auto* params = static_cast<IElementBasicParametersDesc*>(basic);
        QStringList expected;
        // The three sections in the order the menu must show them. A section without keys is left
        // out together with its title by the loop below.
        const QList<QPair<QString, QStringList>> sections = {
            {"Output Variables", params->outputVariables().keys()},
            {"Output AC Variables", params->outputVariables_AC().keys()},
            {"Real Parameters", params->rparams().keys()}};
        for (const auto& section : sections)
            if (!section.second.isEmpty())
                expected << section.first << section.second;
        // Ensures at least a title and two more lines, so that expected.at(1) exists and is an
        // entry under the first title.
        QVERIFY(expected.size() > 2);
        const QPointF body = d.item(res)->sceneBoundingRect().center();
        r.pick = expected.at(1);
        click(d.canvas.get(), body);
        // The whole popup is compared, titles included. The loop at the end depends on this: it
        // uses a place in `expected` as the place in the menu.
        QCOMPARE(r.entries, expected);
        QCOMPARE(names.size(), 1);
        QCOMPARE(names.first().first, res);
        QCOMPARE(names.first().second, expected.at(1));
        // A section title picks nothing.
        r.pick = expected.at(0);
        // The count stays at 1 from the pick before, so choosing a title has emitted nothing.
        click(d.canvas.get(), body);
        QCOMPARE(names.size(), 1);
        // Each entry tells the list it stands in, also for a name that both lists hold.
        QVERIFY(!params->outputVariables_AC().keys().isEmpty());
        QList<bool> expectedKinds;
        QString section;
        names.clear();
        kinds.clear();
        // Goes through the popup line by line. A title sets the current section and is skipped;
        // any other line is picked by its place and must arrive with its own name, flagged as AC
        // exactly when it stands under "Output AC Variables".
        for (int i = 0; i < expected.size(); ++i) {
            const auto titled = std::find_if(sections.begin(), sections.end(),
                                             [&](const QPair<QString, QStringList>& s) { return s.first == expected.at(i); });
            if (titled != sections.end()) {
                section = titled->first;
                continue;
            }
            expectedKinds << (section == QLatin1String("Output AC Variables"));
            // Picked by place, because a name held by both lists appears twice with the same text.
            // `pick` still holds a title, but an index from 0 upwards takes precedence.
            r.pickIndex = i;
            click(d.canvas.get(), body);
            QCOMPARE(names.size(), expectedKinds.size());
            QCOMPARE(names.last().second, expected.at(i));
        }
        QCOMPARE(kinds, expectedKinds);
        Zef::Prompts::setResponder(nullptr);
    }

    // Runs the move dialog twice, with a distance of 0 and of 1. The distance counts in steps of
    // 10 scene units: 0 leaves the element where it was, 1 moves it 10 to the right.
    void moveGroupMenu()
    {
        struct MoveResponder : Responder
        {
            int x = 0;
            int dialog(const Zef::PromptRecord&, QDialog* dlg) override
            {
                dlg->findChild<QSpinBox*>("txtXDistance")->setValue(x);
                dlg->findChild<QSpinBox*>("txtYDistance")->setValue(0);
                return QDialog::Accepted;
            }
        };
        for (int x : {0, 1}) {
            Desk d;
            MoveResponder r;
            r.x = x;
            r.pick = QStringLiteral("Move Group");
            Zef::Prompts::setResponder(&r);
            ICircuitElement* e = d.place("resistor.ece", QPointF(30, 0));
            CSelectionRectangleItem* rect = d.canvas->showSelectionRectangle(QRectF(-50, -50, 150, 100));
            // The rectangle is shown by hand and not dragged, so its list has to be filled here;
            // "Move Group" has nothing to move without it.
            rect->setItemList({d.item(e)});
            const QPointF start = d.item(e)->pos();
            // This point lies inside the rectangle, near its corner at (-50, -50), so the request
            // goes to the group and the menu holds "Move Group" alone.
            const QPoint vp = d.canvas->mapFromScene(QPointF(-40, -40));
            QContextMenuEvent ev(QContextMenuEvent::Mouse, vp, d.canvas->viewport()->mapToGlobal(vp));
            QApplication::sendEvent(d.canvas->viewport(), &ev);
            Zef::Prompts::setResponder(nullptr);
            QCOMPARE(r.entries, QStringList({"Move Group"}));
            QCOMPARE(d.item(e)->pos(), start + QPointF(10 * x, 0));
        }
    }

    void clipboardForms()
    {
        Desk d;
        ICircuitElement* r = d.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = d.place("capacitor.ece", QPointF(230, 0));
        ICircuitElement* out = d.place("resistor.ece", QPointF(30, 200));
        ICircuitNode* wire = d.solver->makeConnection(d.terminal(r, "n"), d.terminal(c, "p"));
        d.solver->makeConnection(d.terminal(c, "n"), d.terminal(out, "p"));
        // Marked as drawn by hand before the group is written; the checks below then look for its
        // route in the Shape element.
        d.canvas->nodeItem(wire)->setManuallyConnected(true);
        CCircuitEditorSelection* sel = d.canvas->groupSelection();

        sel->initFromItem(d.item(r));
        // One item is written as a bare CircuitElement root, a rectangle selection as a
        // CircuitElementGroup. The paste has to understand both forms.
        QVERIFY(sel->clipboardText().startsWith("<!DOCTYPE TarvelGUICircuitEditor>\n<CircuitElement "));
        QVERIFY(sel->clipboardText().contains("\n  <"));
        QCOMPARE(sel->clipboardToolTip(), r->elementDesc()->name());

        sel->initFromSelectionRect(QRectF(-50, -50, 350, 100));
        QDomDocument doc;
        QVERIFY(doc.setContent(sel->clipboardText()));
        QCOMPARE(doc.doctype().name(), QStringLiteral("TarvelGUICircuitEditor"));
        const QDomElement root = doc.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("CircuitElementGroup"));
        QStringList kids;
        for (QDomElement k = root.firstChildElement(); !k.isNull(); k = k.nextSiblingElement())
            kids << k.tagName();
        QCOMPARE(kids, QStringList({"CircuitElements", "CircuitNodes", "TextBoxes"}));
        QCOMPARE(root.firstChildElement("CircuitElements").elementsByTagName("CircuitElement").size(), 2);
        // Only the wire inside; the one to the element outside is left out.
        const QDomNodeList nodes = root.firstChildElement("CircuitNodes").elementsByTagName("CircuitNode");
        QCOMPARE(nodes.size(), 1);
        const QDomElement n = nodes.at(0).toElement();
        QCOMPARE(n.attribute("Name"), wire->nodeName());
        QCOMPARE(n.elementsByTagName("ElementNode").size(), 2);
        // The order of a wire's terminals is kept in the text: the first is the one that
        // makeConnection was given first.
        QCOMPARE(n.elementsByTagName("ElementNode").at(0).toElement().attribute("ParentElement"), r->elementName());
        const QDomNodeList shape = n.firstChildElement("Shape").elementsByTagName("ShapeElement");
        QVERIFY(shape.size() >= 2);
        // Coordinates of the route are written as whole numbers, without a decimal point.
        QVERIFY(!shape.at(1).toElement().attribute("X").contains('.'));
        QRectF united = d.item(r)->sceneBoundingRect() | d.item(c)->sceneBoundingRect() |
                        d.canvas->nodeItem(wire)->sceneBoundingRect();
        // The group's anchor is the left edge and the bottom edge of everything it holds. In scene
        // coordinates y grows downwards, so the bottom is the largest y. copyCutAndPaste measures
        // the pasted group by the same two edges.
        QCOMPARE(root.attribute("X").toDouble(), united.left());
        QCOMPARE(root.attribute("Y").toDouble(), united.bottom());
        QCOMPARE(sel->clipboardToolTip(), QStringLiteral("Group of 2 elements"));
        // The picture is bounded.
        sel->initFromSelectionRect(QRectF(-2000, -2000, 4000, 3000));
        // An icon without a picture has no sizes, and value(0) then gives an invalid QSize whose
        // width is -1. That would satisfy the upper bound, which is why the width is also checked
        // to be above 0.
        const QSize icon = sel->clipboardIcon().availableSizes().value(0);
        QVERIFY(icon.width() <= CCircuitEditorSelection::IconSize && icon.height() <= CCircuitEditorSelection::IconSize);
        QVERIFY(icon.width() > 0);
    }

    // Taking a rectangle writes nothing yet: the entry is what the group is when copied.
    void rectangleSelectionWritesItsEntryWhenWanted()
    {
        Desk d;
        ICircuitElement* r = d.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = d.place("capacitor.ece", QPointF(230, 0));
        CCircuitEditorSelection* sel = d.canvas->groupSelection();
        sel->initFromSelectionRect(QRectF(-50, -50, 350, 100));
        QCOMPARE(sel->elementList().size(), 2);
        // Moved after the selection was taken. Had the text been written at once, X would still
        // hold the old left edge, 100 further to the right.
        d.item(r)->setPos(d.item(r)->pos() - QPointF(100, 0));
        QDomDocument doc;
        QVERIFY(doc.setContent(sel->clipboardText()));
        const QRectF united = d.item(r)->sceneBoundingRect() | d.item(c)->sceneBoundingRect();
        QCOMPARE(doc.documentElement().attribute("X").toDouble(), united.left());
        QCOMPARE(sel->clipboardToolTip(), QStringLiteral("Group of 2 elements"));
    }

    // Selecting one element writes nothing yet either: a change made before the copy is in the entry.
    void oneItemSelectionWritesItsEntryWhenWanted()
    {
        Desk d;
        ICircuitElement* r = d.place("resistor.ece", QPointF(30, 0));
        CCircuitEditorSelection* sel = d.canvas->groupSelection();
        sel->initFromItem(d.item(r));
        // Changed after selecting and before the text is asked for, so the entry can hold the
        // comment only if it is written on demand.
        qobject_cast<ICircuitElementComment*>(r->containerObject())->setComment(QStringLiteral("after selecting"));
        QVERIFY(sel->clipboardText().contains("after selecting"));
        QCOMPARE(sel->clipboardToolTip(), r->elementDesc()->name());
        QVERIFY(!sel->clipboardIcon().isNull());
    }

    // The copy's picture is drawn when the clipboard list first shows it, not by the
    // copy; a cut's picture still shows what the cut removed.
    void copyPictureDrawnWhenShown()
    {
        Desk d;
        d.place("resistor.ece", QPointF(30, 0));
        d.place("capacitor.ece", QPointF(230, 0));
        // Counts the drawings of the scene into a picture (the view's own pass a widget).
        struct Probe : QGraphicsRectItem
        {
            int rendered = 0;
            using QGraphicsRectItem::QGraphicsRectItem;
            void paint(QPainter* p, const QStyleOptionGraphicsItem* o, QWidget* w) override
            {
                // The view passes its viewport as the widget when it paints an item, while
                // rendering the scene into a picture passes null. Only the second kind is counted,
                // so repaints of the canvas do not disturb the number.
                rendered += w ? 0 : 1;
                QGraphicsRectItem::paint(p, o, w);
            }
        };
        auto* probe = new Probe(QRectF(100, -20, 10, 10));
        // The scene takes ownership of the probe. It stands between the two elements and inside
        // the band, so a picture of the group also has to paint it.
        d.canvas->graphicsScene()->addItem(probe);
        const QRectF band(-50, -50, 350, 100);
        CCircuitEditorSelection* sel = d.canvas->groupSelection();
        sel->initFromSelectionRect(band);
        QVERIFY(sel->copy());
        // The copy has finished and nothing has been drawn yet; the drawing is left until a list
        // shows the entry.
        QCOMPARE(probe->rendered, 0);
        CClipboardWidget list(&d.board);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Waits, because the list paints from the event loop some time after it is exposed.
        QTRY_COMPARE(probe->rendered, 1);
        const QImage copied = d.board.data(0).icon.pixmap(48, 48).toImage();
        QCOMPARE(probe->rendered, 1); // kept once drawn

        sel->initFromSelectionRect(band);
        sel->cut();
        QCOMPARE(d.circuit()->elementCount(), 0);
        // The elements are gone from the circuit by now, yet the newest entry has to give the same
        // picture as the copy, so the cut must secure the picture before it removes anything.
        QCOMPARE(d.board.data(0).icon.pixmap(48, 48).toImage(), copied);
    }

    // A copy not yet shown, then Delete pressed: its picture still shows what went.
    void deletedCopyPictureShowsWhatWent()
    {
        Desk d;
        d.place("resistor.ece", QPointF(30, 0));
        d.place("capacitor.ece", QPointF(230, 0));
        CCircuitEditorSelection* sel = d.canvas->groupSelection();
        drag(d.canvas.get(), QPointF(-50, -50), QPointF(300, 50), Qt::ControlModifier);
        QVERIFY(sel->copy());
        QImage before;
        {
            CClipboardWidget list(&d.board);
            list.show();
            QVERIFY(QTest::qWaitForWindowExposed(&list));
            before = d.board.data(0).icon.pixmap(48, 48).toImage();
        }
        // The same band again makes an equal second copy, which no list has shown when Delete is
        // pressed. Its picture has to be saved at that moment, since it could not be drawn from
        // the scene afterwards.
        drag(d.canvas.get(), QPointF(-50, -50), QPointF(300, 50), Qt::ControlModifier);
        QVERIFY(sel->copy());
        QCOMPARE(d.board.dataCount(), 2);
        key(d.canvas.get(), Qt::Key_Delete);
        QCOMPARE(d.circuit()->elementCount(), 0);
        CClipboardWidget list(&d.board);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Index 0 is the newest entry, here the copy that was never shown before the delete.
        QCOMPARE(d.board.data(0).icon.pixmap(48, 48).toImage(), before);
    }

    void copyCutAndPaste()
    {
        Desk d;
        ICircuitElement* r = d.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = d.place("capacitor.ece", QPointF(230, 0));
        d.solver->makeConnection(d.terminal(r, "n"), d.terminal(c, "p"));
        qobject_cast<ICircuitElementComment*>(r->containerObject())->setComment(QStringLiteral("kept"));
        CCircuitEditorSelection* sel = d.canvas->groupSelection();
        sel->initFromSelectionRect(QRectF(-50, -50, 350, 100));
        // Taken before the copy, so that the system clipboard is compared with what the selection
        // itself writes.
        const QString text = sel->clipboardText();
        d.canvas->copy();
        QCOMPARE(d.board.dataCount(), 1);
        QCOMPARE(QApplication::clipboard()->text(), text);
        for (const QPointF& at : {QPointF(0, 300), QPointF(400, 300)}) {
            const QRectF got = sel->paste(at, -1);
            // The result is the rectangle of what was pasted, and its left and bottom edges belong
            // at the target point. A difference of up to 10 is allowed, as pasted elements need
            // not land on the exact point.
            QVERIFY(qAbs(got.left() - at.x()) <= 10 && qAbs(got.bottom() - at.y()) <= 10);
        }
        QCOMPARE(d.circuit()->elementCount(), 6);
        QSet<QString> captions;
        for (int i = 0; i < d.circuit()->elementCount(); ++i)
            captions << d.circuit()->element(i)->elementCaption();
        // Six elements with six captions: each pasted element got a caption of its own instead of
        // repeating the one in the text.
        QCOMPARE(captions.size(), 6);
        QCOMPARE(d.circuit()->nodeCount() >= 3, true);
        // Each pasted pair joined like the original, and to nothing else.
        const QList<QGraphicsItem*> last = sel->pastedItemList();
        // The list describes the last paste only: two elements and their wire.
        QCOMPARE(last.size(), 3);
        ICircuitElement* pr = static_cast<CCircuitEditorElementItem*>(last.at(0))->element();
        ICircuitElement* pc = static_cast<CCircuitEditorElementItem*>(last.at(1))->element();
        // The order of the two elements in the list is not relied on; they are swapped if the
        // first is not the resistor.
        if (pr->elementDesc()->completeName() != r->elementDesc()->completeName())
            std::swap(pr, pc);
        ICircuitNode* pn = d.nodeOf(d.terminal(pr, "n"));
        QVERIFY(pn && pn == d.nodeOf(d.terminal(pc, "p")));
        // Exactly 2 terminals: the pasted wire joined neither the original node nor that of the
        // other paste, although their text names the same node.
        QCOMPARE(pn->elementNodeCount(), 2);
        QCOMPARE(qobject_cast<ICircuitElementComment*>(pr->containerObject())->comment(), QStringLiteral("kept"));

        // Without a framework clipboard copy still reaches the system clipboard.
        d.canvas->setClipboard(nullptr);
        sel->initFromItem(d.item(c));
        // Emptied first, so the text found after the copy cannot be a leftover of the earlier one.
        QApplication::clipboard()->clear();
        QVERIFY(sel->copy());
        QCOMPARE(QApplication::clipboard()->text(), sel->clipboardText());
        d.canvas->setClipboard(&d.board);
        // Cut removes only what reached a clipboard: an empty selection removes nothing.
        sel->reset();
        // With nothing selected there is nothing to put on a clipboard, and the cut must then
        // leave the circuit alone.
        sel->cut();
        QCOMPARE(d.circuit()->elementCount(), 6);
        sel->initFromItem(d.item(r));
        sel->cut();
        QCOMPARE(d.circuit()->elementCount(), 5);
        QVERIFY(sel->clipboardText().isEmpty());
        // One entry from the first copy and one from the last cut. The copy made without a
        // framework clipboard and the empty cut added none.
        QCOMPARE(d.board.dataCount(), 2);
        // Without framework entries the system clipboard serves; paste(int) lands at the origin.
        d.board.clearData();
        // With the entries cleared, the text comes from the system clipboard, which still holds
        // the element cut last. The count goes from 5 back to 6.
        QVERIFY(!sel->paste(0).isEmpty());
        QCOMPARE(d.circuit()->elementCount(), 6);
    }

    // A click in the clipboard widget picks the entry paste reads, only for the
    // editor's own context; copy puts the newest entry back in place.
    void clipboardWidgetPicksEntry()
    {
        Desk d;
        CClipboardWidget widget(&d.board);
        d.canvas->setClipboardWidget(&widget);
        d.board.setActiveContext(QStringLiteral("CircuitEditor"));
        // The newest entry stands at index 0, so after both are added the capacitor, which went in
        // first, is at index 1. Pasting index 1 below must bring the capacitor and not the
        // resistor.
        for (const char* name : {"capacitor.ece", "resistor.ece"})
            d.board.addData(ClipboardData(QIcon(), QStringLiteral("<CircuitElement Name=\"%1\"/>").arg(name), QString()));
        // A click reported for another context must not move the editor's paste index, so it stays
        // at its initial -1.
        emit widget.dataClicked(QStringLiteral("Other"), d.board.data(1), 1);
        QCOMPARE(d.canvas->pasteIndex(), -1);
        emit widget.dataClicked(QStringLiteral("CircuitEditor"), d.board.data(1), 1);
        QCOMPARE(d.canvas->pasteIndex(), 1);
        d.canvas->paste(QPointF(100, 100));
        QCOMPARE(d.circuit()->elementCount(), 1);
        QCOMPARE(d.circuit()->element(0)->elementDesc()->completeName(), QStringLiteral("capacitor.ece"));
        d.canvas->groupSelection()->initFromItem(d.item(d.circuit()->element(0)));
        d.canvas->copy();
        // The copy puts a new entry at the front, which shifts the older ones. The chosen index is
        // therefore dropped and the next paste takes the newest entry.
        QCOMPARE(d.canvas->pasteIndex(), -1);
    }

    void pasteRefuses_data()
    {
        QTest::addColumn<QString>("text");
        // A valid group with a placeholder for the x coordinate. The rows built from it differ
        // from an acceptable text in that one number, or in how the element's name is given, so
        // nothing else in them can cause the refusal.
        const QString ok = "<CircuitElementGroup X=\"0\" Y=\"0\"><CircuitElements>"
                           "<CircuitElement Name=\"resistor.ece\" X=\"%1\" Y=\"0\"/></CircuitElements>"
                           "<CircuitNodes/><TextBoxes/></CircuitElementGroup>";
        QTest::newRow("plain text") << "a sentence from another program";
        QTest::newRow("other root") << "<Project><CircuitElement Name=\"resistor.ece\"/></Project>";
        QTest::newRow("NaN") << ok.arg("nan");
        QTest::newRow("infinite") << ok.arg("inf");
        QTest::newRow("huge") << ok.arg("1e300");
        // The element's name is given through an entity declared in the document type. The
        // placeholder is filled with 0, so the position is fine and the entity alone decides.
        QTest::newRow("entity") << "<!DOCTYPE X [<!ENTITY e \"resistor.ece\">]>" + QString(ok).replace("resistor.ece", "&e;").arg(0);
        QString many = "<CircuitElementGroup><CircuitElements>";
        // One element more than four times MaxEntries, so the row follows the limit if that
        // constant is changed.
        for (int i = 0; i < CCircuitEditorClipboard::MaxEntries * 4 + 1; ++i)
            many += "<a/>";
        QTest::newRow("too many") << many + "</CircuitElements></CircuitElementGroup>";
        QTest::newRow("100000 levels") << QString::fromLatin1(ZefTest::deepXml(100000, "CircuitElementGroup", "", "CircuitElements"));
    }
    void pasteRefuses()
    {
        QFETCH(QString, text);
        Desk d;
        d.board.addData(ClipboardData(QIcon(), text, QString()));
        // A refused paste gives back an empty rectangle, and the circuit stays empty: nothing is
        // placed before the text as a whole has been judged.
        QVERIFY(d.canvas->groupSelection()->paste(QPointF(), 0).isEmpty());
        QCOMPARE(d.circuit()->elementCount(), 0);
    }

    // Deep text on the system clipboard: the check on every clipboard change reads no
    // further than the root element; the paste refuses the text.
    void deepSystemClipboardText_data()
    {
        // `offered` is what the quick check should say, and it goes by the root element alone. The
        // first two rows are therefore offered although the paste refuses them later; the foreign
        // root is turned away at once.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("offered");
        QTest::newRow("canvas root") << ZefTest::deepXml(100000, "CircuitElementGroup",
                                                         "<!DOCTYPE TarvelGUICircuitEditor>", "CircuitElements")
                                     << true;
        QTest::newRow("text box root") << ZefTest::deepXml(100000, "TextBox", "", "b") << true;
        QTest::newRow("foreign root") << ZefTest::deepXml(100000, "html", "<!DOCTYPE html>\n", "div") << false;
    }
    void deepSystemClipboardText()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, offered);
        Desk d;
        QApplication::clipboard()->setText(QString::fromLatin1(text));
        QCOMPARE(ClipboardState::canPasteSystemClipboard(), offered);
        // The desk's own clipboard got no entry, so the text can come only from the system
        // clipboard.
        QVERIFY(d.canvas->groupSelection()->paste(QPointF(), -2).isEmpty());
        QCOMPARE(d.circuit()->elementCount(), 0);
        // The system clipboard outlives the desk, so the deep text is removed before the next row
        // or test.
        QApplication::clipboard()->clear();
    }

    // The document type's name does not decide whether a text is accepted: each row carries a
    // foreign name in another form the declaration can take, followed by the same valid element. A
    // declaration as such is fine, in contrast to the entity row of pasteRefuses.
    void pasteAcceptsAnyDoctypeName_data()
    {
        QTest::addColumn<QString>("doctype");
        QTest::newRow("internal subset") << "<!DOCTYPE Other [<!ELEMENT x ANY>]>";
        QTest::newRow("name alone") << "<!DOCTYPE Other>\n";
        QTest::newRow("external id") << "<!DOCTYPE Other SYSTEM \"none.dtd\">";
        QTest::newRow("after a comment") << "<!-- x --><!DOCTYPE Other >";
    }
    void pasteAcceptsAnyDoctypeName()
    {
        QFETCH(QString, doctype);
        Desk d;
        d.board.addData(ClipboardData(
            QIcon(), doctype + QStringLiteral("<CircuitElement Name=\"resistor.ece\" X=\"5\" Y=\"5\"/>"), QString()));
        // The index 5 lies past the single entry on the clipboard, and the paste still has to
        // bring in the element.
        QVERIFY(!d.canvas->groupSelection()->paste(QPointF(100, 100), 5).isEmpty());
        QCOMPARE(d.circuit()->elementCount(), 1);
    }
};

// The moc include has to follow the classes, since FakeEditorComponent and TestInteraction both
// carry Q_OBJECT and are defined in this source file.
QTEST_MAIN(TestInteraction)
#include "tst_interaction.moc"
