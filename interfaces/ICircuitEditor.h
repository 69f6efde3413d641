#pragma once
// Faces of the schematic editor's canvas that other components use.
//
// ICircuitEditorExt maps the canvas's graphics items to circuit objects and back.
// Its container object is the canvas: a QGraphicsView with the Qt property
// "ReadOnly" (bool), which blocks editing by mouse, keys and menus while true.
#include <IContainer.h>

class QGraphicsItem;
class ICircuitElement;
class ICircuitElementNode;
class ICircuitNode;

class ICircuitEditorExt : virtual public IContainer
{
public:
    // 1 element item, 2 terminal item, 3 node item, 0 any other item or null.
    virtual int typeOfItem(QGraphicsItem* item) const = 0;
    // The circuit object of an item of the matching kind; null for any other item.
    virtual ICircuitElement* elementFromItem(QGraphicsItem* item) const = 0;
    virtual ICircuitElementNode* elementNodeFromItem(QGraphicsItem* item) const = 0;
    virtual ICircuitNode* circuitNodeFromItem(QGraphicsItem* item) const = 0;
    // The item showing a circuit object, or null.
    virtual QGraphicsItem* itemFor(ICircuitElement* element) = 0;
    virtual QGraphicsItem* itemFor(ICircuitElementNode* terminal) = 0;
    virtual QGraphicsItem* itemFor(ICircuitNode* node) = 0;
};

Q_DECLARE_INTERFACE(ICircuitEditorExt, "com.halvorix.ICircuitEditorExt/1.0")
