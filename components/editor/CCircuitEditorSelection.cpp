#include "CCircuitEditorSelection.h"

#include "CCircuitEditor.h"
#include "CCircuitEditorElementItem.h"
#include "CCircuitEditorNodeItem.h"

#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>

#include <QGraphicsScene>

namespace
{
const int TextBoxType = 10005;
}

CCircuitEditorSelection::CCircuitEditorSelection(CCircuitEditor* editor) : m_editor(editor) {}

CCircuitEditorSelection::~CCircuitEditorSelection() = default;

void CCircuitEditorSelection::reset()
{
    m_elements.clear();
    m_items.clear();
}

void CCircuitEditorSelection::initFromSelectionRect(const QRectF& rect)
{
    reset();
    if (!m_editor)
        return;
    const QList<QGraphicsItem*> hits = m_editor->graphicsScene()->items(rect, Qt::IntersectsItemShape);
    for (QGraphicsItem* item : hits) {
        if (item->type() != CCircuitEditorElementItem::Type)
            continue;
        ICircuitElement* e = static_cast<CCircuitEditorElementItem*>(item)->element();
        if (!e || m_elements.contains(e))
            continue;
        m_elements.append(e);
        m_items.append(item);
    }
    for (QGraphicsItem* item : hits) {
        if (item->type() != CCircuitEditorNodeItem::Type)
            continue;
        ICircuitNode* node = static_cast<CCircuitEditorNodeItem*>(item)->circuitNode();
        if (!node)
            continue;
        bool all = true;
        for (int i = 0; i < node->elementNodeCount() && all; ++i) {
            ICircuitElementNode* t = node->elementNode(i);
            all = t && m_elements.contains(t->parentElement());
        }
        if (all)
            m_items.append(item);
    }
    for (QGraphicsItem* item : hits)
        if (item->type() == TextBoxType && !m_items.contains(item))
            m_items.append(item);
}

void CCircuitEditorSelection::initFromItem(QGraphicsItem* item)
{
    reset();
    if (!item)
        return;
    if (item->type() == CCircuitEditorElementItem::Type) {
        if (ICircuitElement* e = static_cast<CCircuitEditorElementItem*>(item)->element()) {
            m_elements.append(e);
            m_items.append(item);
        }
    } else if (item->type() == TextBoxType) {
        m_items.append(item);
    }
}

void CCircuitEditorSelection::erase()
{
    // Each removal resets this selection through the canvas: work on a copy.
    const QList<ICircuitElement*> elements = m_elements;
    for (ICircuitElement* e : elements)
        if (m_editor && m_editor->elementItem(e))
            if (ICircuit* c = e->parentCircuit())
                c->removeElement(e);
    reset();
}

void CCircuitEditorSelection::forgetItem(QGraphicsItem* item)
{
    const int i = m_items.indexOf(item);
    if (i < 0)
        return;
    m_items.removeAt(i);
    if (item->type() == CCircuitEditorElementItem::Type)
        m_elements.removeAll(static_cast<CCircuitEditorElementItem*>(item)->element());
}
