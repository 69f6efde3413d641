// Connections drawn on the canvas, removal requests from its items, the look-ups
// between items and circuit objects, and highlighting.
#include "CCircuitEditor.h"
#include "CCircuitEditorData.h"

#include "CCircuitEditorCmds.h"
#include "CCircuitEditorElementItem.h"
#include "CCircuitEditorElementNodeItem.h"
#include "CCircuitEditorNodeItem.h"
#include "CCircuitEditorInteraction.h"
#include "CCircuitEditorSelection.h"
#include "CanvasHelperItems.h"
#include "CanvasLayers.h"
#include "CanvasRelay.h"
#include "DummyCircuitSolver.h"

#include <CUndoRedoStack.h>
#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <ICircuitSolver.h>
#include <IClipboard.h>
#include <IElementDesc.h>
#include <IPropertyEditor.h>
#include <ISubCircuitElementDesc.h>
#include <WireRouting.h>

#include <QKeyEvent>
#include <QApplication>
#include <QDir>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneHelpEvent>
#include <QHash>
#include <QHoverEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QToolTip>
#include <QWheelEvent>
#include <QtMath>

// Removal requests

void CCircuitEditor::on_removeElementRequest(ICircuitElement* element)
{
    // Runs before the checks, so a refused request also clears the highlight and the selection. It
    // has to come before the removal, while the items it lets go of still exist.
    unhighlight();
    if (!d->circuitSolver || !element || !circuit() || element->parentCircuit() != circuit())
        return;
    CCircuitEditStep step(this);
    // The command must be built while the element is still whole: its constructor writes the
    // position and properties as text and reads the caption. After the two calls below there would
    // be nothing left to record.
    d->undoStack->push(new CElementDeleteCmd(element));
    d->circuitSolver->disconnectElement(element);
    circuit()->removeElement(element);
}

void CCircuitEditor::on_removeNodeRequest(ICircuitNode* node)
{
    unhighlight();
    if (!d->circuitSolver || !node || !circuit())
        return;
    // The step records the node with its terminals, name and drawing.
    CCircuitEditStep step(this);
    // Recorded before breakConnection, which takes away the terminals that the record needs.
    CCircuitEditStep::nodeDeleted(this, node);
    d->circuitSolver->breakConnection(node);
    circuit()->removeNode(node);
}

// Connections

QGraphicsItem* CCircuitEditor::connectionTarget(QGraphicsItem* item) const
{
    // Anything but a terminal item passes through unchanged, null included, so callers can hand in
    // whatever lies under the pointer.
    if (!item || item->type() != CCircuitEditorElementNodeItem::Type || !circuit())
        return item;
    ICircuitElementNode* terminal = static_cast<CCircuitEditorElementNodeItem*>(item)->elementNode();
    // The node items attached to the terminal's element know their terminals.
    CCircuitEditorElementItem* e = terminal ? elementItem(terminal->parentElement()) : nullptr;
    // A null e ends the loop at once, so a terminal whose element has no item falls through to the
    // plain return.
    for (int i = 0; e && i < e->circuitNodeItemCount(); ++i) {
        CCircuitEditorNodeItem* n = e->circuitNodeItem(i);
        // The last test accepts only the item the canvas now maps to that node, so a leftover item
        // of the same node is not taken as a target.
        if (n->holdsTerminal(terminal) && n->circuitNode() && nodeItem(n->circuitNode()) == n)
            return n;
    }
    // No node holds this terminal yet, so the terminal item itself is the target.
    return item;
}

