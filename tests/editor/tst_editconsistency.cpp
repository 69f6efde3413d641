// Random edits on a shown canvas (place, wire, move, delete, copy, cut, paste, undo,
// redo, mostly through the user's own mouse and key paths); after every step the
// canvas items and the circuit model must agree. The seed is fixed and printed;
// TARVEL_EDIT_SEED and TARVEL_EDIT_STEPS replay or lengthen a run.
#include "EditorFixture.h"
#include "CanvasAgreement.h"
#include "CanvasUser.h"

#include "CCircuitEditorSelection.h"
#include "CClipboard.h"
#include "CanvasHelperItems.h"

#include <IElementExplorer.h>

#include <QElapsedTimer>
#include <QMenu>
#include <QSet>

#include <random>

using namespace EditorFixture;
using namespace CanvasUser;

namespace
{
QtMessageHandler previousHandler = nullptr;

// The undo stack reports every step; thousands of those lines say nothing here.
void quietUndo(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && (text.startsWith(QLatin1String("Undo: ")) || text.startsWith(QLatin1String("Redo: "))))
        return;
    previousHandler(type, context, text);
}
} // namespace

class TestEditConsistency : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { previousHandler = qInstallMessageHandler(quietUndo); }
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    // An element with two terminals on one node keeps its wire while one of them
    // leaves, and loses it with the second.
    void shortedElementKeepsItsWire()
    {
        Bench b;
        ICircuitElement* r = b.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = b.place("capacitor.ece", QPointF(230, 0));
        ICircuitNode* node = b.solver->makeConnection(b.terminal(r, "n"), b.terminal(c, "p"));
        QVERIFY(b.solver->makeConnection(b.terminal(r, "p"), node));
        CCircuitEditorNodeItem* wire = b.canvas->nodeItem(node);
        QCOMPARE(b.item(r)->circuitNodeItemCount(), 1);
        b.solver->breakConnection(b.terminal(r, "p"), node);
        QCOMPARE(b.item(r)->circuitNodeItemCount(), 1);
        QCOMPARE(b.item(r)->circuitNodeItem(0), wire);
        QVERIFY(!b.item(r)->isMovable());
        b.solver->breakConnection(b.terminal(r, "n"), node);
        QCOMPARE(b.item(r)->circuitNodeItemCount(), 0);
        QVERIFY(b.item(r)->isMovable());
    }

    void randomEdits()
    {
        const uint seed = qEnvironmentVariableIsSet("TARVEL_EDIT_SEED") ? qEnvironmentVariableIntValue("TARVEL_EDIT_SEED")
                                                                         : 20261215u;
        const int steps =
            qEnvironmentVariableIsSet("TARVEL_EDIT_STEPS") ? qEnvironmentVariableIntValue("TARVEL_EDIT_STEPS") : 3000;
        qInfo("seed %u, %d steps", seed, steps);
        qSetGlobalQHashSeed(0); // the canvas's own hash orders, so that a seed replays
        std::mt19937 rng(seed);
        auto below = [&](int n) { return int(rng() % uint(qMax(1, n))); };
        auto gridPoint = [&]() { return QPointF(20 + 10 * below(80), 20 + 10 * below(60)); };

        Bench b;
        FakeExplorer explorer;
        CClipboard board;
        b.canvas->setElementExplorer(&explorer);
        b.canvas->setClipboard(&board);
        b.canvas->resize(1000, 800);
        b.canvas->setSceneRect(0, 0, 1000, 800);
        b.canvas->show();
        QApplication::processEvents();
        CCircuitEditor* c = b.canvas.get();
        const QStringList kinds = {"resistor.ece", "capacitor.ece", "inductor.ece", "ground.ece", "transformer.ece"};

        // Items in the circuit's order (the canvas keeps its own in hashes).
        auto elementItems = [&]() {
            QList<CCircuitEditorElementItem*> list;
            for (int i = 0; i < b.circuit()->elementCount(); ++i)
                if (CCircuitEditorElementItem* item = c->elementItem(b.circuit()->element(i)))
                    list << item;
            return list;
        };
        auto nodeItems = [&]() {
            QList<CCircuitEditorNodeItem*> list;
            for (int i = 0; i < b.circuit()->nodeCount(); ++i)
                if (CCircuitEditorNodeItem* item = c->nodeItem(b.circuit()->node(i)))
                    list << item;
            return list;
        };
        auto randomTerminalOrNode = [&]() -> QGraphicsItem* {
            const QList<CCircuitEditorNodeItem*> wires = nodeItems();
            const QList<CCircuitEditorElementItem*> items = elementItems();
            if (!wires.isEmpty() && below(4) == 0)
                return wires.at(below(wires.size()));
            if (items.isEmpty())
                return nullptr;
            const QList<CCircuitEditorElementNodeItem*> ts = items.at(below(items.size()))->nodeItems();
            return ts.isEmpty() ? nullptr : ts.at(below(ts.size()));
        };

        QElapsedTimer timer;
        timer.start();
        QMap<QString, int> done;
        for (int step = 0; step < steps; ++step) {
            const int many = b.circuit()->elementCount();
            int op = below(100);
            if (many > 30 && op < 30)
                op = 40; // keep the circuit small: delete in place of placing
            QString name;
            if (op < 22) {
                name = QStringLiteral("place");
                explorer.current = kinds.at(below(kinds.size()));
                mouse(c, QEvent::MouseButtonDblClick, gridPoint());
            } else if (op < 36) {
                name = QStringLiteral("wire");
                c->makeConnection(randomTerminalOrNode(), randomTerminalOrNode());
            } else if (op < 40) {
                // A wire dragged from a node onto a terminal.
                name = QStringLiteral("drag wire");
                const QList<CCircuitEditorNodeItem*> wires = nodeItems();
                QGraphicsItem* to = randomTerminalOrNode();
                if (!wires.isEmpty() && to) {
                    CCircuitEditorNodeItem* n = wires.at(below(wires.size()));
                    drag(c, n->mapToScene(n->internalShape().pointAtPercent(0.5)), to->scenePos());
                }
            } else if (op < 48) {
                name = QStringLiteral("delete");
                const QList<CCircuitEditorElementItem*> items = elementItems();
                if (!items.isEmpty())
                    c->on_removeElementRequest(items.at(below(items.size()))->element());
            } else if (op < 60) {
                name = QStringLiteral("move");
                const QList<CCircuitEditorElementItem*> items = elementItems();
                if (!items.isEmpty()) {
                    CCircuitEditorElementItem* item = items.at(below(items.size()));
                    const QPointF from = item->sceneBoundingRect().center();
                    drag(c, from, from + QPointF(10 * (below(9) - 4), 10 * (below(9) - 4)));
                }
            } else if (op < 70) {
                name = QStringLiteral("group");
                const QPointF a = gridPoint();
                drag(c, a, a + QPointF(50 + below(400), 50 + below(300)), Qt::ControlModifier);
                const int then = below(4);
                if (then == 0)
                    c->copy();
                else if (then == 1)
                    c->cut();
                else if (then == 2)
                    key(c, Qt::Key_Delete);
                else if (c->selectionRectangle())
                    key(c, Qt::Key_Right);
            } else if (op < 78) {
                name = QStringLiteral("paste");
                c->paste(gridPoint());
            } else if (op < 90) {
                name = QStringLiteral("undo");
                c->undo();
            } else if (op < 97) {
                name = QStringLiteral("redo");
                c->redo();
            } else {
                name = QStringLiteral("settle");
                Bench::settle();
            }
            ++done[name];
            const QString wrong = CanvasAgreement::disagreement(b);
            if (!wrong.isEmpty())
                QFAIL(qPrintable(QStringLiteral("step %1 (%2), seed %3: %4").arg(step).arg(name).arg(seed).arg(wrong)));
        }
        Bench::settle();
        const QString wrong = CanvasAgreement::disagreement(b);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QStringList counts;
        for (auto it = done.constBegin(); it != done.constEnd(); ++it)
            counts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        qInfo("%s; %d elements, %d nodes at the end; %lld ms", qPrintable(counts.join(", ")),
              b.circuit()->elementCount(), b.circuit()->nodeCount(), timer.elapsed());
    }
};

QTEST_MAIN(TestEditConsistency)
#include "tst_editconsistency.moc"
