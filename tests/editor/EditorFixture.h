#pragma once
// A canvas bound to a real solver over the shipped element library and symbols, with
// the real XML utilities and property saver, and the command context set.
#include "CCircuitEditor.h"
#include "CCircuitEditorCmds.h"
#include "CCircuitEditorElementItem.h"
#include "CCircuitEditorElementNodeItem.h"
#include "CCircuitEditorNodeItem.h"
#include "CCircuitElement.h"
#include "CCircuitSolver.h"
#include "CCircuitSolverComponent.h"
#include "CElementDescDictComponent.h"
#include "CQObjectLoadSave.h"
#include "CXmlUtils.h"

#include <CUndoRedoStack.h>
#include <ICircuit.h>
#include <ICircuitNode.h>
#include <IPropertyEditor.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QtTest>

#include <memory>

namespace EditorFixture
{
// Shows the canvas at 1.6 times over its items and gives its picture: from the screen
// under X (what a user sees), else as the widget paints itself.
inline QImage shootCanvas(CCircuitEditor* canvas)
{
    canvas->show();
    if (!QTest::qWaitForWindowExposed(canvas))
        return QImage();
    canvas->zoomOne();
    canvas->scale(1.6, 1.6);
    canvas->centerOn(canvas->graphicsScene()->itemsBoundingRect().center());
    QTest::qWait(300);
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return canvas->screen()->grabWindow(0).toImage();
    return canvas->grab().toImage();
}

// Shows one object; reports what it was asked.
class FakePropertyEditor : public QObject, virtual public IPropertyEditor
{
    Q_OBJECT
    Q_INTERFACES(IPropertyEditor)

public:
    QObject* shown = nullptr;
    QObject* containerObject() override { return this; }
    void setObject(QObject* o, bool) override { shown = o; }
    QObject* object() const override { return shown; }
    void refresh() override {}
    void setReadOnly(bool) override {}
    bool isReadOnly() const override { return false; }
    int propertyItemCount() const override { return 0; }
    IProperty* propertyItem(int) const override { return nullptr; }

signals:
    void propertyValueChanged(QObject* object, QString name, QVariant oldValue, QVariant newValue);
};

// What an item shows in the scene as a drawing's bounds count it: its bounds, and for
// an element each terminal's square a grid step wide, whether its item is made or not.
inline QRectF shownOf(const QGraphicsItem* item, double grid)
{
    QRectF r = item->sceneBoundingRect();
    if (item->type() == CCircuitEditorElementItem::Type) {
        auto* e = static_cast<const CCircuitEditorElementItem*>(item);
        for (int t = 0; t < e->terminalCount(); ++t)
            r |= e->mapRectToScene(QRectF(e->terminalPos(t) - QPointF(grid / 2, grid / 2), QSizeF(grid, grid)));
    }
    return r;
}

inline QString dataDir()
{
    return QStringLiteral(TARVEL_SOURCE_DIR "/data");
}

class Bench
{
public:
    std::unique_ptr<CElementDescDictComponent> dict;
    CXmlUtils xml;
    CQObjectLoadSave loadSave;
    std::unique_ptr<CCircuitSolver> solver;
    std::unique_ptr<CCircuitEditor> canvas;

    Bench()
    {
        CCircuitSolverComponent::CreateInstance(); // the name service
        dict.reset(new CElementDescDictComponent);
        for (const char* lib : {"ece", "dce", "gce", "tce", "xce", "gme"})
            dict->captureSnapshot(dataDir() + QStringLiteral("/elements/%1.lib").arg(QLatin1String(lib)));
        solver.reset(new CCircuitSolver);
        solver->setElementDescDict(dict.get());
        solver->setXmlUtils(&xml);
        solver->setSymbolFilesPath(dataDir() + QStringLiteral("/symbols"));
        canvas.reset(new CCircuitEditor);
        canvas->setXmlUtils(&xml);
        canvas->setQObjectLoadSave(&loadSave);
        canvas->setCircuitElementFactory(solver.get());
        canvas->setCircuitSolver(solver.get());
        CCircuitEditorCmds::Circuit = solver->circuit();
        CCircuitEditorCmds::CircuitEditor = canvas.get();
        CCircuitEditorCmds::CircuitSolver = solver.get();
        CCircuitEditorCmds::CircuitElementFactory = solver.get();
        CCircuitEditorCmds::QObjectLoadSave = &loadSave;
        CCircuitEditorCmds::XmlUtils = &xml;
        CCircuitEditorCmds::PropertyEditor = nullptr;
    }