ICircuitNode* CCircuitEditor::makeConnection(QGraphicsItem* a, QGraphicsItem* b)
{
    // Both ends are resolved to node items first, which decides the case below. If A already
    // belongs to node N and B is free, a becomes N's item, the mixed case applies, B joins N and N
    // is returned. If both terminals belong to N, both ends become the same item and the result is
    // null.
    a = connectionTarget(a);
    b = connectionTarget(b);
    if (!a || !b || !d->circuitSolver)
        return nullptr;
    // One step, also when two nodes merge; the step records what the nodes became.
    CCircuitEditStep step(this);
    const int ta = a->type();
    const int tb = b->type();
    using T = CCircuitEditorElementNodeItem;
    using N = CCircuitEditorNodeItem;
    // Reaching this case means neither terminal has a node item on the canvas, so the solver makes
    // the connection from the terminals alone.
    if (ta == T::Type && tb == T::Type) {
        ICircuitElementNode* first = static_cast<T*>(a)->elementNode();
        ICircuitElementNode* second = static_cast<T*>(b)->elementNode();
        return d->circuitSolver->makeConnection(first, second);
    }
    if ((ta == T::Type && tb == N::Type) || (ta == N::Type && tb == T::Type)) {
        T* t = static_cast<T*>(ta == T::Type ? a : b);
        N* n = static_cast<N*>(ta == N::Type ? a : b);
        ICircuitNode* node = n->circuitNode();
        // The node passed in is also the one returned: the terminal joins it and no second node is
        // made.
        if (!node || !d->circuitSolver->makeConnection(t->elementNode(), node))
            return nullptr;
        return node;
    }
    if (ta == N::Type && tb == N::Type) {
        if (a == b)
            return nullptr;
        N* na = static_cast<N*>(a);
        N* nb = static_cast<N*>(b);
        ICircuitNode* first = na->circuitNode();
        ICircuitNode* second = nb->circuitNode();
        // Taken in scene coordinates before the merge, because nb may disappear along with its
        // node. From here on only this copy of its drawing is used.
        const QPainterPath path = nb->mapToScene(nb->internalShape());
        // Merging two nodes needs the extended solver interface, which is looked up through the
        // solver's QObject. A solver without it gives null, and the nodes stay separate.
        ICircuitSolverEx* ex = qobject_cast<ICircuitSolverEx*>(d->circuitSolver->containerObject());
        if (!first || !second || !ex || !ex->makeConnection(first, second))
            return nullptr;
        // Broken up only after the first node has taken over its terminals; the other way round
        // there would be nothing left to merge. The node given as a survives and receives the
        // drawing of b, so the order of the arguments matters.
        d->circuitSolver->breakConnection(second);
        na->addShape(path, false);
        return first;
    }
    // Other pairs, such as an element body with a terminal, cannot be connected.
    return nullptr;
}

void CCircuitEditor::makeNodeItemsNear(const QPointF& point)
{
    makeNodeItemsNear(QRectF(point, QSizeF(0, 0)));
}

void CCircuitEditor::makeNodeItemsNear(const QRectF& area)
{
    // A terminal's sensitive square reaches half a grid step from its point, which lies
    // inside its element item's bounds.
    const double g = d->gridSize;
    // With a grid of 10, the point (50, 50) searches from 40 to 60 both ways, well beyond the 5
    // needed. The sort value is neither ascending nor descending because stacking order does not
    // matter here.
    const QList<QGraphicsItem*> near =
        d->scene->items(area.normalized().adjusted(-g, -g, g, g), Qt::IntersectsItemBoundingRect, Qt::SortOrder(-1));
    // The list is a copy made beforehand, so items added to the scene by makeNodeItems do not
    // disturb the loop.
    for (QGraphicsItem* item : near)
        if (item->type() == CCircuitEditorElementItem::Type)
            static_cast<CCircuitEditorElementItem*>(item)->makeNodeItems();
}

QGraphicsItem* CCircuitEditor::itemAtViewPoint(const QPoint& viewPos)
{
    const QPointF scenePos = mapToScene(viewPos);
    // Terminal items are made on demand, so they must exist before the search below or a terminal
    // under the pointer would be missed.
    makeNodeItemsNear(mapToScene(QRect(viewPos, QSize(1, 1))).boundingRect());
    const QList<QGraphicsItem*> list = items(viewPos);
    // The canvas's own rubber lines never count.
    const QGraphicsItem* rubber = d->interaction ? d->interaction->connectionLine() : nullptr;
    for (QGraphicsItem* item : list) {
        if (item == rubber || item == d->manualLine)
            continue;
        // The list holds whatever touches the pixel, topmost first. Zoomed out, one pixel covers
        // several scene units, so the exact point is tested again.
        if (item->contains(item->mapFromScene(scenePos)))
            return item;
    }
    return nullptr;
}

// Item lookups

int CCircuitEditor::typeOfItem(QGraphicsItem* item) const
{
    // The codes are 1 for an element, 2 for a terminal, 3 for a node and 0 for null or anything
    // else. The three functions below cast only after their own code matches, so changing a number
    // here means changing it there.
    if (!item)
        return 0;
    switch (item->type()) {
    case CCircuitEditorElementItem::Type:
        return 1;
    case CCircuitEditorElementNodeItem::Type:
        return 2;
    case CCircuitEditorNodeItem::Type:
        return 3;
    default:
        return 0;
    }
}

