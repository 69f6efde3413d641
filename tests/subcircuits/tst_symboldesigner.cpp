// The symbol designer: box size, drops and snapping, port moves, names, resizes, the
// picture and size dialogs, and the symbol section it writes.
#include "DesignerFixture.h"

#include "CSubCircuit.h"
#include "CSubCircuitDesc.h"
#include "CSubCircuitElementNode.h"
#include "CSubCircuitPixmapDialog.h"
#include "SubCircuitItemColor.h"

#include <IElementDesc.h>
#include <IXmlUtils.h>
#include <Zef/ObjectIterator.h>

#include <QDialog>
#include <QDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <memory>

using namespace EditorFixture;
using namespace DesignerFixture;

namespace
{
// Shared setup for the tests that drop terminals: a circuit with two resistors and a designer that
// shows it. The captions matter, because a port's default name is built from the caption and the
// terminal name, so p of the first resistor becomes "R1_p".
struct DesignerBench
{
    // The bench is declared before the designer. Members are destroyed in reverse order, so the
    // designer goes away while the circuit it points into still exists.
    Bench b;
    CSubCircuitEditor designer;
    QWidget source; // the widget a drag of this program names
    ICircuitElement* r1;
    ICircuitElement* r2;

    // Places the resistors 300 apart, names them, and only then hands the canvas to the designer.
    // The 300 x 300 size gives the view a definite area to work with even in tests that don't show
    // it.
    DesignerBench()
    {
        r1 = b.place(QStringLiteral("resistor.ece"), QPointF(0, 0));
        r2 = b.place(QStringLiteral("resistor.ece"), QPointF(300, 0));
        r1->setElementCaption(QStringLiteral("R1"));
        r2->setElementCaption(QStringLiteral("R2"));
        designer.setCircuitEditor(b.canvas.get());
        designer.resize(300, 300);
    }
    // Asks the designer again on each call instead of caching the pointer, as do the helpers below
    // that go through it.
    CSubCircuitItem* box() const { return designer.subCircuitItem(); }
    ICircuitElementNode* p() const { return r1->elementNode(QStringLiteral("p")); }
    // Drops terminal t at a scene position, naming the bench's own widget as the drag source.
    // Returns whether the drop was accepted. Tests for a missing source call drop() directly with
    // a null pointer instead.
    bool dropAt(const QPointF& at, ICircuitElementNode* t) { return drop(designer.scene(), at, payloadOf(t), &source); }
    // Ports are numbered in list order, which is the order of dropping. QList::value gives a null
    // pointer for an index out of range, so check the list size first where a port may be absent.
    CSubCircuitNodeItem* port(int i) const { return box()->subCircuitNodeItems().value(i); }
};

// A document with the root "SubCircuit" holding "SubCircuitInfo", which the designer fills.
QDomElement writeSection(CSubCircuitEditor& designer, QDomDocument& doc)
{
    // The root and the info element are attached to the document before the designer is called,
    // because it also adds siblings of the info element under the root, not just children inside
    // it. The returned element refers into doc, so changes to doc show through it.
    QDomElement root = doc.createElement(QStringLiteral("SubCircuit"));
    doc.appendChild(root);
    QDomElement info = doc.createElement(QStringLiteral("SubCircuitInfo"));
    root.appendChild(info);
    designer.saveSubCircuitInfo(doc, info);
    return info;
}

// The section written to a file, read back as the element type it describes.
std::unique_ptr<CSubCircuitDesc> readBack(const QDomDocument& doc, const QTemporaryDir& dir)
{
    // Goes through a real file, so the test covers the text form of the XML as well as the tree in
    // memory. The directory must still exist when this is called.
    return std::make_unique<CSubCircuitDesc>(ZefTest::writeFile(dir.path(), QStringLiteral("s.subckt"), doc.toByteArray()));
}

// Asks for a position and returns the one the port really took. The two differ when the port snaps
// to the grid or refuses the move, so tests compare the return value and not the request.
QPointF movedTo(CSubCircuitNodeItem* port, const QPointF& to)
{
    port->setPos(to);
    return port->pos();
}
} // namespace

