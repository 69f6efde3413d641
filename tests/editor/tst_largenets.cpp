// Large nets on a shown canvas: the wires a net keeps after moves, deletes, pastes, undo
// and redo equal a fresh routing of the circuit as it stands, the picture too, and Zoom
// to Fit and pictures of the diagram take the wires' own bounds. The random run's seed
// is fixed and printed; TARVEL_NET_SEED and TARVEL_NET_STEPS replay or lengthen it.
#include "EditorFixture.h"
#include "CanvasAgreement.h"
#include "CanvasLayers.h"
#include "CanvasUser.h"
#include "CircuitState.h"
#include "QuietUndo.h"

#include "CCircuitEditorSelection.h"
#include "CanvasHelperItems.h"

#include <WireRouting.h>

#include <QPainter>

#include <array>
#include <random>

using namespace EditorFixture;
using namespace CanvasUser;

namespace
{
// Two rails of rungs, ten to a row, each rung a resistor over a capacitor joined by a
// net of their own: the resistor's p terminal on the top rail, the capacitor's n
// terminal on the bottom one.
struct TwoRails
{
    ICircuitNode* top = nullptr;
    ICircuitNode* bottom = nullptr;
    static QPointF rungPlace(int k) { return QPointF((k % 10) * 80 + 60, (k / 10) * 150 + 30); }
    // A band around rungs first to last, as a user draws it.
    static QRectF band(int first, int last)
    {
        return QRectF(rungPlace(first) - QPointF(40, 20), rungPlace(last) + QPointF(40, 80));
    }
    bool build(Bench& b, int rungs)
    {
        QVector<ICircuitElement*> r, c;
        for (int k = 0; k < rungs; ++k) {
            r << b.place(QStringLiteral("resistor.ece"), rungPlace(k));
            c << b.place(QStringLiteral("capacitor.ece"), rungPlace(k) + QPointF(0, 60));
            if (!r.last() || !c.last() ||
                !b.solver->makeConnection(b.terminal(r.last(), "n"), b.terminal(c.last(), "p")))
                return false;
        }
        if (rungs < 2)
            return false;
        top = b.solver->makeConnection(b.terminal(r[0], "p"), b.terminal(r[1], "p"));
        bottom = b.solver->makeConnection(b.terminal(c[0], "n"), b.terminal(c[1], "n"));
        for (int k = 2; top && bottom && k < rungs; ++k)
            if (!b.solver->makeConnection(b.terminal(r[k], "p"), top) ||
                !b.solver->makeConnection(b.terminal(c[k], "n"), bottom))
                return false;
        return top && bottom && top->elementNodeCount() == rungs && bottom->elementNodeCount() == rungs;
    }
};

// The node's wires as a fresh routing draws them from where its terminals are now.
QPainterPath freshRouting(CCircuitEditor* c, ICircuitNode* node)
{
    QVector<WireRouting::Terminal> ends;
    for (int i = 0; i < node->elementNodeCount(); ++i) {
        ICircuitElementNode* t = node->elementNode(i);
        CCircuitEditorElementItem* e = c->elementItem(t->parentElement());
        CCircuitEditorElementNodeItem* ti = e ? e->nodeItem(t) : nullptr;
        if (!ti)
            continue;
        const QPointF p = ti->scenePos();
        const QRectF box = c->snapToGrid(e->mapToScene(e->rect()).boundingRect());
        ends.append({p, WireRouting::terminalDirection(p, box)});
    }
    return WireRouting::route(ends, node->bendDistance(), c->gridSize());
}

QString elementsOf(const QPainterPath& p)
{
    QStringList out;
    for (int i = 0; i < p.elementCount(); ++i) {
        const QPainterPath::Element e = p.elementAt(i);
        out << QStringLiteral("%1%2,%3").arg(e.isMoveTo() ? "M" : "L").arg(e.x).arg(e.y);
    }
    return out.join(' ');
}

// The first net whose wires, or the bounds they are drawn and fitted in, differ from a
// fresh routing; an empty text when all agree.
QString wrongNet(Bench& b)
{
    CCircuitEditor* c = b.canvas.get();
    const double half = 0.75 * c->gridSize() / 2;
    // What shows: every item but the wires as the scene has it (an element with its
    // terminals' squares), the wires as routed afresh.
    QRectF shown;
    for (QGraphicsItem* item : c->graphicsScene()->items())
        if (item->isVisible() && !CanvasLayers::isHolder(item) && item->type() != CCircuitEditorNodeItem::Type)
            shown |= shownOf(item, c->gridSize());
    for (int i = 0; i < b.circuit()->nodeCount(); ++i) {
        ICircuitNode* node = b.circuit()->node(i);
        CCircuitEditorNodeItem* item = c->nodeItem(node);
        if (!item || item->isManuallyConnected())
            continue;
        const QPainterPath fresh = freshRouting(c, node);
        const QString got = elementsOf(item->internalShape()), want = elementsOf(fresh);
        if (got != want)
            return QStringLiteral("net %1 of %2 terminals:\n%3\n-- a fresh routing --\n%4")
                .arg(node->nodeName())
                .arg(node->elementNodeCount())
                .arg(got, want);
        const QRectF wires = fresh.isEmpty() ? QRectF() : fresh.boundingRect().adjusted(-half, -half, half, half);
        if (!item->boundingRect().contains(wires))
            return QStringLiteral("net %1 is drawn in bounds that cut its wires").arg(node->nodeName());
        shown |= wires;
    }
    if (c->visibleItemsBoundingRect() != shown || CanvasLayers::visibleBounds(c->graphicsScene()) != shown)
        return QStringLiteral("Zoom to Fit or a picture takes (%1, %2, %3 x %4), the drawing is (%5, %6, %7 x %8)")
            .arg(c->visibleItemsBoundingRect().x())
            .arg(c->visibleItemsBoundingRect().y())
            .arg(c->visibleItemsBoundingRect().width())
            .arg(c->visibleItemsBoundingRect().height())
            .arg(shown.x())
            .arg(shown.y())
            .arg(shown.width())
            .arg(shown.height());
    return QString();
}

// The scene drawn far out (a pixel-wide wire) and at 1:1 over a part of it.
QVector<QImage> pictures(QGraphicsScene* scene, const QRectF& area)
{
    QVector<QImage> out;
    for (double scale : {0.2, 1.0}) {
        const QRectF source = scale < 1 ? area : QRectF(area.center() - QPointF(200, 150), QSizeF(400, 300));
        QImage image((source.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        scene->render(&p, QRectF(QPointF(), image.size()), source);
        p.end();
        out << image;
    }
    return out;
}

// Every net routed afresh: whether the pictures before and after are the same.
bool pictureIsFresh(Bench& b, const QRectF& area)
{
    const QVector<QImage> before = pictures(b.canvas->graphicsScene(), area);
    for (CCircuitEditorNodeItem* n : b.canvas->nodeItems())
        n->updateNode();
    return pictures(b.canvas->graphicsScene(), area) == before;
}

// A ladder made with its wires routed once at the end, as an opened file is.
template <typename L>
bool madeAtOnce(Bench& b, L& ladder, int rungs)
{
    b.canvas->setInternalMove(true);
    const bool made = ladder.build(b, rungs);
    b.canvas->setInternalMove(false);
    return made;
}

// A band drawn with Ctrl held: the group rectangle, when it took anything.
CSelectionRectangleItem* bandOver(CCircuitEditor* c, QPointF from, QPointF to)
{
    drag(c, from, to, Qt::ControlModifier);
    QCoreApplication::processEvents(); // the rectangle takes the focus
    CSelectionRectangleItem* r = c->selectionRectangle();
    return r && r->isVisible() && !r->itemList().isEmpty() ? r : nullptr;
}
} // namespace

class TestLargeNets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QuietUndo::install(); }
    void cleanupTestCase() { QuietUndo::uninstall(); }

