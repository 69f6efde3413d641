#pragma once
// Whether a canvas and its circuit agree: every element and node has exactly one item
// of its own, the wires an element item is drawn with are the nodes its terminals are
// on, no node is listed without a terminal, and nothing the canvas keeps outlives its
// item.
#include "EditorFixture.h"

#include "CCircuitEditorSelection.h"
#include "CanvasHelperItems.h"

#include <QHash>
#include <QSet>

namespace CanvasAgreement
{
template <typename T>
inline QSet<T> setOf(const QList<T>& list)
{
    return QSet<T>(list.begin(), list.end());
}

// The first disagreement between the canvas and its circuit, or an empty text.
inline QString disagreement(EditorFixture::Bench& b)
{
    ICircuit* c = b.circuit();
    CCircuitEditor* canvas = b.canvas.get();
    QSet<ICircuitElement*> elements;
    for (int i = 0; i < c->elementCount(); ++i)
        elements.insert(c->element(i));
    QSet<ICircuitNode*> nodes;
    for (int i = 0; i < c->nodeCount(); ++i)
        nodes.insert(c->node(i));

    int elementItems = 0;
    int nodeItems = 0;
    const QList<QGraphicsItem*> all = canvas->graphicsScene()->items();
    const QSet<QGraphicsItem*> inScene = setOf(all);
    for (QGraphicsItem* item : all) {
        if (item->type() == CCircuitEditorElementItem::Type) {
            ++elementItems;
            if (!elements.contains(static_cast<CCircuitEditorElementItem*>(item)->element()))
                return QStringLiteral("an element item of no element of the circuit");
        } else if (item->type() == CCircuitEditorNodeItem::Type) {
            ++nodeItems;
            if (!nodes.contains(static_cast<CCircuitEditorNodeItem*>(item)->circuitNode()))
                return QStringLiteral("a node item of no node of the circuit");
        }
    }
    if (elementItems != elements.size())
        return QStringLiteral("%1 element items for %2 elements").arg(elementItems).arg(elements.size());
    if (nodeItems != nodes.size())
        return QStringLiteral("%1 node items for %2 nodes").arg(nodeItems).arg(nodes.size());

    // Which node items each element's terminals are joined by, as the circuit says.
    QHash<ICircuitElement*, QSet<CCircuitEditorNodeItem*>> joined;
    for (ICircuitNode* n : qAsConst(nodes)) {
        CCircuitEditorNodeItem* item = canvas->nodeItem(n);
        if (!item || item->circuitNode() != n)
            return QStringLiteral("node %1 has no item of its own").arg(n->nodeName());
        if (n->elementNodeCount() < 1)
            return QStringLiteral("node %1 is listed with no terminal").arg(n->nodeName());
        for (int i = 0; i < n->elementNodeCount(); ++i) {
            ICircuitElementNode* t = n->elementNode(i);
            if (!t || !elements.contains(t->parentElement()))
                return QStringLiteral("node %1 holds a terminal of no element of the circuit").arg(n->nodeName());
            joined[t->parentElement()].insert(item);
        }
    }
    for (ICircuitElement* e : qAsConst(elements)) {
        CCircuitEditorElementItem* item = canvas->elementItem(e);
        if (!item || item->element() != e)
            return QStringLiteral("element %1 has no item of its own").arg(e->elementCaption());
        if (item->nodeItems().size() != e->elementNodeNames().size())
            return QStringLiteral("element %1 shows %2 terminals of %3")
                .arg(e->elementCaption())
                .arg(item->nodeItems().size())
                .arg(e->elementNodeNames().size());
        QSet<CCircuitEditorNodeItem*> drawn;
        for (int i = 0; i < item->circuitNodeItemCount(); ++i)
            drawn.insert(item->circuitNodeItem(i));
        if (drawn != joined.value(e))
            return QStringLiteral("element %1 is drawn with %2 wires but joined by %3")
                .arg(e->elementCaption())
                .arg(drawn.size())
                .arg(joined.value(e).size());
    }
    // Nothing kept by the canvas outlives its item.
    const QList<QGraphicsItem*> kept = canvas->groupSelection()->itemList() + canvas->groupSelection()->pastedItemList();
    for (QGraphicsItem* item : kept)
        if (!inScene.contains(item))
            return QStringLiteral("the selection keeps an item that is gone");
    if (CSelectionRectangleItem* r = canvas->selectionRectangle())
        for (QGraphicsItem* item : r->itemList())
            if (!inScene.contains(item))
                return QStringLiteral("the group rectangle keeps an item that is gone");
    return QString();
}
} // namespace CanvasAgreement
