// The canvas: grid and snapping, zoom, status label, binding to a circuit, items,
// wires, group moves and the manual connector line.
#include "EditorFixture.h"
#include "CanvasUser.h"

#include "CanvasHelperItems.h"
#include "CanvasLayers.h"
#include "CCircuitEditorSelection.h"
#include "CCircuitEditorTextBox.h"
#include "DummyCircuitSolver.h"
#include <WireRouting.h>

#include <cmath>

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QPicture>
#include <QScreen>
#include <QSpinBox>
#include <QStyleOptionGraphicsItem>
#include <Zef/Prompts.h>
#include <QHoverEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QToolTip>
#include <QWheelEvent>

using namespace EditorFixture;

namespace
{
QString tip(const QGraphicsItem* item)
{
    return CCircuitEditorScene::toolTipOf(item);
}

// Collects what the canvas's viewport repaints.
class PaintLog : public QObject
{
public:
    QRegion painted;
    QString seen;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            const QRect r = static_cast<QPaintEvent*>(e)->region().boundingRect();
            painted += static_cast<QPaintEvent*>(e)->region();
            seen += QStringLiteral(" %1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
        }
        return false;
    }
};

// The canvas's window as it stands in its backing store (what the last repaints left).
QImage onScreen(CCircuitEditor* canvas)
{
    return QGuiApplication::primaryScreen()->grabWindow(canvas->winId()).toImage();
}

// Points every pixel or so along each run of a path in scene coordinates, in viewport pixels.
QVector<QPoint> pixelsAlong(CCircuitEditor* canvas, const QPainterPath& path)
{
    QVector<QPoint> points;
    QPointF current;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPointF p(path.elementAt(i).x, path.elementAt(i).y);
        if (path.elementAt(i).isLineTo()) {
            const QPointF a = canvas->mapFromScene(current), b = canvas->mapFromScene(p);
            const int steps = qMax(1, int(QLineF(a, b).length()));
            for (int k = 0; k <= steps; ++k)
                points << (a + (b - a) * k / steps).toPoint();
        }
        current = p;
    }
    return points;
}
} // namespace

class TestCanvas : public QObject
{
    Q_OBJECT

private slots:
    void gridPoint_data()
    {
        QTest::addColumn<int>("grid");
        QTest::addColumn<QPointF>("in");
        QTest::addColumn<QPointF>("out");
        QTest::newRow("halves away from zero") << 10 << QPointF(14, 15) << QPointF(10, 20);
        QTest::newRow("negative") << 10 << QPointF(-14, -15) << QPointF(-10, -20);
        QTest::newRow("rounded first") << 10 << QPointF(4.5, -4.5) << QPointF(10, 0);
        QTest::newRow("odd grid half step") << 5 << QPointF(6, 7) << QPointF(5, 10);
    }
    void gridPoint()
    {
        QFETCH(int, grid);
        QFETCH(QPointF, in);
        QFETCH(QPointF, out);
        CCircuitEditor canvas;
        canvas.setGridSize(grid);
        QCOMPARE(canvas.snapToGrid(in), out);
    }

    void snapRect_data()
    {
        QTest::addColumn<QRectF>("in");
        QTest::addColumn<QRectF>("out");
        QTest::newRow("size kept") << QRectF(3, 3, 20, 20) << QRectF(0, 0, 20, 20);
        QTest::newRow("corner to corner") << QRectF(3, 3, 15, 15) << QRectF(0, 0, 20, 20);
        QTest::newRow("normalised") << QRectF(23, 23, -20, -20) << QRectF(0, 0, 20, 20);
    }
    void snapRect()
    {
        QFETCH(QRectF, in);
        QFETCH(QRectF, out);
        CCircuitEditor canvas;
        QCOMPARE(canvas.snapToGrid(in), out);
    }