    // Five moves of most of a row with the keys reroute part of each rail five times; the first
    // wire of a rail still starts at its terminal.
    void railKeepsItsFirstWire()
    {
        Desk d;
        CCircuitEditor* c = d.canvas.get();
        TwoRails ladder;
        QVERIFY(madeAtOnce(d, ladder, 60));
        QCOMPARE(wrongNet(d), QString());
        c->zoomFit();
        QVERIFY(bandOver(c, TwoRails::band(11, 18).topLeft(), TwoRails::band(11, 18).bottomRight()));
        QCOMPARE(c->groupSelection()->elementList().size(), 16);
        ICircuitElement* moved = d.circuit()->element(22);
        const QPointF start = d.item(moved)->pos();
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(c->viewport(), Qt::Key_Left);
            QCOMPARE(wrongNet(d), QString());
        }
        QCOMPARE(d.item(moved)->pos(), start - QPointF(5 * c->gridSize(), 0));
        const QPainterPath rail = c->nodeItem(ladder.top)->internalShape();
        const QPointF first = d.terminalItem(d.circuit()->element(0), "p")->scenePos();
        QCOMPARE(QPointF(rail.elementAt(0).x, rail.elementAt(0).y), first);
        QVERIFY(pictureIsFresh(d, c->visibleItemsBoundingRect()));
    }

    // A column moved inward by a step narrows the rails' wires; the kept repaint box
    // stays wider, but Zoom to Fit and pictures take the wires.
    void fitTakesTheWires()
    {
        Desk d;
        CCircuitEditor* c = d.canvas.get();
        TwoRails ladder;
        QVERIFY(ladder.build(d, 60));
        const QRectF before = c->visibleItemsBoundingRect();
        QVERIFY(bandOver(c, TwoRails::band(9, 59).topLeft(), TwoRails::band(9, 59).bottomRight()));
        QCOMPARE(c->groupSelection()->elementList().size(), 12);
        QTest::keyClick(c->viewport(), Qt::Key_Left);
        c->scene()->clearSelection();
        c->selectionRectangle()->hide();
        CCircuitEditorNodeItem* rail = c->nodeItem(ladder.bottom);
        QVERIFY(rail->boundingRect().right() > rail->internalShape().boundingRect().right() + c->gridSize()); // kept
        QCOMPARE(wrongNet(d), QString());
        QCOMPARE(c->visibleItemsBoundingRect().right(), before.right() - c->gridSize());
    }

    // A Delete in the middle of two rails draws them again around the same junctions: the
    // wires that went (and any that changed) are repainted, not the whole rails.
    void deleteRepaintsTheWiresThatWent()
    {
        Desk d;
        CCircuitEditor* c = d.canvas.get();
        TwoRails ladder;
        QVERIFY(ladder.build(d, 60));
        c->zoomFit();
        QCoreApplication::processEvents();
        // The rails' wires, each as its points.
        auto wiresOf = [&]() {
            QStringList wires;
            for (ICircuitNode* rail : {ladder.top, ladder.bottom})
                for (const QString& wire : elementsOf(c->nodeItem(rail)->internalShape()).split(QLatin1Char('M')))
                    if (!wire.isEmpty())
                        wires << QString(wire).remove(QLatin1Char('L')).trimmed();
            return wires;
        };
        const QStringList before = wiresOf();
        QVERIFY(bandOver(c, TwoRails::band(34, 34).topLeft(), TwoRails::band(34, 34).bottomRight()));
        QCoreApplication::processEvents();
        struct Repaints : QObject
        {
            QRegion region;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint)
                    region |= static_cast<QPaintEvent*>(e)->region();
                return false;
            }
        } repaints;
        c->viewport()->installEventFilter(&repaints);
        QTest::keyClick(c->viewport(), Qt::Key_Delete);
        Bench::settle();
        QCOMPARE(wrongNet(d), QString());
        QCOMPARE(ladder.top->elementNodeCount(), 59);
        // Every run of a wire that went or came lies in what was repainted.
        const QStringList after = wiresOf();
        QStringList changed;
        for (const QString& w : before)
            if (!after.contains(w))
                changed << w;
        for (const QString& w : after)
            if (!before.contains(w))
                changed << w;
        QVERIFY(!changed.isEmpty());
        for (const QString& wire : qAsConst(changed)) {
            const QStringList points = wire.split(QLatin1Char(' '));
            for (int k = 1; k < points.size(); ++k) {
                const QStringList a = points.at(k - 1).split(','), z = points.at(k).split(',');
                const QRect run = QRect(c->mapFromScene(QPointF(a.at(0).toDouble(), a.at(1).toDouble())),
                                        c->mapFromScene(QPointF(z.at(0).toDouble(), z.at(1).toDouble())))
                                      .normalized() &
                                  c->viewport()->rect(); // what shows of it
                QVERIFY2((QRegion(run) - repaints.region).isEmpty(), qPrintable(wire));
            }
        }
        const QRect whole = c->mapFromScene(c->visibleItemsBoundingRect()).boundingRect() & c->viewport()->rect();
        const QRect repainted = repaints.region.boundingRect();
        QVERIFY2(repainted.width() * repainted.height() < whole.width() * whole.height() / 2,
                 "the whole rails were repainted");
    }

    // The node states of a made circuit are taken while the program is idle: an edit in
    // the middle of that, and one after it, are undone and redone to the circuit as it was.
    void editsWhileStatesAreTaken()
    {
        Desk d;
        CCircuitEditor* c = d.canvas.get();
        Ladder ladder;
        // Large enough that taking its states needs more than one slice.
        QVERIFY(madeAtOnce(d, ladder, 2400));
        CCircuitNodeStateLog* log = c->nodeStateLog();
        // The first slice, after the wait for the circuit to be made.
        for (int turn = 0; turn < 1000 && log->isStale(); ++turn)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QVERIFY(!log->isStale());
        QVERIFY2(log->isFilling(), "the states were taken in one slice");
        for (int round = 0; round < 2; ++round) {
            // A new resistor joined to the ground net, whose state is taken last.
            ICircuitElement* r = d.place(QStringLiteral("resistor.ece"), QPointF(-400, 200 * round));
            const QString before = CircuitState::of(d);
            QVERIFY(c->makeConnection(d.terminalItem(r, "p"), d.terminalItem(ladder.ground, "ground")));
            const QString after = CircuitState::of(d);
            QVERIFY(after != before);
            c->undo();
            QCOMPARE(CircuitState::of(d), before);
            c->redo();
            QCOMPARE(CircuitState::of(d), after);
            QTRY_VERIFY(!log->isFilling());
        }
    }

    // Random band moves (arrow keys, and drags across a rail's junction), deletes, pastes,
    // undo and redo on ladders whose nets are large.
    void randomEditsOnLadders_data()
    {
        QTest::addColumn<bool>("rails");
        QTest::newRow("two rails") << true;
        QTest::newRow("RC ladder, one ground net") << false;
    }
    void randomEditsOnLadders()
    {
        QFETCH(bool, rails);
        const uint seed = qEnvironmentVariableIsSet("TARVEL_NET_SEED") ? qEnvironmentVariableIntValue("TARVEL_NET_SEED")
                                                                        : 20261217u;
        const int steps =
            qEnvironmentVariableIsSet("TARVEL_NET_STEPS") ? qEnvironmentVariableIntValue("TARVEL_NET_STEPS") : 150;
        qInfo("seed %u, %d steps", seed, steps);
        std::mt19937 rng(seed + rails);
        auto below = [&](int n) { return int(rng() % uint(qMax(1, n))); };

        Desk d;
        CCircuitEditor* c = d.canvas.get();
        c->resize(1000, 800);
        c->setSceneRect(-300, -300, 1600, 1400);
        QVector<ICircuitNode*> large;
        QPointF (*place)(int) = nullptr;
        Ladder rc;
        rc.columns = 10;
        if (rails) {
            TwoRails ladder;
            QVERIFY(ladder.build(d, 60));
            large = {ladder.top, ladder.bottom};
            place = &TwoRails::rungPlace;
        } else {
            QVERIFY(rc.build(d, 40));
            large = {rc.groundNet};
        }
        auto rungAt = [&](int k) { return place ? place(k) : rc.rungPlace(k); };
        const QSizeF rung = rails ? QSizeF(80, 150) : QSizeF(200, 300); // a band's reach around a rung
        const int rungs = rails ? 60 : 40;
        c->zoomFit();
        QCOMPARE(wrongNet(d), QString());
        const QRectF area = c->visibleItemsBoundingRect().adjusted(-400, -400, 400, 400);
        const int grid = c->gridSize();
        const std::array<Qt::Key, 4> arrows = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
        QMap<QString, int> done;
        for (int step = 0; step < steps; ++step) {
            // A band over a block of rungs, as a user draws it.
            const int first = below(rungs), count = 1 + below(25);
            const QPointF a = rungAt(first) - QPointF(rung.width() / 2, 40);
            const QPointF z =
                rungAt(qMin(rungs - 1, first + count - 1)) + QPointF(rung.width() / 2, rung.height() - 40);
            const QRectF bandRect = QRectF(a, z).normalized();
            const int op = below(10);
            QString name;
            if (op < 4) {
                name = QStringLiteral("band, keys");
                if (bandOver(c, bandRect.topLeft(), bandRect.bottomRight()))
                    for (int k = 1 + below(6); k > 0; --k)
                        QTest::keyClick(c->viewport(), arrows[below(4)]);
            } else if (op < 6) {
                name = QStringLiteral("band, drag across the junction");
                if (CSelectionRectangleItem* r = bandOver(c, bandRect.topLeft(), bandRect.bottomRight())) {
                    // Past the junction of a large net, by whole grid steps.
                    ICircuitNode* net = large.at(below(large.size()));
                    CCircuitEditorNodeItem* item = c->nodeItem(net);
                    const QPointF centre = r->sceneBoundingRect().center();
                    const QPointF across =
                        item ? 2 * (item->internalShape().boundingRect().center() - centre) : QPointF(100, 0);
                    const QPointF by(grid * qRound(across.x() / grid), grid * qRound(across.y() / grid));
                    drag(c, centre, centre + by);
                }
            } else if (op < 7) {
                name = QStringLiteral("band, delete");
                if (bandOver(c, bandRect.topLeft(), bandRect.bottomRight()))
                    QTest::keyClick(c->viewport(), Qt::Key_Delete);
            } else if (op < 8) {
                name = QStringLiteral("band, copy, paste");
                if (bandOver(c, bandRect.topLeft(), bandRect.bottomRight())) {
                    c->copy();
                    c->paste(QPointF(grid * below(100), grid * below(100)));
                }
            } else {
                name = op < 9 ? QStringLiteral("undo") : QStringLiteral("redo");
                for (int k = 1 + below(3); k > 0; --k)
                    op < 9 ? c->undo() : c->redo();
            }
            Bench::settle();
            ++done[name];
            const QString where = QStringLiteral("step %1 (%2), seed %3: ").arg(step).arg(name).arg(seed);
            const QString wrong = CanvasAgreement::disagreement(d);
            QVERIFY2(wrong.isEmpty(), qPrintable(where + wrong));
            const QString net = wrongNet(d);
            QVERIFY2(net.isEmpty(), qPrintable(where + net));
            // Routing afresh for the picture undoes what the steps built up: now and then.
            if (step % 5 == 4)
                QVERIFY2(pictureIsFresh(d, area), qPrintable(where + "the picture differs from a fresh routing"));
        }
        QStringList counts;
        for (auto it = done.constBegin(); it != done.constEnd(); ++it)
            counts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        qInfo("%s; %d elements, %d nodes at the end", qPrintable(counts.join(", ")), d.circuit()->elementCount(),
              d.circuit()->nodeCount());
    }
};

QTEST_MAIN(TestLargeNets)
#include "tst_largenets.moc"