// Each test builds its own designer or item, so ports, names and pictures don't carry over from
// one test to the next. The element colours are shared by the whole process, and the one test that
// changes them puts them back. A slot ending in _data supplies the rows for the slot of the same
// name, which Qt Test runs once per row.
class TestSymbolDesigner : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this first and skips the test functions if it fails, so no test works without
    // the services.
    void initTestCase() { QVERIFY(startServices()); }

    // Sizes are counted in grid steps of 10 scene units, and the box is centred on the origin. Six
    // steps are 60 units, running from -30 to 30.
    void boxSize()
    {
        // No circuit is set here, so the defaults checked below hold for a designer that has
        // nothing to show yet.
        CSubCircuitEditor designer;
        QCOMPARE(designer.subCircuitItemSize(), qMakePair(6, 6));
        QCOMPARE(designer.subCircuitItem()->rect(), QRectF(-30, -30, 60, 60));
        QVERIFY(!designer.subCircuitItem()->pixmap().isNull());
        QCOMPARE(designer.subCircuitItem()->pixmap().size(), QSize(64, 64));
        QCOMPARE(designer.subCircuitItem()->pixmapAlignment(), CSubCircuitItem::ZoomFit);
        QCOMPARE(designer.sizeHint(), QSize(150, 150));
        QCOMPARE(designer.scene()->sceneRect(), QRectF(-300, -300, 600, 600));

        // Fit mode is switched off first, so that finding it on after the size change proves that
        // the change itself turned it on.
        designer.resize(400, 400);
        designer.zoomOne();
        QVERIFY(!designer.isFitMode());
        // Odd counts go up to the next even number: 5 x 3 becomes 6 x 4. Half of an even count is
        // a whole number of steps, so the edges of the centred box fall on grid lines, here at 30
        // and 20.
        designer.setSubCircuitItemSize(qMakePair(5, 3));
        QCOMPARE(designer.subCircuitItem()->rect(), QRectF(-30, -20, 60, 40));
        QCOMPARE(designer.subCircuitItemSize(), qMakePair(6, 4));
        // The view's bounds are the box grown by 20 units on each side: -30 - 20 = -50 and 60 + 40
        // = 100 across, -20 - 20 = -40 and 40 + 40 = 80 down.
        QCOMPARE(designer.boundingRect(), QRectF(-50, -40, 100, 80));
        QVERIFY(designer.isFitMode());
        QVERIFY(!designer.transform().isIdentity());
    }

    // The box is the default 60 x 60. A point close to an edge goes to the nearest grid point on
    // that edge, and an exact half goes toward zero, so 15 gives 10 and -15 gives -10, while -15.5
    // gives -20. A point that is not close enough gives (0, 0). That is the centre of the box and
    // can't be a place on its edge, so it serves as the answer for "no place here".
    void snapping_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QPointF>("snapped");
        QTest::newRow("right edge") << QPointF(28, 7) << QPointF(30, 10);
        QTest::newRow("corner") << QPointF(27, 27) << QPointF(30, 30);
        QTest::newRow("top edge, exact half toward zero") << QPointF(15, -33) << QPointF(10, -30);
        QTest::newRow("left edge, negative half") << QPointF(-31, -15) << QPointF(-30, -10);
        QTest::newRow("bottom edge, above half") << QPointF(-15.5, 34) << QPointF(-20, 30);
        QTest::newRow("outside the band") << QPointF(36, 0) << QPointF(0, 0);
        QTest::newRow("inside the box") << QPointF(0, 0) << QPointF(0, 0);
        // The expected answer is "no place": 24.5 is nearer to the grid line at 20 than to the
        // edge at 30.
        QTest::newRow("just inside the band") << QPointF(24.5, 0) << QPointF(0, 0);
    }
    void snapping()
    {
        QFETCH(QPointF, at);
        QFETCH(QPointF, snapped);
        // Snapping needs only the item and its default size, so no designer or scene is made.
        CSubCircuitItem box;
        QCOMPARE(box.snapToGrid(at), snapped);
    }

    // Follows a terminal from the drop to the port: position, names, link back to the terminal and
    // colour. A drop in the middle of the box has no edge to snap to and must be refused without
    // leaving a port, so two ports remain from three drops.
    void drops()
    {
        DesignerBench d;
        QVERIFY(d.dropAt(QPointF(28, 7), d.p()));
        QVERIFY(d.dropAt(QPointF(27, 27), d.r2->elementNode(QStringLiteral("n"))));
        QVERIFY(!d.dropAt(QPointF(0, 0), d.r2->elementNode(QStringLiteral("p"))));
        QCOMPARE(portPositions(d.box()), QList<QPointF>() << QPointF(30, 10) << QPointF(30, 30));
        QCOMPARE(d.port(0)->defaultName(), QStringLiteral("R1_p"));
        QCOMPARE(d.port(0)->currentName(), QStringLiteral("R1_p"));
        QCOMPARE(d.port(0)->nodeInfo().elementNode, d.p());
        QCOMPARE(d.port(0)->brush().color(), d.p()->nodeColor());
        QCOMPARE(d.port(1)->currentName(), QStringLiteral("R2_n"));
        QCOMPARE(d.port(0)->toolTip(),
                 QStringLiteral("Name : R1_p (Default : R1_p)\nPress F2 or double click to rename."));

        // The same terminal again: one port, at the new place, last, with its default name.
        d.port(0)->setCurrentName(QStringLiteral("in"));
        // The port was renamed to "in" just before, so getting "R1_p" back shows that the second
        // drop makes a fresh port and does not move the old one. The point (-29, -3) snaps to
        // (-30, 0) on the left edge.
        QVERIFY(d.dropAt(QPointF(-29, -3), d.p()));
        // Lets pending work finish before counting, because a removed port is deleted later and
        // not during the call. The list of ports and the child items of the box must then agree,
        // or an old port would still be drawn.
        Bench::settle();
        QCOMPARE(d.box()->subCircuitNodeItems().size(), 2);
        QCOMPARE(d.port(1)->nodeInfo().elementNode, d.p());
        QCOMPARE(d.port(1)->pos(), QPointF(-30, 0));
        QCOMPARE(d.port(1)->currentName(), QStringLiteral("R1_p"));
        QCOMPARE(d.box()->childItems().size(), 2);
    }

    // Only a drag of this program naming a live terminal of the shown circuit makes a port.
    void refusedDrops_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no source widget") << "foreign";
        QTest::newRow("other format") << "format";
        QTest::newRow("short payload") << "short";
        QTest::newRow("address of no terminal") << "stranger";
        QTest::newRow("terminal of another circuit") << "other circuit";
        QTest::newRow("null references") << "null";
        QTest::newRow("node address as terminal") << "node";
    }
    // Each row spoils one thing about the drop and uses (28, 7), a point that drops() shows to be
    // accepted. The refusal therefore comes from the source, the format or the payload and not
    // from the place.
    void refusedDrops()
    {
        QFETCH(QString, kind);
        DesignerBench d;
        Bench other;
        ICircuitElement* elsewhere = other.place(QStringLiteral("resistor.ece"));
        // Joins two terminals so that there is a real node of the shown circuit. The last row puts
        // this node's address where a terminal's address belongs, and an address known to the
        // circuit in the wrong role must still be refused.
        ICircuitNode* node = d.b.solver->makeConnection(d.p(), d.r2->elementNode(QStringLiteral("n")));
        QVERIFY(node);
        // The address of this local variable is readable memory but belongs to no terminal. The
        // designer has to compare addresses with the terminals it knows and can't take the
        // payload's word for it.
        int stranger = 0;
        const QPointF at(28, 7);
        bool accepted = true;
        if (kind == QLatin1String("foreign"))
            accepted = drop(d.designer.scene(), at, payloadOf(d.p()), nullptr);
        else if (kind == QLatin1String("format"))
            accepted = drop(d.designer.scene(), at, payloadOf(d.p()), &d.source, QStringLiteral("text/plain"));
        else if (kind == QLatin1String("short"))
            accepted = drop(d.designer.scene(), at, payloadOf(d.p()).left(19), &d.source);
        else if (kind == QLatin1String("stranger"))
            accepted = drop(d.designer.scene(), at, payload(2, 0, quint64(quintptr(&stranger))), &d.source);
        else if (kind == QLatin1String("other circuit"))
            accepted = d.dropAt(at, elsewhere->elementNode(QStringLiteral("p")));
        else if (kind == QLatin1String("null"))
            accepted = drop(d.designer.scene(), at, payload(2, 0, 0), &d.source);
        else
            accepted = drop(d.designer.scene(), at, payload(2, 0, quint64(quintptr(node))), &d.source);
        QVERIFY(!accepted);
        QVERIFY(d.box()->subCircuitNodeItems().isEmpty());
        // The child items are checked too, so a refused drop can't leave an item on the box that
        // the port list doesn't mention.
        QVERIFY(d.box()->childItems().isEmpty());
    }

    // A drop on the view that no drag of this program started names no source.
    void viewDropFromOutsideIgnored()
    {
        // The window is shown because the events go to the viewport, and the scene position has to
        // map to a real point of an exposed view.
        DesignerBench d;
        d.designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d.designer));
        QMimeData mime;
        mime.setData(QLatin1String(DragInfo::MimeType), payloadOf(d.p()));
        const QPoint at = d.designer.mapFromScene(QPointF(30, 0));
        // Makes sure the point lies over the box. Without this check the drop could be ignored
        // just because it missed, and the test would pass for the wrong reason.
        QCOMPARE(d.designer.itemAt(at), static_cast<QGraphicsItem*>(d.box()));
        // Events built by hand and sent directly have no QDrag behind them, so their source() is
        // null, just as for a drag from another program. The payload itself names a live terminal,
        // which leaves the source as the only ground for refusal.
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(d.designer.viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(d.designer.viewport(), &move);
        QVERIFY(!move.isAccepted());
        // The drop is sent even though the move was refused, so the drop handling must hold on its
        // own and not rely on the earlier answer.
        QDropEvent dropped(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(d.designer.viewport(), &dropped);
        QVERIFY(d.box()->subCircuitNodeItems().isEmpty());
    }

    // A payload naming a node of the circuit gives a port named after the node.
    void nodeDrop()
    {
        DesignerBench d;
        ICircuitNode* node = d.b.solver->makeConnection(d.p(), d.r2->elementNode(QStringLiteral("n")));
        QVERIFY(node);
        node->setNodeName(QStringLiteral("N7"));
        // The payload starts with 3 and carries the node's address in the second field, while a
        // terminal payload starts with 2 and uses the third. The node joins p of R1 and n of R2,
        // and the port is expected to settle on p as its terminal.
        QVERIFY(drop(d.designer.scene(), QPointF(0, 29), payload(3, quint64(quintptr(node)), 0), &d.source));
        QCOMPARE(d.port(0)->currentName(), QStringLiteral("N7"));
        QCOMPARE(d.port(0)->terminal(), d.p());
        QCOMPARE(d.port(0)->pos(), QPointF(0, 30));
    }

    // The steps build on each other, since a refused move leaves the port where the step before
    // put it. Moving to (-16, -31) gives (-20, -30). The centre and (100, 100) are then refused
    // and keep that position, and (31, 33) snaps to the corner (30, 30).
    void moves()
    {
        DesignerBench d;
        QVERIFY(d.dropAt(QPointF(0, -30), d.p()));
        CSubCircuitNodeItem* port = d.port(0);
        QCOMPARE(movedTo(port, QPointF(14.9, -30)), QPointF(10, -30));
        QCOMPARE(movedTo(port, QPointF(15, -30)), QPointF(10, -30));
        QCOMPARE(movedTo(port, QPointF(-16, -31)), QPointF(-20, -30));
        QCOMPARE(movedTo(port, QPointF(0, 0)), QPointF(-20, -30));
        QCOMPARE(movedTo(port, QPointF(100, 100)), QPointF(-20, -30));
        QCOMPARE(movedTo(port, QPointF(31, 33)), QPointF(30, 30));
    }

    // The titles column lists the windows expected in order. A name already used by another port
    // gives two, the question and then a message under the same title. Keeping the port's own name
    // is no clash and gives only the question.
    void renames_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("titles");
        const QString prompt = QStringLiteral("Name of node");
        QTest::newRow("new name") << "in" << true << "in" << QStringList{prompt};
        QTest::newRow("empty") << "" << true << "R1_p" << QStringList{prompt};
        QTest::newRow("cancelled") << "in" << false << "R1_p" << QStringList{prompt};
        QTest::newRow("another port's name") << "R2_n" << true << "R1_p" << QStringList{prompt, prompt};
        QTest::newRow("own name") << "R1_p" << true << "R1_p" << QStringList{prompt};
    }
    void renames()
    {
        QFETCH(QString, answer);
        QFETCH(bool, confirmed);
        QFETCH(QString, name);
        QFETCH(QStringList, titles);
        DesignerBench d;
        QVERIFY(d.dropAt(QPointF(30, 0), d.p()));
        QVERIFY(d.dropAt(QPointF(-30, 0), d.r2->elementNode(QStringLiteral("n"))));
        ZefTest::ScriptedResponder answers;
        // The responder takes text answers from its fileNames queue, also for this name prompt. An
        // empty queue stands for a cancelled prompt, so the cancelled row adds nothing.
        if (confirmed)
            answers.fileNames << answer;
        d.port(0)->rename();
        QCOMPARE(answers.titles(), titles);
        if (titles.size() > 1)
            QCOMPARE(answers.shown.last().text, QStringLiteral("Another port is named R2_n."));
        QCOMPARE(d.port(0)->currentName(), name);
        // Renaming changes only the current name. The default name stays, and so does the name of
        // the other port, whatever the answer was.
        QCOMPARE(d.port(0)->defaultName(), QStringLiteral("R1_p"));
        QCOMPARE(d.port(1)->currentName(), QStringLiteral("R2_n"));
    }

    // F2, the left double click and the menu's "Rename" ask for the name; Delete and
    // the menu's "Delete" take the port off the box after the event.
    void keysAndMenu()
    {
        DesignerBench d;
        QVERIFY(d.dropAt(QPointF(30, 0), d.p()));
        CSubCircuitNodeItem* port = d.port(0);
        ZefTest::ScriptedResponder answers;
        answers.fileNames << QStringLiteral("a") << QStringLiteral("b") << QStringLiteral("c");
        QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        // The scene passes key events to its focus item, so without this the F2 press would not
        // reach the port.
        d.designer.scene()->setFocusItem(port);
        QCoreApplication::sendEvent(d.designer.scene(), &f2);
        QCOMPARE(port->currentName(), QStringLiteral("a"));
        QGraphicsSceneMouseEvent dbl(QEvent::GraphicsSceneMouseDoubleClick);
        dbl.setButton(Qt::LeftButton);
        dbl.setButtons(Qt::LeftButton);
        dbl.setScenePos(port->scenePos());
        QCoreApplication::sendEvent(d.designer.scene(), &dbl);
        QCOMPARE(port->currentName(), QStringLiteral("b"));
        // The same menu event is sent twice below. The first sending takes "Rename" and the answer
        // "c", the second takes "Delete".
        answers.menuChoices << QStringLiteral("Rename") << QStringLiteral("Delete");
        QGraphicsSceneContextMenuEvent menu(QEvent::GraphicsSceneContextMenu);
        menu.setScenePos(port->scenePos());
        QCoreApplication::sendEvent(d.designer.scene(), &menu);
        QCOMPARE(port->currentName(), QStringLiteral("c"));
        // The QPointer turns null when the port is deleted, which lets the test check its lifetime
        // without touching freed memory. The port must leave the list at once but stay alive until
        // the event is over, because its own handler is still running when "Delete" is chosen.
        QPointer<CSubCircuitNodeItem> alive(port);
        QCoreApplication::sendEvent(d.designer.scene(), &menu);
        QVERIFY(d.box()->subCircuitNodeItems().isEmpty());
        QVERIFY(alive);
        Bench::settle();
        QVERIFY(!alive);

        // The first port is gone by now, so the same terminal is dropped again for the Delete key.
        // The old port pointer must not be used from here on.
        QVERIFY(d.dropAt(QPointF(30, 0), d.p()));
        alive = d.port(0);
        d.designer.scene()->setFocusItem(alive);
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(d.designer.scene(), &del);
        QVERIFY(d.box()->subCircuitNodeItems().isEmpty());
        Bench::settle();
        QVERIFY(!alive);
    }

    // Checks the link in both directions: highlighting a terminal flashes its port in the
    // designer, and selecting a port highlights its terminal on the circuit canvas.
    void highlightAndSelection()
    {
        DesignerBench d;
        QVERIFY(d.dropAt(QPointF(30, 0), d.p()));
        QVERIFY(d.dropAt(QPointF(-30, 0), d.r2->elementNode(QStringLiteral("n"))));
        d.designer.highlight(d.r2->elementNode(QStringLiteral("n")));
        QVERIFY(!d.port(0)->isFlashing());
        QVERIFY(d.port(1)->isFlashing());
        // The flash ends by itself, so the test runs the event loop for up to two seconds. The
        // transform must then be the identity again, or each flash would leave the port altered.
        QTRY_VERIFY_WITH_TIMEOUT(!d.port(1)->isFlashing(), 2000);
        QVERIFY(d.port(1)->transform().isIdentity());

        d.port(0)->setSelected(true);
        auto* scene = static_cast<CCircuitEditorScene*>(d.b.canvas->graphicsScene());
        QCOMPARE(scene->highlightedItem(), static_cast<QGraphicsItem*>(d.b.terminalItem(d.r1, "p")));
    }

    // A real change of size removes the ports, since their places belonged to the old edges. OK
    // with the same size keeps them, and so does Cancel. The odd height 7 becomes 8, as in
    // boxSize().
    void resizeDialog_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("result");
        QTest::addColumn<QPair<int, int>>("size");
        QTest::addColumn<int>("ports");
        QTest::newRow("wider") << 8 << 6 << int(QDialog::Accepted) << qMakePair(8, 6) << 0;
        QTest::newRow("odd height") << 6 << 7 << int(QDialog::Accepted) << qMakePair(6, 8) << 0;
        QTest::newRow("unchanged") << 6 << 6 << int(QDialog::Accepted) << qMakePair(6, 6) << 1;
        QTest::newRow("cancelled") << 8 << 6 << int(QDialog::Rejected) << qMakePair(6, 6) << 1;
    }
    void resizeDialog()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, result);
        // QFETCH is a macro and would split QPair<int, int> at the comma, so the type needs a name
        // without one.
        typedef QPair<int, int> Size;
        QFETCH(Size, size);
        QFETCH(int, ports);
        DesignerBench d;
        QVERIFY(d.dropAt(QPointF(30, 0), d.p()));
        ZefTest::ScriptedResponder answers;
        answers.dialogResults << result;
        QPair<int, int> shown;
        // Runs while the dialog is open, before the scripted result is applied. It reads the
        // values first to prove that the dialog opened on the current size, then enters the new
        // ones. The lambda holds references to locals, so it must not be called after this test
        // returns.
        answers.onDialog = [&](QDialog* dialog) {
            auto* w = dialog->findChild<QSpinBox*>(QStringLiteral("sbWidth"));
            auto* h = dialog->findChild<QSpinBox*>(QStringLiteral("sbHeight"));
            shown = qMakePair(w->value(), h->value());
            w->setValue(width);
            h->setValue(height);
        };
        d.designer.showResizeDialog();
        QCOMPARE(answers.titles(), QStringList() << QStringLiteral("Configure Sub-Circuit Item Size"));
        QCOMPARE(shown, qMakePair(6, 6));
        QCOMPARE(d.designer.subCircuitItemSize(), size);
        QCOMPARE(d.box()->subCircuitNodeItems().size(), ports);
        // Counted without settling first, so the ports have to be off the box as soon as the
        // dialog call returns.
        QCOMPARE(d.box()->childItems().size(), ports);
    }

    // The dialog opens on the current placement; OK with an empty field keeps the picture.
    void pixmapDialog_data()
    {
        QTest::addColumn<QString>("file"); // "" empty field, "png" a picture, "bad" unreadable
        QTest::addColumn<bool>("center");  // the choice made in the dialog
        QTest::addColumn<int>("result");
        QTest::newRow("empty field, placement only") << "" << true << int(QDialog::Accepted);
        QTest::newRow("new picture") << "png" << false << int(QDialog::Accepted);
        QTest::newRow("unreadable file") << "bad" << true << int(QDialog::Accepted);
        QTest::newRow("cancelled") << "png" << true << int(QDialog::Rejected);
    }
    void pixmapDialog()
    {
        QFETCH(QString, file);
        QFETCH(bool, center);
        QFETCH(int, result);
        QTemporaryDir dir;
        QPixmap chosen(20, 10);
        chosen.fill(Qt::red);
        const QString png = dir.filePath(QStringLiteral("a.png"));
        QVERIFY(chosen.save(png));
        const QString bad = ZefTest::writeFile(dir.path(), QStringLiteral("bad.png"), "not a picture");

        DesignerBench d;
        QPixmap mine(30, 30);
        mine.fill(Qt::blue);
        d.box()->setPixmap(mine);
        // A new box uses ZoomFit, so starting from Center shows that the dialog opens on the box's
        // own setting and not on a fixed default.
        d.box()->setPixmapAlignment(CSubCircuitItem::Center);
        // The cache key identifies the pixmap's contents. An equal key afterwards means that the
        // box still holds this very picture and not a new one that looks alike.
        const qint64 before = d.box()->pixmap().cacheKey();

        ZefTest::ScriptedResponder answers;
        answers.dialogResults << result;
        bool openedOnCenter = false;
        answers.onDialog = [&](QDialog* dialog) {
            openedOnCenter = dialog->findChild<QRadioButton*>(QStringLiteral("rbAlignCenter"))->isChecked();
            dialog->findChild<QLineEdit*>(QStringLiteral("txtFileName"))
                ->setText(file == QLatin1String("png") ? png : file == QLatin1String("bad") ? bad : QString());
            dialog->findChild<QRadioButton*>(center ? QStringLiteral("rbAlignCenter") : QStringLiteral("rbZoomFit"))
                ->setChecked(true);
        };
        d.designer.showPixmapDialog();
        QCOMPARE(answers.titles(), QStringList() << QStringLiteral("Sub Circuit Pixmap"));
        QVERIFY(openedOnCenter);
        if (result == QDialog::Rejected) {
            QCOMPARE(d.box()->pixmap().cacheKey(), before);
            QCOMPARE(d.box()->pixmapAlignment(), CSubCircuitItem::Center);
            // The checks below are for an accepted dialog only.
            return;
        }
        QCOMPARE(d.box()->pixmapAlignment(), center ? CSubCircuitItem::Center : CSubCircuitItem::ZoomFit);
        if (file == QLatin1String("png")) {
            QCOMPARE(d.box()->pixmap().size(), QSize(20, 10));
            // PNG keeps colours exactly, so the pixel can be compared for equality. Red can't be
            // mistaken for the blue picture that was there before.
            QCOMPARE(d.box()->pixmap().toImage().pixelColor(3, 3), QColor(Qt::red));
        } else {
            QCOMPARE(d.box()->pixmap().cacheKey(), before);
        }
    }

    // An 8 x 4 box, centred picture, one port of R1's p written as element 3.
    void symbolSection()
    {
        // Electrical terminals in pure red for this test (a terminal's type follows its
        // colour, so thermal ones take another).
        struct Restore
        {
            QColor e = CElementNodeColors::EleNodeColor, t = CElementNodeColors::TemNodeColor;
            ~Restore()
            {
                CElementNodeColors::setColor(QStringLiteral("t"), t);
                CElementNodeColors::setColor(QStringLiteral("e"), e);
            }
        } restore;
        CElementNodeColors::setColor(QStringLiteral("t"), Qt::magenta);
        CElementNodeColors::setColor(QStringLiteral("e"), Qt::red);
        DesignerBench d;
        d.designer.setSubCircuitItemSize(qMakePair(8, 4));
        d.box()->setPixmapAlignment(CSubCircuitItem::Center);
        // The picture is as large as the symbol: 8 x 4 steps are 80 x 40, plus a margin of 5 on
        // each side, which makes 90 x 50. One transparent pixel and two marked corners make a
        // swapped axis, a flipped row order or a lost alpha channel show up.
        QImage picture(90, 50, QImage::Format_ARGB32);
        picture.fill(QColor(10, 20, 30));
        picture.setPixelColor(40, 20, QColor(0, 0, 0, 0));
        picture.setPixelColor(89, 0, QColor(1, 2, 3, 255));
        picture.setPixelColor(0, 49, QColor(200, 100, 50, 255));
        d.box()->setPixmap(QPixmap::fromImage(picture));
        // On this box the edges are at 40 and 20, so (41, -8) snaps to (40, -10) and (-10, 21) to
        // (-10, 20).
        QVERIFY(d.dropAt(QPointF(41, -8), d.p()));
        QVERIFY(d.dropAt(QPointF(-10, 21), d.r2->elementNode(QStringLiteral("n"))));
        // The section takes ElementID from this property of the element's container object. The
        // port dropped first gets 3 and the second gets 0, so the numbers can't come from the
        // order of the ports.
        d.r1->containerObject()->setProperty("_ElementListIndex_", 3);
        d.r2->containerObject()->setProperty("_ElementListIndex_", 0);

        QDomDocument doc;
        QDomElement info = writeSection(d.designer, doc);
        QDomElement root = doc.documentElement();

        // Root: SubCircuitInfo, then Pixmap and Dimensions.
        QStringList children;
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            children << e.tagName();
        QCOMPARE(children, QStringList() << "SubCircuitInfo" << "Pixmap" << "Dimensions");
        const QDomElement nodes = info.firstChildElement(QStringLiteral("Nodes"));
        QCOMPARE(nodes.elementsByTagName(QStringLiteral("Node")).size(), 2);
        const QDomElement node = nodes.firstChildElement(QStringLiteral("Node"));
        // The seven attributes are the ones compared below, so an extra one would fail here.
        QCOMPARE(node.attributes().size(), 7);
        QCOMPARE(node.attribute(QStringLiteral("X")), QStringLiteral("40"));
        QCOMPARE(node.attribute(QStringLiteral("Y")), QStringLiteral("-10"));
        QCOMPARE(node.attribute(QStringLiteral("ElementID")), QStringLiteral("3"));
        QCOMPARE(node.attribute(QStringLiteral("ElementNodeOriginalName")), QStringLiteral("R1_p"));
        QCOMPARE(node.attribute(QStringLiteral("ElementNodeName")), QStringLiteral("R1_p"));
        QCOMPARE(node.attribute(QStringLiteral("ElementNodeType")), QStringLiteral("e"));
        QCOMPARE(node.attribute(QStringLiteral("Color")), QStringLiteral("#ff0000"));
        const QDomElement second = node.nextSiblingElement(QStringLiteral("Node"));
        QCOMPARE(second.attribute(QStringLiteral("X")), QStringLiteral("-10"));
        QCOMPARE(second.attribute(QStringLiteral("Y")), QStringLiteral("20"));
        QCOMPARE(second.attribute(QStringLiteral("ElementID")), QStringLiteral("0"));
        QCOMPARE(second.attribute(QStringLiteral("ElementNodeName")), QStringLiteral("R2_n"));

        const QDomElement dims = root.firstChildElement(QStringLiteral("Dimensions"));
        QCOMPARE(dims.attribute(QStringLiteral("Width")), QStringLiteral("8"));
        QCOMPARE(dims.attribute(QStringLiteral("Height")), QStringLiteral("4"));
        QCOMPARE(dims.attribute(QStringLiteral("Alignment")), QStringLiteral("Center"));

        // The picture: width x height x 4 bytes of ARGB32 rows, top row first.
        const QDomElement pixmap = root.firstChildElement(QStringLiteral("Pixmap"));
        QCOMPARE(pixmap.attribute(QStringLiteral("Width")), QStringLiteral("90"));
        QCOMPARE(pixmap.attribute(QStringLiteral("Height")), QStringLiteral("50"));
        auto* xml = ZEF_FIND_FIRST(IXmlUtils);
        QVERIFY(xml);
        const QByteArray bytes = xml->binaryData(pixmap);
        QCOMPARE(bytes.size(), 90 * 50 * 4);
        // This QImage uses the byte array's memory without copying it, so bytes must outlive it. A
        // row takes 90 * 4 = 360 bytes.
        const QImage back(reinterpret_cast<const uchar*>(bytes.constData()), 90, 50, 90 * 4, QImage::Format_ARGB32);
        QCOMPARE(back.pixelColor(89, 0), QColor(1, 2, 3, 255));
        QCOMPARE(back.pixelColor(0, 49), QColor(200, 100, 50, 255));
        QCOMPARE(back.pixelColor(40, 20).alpha(), 0);
        QCOMPARE(back.pixelColor(41, 20), QColor(10, 20, 30));

        // A document that went through a file reads back the same.
        QDomDocument reread;
        QVERIFY(reread.setContent(doc.toByteArray()));
        QCOMPARE(xml->binaryData(reread.documentElement().firstChildElement(QStringLiteral("Pixmap"))), bytes);

        // Read back as an element type: the picture pixel by pixel, centred on (44, 24)
        // of the 90 x 50 symbol under its frame, and the ports.
        QTemporaryDir dir;
        const auto desc = readBack(doc, dir);
        const QImage symbol = desc->pixmap().toImage();
        QCOMPARE(symbol.size(), QSize(90, 50));
        // The box within the symbol, 5 pixels in from each side. The one-pixel outline between
        // this rectangle and insideFrame is left out of the comparison, because the frame is drawn
        // over the picture there.
        const QRect inner(5, 5, 80, 40);
        const QRect insideFrame = inner.adjusted(1, 1, -1, -1);
        int compared = 0;
        for (int y = 0; y < symbol.height(); ++y) {
            for (int x = 0; x < symbol.width(); ++x) {
                // The picture's centre (45, 25) lands on (44, 24), so symbol pixel (x, y) shows
                // picture pixel (x + 1, y + 1). The picture's first row and column fall outside
                // the symbol, and the symbol's last row and column have no picture pixel and are
                // skipped.
                const QPoint from(x + 1, y + 1);
                if (!picture.rect().contains(from) || (inner.contains(x, y) && !insideFrame.contains(x, y)))
                    continue;
                const QColor stored = picture.pixelColor(from);
                // Where the picture is transparent, the background shows through: the box colour
                // inside the box and white around it. The pixel cleared at (40, 20) appears at
                // (39, 19), which is inside.
                const QColor want = stored.alpha() ? stored : inner.contains(x, y) ? subCircuitItemColor() : QColor(Qt::white);
                if (symbol.pixelColor(x, y).rgb() != want.rgb())
                    QFAIL(qPrintable(QStringLiteral("(%1, %2) is %3, not %4")
                                         .arg(x).arg(y).arg(symbol.pixelColor(x, y).name(), want.name())));
                ++compared;
            }
        }
        // Guards against a loop that skips too much and passes without comparing. The overlap is
        // 89 * 49 = 4361 pixels and the frame has 2 * 80 + 2 * 38 = 236, which leaves 4125.
        QCOMPARE(compared, 89 * 49 - 2 * 80 - 2 * 38);
        QCOMPARE(desc->requiredNodeNames(), (QStringList{"R1_p", "R2_n"}));
        QCOMPARE(desc->mainNodesAnalog(), (QStringList{"R1_p", "R2_n"}));
        QCOMPARE(desc->nodeType(QStringLiteral("R1_p")), QStringLiteral("e"));
        QCOMPARE(desc->nodeColor(QStringLiteral("R1_p")), QColor(Qt::red));

        // The port routine binds that "Node" to p of element 3 in a subcircuit element
        // holding the same elements (their captions renamed on the way in).
        CSubCircuit element;
        // The element is given a plain pointer while desc keeps ownership. As desc is declared
        // earlier, it is destroyed after the element.
        element.setElementDesc(desc.get());
        for (auto [id, caption] : {qMakePair(0, QStringLiteral("R2")), qMakePair(3, QStringLiteral("R1"))}) {
            ICircuitElement* inside = d.b.solver->createElement(QStringLiteral("resistor.ece"));
            QVERIFY(inside);
            // The id has to match the ElementID in the section, because the port finds its inner
            // element by this number: 3 stands for R1 and 0 for R2. Both properties are set before
            // the element is added.
            inside->containerObject()->setProperty("_UniqueId_", id);
            inside->containerObject()->setProperty("__OriginalElementCaption__", caption);
            element.addElement(inside);
        }
        ICircuitElement* r1Inside = element.circuitElement(3);
        // Makes sure that the two ids lead to two different elements. Otherwise the binding check
        // below could pass with the wrong resistor.
        QVERIFY(r1Inside && r1Inside != element.circuitElement(0));
        const QDomElement stored = desc->xmlDocument()
                                       .documentElement()
                                       .firstChildElement(QStringLiteral("SubCircuitInfo"))
                                       .firstChildElement(QStringLiteral("Nodes"))
                                       .firstChildElement(QStringLiteral("Node"));
        CSubCircuitElementNode* port = CSubCircuitElementNode::fromDocument(&element, stored);
        element.addElementNode(port);
        QCOMPARE(port->internalElement, r1Inside);
        QCOMPARE(port->internalTerminal, r1Inside->elementNode(QStringLiteral("p")));
        QVERIFY(port->isBound());
        QCOMPARE(port->nodeType(), QStringLiteral("e"));
        QCOMPARE(port->nodeColor(), QColor(Qt::red));
        QCOMPARE(port->nodePoint(), QPointF(40, -10));
    }

    void symbolSectionEdgeCases()
    {
        DesignerBench d;
        // A picture larger than 2048 pixels is written scaled down to fit.
        QPixmap huge(4100, 1000);
        huge.fill(Qt::green);
        d.box()->setPixmap(huge);
        // The longer side is cut to 2048 and the other follows in proportion. 1000 * 2048 / 4100
        // is 499.5, and the fraction is dropped.
        QCOMPARE(d.designer.storedImage().size(), QSize(2048, 499)); // 1000 * 2048 / 4100
        QCOMPARE(d.designer.storedImage().format(), QImage::Format_ARGB32);
        {
            // ... and read back as an element type: within the largest side read, so it shows.
            QDomDocument doc;
            writeSection(d.designer, doc);
            const QDomElement pixmap = doc.documentElement().firstChildElement(QStringLiteral("Pixmap"));
            QCOMPARE(pixmap.attribute(QStringLiteral("Width")), QStringLiteral("2048"));
            QCOMPARE(pixmap.attribute(QStringLiteral("Height")), QStringLiteral("499"));
            QTemporaryDir dir;
            const QImage symbol = readBack(doc, dir)->pixmap().toImage();
            QCOMPARE(symbol.size(), QSize(70, 70));
            QCOMPARE(symbol.pixelColor(35, 35), QColor(Qt::green));
            // This pixel lies just inside the frame near the bottom left corner of the 60 x 60
            // box. Kept in proportion, the wide picture would be only about 15 pixels high and
            // leave this spot uncovered, so green here shows that ZoomFit fills the whole box.
            QCOMPARE(symbol.pixelColor(6, 63), QColor(Qt::green));
        }

        // No ports still gives "Nodes"; the default picture is written at 64 x 64.
        d.box()->setPixmap(QPixmap());
        QDomDocument doc;
        QDomElement info = writeSection(d.designer, doc);
        QDomElement root = doc.documentElement();
        QVERIFY(!info.firstChildElement(QStringLiteral("Nodes")).isNull());
        QVERIFY(!info.firstChildElement(QStringLiteral("Nodes")).hasChildNodes());
        QCOMPARE(root.firstChildElement(QStringLiteral("Pixmap")).attribute(QStringLiteral("Width")), QStringLiteral("64"));
        QCOMPARE(root.firstChildElement(QStringLiteral("Dimensions")).attribute(QStringLiteral("Alignment")),
                 QStringLiteral("ZoomFit"));
    }

    // A press on a port goes to the scene; on the box or beside it the view pans.
    void pansBesidePorts()
    {
        DesignerBench d;
        d.designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d.designer));
        QVERIFY(d.dropAt(QPointF(30, 0), d.p()));
        QVERIFY(!d.designer.canBeginPan(d.designer.mapFromScene(QPointF(30, 0))));
        QVERIFY(d.designer.canBeginPan(d.designer.mapFromScene(QPointF(0, 0))));
        QVERIFY(d.designer.canBeginPan(d.designer.mapFromScene(QPointF(-80, -80))));
    }
};

ZEFTEST_MAIN(TestSymbolDesigner)
#include "tst_symboldesigner.moc"