    void gridSizeBelowOneIsRefused()
    {
        CCircuitEditor canvas;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("grid size 0 refused"));
        canvas.setGridSize(0);
        QCOMPARE(canvas.gridSize(), 10);
        QCOMPARE(canvas.snapToGrid(QPointF(14, 15)), QPointF(10, 20));
    }

    void elementSnapsItsFirstTerminal()
    {
        Bench b;
        ICircuitElement* r = b.place("resistor.ece", QPointF(3, 7));
        QVERIFY(r);
        // p is at (-30, 0) of the element: its scene point lands on the grid.
        QCOMPARE(b.terminalItem(r, "p")->scenePos(), QPointF(-30, 10));
        QCOMPARE(b.item(r)->pos(), QPointF(0, 10));
    }

    void zoom()
    {
        CCircuitEditor canvas;
        QVERIFY(!canvas.isZoomToFit());
        canvas.zoomIn();
        canvas.zoomOut();
        QVERIFY(qAbs(canvas.transform().m11() - 0.99) < 1e-9);
        QWheelEvent still(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 0), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas.viewport(), &still);
        QVERIFY(qAbs(canvas.transform().m11() - 0.891) < 1e-9);
        // Control held: the canvas zooms where the zoomable views scroll.
        QWheelEvent control(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                            Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas.viewport(), &control);
        QVERIFY(qAbs(canvas.transform().m11() - 0.9801) < 1e-9);
        canvas.zoomFit();
        QVERIFY(canvas.isZoomToFit());
        canvas.zoomOne();
        QVERIFY(!canvas.isZoomToFit());
        QCOMPARE(canvas.transform(), QTransform());
        // The zoom pictures other components show are resources of the plug-in.
        for (const char* name : {"zoomin", "zoomout", "zoomfit", "zoomone"})
            QCOMPARE(QImage(QStringLiteral(":/CircuitEditor/%1.png").arg(QLatin1String(name))).size(), QSize(48, 48));
    }

    // The fit shows the visible items alone and follows the view's size until a step.
    void zoomFitFollowsResize()
    {
        CCircuitEditor canvas;
        canvas.resize(300, 300);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        canvas.scene()->addRect(0, 0, 100, 100);
        canvas.scene()->addRect(0, 0, 4000, 4000)->hide();
        canvas.zoomFit();
        const double fitted = canvas.transform().m11();
        QVERIFY2(fitted > 1.5, qPrintable(QString::number(fitted)));
        canvas.resize(600, 600);
        QTRY_VERIFY(canvas.transform().m11() > 1.5 * fitted);
        canvas.zoomIn();
        const double stepped = canvas.transform().m11();
        canvas.resize(300, 300);
        QTRY_COMPARE(canvas.width(), 300);
        QCoreApplication::processEvents();
        QCOMPARE(canvas.transform().m11(), stepped);
    }

    void statusLabel_data()
    {
        QTest::addColumn<QPointF>("scene");
        QTest::addColumn<QString>("text");
        QTest::newRow("right, up") << QPointF(25, -35) << "2, 3";
        QTest::newRow("left, down") << QPointF(-15, 4) << "-1, 0";
    }
    void statusLabel()
    {
        QFETCH(QPointF, scene);
        QFETCH(QString, text);
        CCircuitEditor canvas;
        canvas.resize(400, 300);
        canvas.show();
        // The label names what a press does in the mode, beside the grid point.
        const QList<QPair<CCircuitEditor::Mode, QString>> actions = {
            {CCircuitEditor::EditMode, "Double-click to place the chosen element"},
            {CCircuitEditor::ManualConnectionMode, "Click a terminal or node to start a wire, another to end it"},
            {CCircuitEditor::OutVarSelectionMode, "Click a node, terminal or element to add an output variable"}};
        QLabel* label = canvas.statusLabel();
        QCOMPARE(label, canvas.statusLabel());
        QCOMPARE(label->text(), actions.first().second);
        canvas.centerOn(scene);
        const QPoint view = canvas.viewport()->mapTo(&canvas, canvas.mapFromScene(scene));
        // The view's mapping rounds to pixels: aim at the pixel holding the point.
        QVERIFY((canvas.mapToScene(canvas.mapFromScene(scene)) - scene).manhattanLength() < 1);
        for (const auto& [mode, action] : actions) {
            canvas.setMode(mode);
            QCOMPARE(label->text(), action);
            QHoverEvent move(QEvent::HoverMove, view, view);
            QApplication::sendEvent(&canvas, &move);
            QCOMPARE(label->text(), text + QStringLiteral(" \u00b7 ") + action);
            QHoverEvent leave(QEvent::HoverLeave, QPoint(), QPoint());
            QApplication::sendEvent(&canvas, &leave);
            QCOMPARE(label->text(), action);
        }
    }

    // The empty canvas shows a hint in its middle; the first element takes it away.
    void emptyCanvasHint()
    {
        Bench b;
        b.canvas->resize(600, 400);
        b.canvas->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.canvas.get()));
        auto middleRow = [&] {
            const QImage picture = b.canvas->viewport()->grab().toImage();
            QSet<QRgb> colours;
            const int y = picture.height() / 2;
            for (int x = picture.width() / 4; x < picture.width() * 3 / 4; ++x)
                colours.insert(picture.pixel(x, y));
            return colours;
        };
        b.canvas->centerOn(QPointF(0, -1000)); // no grid line in the middle row
        const QSet<QRgb> empty = middleRow();
        b.place("resistor.ece", QPointF(0, 1000));
        Bench::settle();
        b.canvas->centerOn(QPointF(0, -1000));
        const QSet<QRgb> placed = middleRow();
        QVERIFY2(empty.size() > placed.size() + 2,
                 qPrintable(QStringLiteral("%1 colours, then %2").arg(empty.size()).arg(placed.size())));
    }

    void bindingMakesElementsBeforeNodes()
    {
        Bench b;
        ICircuitElement* r = b.place("resistor.ece");
        ICircuitElement* c = b.place("capacitor.ece", QPointF(100, 0));
        QVERIFY(b.solver->makeConnection(b.terminal(r, "n"), b.terminal(c, "p")));
        CCircuitEditor other;
        QSignalSpy modified(&other, &CCircuitEditor::projectPartModified);
        other.setCircuitSolver(b.solver.get());
        QCOMPARE(other.elementItems().count(), 2);
        QCOMPARE(other.nodeItems().count(), 1);
        // The node item found its element items: they existed first.
        QCOMPARE(other.elementItem(r)->circuitNodeItemCount(), 1);
        QCOMPARE(other.elementItem(c)->circuitNodeItemCount(), 1);
        QCOMPARE(modified.count(), 0);
        // Rebinding removes the canvas's items and leaves the circuit alone.
        other.setCircuitSolver(nullptr);
        QVERIFY(other.elementItems().isEmpty() && other.nodeItems().isEmpty());
        QCOMPARE(b.circuit()->elementCount(), 2);
        QCOMPARE(b.circuit()->nodeCount(), 1);
        QVERIFY(other.graphicsScene()->items().isEmpty());
    }

    void changesOfTheCircuitAreFollowed()
    {
        Bench b;
        QSignalSpy modified(b.canvas.get(), &CCircuitEditor::projectPartModified);
        ICircuitElement* r = b.place("resistor.ece");
        QVERIFY(b.item(r));
        QCOMPARE(modified.count(), 1);
        // The same announcement twice makes one item; another circuit's element none.
        QMetaObject::invokeMethod(b.canvas.get(), "on_elementAdded", Q_ARG(ICircuitElement*, r));
        QCOMPARE(b.canvas->elementItems().count(), 1);
        CCircuitSolver stranger;
        ICircuitElement* foreign = b.solver->createElement("resistor.ece");
        stranger.circuit()->addElement(foreign);
        QMetaObject::invokeMethod(b.canvas.get(), "on_elementAdded", Q_ARG(ICircuitElement*, foreign));
        QVERIFY(!b.canvas->elementItem(foreign));
        stranger.circuit()->clearCircuit();

        FakePropertyEditor pe;
        b.canvas->setPropertyEditor(&pe);
        b.item(r)->setSelected(true);
        QCOMPARE(pe.shown, r->containerObject());
        b.canvas->on_removeElementRequest(r);
        QVERIFY(!pe.shown);
        QVERIFY(b.canvas->elementItems().isEmpty());
        b.canvas->setPropertyEditor(nullptr);
    }

    // Every element and node of a large circuit is followed, the last made as the first
    // (a removed one's place serves the next): a rotation reloads its item, a join draws
    // its wire, a rename reloads nothing.
    void changesOfManyObjectsAreFollowed()
    {
        Bench b;
        b.canvas->setEditorSize(40000);
        const int count = 8500;
        QVector<ICircuitElement*> elements;
        for (int i = 0; i < count; ++i)
            elements << b.place("resistor.ece", QPointF((i % 100) * 150 - 7500, (i / 100) * 120 - 6000));
        b.canvas->on_removeElementRequest(elements.takeAt(10));
        elements << b.place("resistor.ece", QPointF(0, 4800));
        Bench::settle();
        for (ICircuitElement* e : {elements.first(), elements.at(elements.size() - 2), elements.last()}) {
            const QTransform before = b.item(e)->transform();
            e->containerObject()->setProperty("Rotation", 1);
            QVERIFY(b.item(e)->transform() != before);
        }
        for (int i : {0, count - 3}) {
            ICircuitNode* node = b.solver->makeConnection(b.terminal(elements.at(i), "n"), b.terminal(elements.at(i + 1), "p"));
            QVERIFY(node);
            QVERIFY(!b.canvas->nodeItem(node)->internalShape().isEmpty());
            const QTransform marker = QTransform::fromScale(2, 2);
            b.item(elements.at(i))->setTransform(marker);
            node->setNodeName(QStringLiteral("net%1").arg(i));
            QCOMPARE(tip(b.terminalItem(elements.at(i), "n")), QStringLiteral("net%1 (n)").arg(i));
            QCOMPARE(b.item(elements.at(i))->transform(), marker);
            b.solver->breakConnection(node);
            QVERIFY(b.item(elements.at(i))->circuitNodeItemCount() == 0);
        }
    }

    // A net's wire item keeps its terminals and elements apart from small to large and
    // back: joins and leaves are followed, and the elements let go of it when it goes.
    void largeNetJoinsAndLeaves()
    {
        Bench b;
        QVector<ICircuitElement*> elements;
        for (int i = 0; i < 24; ++i)
            elements << b.place("resistor.ece", QPointF((i % 6) * 150, (i / 6) * 120));
        ICircuitNode* node = b.solver->makeConnection(b.terminal(elements.at(0), "n"), b.terminal(elements.at(1), "n"));
        QVERIFY(node);
        for (int i = 2; i < elements.size(); ++i)
            QVERIFY(b.solver->makeConnection(b.terminal(elements.at(i), "n"), node));
        CCircuitEditorNodeItem* wire = b.canvas->nodeItem(node);
        for (ICircuitElement* e : elements) {
            QVERIFY(wire->holdsTerminal(b.terminal(e, "n")));
            QCOMPARE(b.item(e)->circuitNodeItemCount(), 1);
        }
        ICircuitElementNode* gone = b.terminal(elements.at(5), "n");
        b.canvas->on_removeElementRequest(elements.takeAt(5));
        QVERIFY(!wire->holdsTerminal(gone));
        for (int i = 0; i < 20; ++i)
            QVERIFY(b.solver->breakConnection(b.terminal(elements.takeLast(), "n"), node));
        QCOMPARE(node->elementNodeCount(), 3);
        for (ICircuitElement* e : elements)
            QVERIFY(wire->holdsTerminal(b.terminal(e, "n")));
        b.solver->breakConnection(node);
        for (ICircuitElement* e : elements)
            QCOMPARE(b.item(e)->circuitNodeItemCount(), 0);
    }

    void changesRepaintTheirWires_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("small"); // repaints a small part of the view only
        QTest::newRow("a terminal joins a large net") << "join" << true;
        QTest::newRow("a terminal leaves a large net") << "leave" << true;
        QTest::newRow("a wired element moves") << "move" << false;
        QTest::newRow("a net goes") << "remove" << false;
    }
    void changesRepaintTheirWires()
    {
        QFETCH(QString, change);
        QFETCH(bool, small);
        CanvasUser::Desk d;
        CCircuitEditor* canvas = d.canvas.get();
        QVERIFY(QTest::qWaitForWindowExposed(canvas));
        QList<ICircuitElement*> parts;
        for (int i = 0; i < 9; ++i)
            parts << d.place("resistor.ece", QPointF((i % 3) * 200 - 230, (i / 3) * 180 - 200));
        // A net of the ring of a 3 x 3 square; the middle one joins it, an edge's middle
        // one leaves it (neither moves the junction at the box's centre).
        ICircuitNode* net = d.solver->makeConnection(d.terminal(parts[0], "n"), d.terminal(parts[1], "n"));
        QVERIFY(net);
        for (int i : {2, 3, 5, 6, 7, 8})
            QVERIFY(d.solver->makeConnection(d.terminal(parts[i], "n"), net));
        CCircuitEditorNodeItem* wire = canvas->nodeItem(net);
        QTest::qWait(50);
        const QPainterPath before = wire->mapToScene(wire->internalShape());
        PaintLog log;
        canvas->viewport()->installEventFilter(&log);
        if (change == QLatin1String("join"))
            QVERIFY(d.solver->makeConnection(d.terminal(parts[4], "n"), net));
        else if (change == QLatin1String("leave"))
            QVERIFY(d.solver->breakConnection(d.terminal(parts[1], "n"), net));
        else if (change == QLatin1String("move")) { // as a group move moves it
            canvas->setInternalMove(true);
            d.item(parts[6])->setPos(d.item(parts[6])->pos() + QPointF(-40, 60));
            canvas->setInternalMove(false);
        } else {
            canvas->on_removeNodeRequest(net);
        }
        QTest::qWait(50);
        const QPainterPath after = canvas->nodeItem(net) ? wire->mapToScene(wire->internalShape()) : QPainterPath();
        QVERIFY(!log.painted.isEmpty());
        // Every pixel where a wire was and is no more, or is and was not, was repainted.
        QSet<QPair<int, int>> was, is;
        for (const QPoint& p : pixelsAlong(canvas, before))
            was.insert(qMakePair(p.x(), p.y()));
        for (const QPoint& p : pixelsAlong(canvas, after))
            is.insert(qMakePair(p.x(), p.y()));
        const QSet<QPair<int, int>> changed = (was - is) + (is - was);
        QVERIFY(!changed.isEmpty());
        for (const auto& p : changed)
            if (canvas->viewport()->rect().contains(p.first, p.second) && !log.painted.contains(QPoint(p.first, p.second)))
                QFAIL(qPrintable(QStringLiteral("the wire's pixel (%1, %2) was not repainted").arg(p.first).arg(p.second)));
        if (small) {
            qint64 area = 0;
            for (const QRect& r : log.painted)
                area += qint64(r.width()) * r.height();
            const QRect view = canvas->viewport()->rect();
            QVERIFY2(area * 4 < qint64(view.width()) * view.height(),
                     qPrintable(QStringLiteral("%1 of %2 pixels repainted:%3").arg(area).arg(view.width() * view.height()).arg(log.seen)));
        }
        // What the repaints left is what a whole new picture shows.
        const QImage left = onScreen(canvas);
        canvas->viewport()->repaint();
        const QImage whole = onScreen(canvas);
        QVERIFY(!left.isNull());
        QCOMPARE(left.size(), whole.size());
        int stale = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                stale += left.pixel(x, y) != whole.pixel(x, y);
        QCOMPARE(stale, 0);
    }

    void propertyEdits()
    {
        Bench b;
        FakePropertyEditor pe;
        b.canvas->setPropertyEditor(&pe);
        ICircuitElement* r = b.place("resistor.ece");
        QSignalSpy modified(b.canvas.get(), &CCircuitEditor::projectPartModified);
        CUndoRedoStack* stack = b.canvas->undoStack();
        const int before = stack->count();
        emit pe.propertyValueChanged(r->containerObject(), "Comment", "a", "a");
        QCOMPARE(stack->count(), before);
        QCOMPARE(modified.count(), 0);
        emit pe.propertyValueChanged(b.circuit()->containerObject(), "Title", "a", "b");
        QCOMPARE(stack->count(), before);
        QCOMPARE(modified.count(), 1);
        emit pe.propertyValueChanged(r->containerObject(), "Comment", "a", "b");
        QCOMPARE(stack->count(), before + 1);
        QCOMPARE(modified.count(), 2);
        b.canvas->setPropertyEditor(nullptr);
    }

    void selectingANodeSelectsItsNamesakes()
    {
        Bench b;
        FakePropertyEditor pe;
        b.canvas->setPropertyEditor(&pe);
        QList<ICircuitNode*> nodes;
        for (int i = 0; i < 3; ++i) {
            ICircuitElement* r = b.place("resistor.ece", QPointF(0, 100 * i));
            ICircuitElement* c = b.place("capacitor.ece", QPointF(200, 100 * i));
            nodes << b.solver->makeConnection(b.terminal(r, "n"), b.terminal(c, "p"));
        }
        nodes[1]->setNodeName("out");
        nodes[2]->setNodeName("out");
        QCOMPARE(nodes[2]->nodeName(), QString("out")); // namesakes are allowed
        b.canvas->nodeItem(nodes[1])->setSelected(true);
        QVERIFY(b.canvas->nodeItem(nodes[2])->isSelected());
        QVERIFY(!b.canvas->nodeItem(nodes[0])->isSelected());
        QCOMPARE(pe.shown, nodes[1]->containerObject());
        b.canvas->setPropertyEditor(nullptr);
    }

    void stillPictureHasADoNothingSolver()
    {
        Bench b;
        ICircuitElement* r = b.place("resistor.ece");
        ICircuitElement* c = b.place("capacitor.ece", QPointF(100, 0));
        CCircuitEditor view;
        view.setCircuit(b.circuit());
        QVERIFY(view.circuitSolver());
        QCOMPARE(view.circuitSolver()->circuitSolverName(), QString("DummyCircuitSolver"));
        QCOMPARE(view.circuit(), b.circuit());
        QVERIFY(view.elementItems().isEmpty());
        QVERIFY(!view.circuitSolver()->makeConnection(b.terminal(r, "n"), b.terminal(c, "p")));
        view.clear();
        QCOMPARE(b.circuit()->elementCount(), 2);
    }

    void rotationAndFlipCycles()
    {
        Bench b;
        ICircuitElement* r = b.place("resistor.ece");
        CCircuitEditorElementItem* item = b.item(r);
        item->setSelected(true);
        QList<int> angles;
        for (int i = 0; i < 5; ++i) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_R, Qt::NoModifier);
            b.canvas->graphicsScene()->sendEvent(item, &key);
            angles << qRound(qRadiansToDegrees(qAtan2(item->transform().m12(), item->transform().m11())));
        }
        QCOMPARE(angles, QList<int>() << 90 << 180 << -90 << 0 << 90);
        QList<int> flips;
        for (int i = 0; i < 3; ++i) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier);
            b.canvas->graphicsScene()->sendEvent(item, &key);
            flips << r->flip();
        }
        QCOMPARE(flips, QList<int>() << 1 << 2 << 0);
        // A connected element is frozen: no key turns it, it does not move.
        ICircuitElement* c = b.place("capacitor.ece", QPointF(200, 0));
        QVERIFY(b.solver->makeConnection(b.terminal(r, "n"), b.terminal(c, "p")));
        const int rotation = r->rotation();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_R, Qt::NoModifier);
        b.canvas->graphicsScene()->sendEvent(item, &key);
        QCOMPARE(r->rotation(), rotation);
        QVERIFY(!item->isMovable());
        const QPointF at = item->pos();
        item->setPos(at + QPointF(50, 0));
        QCOMPARE(item->pos(), at);
    }

    void symbolPicturesMatchDirectPainting()
    {
        // Symbols are blitted from pictures shared per look and zoom; a recorded picture
        // (not raster) takes the direct path. Both must give the same pixels for every
        // rotation, flip and zoom, and a change of look must never show a stale picture.
        Bench b;
        // A diode looks different under every flip; its twin keeps the shared unflipped picture.
        ICircuitElement* r = b.place("diode.ece", QPointF(40, 40));
        ICircuitElement* twin = b.place("diode.ece", QPointF(200, 40));
        CCircuitEditorElementItem* item = b.item(r);
        item->setSelected(true); // takes the R and F keys
        QGraphicsScene* scene = b.canvas->graphicsScene();
        auto render = [&](double zoom, bool recorded) {
            const QRectF source(-40, -40, 360, 160);
            QImage image((source.size() * zoom).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            const QPainter::RenderHints hints = QPainter::Antialiasing | QPainter::SmoothPixmapTransform;
            QPicture picture;
            QPainter p(recorded ? static_cast<QPaintDevice*>(&picture) : &image);
            p.setRenderHints(hints);
            scene->render(&p, QRectF(image.rect()), source);
            p.end();
            if (recorded) {
                QPainter replay(&image);
                replay.setRenderHints(hints);
                replay.drawPicture(0, 0, picture);
            }
            return image;
        };
        auto differing = [](const QImage& a, const QImage& c) {
            int count = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    const QRgb p = a.pixel(x, y), q = c.pixel(x, y);
                    count += qAbs(qRed(p) - qRed(q)) > 40 || qAbs(qGreen(p) - qGreen(q)) > 40 ||
                             qAbs(qBlue(p) - qBlue(q)) > 40;
                }
            return count;
        };
        for (double zoom : {1.0, 0.37, 2.5}) {
            for (int rotation = 0; rotation < 4; ++rotation) {
                for (int flip = 0; flip < 3; ++flip) {
                    const QByteArray where = QByteArray::number(zoom) + " r" + QByteArray::number(rotation) + " f" +
                                             QByteArray::number(flip);
                    QVERIFY2(differing(render(zoom, false), render(zoom, true)) <= 2, where.constData());
                    QKeyEvent key(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier);
                    scene->sendEvent(item, &key);
                    QCOMPARE(r->flip(), (flip + 1) % 3);
                }
                QKeyEvent key(QEvent::KeyPress, Qt::Key_R, Qt::NoModifier);
                scene->sendEvent(item, &key);
            }
            QCOMPARE(r->rotation(), 0);
            QCOMPARE(r->flip(), 0);
        }
        QVERIFY(twin);
    }

    void terminalRectangles_data()
    {
        QTest::addColumn<int>("grid");
        QTest::addColumn<QRectF>("rect");
        QTest::newRow("10") << 10 << QRectF(-5, -5, 10, 10);
        QTest::newRow("9") << 9 << QRectF(-4, -4, 9, 9);
    }
    void terminalRectangles()
    {
        QFETCH(int, grid);
        QFETCH(QRectF, rect);
        Bench b;
        b.canvas->setGridSize(grid);
        ICircuitElement* r = b.place("resistor.ece");
        QCOMPARE(b.terminalItem(r, "p")->rect(), rect);
        QCOMPARE(b.terminalItem(r, "p")->pos(), QPointF(-30, 0));
    }

    void toolTipEscapesTexts()
    {
        Bench b;
        ICircuitElement* r = b.place("resistor.ece");
        r->setElementCaption("<b>R&1</b>");
        QVERIFY(tip(b.item(r)).contains("&lt;b&gt;R&amp;1&lt;/b&gt;"));
    }

    // The tool tips are made when the pointer rests on an item and say what the circuit
    // says then: the element's name and type, a terminal's node and own name, a wire's
    // node name; an item of another kind shows the tip it was given.
    void toolTipShownOnHelpEvent_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("element") << "element";
        QTest::newRow("terminal") << "terminal";
        QTest::newRow("wire") << "wire";
    }
    void toolTipShownOnHelpEvent()
    {
        QFETCH(QString, target);
        Bench b;
        b.canvas->resize(600, 400);
        b.canvas->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.canvas.get()));
        ICircuitElement* r = b.place("resistor.ece");
        ICircuitElement* c = b.place("capacitor.ece", QPointF(0, 150));
        ICircuitNode* node = b.solver->makeConnection(b.terminal(c, "p"), b.terminal(r, "n"));
        QVERIFY(node);
        node->setNodeName("out");
        r->setElementCaption("Rload");
        Bench::settle();
        QPointF at;
        QString expected;
        if (target == "element") {
            at = b.item(r)->mapToScene(b.item(r)->rect().center() + QPointF(0, -3));
            expected = tip(b.item(r));
            QVERIFY(expected.contains("Rload") && expected.contains(r->elementDesc()->name()));
        } else if (target == "terminal") {
            at = b.terminalItem(r, "n")->scenePos();
            expected = "out (n)";
        } else {
            const QPainterPath wire = b.canvas->nodeItem(node)->internalShape();
            QVERIFY(wire.elementCount() >= 2);
            at = (QPointF(wire.elementAt(0)) + QPointF(wire.elementAt(1))) / 2;
            expected = "out";
        }
        QGraphicsItem* item = b.canvas->itemAtViewPoint(b.canvas->mapFromScene(at));
        QCOMPARE(tip(item), expected);
        // Also from the scene, for those who know the scene alone (the end-to-end driver's map).
        auto* tips = qobject_cast<ICanvasItemToolTips*>(b.canvas->scene());
        QVERIFY(tips);
        QCOMPARE(tips->itemToolTip(item), expected);
        const QPoint viewPos = b.canvas->mapFromScene(at);
        QHelpEvent help(QEvent::ToolTip, viewPos, b.canvas->viewport()->mapToGlobal(viewPos));
        QApplication::sendEvent(b.canvas->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), expected);
        QToolTip::hideText();
    }

    // Cursors are set when the pointer first comes over an element: its own open hand,
    // the arrow over its terminals, also after a connection changed the element's.
    void cursorsComeWithThePointer()
    {
        Bench b;
        ICircuitElement* r = b.place("resistor.ece");
        ICircuitElement* c = b.place("capacitor.ece", QPointF(200, 0));
        QVERIFY(b.solver->makeConnection(b.terminal(c, "p"), b.terminal(r, "n")));
        QVERIFY(!b.item(r)->hasCursor() && !b.terminalItem(r, "p")->hasCursor());
        QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
        enter.setScenePos(b.item(r)->scenePos());
        b.canvas->scene()->sendEvent(b.item(r), &enter);
        QCOMPARE(b.item(r)->cursor().shape(), Qt::OpenHandCursor);
        for (const char* t : {"p", "n"})
            QCOMPARE(b.terminalItem(r, t)->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!b.terminalItem(c, "p")->hasCursor());
        QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
        b.canvas->scene()->sendEvent(b.item(r), &leave);
        QCOMPARE(b.item(r)->cursor().shape(), Qt::OpenHandCursor);
    }

    // A terminal rename reloads nothing (the item keeps what was set on it); any other
    // change reloads. The tool tips say the new names either way, at once or after a
    // hold of reloads.
    void terminalRenameReloadsNothing_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("at once") << false;
        QTest::newRow("held") << true;
    }
    void terminalRenameReloadsNothing()
    {
        QFETCH(bool, held);
        Bench b;
        ICircuitElement* r = b.place("resistor.ece");
        ICircuitElement* c = b.place("capacitor.ece", QPointF(200, 0));
        const QTransform marker = QTransform::fromScale(2, 2);
        b.item(r)->setTransform(marker);
        if (held)
            b.canvas->holdElementReloads(true);
        ICircuitNode* node = b.solver->makeConnection(b.terminal(c, "p"), b.terminal(r, "n"));
        QVERIFY(node);
        const QString expected = node->nodeName() + " (n)";
        QCOMPARE(tip(b.terminalItem(r, "n")), expected);
        if (held)
            b.canvas->holdElementReloads(false);
        QCOMPARE(tip(b.terminalItem(r, "n")), expected);
        QCOMPARE(tip(b.terminalItem(c, "p")), node->nodeName() + " (p)");
        QCOMPARE(b.item(r)->transform(), marker);
        // Renaming the node renames both terminals, each through its own element.
        node->setNodeName("renamed");
        QCOMPARE(tip(b.terminalItem(r, "n")), QStringLiteral("renamed (n)"));
        QCOMPARE(tip(b.terminalItem(c, "p")), QStringLiteral("renamed (p)"));
        QCOMPARE(tip(b.canvas->nodeItem(node)), QStringLiteral("renamed"));
        QCOMPARE(b.item(r)->transform(), marker);
        b.solver->breakConnection(node);
        r->containerObject()->setProperty("Rotation", 1);
        QVERIFY(b.item(r)->transform() != marker);
    }

    void routingOfTwoTerminals_data()
    {
        QTest::addColumn<QPointF>("p0");
        QTest::addColumn<int>("d0");
        QTest::addColumn<QPointF>("p1");
        QTest::addColumn<int>("d1");
        QTest::addColumn<QPointF>("junction");
        QTest::newRow("facing") << QPointF(0, 0) << 1 << QPointF(100, 40) << 2 << QPointF(50, 20);
        QTest::newRow("both right") << QPointF(0, 0) << 1 << QPointF(100, 40) << 1 << QPointF(130, 20);
        QTest::newRow("both left") << QPointF(0, 0) << 2 << QPointF(100, 40) << 2 << QPointF(-30, 20);
        QTest::newRow("both down") << QPointF(0, 0) << 4 << QPointF(100, 40) << 4 << QPointF(50, 70);
        QTest::newRow("both up") << QPointF(0, 0) << 3 << QPointF(100, 40) << 3 << QPointF(50, -30);
        QTest::newRow("side and bottom") << QPointF(0, 0) << 1 << QPointF(100, 40) << 4 << QPointF(100, 0);
        QTest::newRow("bottom and side") << QPointF(0, 0) << 4 << QPointF(100, 40) << 2 << QPointF(0, 40);
        QTest::newRow("no direction") << QPointF(0, 0) << 0 << QPointF(100, 40) << 3 << QPointF(50, 20);
    }
    void routingOfTwoTerminals()
    {
        QFETCH(QPointF, p0);
        QFETCH(int, d0);
        QFETCH(QPointF, p1);
        QFETCH(int, d1);
        QFETCH(QPointF, junction);
        QCOMPARE(WireRouting::junctionOfTwo({p0, d0}, {p1, d1}, 30), junction);
    }

    void wires_data()
    {
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QList<QPointF>>("points");
        using L = QList<QPointF>;
        QTest::newRow("right, straight") << QPointF(0, 0) << QPointF(50, 20) << 1 << L {{0, 0}, {50, 0}, {50, 20}};
        QTest::newRow("left, straight") << QPointF(100, 40) << QPointF(50, 20) << 2
                                        << L {{100, 40}, {50, 40}, {50, 20}};
        // (A zero-length segment leaves no point in a painter path.)
        QTest::newRow("right, exactly bend: detour") << QPointF(0, 0) << QPointF(30, 0) << 1
                                                     << L {{0, 0}, {30, 0}, {30, -30}, {30, 0}};
        QTest::newRow("detour below at 2d") << QPointF(0, 60) << QPointF(10, 0) << 1
                                            << L {{0, 60}, {30, 60}, {30, 30}, {10, 30}, {10, 0}};
        QTest::newRow("down, straight") << QPointF(0, 0) << QPointF(20, 50) << 4 << L {{0, 0}, {0, 50}, {20, 50}};
        QTest::newRow("no direction") << QPointF(0, 0) << QPointF(20, 50) << 0 << L {{0, 0}, {20, 50}};
    }
    void wires()
    {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(int, direction);
        QFETCH(QList<QPointF>, points);
        QPainterPath path;
        WireRouting::appendWire(from, to, direction, 30, path);
        QList<QPointF> got;
        for (int i = 0; i < path.elementCount(); ++i)
            got << QPointF(path.elementAt(i).x, path.elementAt(i).y);
        QCOMPARE(got, points);
    }

    void terminalDirections_data()
    {
        QTest::addColumn<QPointF>("p");
        QTest::addColumn<int>("direction");
        // Element rectangle (0, 0, 100, 40).
        QTest::newRow("right") << QPointF(100, 20) << 1;
        QTest::newRow("left") << QPointF(0, 20) << 2;
        QTest::newRow("top") << QPointF(50, 0) << 3;
        QTest::newRow("bottom and right: bottom first") << QPointF(95, 36) << 4;
        QTest::newRow("inside") << QPointF(50, 20) << 0;
    }
    void terminalDirections()
    {
        QFETCH(QPointF, p);
        QFETCH(int, direction);
        QCOMPARE(WireRouting::terminalDirection(p, QRectF(0, 0, 100, 40)), direction);
    }

    void nodeItemOnTheCanvas()
    {
        Bench b;
        ICircuitElement* r = b.place("resistor.ece", QPointF(30, 0));   // p (0,0), n (60,0)
        ICircuitElement* c = b.place("capacitor.ece", QPointF(230, 40)); // p (200,40)
        ICircuitNode* node = b.solver->makeConnection(b.terminal(r, "n"), b.terminal(c, "p"));
        QVERIFY(node);
        CCircuitEditorNodeItem* item = b.canvas->nodeItem(node);
        QVERIFY(item);
        const QPainterPath wires = item->internalShape();
        QVERIFY(!wires.isEmpty());
        // Two wires, each from its terminal to one junction on the grid.
        QList<int> starts;
        for (int i = 0; i < wires.elementCount(); ++i)
            if (wires.elementAt(i).isMoveTo())
                starts << i;
        QCOMPARE(starts.count(), 2);
        QCOMPARE(QPointF(wires.elementAt(0).x, wires.elementAt(0).y), QPointF(60, 0));
        QCOMPARE(QPointF(wires.elementAt(starts[1]).x, wires.elementAt(starts[1]).y), QPointF(200, 40));
        const QPointF j1(wires.elementAt(starts[1] - 1).x, wires.elementAt(starts[1] - 1).y);
        const QPainterPath::Element e2 = wires.elementAt(wires.elementCount() - 1);
        QCOMPARE(j1, QPointF(e2.x, e2.y));
        QCOMPARE(b.canvas->snapToGrid(j1), j1);
        QVERIFY(item->contains(QPointF(60, 0)));
        QVERIFY(!item->contains(QPointF(130, 300)));
        // A manual wire does not follow its element.
        item->setManuallyConnected(true);
        const QPainterPath before = item->internalShape();
        b.item(c)->setPos(b.item(c)->pos()); // no-op move keeps it frozen anyway
        b.canvas->setInternalMove(true);
        b.item(c)->setPos(b.item(c)->pos() + QPointF(0, 100));
        b.canvas->setInternalMove(false);
        QCOMPARE(item->internalShape(), before);
        item->setManuallyConnected(false);
        QVERIFY(item->internalShape() != before);
        // Selection draws it thicker in a darker colour (paint reads isSelected).
        item->setSelected(true);
        QVERIFY(item->isSelected());
    }

    void hitTestCountsAStubInsideTheSquare()
    {
        QVERIFY(CCircuitEditorNodeItem::lineContainsPoint(QLineF(0, 0, 0.1, 0.1), QPointF(0, 0)));
        QVERIFY(CCircuitEditorNodeItem::lineContainsPoint(QLineF(-100, 9, 100, 9), QPointF(0, 0)));
        QVERIFY(!CCircuitEditorNodeItem::lineContainsPoint(QLineF(-100, 11, 100, 11), QPointF(0, 0)));
    }

    void threeTerminalsMeetAtTheCentre()
    {
        Bench b;
        ICircuitElement* r1 = b.place("resistor.ece", QPointF(30, 0));   // n (60, 0)
        ICircuitElement* r2 = b.place("resistor.ece", QPointF(30, 100)); // n (60, 100)
        ICircuitElement* r3 = b.place("resistor.ece", QPointF(200, 50)); // p (170, 50)
        ICircuitNode* node = b.solver->makeConnection(b.terminal(r1, "n"), b.terminal(r2, "n"));
        QVERIFY(node && b.solver->makeConnection(b.terminal(r3, "p"), node));
        // Centre of the box (60,0)-(170,100) is (115, 50): grid point (120, 50).
        const QPainterPath wires = b.canvas->nodeItem(node)->internalShape();
        // Every wire ends at the junction.
        QList<QPointF> ends;
        for (int i = 1; i <= wires.elementCount(); ++i)
            if (i == wires.elementCount() || wires.elementAt(i).isMoveTo())
                ends << QPointF(wires.elementAt(i - 1).x, wires.elementAt(i - 1).y);
        QCOMPARE(ends, QList<QPointF>() << QPointF(120, 50) << QPointF(120, 50) << QPointF(120, 50));
    }

    // Terminals join a net one by one and leave it: each time only the wire that changed
    // is drawn or taken away (or all when the junction moves), and the wires equal a
    // fresh routing of the whole net.
    void joinsAndLeavesDrawAsAFreshRouting_data()
    {
        QTest::addColumn<QList<QPointF>>("places");
        QTest::addColumn<QList<int>>("leaving");
        using P = QList<QPointF>;
        using I = QList<int>;
        const P corners = {{0, 0}, {600, 0}, {0, 400}, {600, 400}};
        QTest::newRow("joins inside the box") << (corners + P {{200, 100}, {300, 300}, {450, 200}}) << I {};
        QTest::newRow("joins widening the box") << P {{0, 0}, {150, 0}, {300, 0}, {450, 100}, {600, 200}, {900, 300}}
                                                << I {};
        QTest::newRow("leaves from inside") << (corners + P {{200, 100}, {300, 300}, {450, 200}}) << I {5, 4, 6};
        QTest::newRow("leaves of corners") << (corners + P {{200, 100}, {300, 300}}) << I {3, 0, 1};
        QTest::newRow("down to two") << (corners + P {{200, 100}}) << I {4, 0, 1};
    }
    void joinsAndLeavesDrawAsAFreshRouting()
    {
        QFETCH(QList<QPointF>, places);
        QFETCH(QList<int>, leaving);
        Bench b;
        QList<ICircuitElement*> parts;
        for (const QPointF& at : places)
            parts << b.place("resistor.ece", at);
        ICircuitNode* node = b.solver->makeConnection(b.terminal(parts[0], "n"), b.terminal(parts[1], "n"));
        QVERIFY(node);
        CCircuitEditorNodeItem* item = b.canvas->nodeItem(node);
        auto sameAsFresh = [&](const char* when) {
            CCircuitEditorNodeItem fresh(b.canvas.get());
            fresh.setCircuitNode(node);
            const bool same = fresh.internalShape() == item->internalShape() && fresh.boundingRect() == item->boundingRect();
            if (!same)
                QTest::qFail(when, __FILE__, __LINE__);
            return same;
        };
        for (int i = 2; i < parts.count(); ++i) {
            QVERIFY(b.solver->makeConnection(b.terminal(parts[i], "n"), node));
            if (!sameAsFresh(qPrintable(QStringLiteral("after join %1").arg(i))))
                return;
        }
        for (int i : leaving) {
            QVERIFY(b.solver->breakConnection(b.terminal(parts[i], "n"), node));
            if (!sameAsFresh(qPrintable(QStringLiteral("after leave %1").arg(i))))
                return;
        }
        QCOMPARE(item->internalShape().isEmpty(), node->elementNodeCount() < 2);
    }

    // A group moved by its rectangle's arrow keys (wires inside it, wires across its
    // edge, a net of many terminals), then joins to that net with their undo and redo:
    // every net draws as a fresh routing, far out as well.
    void movedGroupDrawsAsAFreshRouting()
    {
        Bench b;
        const int columns = 6, rows = 4;
        Ladder ladder;
        ladder.columns = columns;
        QVERIFY(ladder.build(b, columns * rows));
        ICircuitElement* ground = ladder.ground;
        ICircuitNode* groundNet = ladder.groundNet;
        // The wires far out, as pixel-wide runs.
        auto far = [](CCircuitEditorNodeItem* item) {
            QImage image(320, 200, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.scale(0.2, 0.2);
            painter.translate(300, 300);
            QStyleOptionGraphicsItem option;
            option.exposedRect = item->boundingRect();
            item->paint(&painter, &option, nullptr);
            return image;
        };
        auto sameAsFresh = [&](const QString& when) {
            for (int i = 0; i < b.circuit()->nodeCount(); ++i) {
                ICircuitNode* node = b.circuit()->node(i);
                CCircuitEditorNodeItem* item = b.canvas->nodeItem(node);
                CCircuitEditorNodeItem fresh(b.canvas.get());
                fresh.setCircuitNode(node);
                const QString what = QStringLiteral("%1, net of %2 terminals").arg(when).arg(node->elementNodeCount());
                // A large net may keep a box up to ten grid steps wider than its wires.
                const QRectF box = fresh.boundingRect(), kept = item->boundingRect();
                const bool boxOk = node->elementNodeCount() > 16
                                       ? kept.contains(box) && box.adjusted(-100, -100, 100, 100).contains(kept)
                                       : kept == box;
                if (fresh.internalShape() != item->internalShape() || !boxOk) {
                    QTest::qFail(qPrintable(what + ": wires"), __FILE__, __LINE__);
                    return false;
                }
                if (far(&fresh) != far(item)) {
                    QTest::qFail(qPrintable(what + ": far view"), __FILE__, __LINE__);
                    return false;
                }
            }
            return true;
        };
        QVERIFY(sameAsFresh("built"));

        // The first row with its rungs: the ladder's wire to the second row crosses the edge.
        const QRectF band(-100, -60, columns * 200 + 100, 300);
        b.canvas->groupSelection()->initFromSelectionRect(band);
        CSelectionRectangleItem* rect = b.canvas->showSelectionRectangle(band);
        rect->setItemList(b.canvas->groupSelection()->itemList());
        QCOMPARE(rect->itemList().count(), 2 * columns + columns + columns - 1);
        const QPointF start = b.item(b.circuit()->element(1))->pos();
        QList<QPair<Qt::Key, Qt::KeyboardModifiers>> keys = {
            {Qt::Key_Right, Qt::NoModifier}, {Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier},
            {Qt::Key_Up, Qt::NoModifier},    {Qt::Key_Left, Qt::NoModifier},    {Qt::Key_Down, Qt::NoModifier},
            {Qt::Key_Left, Qt::ShiftModifier}, {Qt::Key_Up, Qt::ShiftModifier}};
        // Down past the junction and back: wires change their bends.
        QList<QPair<Qt::Key, Qt::KeyboardModifiers>> across;
        for (int i = 0; i < 16; ++i)
            across.append({i < 8 ? Qt::Key_Down : Qt::Key_Up, Qt::ShiftModifier});
        keys += across;
        for (int i = 0; i < keys.count(); ++i) {
            QKeyEvent press(QEvent::KeyPress, keys.at(i).first, keys.at(i).second);
            b.canvas->graphicsScene()->sendEvent(rect, &press);
            if (i == 1)
                QCOMPARE(b.item(b.circuit()->element(1))->pos(), start + QPointF(10, 50));
            if (!sameAsFresh(QStringLiteral("after key %1").arg(i)))
                return;
        }
        QCOMPARE(b.item(b.circuit()->element(1))->pos(), start);

        // New rungs inside the drawing joined to the many-terminal net by the user's path.
        for (int k = 0; k < 3; ++k) {
            ICircuitElement* cap = b.place("capacitor.ece", QPointF(150 + 200 * k, 500));
            QVERIFY(b.canvas->makeConnection(b.terminalItem(cap, "n"), b.terminalItem(ground, "ground")));
            if (!sameAsFresh(QStringLiteral("after join %1").arg(k)))
                return;
        }
        QCOMPARE(groundNet->elementNodeCount(), columns * rows + 4);
        b.canvas->undoStack()->undo();
        QCOMPARE(groundNet->elementNodeCount(), columns * rows + 3);
        QVERIFY(sameAsFresh("after undo"));
        b.canvas->undoStack()->redo();
        QCOMPARE(groundNet->elementNodeCount(), columns * rows + 4);
        QVERIFY(sameAsFresh("after redo"));

        // Saved and opened on another canvas: the same wires.
        QDomDocument doc;
        QDomElement root = doc.createElement(QStringLiteral("TarvelGUIProject"));
        doc.appendChild(root);
        QDomElement part = doc.createElement(QStringLiteral("ProjectPart"));
        part.setAttribute(QStringLiteral("ID"), QStringLiteral("TarvelCircuit"));
        root.appendChild(part);
        QVERIFY(b.canvas->saveProjectPart(doc, part));
        Bench reopened;
        QVERIFY(reopened.canvas->loadProjectPart(doc, part));
        Bench::settle();
        auto wiresOf = [](Bench& x) {
            QStringList all;
            for (int i = 0; i < x.circuit()->nodeCount(); ++i) {
                const QPainterPath wires = x.canvas->nodeItem(x.circuit()->node(i))->internalShape();
                QString text;
                for (int k = 0; k < wires.elementCount(); ++k)
                    text += QStringLiteral("%1,%2 ").arg(wires.elementAt(k).x).arg(wires.elementAt(k).y);
                all << text;
            }
            all.sort();
            return all;
        };
        QCOMPARE(reopened.circuit()->nodeCount(), b.circuit()->nodeCount());
        QCOMPARE(wiresOf(reopened), wiresOf(b));
    }

    void facingTerminalsMeetWithoutALoop_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QPointF>("second");
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        // One source under the other: the bottom terminal faces the top one closely.
        QTest::newRow("source under source") << "vsrc_dc.ece" << QPointF(0, 100) << QByteArray("n") << QByteArray("p");
    }
    void facingTerminalsMeetWithoutALoop()
    {
        QFETCH(QString, type);
        QFETCH(QPointF, second);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        Bench b;
        ICircuitElement* e1 = b.place(type, QPointF(0, 0));
        ICircuitElement* e2 = b.place(type, second);
        ICircuitNode* node = b.solver->makeConnection(b.terminal(e1, from.constData()), b.terminal(e2, to.constData()));
        QVERIFY(node);
        const QPointF p0 = b.terminalItem(e1, from.constData())->scenePos();
        const QPointF p1 = b.terminalItem(e2, to.constData())->scenePos();
        // Every corner lies between the two terminals: nothing runs out past them.
        const QRectF between = QRectF(p0, p1).normalized().adjusted(-0.5, -0.5, 0.5, 0.5);
        const QPainterPath wires = b.canvas->nodeItem(node)->internalShape();
        QVERIFY(wires.elementCount() >= 4);
        for (int i = 0; i < wires.elementCount(); ++i)
            QVERIFY2(between.contains(QPointF(wires.elementAt(i).x, wires.elementAt(i).y)),
                     qPrintable(QStringLiteral("corner %1,%2").arg(wires.elementAt(i).x).arg(wires.elementAt(i).y)));
    }

    void groupMembership()
    {
        Bench b;
        ICircuitElement* r = b.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = b.place("capacitor.ece", QPointF(230, 0));
        ICircuitElement* lone = b.place("resistor.ece", QPointF(30, 200));
        ICircuitNode* node = b.solver->makeConnection(b.terminal(r, "n"), b.terminal(c, "p"));
        CCircuitEditorNodeItem* n = b.canvas->nodeItem(node);
        CSelectionRectangleItem* rect = b.canvas->showSelectionRectangle(QRectF(-100, -100, 500, 500));
        rect->setItemList({b.item(r), b.item(c), n, b.item(lone), b.terminalItem(lone, "p")});
        QCOMPARE(rect->itemList().count(), 4);
        QVERIFY(rect->itemList().contains(n) && rect->itemList().contains(b.item(lone)));
        rect->setItemList({b.item(r), n});
        QVERIFY(rect->itemList().isEmpty());

        // Selection by a rectangle takes what its shape meets.
        b.canvas->groupSelection()->initFromSelectionRect(QRectF(-100, -50, 500, 100));
        QCOMPARE(b.canvas->groupSelection()->itemList().count(), 3);

        // Whole grid steps; the node's wires move with both elements.
        rect->setItemList({b.item(r), b.item(c), n});
        const QPointF start = b.item(r)->pos();
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier);
        b.canvas->graphicsScene()->sendEvent(rect, &right);
        QCOMPARE(b.item(r)->pos(), start + QPointF(50, 0));
        QCOMPARE(b.canvas->nodeItem(node)->internalShape().elementAt(0).x, 110.0);
        // A slow drag of 4-unit steps adds up; one 12-unit step moves one grid step.
        const QPointF s2 = b.item(r)->pos();
        dragRectangle(b, rect, {0, 4, 8, 12, 16, 20, 24});
        QCOMPARE(b.item(r)->pos(), s2 + QPointF(20, 0));
        const QPointF s3 = b.item(r)->pos();
        dragRectangle(b, rect, {0, 12});
        QCOMPARE(b.item(r)->pos(), s3 + QPointF(10, 0));
        // A removed element leaves the group; moving it later touches nothing gone.
        b.canvas->on_removeElementRequest(lone);
        rect->setItemList({b.item(r), b.item(c), n});
        b.circuit()->removeElement(c);
        QVERIFY(!rect->itemList().contains(nullptr));
        rect->moveGroup(QPointF(10, 0));
    }

    // What Zoom to Fit shows is the union of the items that show, hidden ones left out,
    // whichever holder they sit in and whatever lies outside the holders.
    void zoomFitBoundsAreTheShownItems()
    {
        Bench b;
        CCircuitEditor* c = b.canvas.get();
        QGraphicsScene* scene = c->graphicsScene();
        auto shown = [scene, c]() {
            QRectF r;
            for (QGraphicsItem* item : scene->items())
                if (item->isVisible() && !CanvasLayers::isHolder(item))
                    r |= shownOf(item, c->gridSize());
            return r;
        };
        QList<ICircuitElement*> parts;
        for (int i = 0; i < 3 * CanvasLayers::Capacity; ++i)
            parts << b.place("resistor.ece", QPointF((i % 24) * 100, (i / 24) * 120));
        for (int i = 1; i + 1 < parts.size(); i += 3) // the first column unwired
            QVERIFY(b.solver->makeConnection(b.terminal(parts[i], "n"), b.terminal(parts[i + 1], "p")));
        QCOMPARE(c->visibleItemsBoundingRect(), shown());
        // The first holder's part of the leftmost column hidden, one of them moved farther
        // left, and the last element: their holders reach farther than what they show.
        for (int i = 0; i < CanvasLayers::Capacity; i += 24)
            b.item(parts[i])->hide();
        b.item(parts[48])->setPos(-500, 240);
        b.item(parts.last())->hide();
        QCOMPARE(c->visibleItemsBoundingRect(), shown());
        QVERIFY(c->visibleItemsBoundingRect().left() > -500);
        for (int i = CanvasLayers::Capacity; i < parts.size(); i += 24)
            b.item(parts[i])->hide();
        QCOMPARE(c->visibleItemsBoundingRect(), shown());
        // An element of the first holder moved below all, a hidden box above all.
        b.item(parts[5])->setPos(700, 5000);
        c->addTextBox(QRectF(300, -3000, 100, 60))->hide();
        QCOMPARE(c->visibleItemsBoundingRect(), shown());
        // A group rectangle sticking out on the right, then inside the drawing.
        CSelectionRectangleItem* r = c->showSelectionRectangle(QRectF(2000, 100, 3000, 40));
        QCOMPARE(c->visibleItemsBoundingRect(), shown());
        QVERIFY(c->visibleItemsBoundingRect().right() > 4900);
        r->setRect(QRectF(500, 500, 100, 100));
        QCOMPARE(c->visibleItemsBoundingRect(), shown());
        c->deleteSelectionRectangle();
        // Elements gone from the edges.
        for (int i = parts.size() - 24; i < parts.size(); ++i)
            b.circuit()->removeElement(parts[i]);
        b.circuit()->removeElement(parts[5]);
        Bench::settle();
        QCOMPARE(c->visibleItemsBoundingRect(), shown());
        QVERIFY(c->visibleItemsBoundingRect().bottom() < 5000);
    }

    // A band drawn with Ctrl held takes the elements, the wires all of whose elements it
    // took, and the text boxes that the scene finds its rectangle meeting by shape, in the
    // scene's order, over holders it covers wholly, cuts through or misses, with an
    // element moved away from its holder's others and a hidden box.
    void bandTakesWhatTheSceneMeets_data()
    {
        QTest::addColumn<QRectF>("band");
        QTest::newRow("everything") << QRectF(-300, -300, 3500, 3500);
        QTest::newRow("through the middle") << QRectF(230, 130, 640, 555);
        QTest::newRow("an element's corner") << QRectF(-10, 470, 30, 30);
        QTest::newRow("the moved element") << QRectF(2950, 2950, 150, 150);
        QTest::newRow("empty space") << QRectF(5000, 5000, 100, 100);
        QTest::newRow("the boxes") << QRectF(-260, -260, 160, 300);
    }
    void bandTakesWhatTheSceneMeets()
    {
        QFETCH(QRectF, band);
        Bench b;
        CCircuitEditor* c = b.canvas.get();
        c->resize(400, 300);
        QGraphicsScene* scene = c->graphicsScene();
        QList<ICircuitElement*> parts;
        for (int i = 0; i < 3 * CanvasLayers::Capacity; ++i)
            parts << b.place("resistor.ece", QPointF((i % 24) * 100, (i / 24) * 120));
        for (int i = 0; i + 1 < parts.size(); i += 3) {
            ICircuitNode* net = b.solver->makeConnection(b.terminal(parts[i], "n"), b.terminal(parts[i + 1], "p"));
            QVERIFY(net);
            // Every other net takes a third element, and one of them that element twice.
            if (i % 6 == 0 && i + 2 < parts.size()) {
                QVERIFY(b.solver->makeConnection(b.terminal(parts[i + 2], "p"), net));
                if (i == 6)
                    QVERIFY(b.solver->makeConnection(b.terminal(parts[i + 2], "n"), net));
            }
        }
        b.item(parts[200])->setPos(3000, 3000);
        c->addTextBox(QRectF(-250, -250, 100, 60));
        c->addTextBox(QRectF(-250, -150, 100, 60))->hide();
        c->zoomOne();
        c->scale(0.125, 0.125);
        c->centerOn(band.center());
        Bench::settle();

        CanvasUser::drag(c, band.topLeft(), band.bottomRight(), Qt::ControlModifier);
        CSelectionRectangleItem* r = c->selectionRectangle();
        QVERIFY(r);
        const QRectF taken = r->mapRectToScene(r->rect());
        QVERIFY(taken.intersects(band));

        // What the scene says the rectangle meets.
        QList<QGraphicsItem*> elements, nodes, boxes;
        for (QGraphicsItem* item : scene->items(taken, Qt::IntersectsItemShape))
            if (item->type() == CCircuitEditorElementItem::Type)
                elements << item;
            else if (item->type() == CCircuitEditorNodeItem::Type)
                nodes << item;
            else if (item->type() == CCircuitEditorTextBox::Type)
                boxes << item;
        QList<QGraphicsItem*> expected = elements;
        for (QGraphicsItem* n : qAsConst(nodes)) {
            ICircuitNode* node = static_cast<CCircuitEditorNodeItem*>(n)->circuitNode();
            bool all = true;
            for (int i = 0; i < node->elementNodeCount(); ++i)
                all = all && elements.contains(c->elementItem(node->elementNode(i)->parentElement()));
            if (all)
                expected << n;
        }
        expected += boxes;
        QCOMPARE(c->groupSelection()->itemList(), expected);
        QCOMPARE(c->groupSelection()->elementList().size(), elements.size());
        // The group the rectangle moves is what the rule of any list makes of the selection.
        const QList<QGraphicsItem*> group = r->itemList();
        r->setItemList(c->groupSelection()->itemList());
        QCOMPARE(group, r->itemList());
        if (band.width() == 3500)
            QCOMPARE(elements.size(), parts.size());
    }

    // A change makes the scene look at each item at its top: the canvas's own items sit
    // below in a few holders, and the scene's index of places grows with the drawing.
    void largeDrawingsKeepTheSceneShallow()
    {
        Bench b;
        QGraphicsScene* scene = b.canvas->graphicsScene();
        const int count = 3 * CanvasLayers::Capacity;
        QList<ICircuitElement*> parts;
        for (int i = 0; i < count; ++i) {
            parts << b.place("resistor.ece", QPointF((i % 20) * 100, (i / 20) * 100));
            if (i == 0)
                scene->items(QRectF(0, 0, 1, 1)); // the index made for one item, as a shown canvas makes it
        }
        for (int i = 0; i + 1 < count; i += 2)
            QVERIFY(b.solver->makeConnection(b.terminal(parts[i], "n"), b.terminal(parts[i + 1], "p")));
        b.canvas->addTextBox(QPointF(-100, -100));
        b.canvas->addElementPropertyTextBox(QPointF(-100, 100));
        const QList<QGraphicsItem*> all = scene->items();
        int top = 0;
        for (QGraphicsItem* item : all) {
            if (!item->parentItem()) {
                ++top;
                QVERIFY(CanvasLayers::isHolder(item));
            } else if (item->type() != CCircuitEditorElementNodeItem::Type) {
                QVERIFY2(CanvasLayers::isHolder(item->parentItem()), qPrintable(QString::number(item->type())));
            }
        }
        // Elements in three, nodes in two, the boxes in one.
        QCOMPARE(top, 6);
        // As deep as a fresh index for half of them at least (it is made anew at doublings).
        scene->items(QRectF(0, 0, 1, 1));
        QVERIFY2(scene->bspTreeDepth() >= int(std::ceil(std::log2(all.size()))) - 1,
                 qPrintable(QStringLiteral("depth %1 for %2 items").arg(scene->bspTreeDepth()).arg(all.size())));

        // No holder is among what a rectangle meets, at the origin either.
        const QList<QGraphicsItem*> met = scene->items(QRectF(-50, -50, 100, 100), Qt::IntersectsItemBoundingRect);
        QVERIFY(!met.isEmpty());
        QVERIFY(std::none_of(met.begin(), met.end(), &CanvasLayers::isHolder));

        // Emptied holders go from the event loop; what stays stays stacked as it was, and
        // a new element comes on top of it all (not into a holder with room below).
        const QList<QGraphicsItem*> before = scene->items();
        for (int i = 1; i < count - 2; ++i)
            b.circuit()->removeElement(parts[i]);
        Bench::settle();
        const QList<QGraphicsItem*> kept = scene->items();
        QList<QGraphicsItem*> expected;
        for (QGraphicsItem* item : before)
            if (kept.contains(item))
                expected << item;
        QCOMPARE(kept, expected);
        for (QGraphicsItem* item : kept)
            QVERIFY(item->parentItem() || !item->childItems().isEmpty());
        QGraphicsItem* newest = b.item(b.place("resistor.ece"));
        QList<QGraphicsItem*> elementItems;
        for (QGraphicsItem* item : scene->items())
            if (item->type() == CCircuitEditorElementItem::Type)
                elementItems << item;
        QCOMPARE(elementItems, (QList<QGraphicsItem*>{newest, b.item(parts[count - 1]), b.item(parts[count - 2]),
                                                      b.item(parts[0])}));
        b.canvas->clearEditor();
        QVERIFY(scene->items().isEmpty());
    }

    // The items stack, and are picked, as at the top of the scene: by z value (wires,
    // elements, boxes), then in the order they came, across holders too.
    void itemsStackInTheOrderTheyCame()
    {
        Bench b;
        QGraphicsScene* scene = b.canvas->graphicsScene();
        CCircuitEditorTextBox* firstBox = b.canvas->addTextBox(QRectF(0, 0, 40, 40));
        QList<QGraphicsItem*> elements;
        QList<ICircuitElement*> parts;
        for (int i = 0; i < CanvasLayers::Capacity + 3; ++i) {
            parts << b.place("resistor.ece", QPointF(0, 0));
            elements.prepend(b.item(parts.last()));
        }
        QVERIFY(b.solver->makeConnection(b.terminal(parts[0], "n"), b.terminal(parts[1], "n")));
        CCircuitEditorTextBox* secondBox = b.canvas->addTextBox(QRectF(0, 0, 40, 40));
        // A box taken away and put back comes on top of the other.
        b.canvas->removeTextBox(firstBox);
        b.canvas->addTextBox(firstBox);
        const QList<QGraphicsItem*> boxes = {firstBox, secondBox};
        const QList<QGraphicsItem*> wires = {b.canvas->nodeItem(b.nodeOf(b.terminal(parts[0], "n")))};

        QList<QGraphicsItem*> stacked;
        for (QGraphicsItem* item : scene->items())
            if (item->type() != CCircuitEditorElementNodeItem::Type && !CanvasLayers::isHolder(item))
                stacked << item;
        QCOMPARE(stacked, boxes + elements + wires);
        // The newest element is the one under a click in the middle, above the oldest wire.
        const QPointF middle = b.item(parts.first())->sceneBoundingRect().center();
        b.canvas->removeTextBox(firstBox);
        b.canvas->removeTextBox(secondBox);
        QCOMPARE(scene->itemAt(middle, QTransform()), elements.first());
        delete firstBox;
        delete secondBox;
    }

    void manualLineStraightening_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QPointF>("straightened");
        QTest::newRow("flat") << QPointF(200, 10) << QPointF(200, 0);
        QTest::newRow("ratio exactly 0.1 keeps slant") << QPointF(100, 10) << QPointF(100, 10);
        QTest::newRow("steep") << QPointF(5, 100) << QPointF(0, 100);
        QTest::newRow("same point") << QPointF(0, 0) << QPointF(0, 0);
    }
    void manualLineStraightening()
    {
        QFETCH(QPointF, point);
        QFETCH(QPointF, straightened);
        CCircuitEditor canvas;
        CManualConnectorLineItem* line = canvas.startManualConnectorLine(QPointF(0, 0));
        line->addPoint(point);
        QCOMPARE(line->lastPoint(), straightened);
        // Leaving the mode drops the line and its grid-point highlight.
        canvas.highlightGridPoint(QPointF(3, 3), true);
        canvas.setMode(CCircuitEditor::ManualConnectionMode);
        QVERIFY(!canvas.manualConnectorLine());
        QVERIFY(!canvas.isGridPointHighlighted());
    }

    void connectionsMadeByTheCanvas()
    {
        Bench b;
        ICircuitElement* r = b.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = b.place("capacitor.ece", QPointF(230, 0));
        ICircuitElement* l = b.place("resistor.ece", QPointF(30, 200));
        CUndoRedoStack* stack = b.canvas->undoStack();
        const int before = stack->count();
        ICircuitNode* node = b.canvas->makeConnection(b.terminalItem(r, "n"), b.terminalItem(c, "p"));
        QVERIFY(node);
        QVERIFY(b.canvas->makeConnection(b.canvas->nodeItem(node), b.terminalItem(l, "n")) == node);
        QCOMPARE(stack->count(), before + 2);
        QVERIFY(!b.canvas->makeConnection(b.canvas->nodeItem(node), b.canvas->nodeItem(node)));
        // Merging two nodes keeps the first, in one step.
        ICircuitElement* m = b.place("capacitor.ece", QPointF(230, 300));
        ICircuitNode* second = b.canvas->makeConnection(b.terminalItem(l, "p"), b.terminalItem(m, "p"));
        const int count = stack->count();
        QCOMPARE(b.canvas->makeConnection(b.canvas->nodeItem(node), b.canvas->nodeItem(second)), node);
        QCOMPARE(stack->count(), count + 1);
        QCOMPARE(node->elementNodeCount(), 5);
        QVERIFY(b.canvas->nodeItem(node)->isManuallyConnected());
    }

    void dropJoinsTerminalsItLandsOn()
    {
        Bench b;
        ICircuitElement* r = b.place("resistor.ece", QPointF(30, 0));  // n at (60, 0)
        ICircuitElement* c = b.place("capacitor.ece", QPointF(0, 100)); // p at (-30, 100)
        // Drag the capacitor so its p lands 3 units off r's n: the snap puts it on n.
        CanvasUser::dragItem(b.item(c), QPointF(93, -97));
        QCOMPARE(b.terminalItem(c, "p")->scenePos(), QPointF(60, 0));
        ICircuitNode* node = b.nodeOf(b.terminal(c, "p"));
        QVERIFY(node);
        QCOMPARE(b.nodeOf(b.terminal(r, "n")), node);
        // The move and the connection are one step.
        QCOMPARE(b.canvas->undoStack()->count(), 1);
    }

    void bringToCenterMovesWiredElementsToo()
    {
        Bench b;
        ICircuitElement* r = b.place("resistor.ece", QPointF(130, 100));  // spans (100, 90)-(160, 110)
        ICircuitElement* c = b.place("capacitor.ece", QPointF(270, 190)); // spans (240, 180)-(300, 200)
        QVERIFY(b.solver->makeConnection(b.terminal(r, "n"), b.terminal(c, "p")));
        const QRectF before = b.canvas->graphicsScene()->itemsBoundingRect();
        b.canvas->bringToCenter();
        const QRectF after = b.canvas->graphicsScene()->itemsBoundingRect();
        QVERIFY(qAbs(after.center().x()) <= 10 && qAbs(after.center().y()) <= 10);
        QVERIFY(before.center().x() > 100);
        // The wire was rerouted to the moved terminals.
        const QPainterPath wires = b.canvas->nodeItem(b.nodeOf(b.terminal(r, "n")))->internalShape();
        QCOMPARE(QPointF(wires.elementAt(0).x, wires.elementAt(0).y), b.terminalItem(r, "n")->scenePos());
        QVERIFY(!b.canvas->isInternalMove());
    }

    // A hand-drawn wire moves with its elements and stays on their terminals.
    void bringToCenterKeepsDrawnWires()
    {
        Bench b;
        ICircuitElement* r = b.place("resistor.ece", QPointF(130, 100));
        ICircuitElement* c = b.place("capacitor.ece", QPointF(270, 190));
        ICircuitNode* node = b.solver->makeConnection(b.terminal(r, "n"), b.terminal(c, "p"));
        QVERIFY(node);
        CCircuitEditorNodeItem* wire = b.canvas->nodeItem(node);
        QPainterPath drawn(b.terminalItem(r, "n")->scenePos());
        drawn.lineTo(200, 100);
        drawn.lineTo(200, 190);
        drawn.lineTo(b.terminalItem(c, "p")->scenePos());
        wire->addShape(drawn, true);
        b.canvas->bringToCenter();
        const QPainterPath after = wire->internalShape();
        QCOMPARE(after.elementCount(), 4);
        QCOMPARE(wire->mapToScene(QPointF(after.elementAt(0).x, after.elementAt(0).y)), b.terminalItem(r, "n")->scenePos());
        QCOMPARE(wire->mapToScene(QPointF(after.elementAt(3).x, after.elementAt(3).y)), b.terminalItem(c, "p")->scenePos());
        QVERIFY(b.terminalItem(r, "n")->scenePos().x() < 100); // the drawing did move
    }

    void moveElementFromItsMenu()
    {
        // Picks "Move Element" and answers its form with 3 and -2 grid points.
        struct Responder : Zef::PromptResponder
        {
            QStringList entries;
            bool moveEnabled = false;
            QString title;
            QAction* menu(const Zef::PromptRecord&, QMenu* m) override
            {
                entries.clear();
                QAction* move = nullptr;
                for (QAction* a : m->actions())
                    if (!a->isSeparator()) {
                        entries << a->text();
                        if (a->text() == "Move Element")
                            move = a;
                    }
                moveEnabled = move && move->isEnabled();
                return moveEnabled ? move : nullptr;
            }
            int dialog(const Zef::PromptRecord&, QDialog* d) override
            {
                title = d->windowTitle();
                d->findChild<QSpinBox*>("txtXDistance")->setValue(3);
                d->findChild<QSpinBox*>("txtYDistance")->setValue(-2);
                return QDialog::Accepted;
            }
        } responder;
        Zef::Prompts::setResponder(&responder);
        Bench b;
        ICircuitElement* r = b.place("resistor.ece", QPointF(100, 100));
        CCircuitEditorElementItem* item = b.item(r);
        const QPointF start = item->pos();
        QGraphicsSceneContextMenuEvent menu(QEvent::GraphicsSceneContextMenu);
        b.canvas->graphicsScene()->sendEvent(item, &menu);
        QCOMPARE(responder.entries, QStringList() << "Output Variables" << "Delete Element" << "resistor.ece Help"
                                           << "Move Element" << "Study Element"
                                           << "Add default property text boxes" << "Add Caption");
        QCOMPARE(responder.title, "Move " + r->elementCaption());
        QCOMPARE(item->pos(), start + QPointF(30, -20));
        QCOMPARE(b.canvas->undoStack()->count(), 1);
        // Wired, the entry is disabled.
        ICircuitElement* c = b.place("capacitor.ece", QPointF(300, 100));
        QVERIFY(b.solver->makeConnection(b.terminal(r, "n"), b.terminal(c, "p")));
        b.canvas->graphicsScene()->sendEvent(item, &menu);
        QVERIFY(!responder.moveEnabled);
        Zef::Prompts::setResponder(nullptr);
    }

private:
    static void dragRectangle(Bench& b, CSelectionRectangleItem* rect, const QList<int>& xs)
    {
        QGraphicsScene* scene = b.canvas->graphicsScene();
        const QPointF origin = b.canvas->snapToGrid(rect->rect().center());
        auto send = [&](QEvent::Type type, double x) {
            QGraphicsSceneMouseEvent e(type);
            e.setScenePos(origin + QPointF(x, 0));
            e.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
            e.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
            scene->sendEvent(rect, &e);
        };
        send(QEvent::GraphicsSceneMousePress, xs.first());
        for (int i = 1; i < xs.count(); ++i)
            send(QEvent::GraphicsSceneMouseMove, xs.at(i));
        send(QEvent::GraphicsSceneMouseRelease, xs.last());
    }
};

QTEST_MAIN(TestCanvas)
#include "tst_canvas.moc"
