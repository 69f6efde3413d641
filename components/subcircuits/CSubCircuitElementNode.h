#pragma once
// A port of a subcircuit element: to the outer circuit an ordinary terminal, bound
// to one terminal of one internal element, whose "Nodes" property it carries the
// outer node's name into.
#include <ICircuitElement.h>

#include <QDomElement>

class CSubCircuit;
class IEditableProperties;

class CSubCircuitElementNode : virtual public ICircuitElementNode
{
public:
    CSubCircuitElementNode();
    ~CSubCircuitElementNode() override;

    ICircuitElement* parentElementPtr = nullptr; // set by CSubCircuit::addElementNode
    QString name;
    QString type;
    QPointF position;
    QColor color;
    QPointF unflippedPosition;
    ICircuitElement* internalElement = nullptr;
    ICircuitElementNode* internalTerminal = nullptr;
    int nodesPropertyIndex = -1;

    bool isBound() const { return internalTerminal && nodesPropertyIndex >= 0; }

    // Makes the port of a "Node" entry of a subcircuit document's port list (name,
    // type, colour, position) and binds it to the internal element of its
    // "ElementID" in the element, when there is such an element. The caller adds it
    // with CSubCircuit::addElementNode. Null (and a warning) when "X" or "Y" is not a
    // finite number; with an element that has a picture, a far position is clamped to
    // the box the canvas draws around its centre (the picture less its blank margin).
    static CSubCircuitElementNode* fromDocument(CSubCircuit* element, const QDomElement& node);

    // The terminal of an internal element that a saved name ("ElementNodeOriginalName",
    // the element's saved caption, "_" and the terminal's name) stands for: the name
    // less the element's "__OriginalElementCaption__" (else its caption) and "_";
    // else its last "_"-part; else, with more than two parts, all but the first.
    // Null when none.
    static ICircuitElementNode* findTerminal(ICircuitElement* internal, const QString& savedName);
    // Index of the element's first property of group "Nodes" with that name, -1 when none.
    static int nodesPropertyOf(IEditableProperties* properties, const QString& terminalName);

    // The element's editable properties, null when it has none.
    static IEditableProperties* propertiesOf(ICircuitElement* element);
    // "Nodes": the group of the properties that hold terminals' node names.
    static const QString& nodesGroup();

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
};
