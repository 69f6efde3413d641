// The circuit preview over the live canvas scene: presses on each kind of item, the
// drag's data, and the property dialog of a double click.
#include "DesignerFixture.h"

#include "CCircuitPreview.h"

#include <QDialog>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

using namespace EditorFixture;
using namespace DesignerFixture;

namespace
{
// Builds one mouse event and hands it to the viewport with sendEvent, so the view has handled it
// when this returns and the next line can check the result. pos is in viewport coordinates.
// buttons is what is held once the event has happened, so a release has to pass Qt::NoButton.
void mouse(QWidget* viewport, QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons = Qt::LeftButton)
{
    // Qt keeps two things apart: button is the one that caused the event, buttons the ones held. A
    // move is caused by no button, so it carries NoButton here while buttons still says that the
    // left one is down.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent ev(type, pos, viewport->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &ev);
}

// Two resistors joined by the node N3.
struct PreviewBench
{
    // Declared before preview, so it is built first and destroyed after it: the preview goes while
    // the scene and the canvas it shows still exist.
    Bench b;
    CCircuitPreview preview;
    ICircuitElement* r1;
    ICircuitElement* r2;
    ICircuitNode* n3 = nullptr;
    // Filled from nodePressed in the order the signals come; circuitPresses counts circuitPressed.
    // Both start empty, so a test can also check that a press announced nothing.
    QList<ICircuitElementNode*> pressed;
    int circuitPresses = 0;

    PreviewBench()
    {
        r1 = b.place(QStringLiteral("resistor.ece"), QPointF(0, 0));
        r2 = b.place(QStringLiteral("resistor.ece"), QPointF(300, 200));
        r1->setElementCaption(QStringLiteral("R1"));
        // This joins r1.n to r2.p and leaves r1.p free, which is the terminal the tests press. n3
        // stays null if the solver makes no node, so presses() checks it before use.
        n3 = b.solver->makeConnection(b.terminal(r1, "n"), b.terminal(r2, "p"));
        if (n3)
            n3->setNodeName(QStringLiteral("N3"));
        preview.setScene(b.canvas->graphicsScene());
        preview.setCircuitEditor(b.canvas.get());
        preview.resize(700, 500);
        preview.show();
        // The lambdas keep this, so a bench has to stay where it was built. QOverload picks the
        // signal by its argument type.
        QObject::connect(&preview, QOverload<ICircuitElementNode*>::of(&CCircuitPreview::nodePressed),
                         [this](ICircuitElementNode* t) { pressed << t; });
        QObject::connect(&preview, &CCircuitPreview::circuitPressed, [this] { ++circuitPresses; });
    }

    // The highlight belongs to the scene and not to the preview. The cast is unchecked and relies
    // on the canvas using a CCircuitEditorScene.
    QGraphicsItem* highlighted() const
    {
        return static_cast<CCircuitEditorScene*>(b.canvas->graphicsScene())->highlightedItem();
    }
    // Walks the viewport in steps of 7 pixels, row by row from (2, 2), and returns the first point
    // with no item under it. If the grid finds none it returns (-1, -1), which a caller can tell
    // by the negative x.
    QPoint emptyPoint() const
    {
        for (int y = 2; y < preview.viewport()->height(); y += 7)
            for (int x = 2; x < preview.viewport()->width(); x += 7)
                if (!preview.itemAt(x, y))
                    return QPoint(x, y);
        return QPoint(-1, -1);
    }
};
} // namespace

class TestCircuitPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(startServices()); }

    void presses_data()
    {
        // Holds a key and not a point: the rows are made before the bench exists, so presses()
        // turns the key into a viewport position once the scene is laid out.
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("pans");
        QTest::newRow("empty space") << "empty" << true;
        QTest::newRow("element") << "element" << true;
        QTest::newRow("wire") << "wire" << true;
        QTest::newRow("terminal") << "terminal" << false;
    }
    void presses()
    {
        QFETCH(QString, where);
        QFETCH(bool, pans);
        PreviewBench p;
        // Positions in the viewport depend on the window's real size, so the window has to be up
        // before any of them is worked out.
        QVERIFY(QTest::qWaitForWindowExposed(&p.preview));
        QVERIFY(p.n3);
        // Zoom and centre decide how scene points map to the viewport. Any point taken before
        // these two calls would lie somewhere else afterwards.
        p.preview.zoomOne();
        p.preview.centerOn(p.b.item(p.r1));
        QGraphicsItem* terminalItem = p.b.terminalItem(p.r1, "p");
        QPoint at;
        if (where == QLatin1String("empty"))
            at = p.emptyPoint();
        else if (where == QLatin1String("element"))
            at = viewPointOn(&p.preview, p.b.item(p.r1));
        else if (where == QLatin1String("wire"))
            at = viewPointOn(&p.preview, p.b.canvas->nodeItem(p.n3));
        else
            at = viewPointOn(&p.preview, terminalItem);
        // A negative x means that no fitting point was found; without this check the press would
        // land outside the viewport and the later checks would mislead.
        QVERIFY(at.x() >= 0);

        mouse(p.preview.viewport(), QEvent::MouseButtonPress, at);
        QCOMPARE(p.preview.isPanning(), pans);
        // Panning and circuitPressed are separate matters: an element and a wire pan as well, but
        // the signal is expected for empty space alone.
        QCOMPARE(p.circuitPresses, where == QLatin1String("empty") ? 1 : 0);
        if (where == QLatin1String("terminal")) {
            QCOMPARE(p.pressed, QList<ICircuitElementNode*>() << p.b.terminal(p.r1, "p"));
            QCOMPARE(p.highlighted(), terminalItem);
            // Within the start-drag distance the mouse neither drags nor pans.
            const int h = p.preview.horizontalScrollBar()->value();
            // The move is exactly startDragDistance() long, so this tests the edge of the range:
            // with a distance of 10, a move of 10 pixels must still leave the scroll bar where it
            // was.
            mouse(p.preview.viewport(), QEvent::MouseMove, at + QPoint(QApplication::startDragDistance(), 0));
            QCOMPARE(p.preview.horizontalScrollBar()->value(), h);
        } else {
            QVERIFY(p.pressed.isEmpty());
            QVERIFY(!p.highlighted());
            // The content follows the mouse.
            const int h = p.preview.horizontalScrollBar()->value();
            mouse(p.preview.viewport(), QEvent::MouseMove, at + QPoint(-15, 0));
            // Dragging 15 pixels to the left pushes the scroll value up by 15, so 100 would become
            // 115. The sign is the opposite of the mouse's, since a larger value shows what lies
            // further right.
            QCOMPARE(p.preview.horizontalScrollBar()->value(), h + 15);
        }
        mouse(p.preview.viewport(), QEvent::MouseButtonRelease, at, Qt::NoButton);
        QVERIFY(!p.preview.isPanning());
    }

    // Kind 2, eight zero bytes for the node, the terminal's address; the text names it.
    void dragData()
    {
        Bench b;
        ICircuitElement* r1 = b.place(QStringLiteral("resistor.ece"));
        ICircuitElementNode* p = b.terminal(r1, "p");
        // The caller owns the returned data; the unique_ptr frees it, as no drag takes it over
        // here.
        std::unique_ptr<QMimeData> mime(CCircuitPreview::mimeDataFor(p));
        const QByteArray bytes = mime->data(QStringLiteral("tarvelgui/sub-circuit-node"));
        // 20 bytes are 4 for the kind and 8 for each of the two addresses, the circuit node's and
        // the terminal's.
        QCOMPARE(bytes.size(), 20);
        // QDataStream writes big-endian by default, so kind 2 is 00 00 00 02. The eight zero bytes
        // behind it are the null circuit node.
        QCOMPARE(bytes.left(12), QByteArray::fromHex("000000020000000000000000"));
        QDataStream in(bytes.mid(12));
        quint64 address = 0;
        in >> address;
        // The address travels as a quint64 whatever the pointer size of the platform, which keeps
        // the layout at 20 bytes.
        QCOMPARE(address, quint64(reinterpret_cast<quintptr>(p)));
        QCOMPARE(mime->text(), QStringLiteral("Element Node: p"));

        DragInfo info;
        QVERIFY(info.load(bytes));
        QCOMPARE(info.kind, 2);
        QCOMPARE(info.elementNode, p);
        QVERIFY(!info.circuitNode);
        // The payload holds bare addresses, which mean something only inside this process and
        // while the object lives. The terminal is still in the circuit here, so the answer must be
        // yes.
        QVERIFY(info.namesLiveObject(b.circuit()));
    }

    // The dialog borrows the framework's editor widget and gives it back when it goes.
    void doubleClickShowsProperties()
    {
        PreviewBench p;
        QVERIFY(QTest::qWaitForWindowExposed(&p.preview));
        p.preview.zoomOne();
        p.preview.centerOn(p.b.item(p.r1));
        ZefTest::ScriptedResponder answers;
        QStringList titles;
        QList<QSize> sizes;
        // A QPointer turns null when its widget is destroyed, so it can show later whether the
        // widget outlived the dialog.
        QPointer<QWidget> borrowed;
        QObject* shown = nullptr;
        QList<bool> visible;
        // Runs while the dialog exists, so whatever the test wants to know of it is copied out
        // here. The pointer d is not kept.
        answers.onDialog = [&](QDialog* d) {
            titles << d->windowTitle();
            sizes << d->size();
            borrowed = d->findChild<CPropertyEditor*>();
            // isVisible() is true only when the parents are shown too, so the dialog has to be on
            // screen before the editor is asked.
            d->show();
            visible << (borrowed && borrowed->isVisible());
            d->hide();
            shown = borrowed ? static_cast<CPropertyEditor*>(borrowed.data())->object() : nullptr;
        };
        const QPoint wire = viewPointOn(&p.preview, p.b.canvas->nodeItem(p.n3));
        QVERIFY(wire.x() >= 0);
        mouse(p.preview.viewport(), QEvent::MouseButtonDblClick, wire);
        QCOMPARE(titles, QStringList() << QStringLiteral("N3 : Circuit Node Properties"));
        // value(0) gives an invalid size when no dialog came up, so the comparison fails in place
        // of an index error.
        QCOMPARE(sizes.value(0), QSize(320, 640));
        QVERIFY(borrowed);
        QCOMPARE(shown, p.n3->containerObject());
        QCOMPARE(p.highlighted(), static_cast<QGraphicsItem*>(p.b.canvas->nodeItem(p.n3)));
        // After this the dialog's end has been worked off. The widget still lives and has no
        // parent, so it was taken out of the dialog before the dialog could delete it with its
        // children.
        Bench::settle();
        QVERIFY(borrowed);
        QVERIFY(!borrowed->parent());
        QVERIFY(borrowed->qt_metacast("com.halvorix.IPropertyEditor/1.0"));

        // The next double click, on an element, shows the same widget again.
        QWidget* first = borrowed;
        // Worked out anew, because the element is another item; the zoom and centre set above
        // still hold.
        const QPoint element = viewPointOn(&p.preview, p.b.item(p.r1));
        mouse(p.preview.viewport(), QEvent::MouseButtonDblClick, element);
        QCOMPARE(titles.value(1), QStringLiteral("R1 : Element Properties"));
        // The same address as the first time, and the QPointer was set again from the second
        // dialog: the widget was reused, not replaced by a new one.
        QCOMPARE(borrowed.data(), first);
        QCOMPARE(shown, p.r1->containerObject());
        QCOMPARE(visible, QList<bool>() << true << true);

        // Empty space and terminals open nothing.
        mouse(p.preview.viewport(), QEvent::MouseButtonDblClick, p.emptyPoint());
        mouse(p.preview.viewport(), QEvent::MouseButtonDblClick, viewPointOn(&p.preview, p.b.terminalItem(p.r1, "p")));
        // Still the two titles from the wire and the element, so neither of the last two double
        // clicks reached the responder.
        QCOMPARE(titles.size(), 2);
    }

    // Without the editor's item mapping the preview only zooms and pans.
    void withoutEditorOnlyPans()
    {
        PreviewBench p;
        QVERIFY(QTest::qWaitForWindowExposed(&p.preview));
        // A null editor is accepted. The press below is on r1.p, the one place that does not pan
        // in presses(); here it pans and neither signal comes.
        p.preview.setCircuitEditor(nullptr);
        QVERIFY(!p.preview.circuitEditor());
        p.preview.zoomOne();
        p.preview.centerOn(p.b.item(p.r1));
        const QPoint at = viewPointOn(&p.preview, p.b.terminalItem(p.r1, "p"));
        mouse(p.preview.viewport(), QEvent::MouseButtonPress, at);
        QVERIFY(p.preview.isPanning());
        QVERIFY(p.pressed.isEmpty());
        QCOMPARE(p.circuitPresses, 0);
        mouse(p.preview.viewport(), QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
};

ZEFTEST_MAIN(TestCircuitPreview)
#include "tst_circuitpreview.moc"