    ~Bench()
    {
        canvas->undoStack()->clear();
        canvas->setCircuitSolver(nullptr);
        solver->circuit()->clearCircuit();
        canvas.reset();
        solver.reset();
        settle();
        CCircuitEditorCmds::Circuit = nullptr;
        CCircuitEditorCmds::CircuitEditor = nullptr;
        CCircuitEditorCmds::CircuitSolver = nullptr;
        CCircuitEditorCmds::CircuitElementFactory = nullptr;
    }

    ICircuit* circuit() const { return solver->circuit(); }

    // Runs deferred deletions and queued calls.
    static void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // A new element of the shipped library placed at a point (the canvas snaps it).
    ICircuitElement* place(const QString& name, const QPointF& at = QPointF())
    {
        ICircuitElement* e = solver->createElement(name);
        if (!e)
            return nullptr;
        circuit()->addElement(e);
        if (CCircuitEditorElementItem* item = canvas->elementItem(e)) {
            item->setPos(at);
            canvas->snapToGrid(item);
        }
        return e;
    }

    CCircuitEditorElementItem* item(ICircuitElement* e) const { return canvas->elementItem(e); }
    CCircuitEditorElementNodeItem* terminalItem(ICircuitElement* e, const char* name) const
    {
        CCircuitEditorElementItem* i = item(e);
        return i ? i->nodeItem(QLatin1String(name)) : nullptr;
    }
    ICircuitElementNode* terminal(ICircuitElement* e, const char* name) const
    {
        return e->elementNode(QLatin1String(name));
    }
    // The node a terminal sits on, or null.
    ICircuitNode* nodeOf(ICircuitElementNode* t) const
    {
        for (int i = 0; i < circuit()->nodeCount(); ++i) {
            ICircuitNode* n = circuit()->node(i);
            for (int j = 0; j < n->elementNodeCount(); ++j)
                if (n->elementNode(j) == t)
                    return n;
        }
        return nullptr;
    }
};

// An RC ladder of the given rungs, `columns` to a row: a resistor at rungPlace(k), the
// previous rung's resistor on its p terminal, a capacitor from its n terminal down to
// the one ground net, which a ground element up left begins.
struct Ladder
{
    int columns = 100;
    ICircuitElement* ground = nullptr;
    ICircuitNode* groundNet = nullptr;
    QPointF rungPlace(int k) const { return QPointF((k % columns) * 200, (k / columns) * 300); }
    QPointF capacitorPlace(int k) const { return rungPlace(k) + QPointF(100, 120); }
    bool build(Bench& b, int rungs)
    {
        ground = b.place(QStringLiteral("ground.ece"), QPointF(-200, -200));
        ICircuitElement* previous = nullptr;
        for (int k = 0; ground && k < rungs; ++k) {
            ICircuitElement* r = b.place(QStringLiteral("resistor.ece"), rungPlace(k));
            ICircuitElement* cap = b.place(QStringLiteral("capacitor.ece"), capacitorPlace(k));
            if (!r || !cap || (previous && !b.solver->makeConnection(b.terminal(r, "p"), b.terminal(previous, "n"))) ||
                !b.solver->makeConnection(b.terminal(r, "n"), b.terminal(cap, "p")))
                return false;
            if (groundNet) {
                if (!b.solver->makeConnection(b.terminal(cap, "n"), groundNet))
                    return false;
            } else if (!(groundNet = b.solver->makeConnection(b.terminal(cap, "n"), b.terminal(ground, "ground")))) {
                return false;
            }
            previous = r;
        }
        return groundNet && groundNet->elementNodeCount() == rungs + 1;
    }
    // The ladder on b's canvas shown at 1024 x 768, routed once at the end as an opened
    // file is, and fitted.
    bool buildShown(Bench& b, int rungs)
    {
        CCircuitEditor* c = b.canvas.get();
        c->setEditorSize(200000);
        c->resize(1024, 768);
        c->show();
        if (!QTest::qWaitForWindowExposed(c))
            return false;
        c->setInternalMove(true);
        const bool built = build(b, rungs);
        c->setInternalMove(false);
        c->zoomFit();
        Bench::settle();
        return built;
    }
};
} // namespace EditorFixture