ICircuitElement* CCircuitEditor::elementFromItem(QGraphicsItem* item) const
{
    return typeOfItem(item) == 1 ? static_cast<CCircuitEditorElementItem*>(item)->element() : nullptr;
}

ICircuitElementNode* CCircuitEditor::elementNodeFromItem(QGraphicsItem* item) const
{
    return typeOfItem(item) == 2 ? static_cast<CCircuitEditorElementNodeItem*>(item)->elementNode() : nullptr;
}

ICircuitNode* CCircuitEditor::circuitNodeFromItem(QGraphicsItem* item) const
{
    return typeOfItem(item) == 3 ? static_cast<CCircuitEditorNodeItem*>(item)->circuitNode() : nullptr;
}

QGraphicsItem* CCircuitEditor::itemFor(ICircuitElement* element)
{
    // An element without an item gives null, and the look-up adds no entry to the hash.
    return d->elementItems.value(element);
}

QGraphicsItem* CCircuitEditor::itemFor(ICircuitElementNode* terminal)
{
    if (!terminal)
        return nullptr;
    // Terminals have no hash of their own; they are found through the item of their element.
    CCircuitEditorElementItem* e = d->elementItems.value(terminal->parentElement());
    return e ? e->nodeItem(terminal) : nullptr;
}

QGraphicsItem* CCircuitEditor::itemFor(ICircuitNode* node)
{
    return d->nodeItems.value(node);
}

CCircuitEditorElementItem* CCircuitEditor::elementItem(ICircuitElement* element) const
{
    return d->elementItems.value(element);
}

CCircuitEditorNodeItem* CCircuitEditor::nodeItem(ICircuitNode* node) const
{
    return d->nodeItems.value(node);
}

QList<CCircuitEditorElementItem*> CCircuitEditor::elementItems() const
{
    return d->elementItems.values();
}

QList<CCircuitEditorNodeItem*> CCircuitEditor::nodeItems() const
{
    return d->nodeItems.values();
}

// Highlighting

void CCircuitEditorData::highlightItem(QGraphicsItem* item)
{
    // Null leaves the present highlight standing; only unhighlight clears it.
    if (!item)
        return;
    scene->setHighlightedItem(item);
    canvas->viewport()->update();
}

void CCircuitEditor::highlight(ICircuitNode* node)
{
    d->highlightItem(itemFor(node));
}

void CCircuitEditor::highlight(ICircuitElement* element)
{
    d->highlightItem(itemFor(element));
}

void CCircuitEditor::highlight(ICircuitElementNode* terminal)
{
    d->highlightItem(itemFor(terminal));
}

void CCircuitEditor::unhighlight()
{
    // The scene repaints itself when a highlight goes; nothing else needs a repaint.
    d->scene->setHighlightedItem(nullptr);
    // The scene's selected items and the canvas's own selection are kept separately, so both are
    // cleared.
    d->scene->clearSelection();
    d->selection->reset();
}

void CCircuitEditor::placeItem(QGraphicsItem* item)
{
    d->layers->place(item);
}

void CCircuitEditor::forgetItem(QGraphicsItem* item)
{
    // Drops the raw pointers the canvas keeps to an item, so it must be called before the item is
    // deleted. The elementItems and nodeItems hashes are not touched here.
    if (!item)
        return;
    if (d->selectionRect)
        d->selectionRect->forgetItem(item);
    if (d->selection)
        d->selection->forgetItem(item);
    if (d->connectionStart == item)
        d->connectionStart = nullptr;
    if (d->connectionEnd == item)
        d->connectionEnd = nullptr;
    if (d->scene->highlightedItem() == item)
        d->scene->setHighlightedItem(nullptr);
    // type() is virtual, so the item must still be complete at this point. Called from the base
    // class destructor, it would report another type and the pointer would stay in the set.
    if (item->type() == CCircuitEditorNodeItem::Type)
        d->pendingNodes.remove(static_cast<CCircuitEditorNodeItem*>(item));
    if (item->type() == CCircuitEditorElementItem::Type)
        d->heldReloads.remove(static_cast<CCircuitEditorElementItem*>(item));
}
