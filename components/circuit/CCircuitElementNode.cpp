/*
 * Keeps what one terminal knows about itself: name, type, colour, owning element and two
 * positions. The symbol point is its place in the unturned symbol, the current point the place it
 * has now. The owner is a plain pointer set after construction, and a terminal without one is not
 * valid.
 */
#include "CCircuitElementNode.h"

CCircuitElementNode::CCircuitElementNode(const QString& name, const QString& type, const QPointF& point,
                                         const QColor& color)
    : m_name(name), m_type(type), m_point(point), m_color(color), m_symbolPoint(point)
{
}

bool CCircuitElementNode::queryInterface(const QString& name, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    // The interface goes out through a cast because, with virtual inheritance, its address may
    // differ from that of this object. A name other than these two leaves null in out.
    if (name == QLatin1String("CCircuitElementNode"))
        *out = this;
    else if (name == QLatin1String("ICircuitElementNode"))
        *out = static_cast<ICircuitElementNode*>(this);
    return *out != nullptr;
}

bool CCircuitElementNode::destroySelf()
{
    delete this;
    return true;
}

bool CCircuitElementNode::isValid() { return m_parent != nullptr; }
ICircuitElement* CCircuitElementNode::parentElement() { return m_parent; }
QString CCircuitElementNode::nodeName() { return m_name; }
QString CCircuitElementNode::nodeType() { return m_type; }
QPointF CCircuitElementNode::nodePoint() { return m_point; }
QColor CCircuitElementNode::nodeColor() { return m_color; }
void CCircuitElementNode::setParentElement(ICircuitElement* element) { m_parent = element; }
void CCircuitElementNode::setNodeName(const QString& name) { m_name = name; }
void CCircuitElementNode::setNodeType(const QString& type) { m_type = type; }

void CCircuitElementNode::setNodePoint(const QPointF& point)
{
    // Both points move together, so a later flip starts from the new place. After setNodePoint(10,
    // 5) and setCurrentPoint(-10, 5), symbolPoint() still answers (10, 5).
    m_point = point;
    m_symbolPoint = point;
}

void CCircuitElementNode::setCurrentPoint(const QPointF& point) { m_point = point; }
QPointF CCircuitElementNode::symbolPoint() const { return m_symbolPoint; }
void CCircuitElementNode::setNodeColor(const QColor& color) { m_color = color; }
