#pragma once
// A terminal of an element: a plain object owned by its element.
#include <ICircuitElement.h>

class CCircuitElementNode : virtual public ICircuitElementNode
{
public:
    CCircuitElementNode() = default;
    CCircuitElementNode(const QString& name, const QString& type, const QPointF& point,
                        const QColor& color = QColor());
    ~CCircuitElementNode() override = default;

    // IQueryable
    bool queryInterface(const QString& name, void** out) override;
    bool destroySelf() override;

    // ICircuitElementNode
    bool isValid() override;
    ICircuitElement* parentElement() override;
    QString nodeName() override;
    QString nodeType() override;
    QPointF nodePoint() override;
    QColor nodeColor() override;

    void setParentElement(ICircuitElement* element);
    void setNodeName(const QString& name);
    void setNodeType(const QString& type);
    // Sets both the current point and the symbol point.
    void setNodePoint(const QPointF& point);
    // The current point only (the element derives it from the symbol point on a flip).
    void setCurrentPoint(const QPointF& point);
    QPointF symbolPoint() const;
    void setNodeColor(const QColor& color);

    // The last listing of joined terminals (a circuit's, see CCircuit::isCircuitNode)
    // that found this one in a listed node; 0 for none.
    quint64 joinedMark = 0;

private:
    ICircuitElement* m_parent = nullptr;
    QString m_name;
    QString m_type;
    QPointF m_point;
    QColor m_color;
    QPointF m_symbolPoint;
};
