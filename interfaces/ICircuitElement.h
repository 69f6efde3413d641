#pragma once
// A placed element of a circuit, its terminals, comment and symbol.
//
// ICircuitElement, ICircuitElementEx and ICircuitElementComment are faces of the
// element's QObject (qt_metacast with their identifiers). ICircuitElementSymbol and
// ICircuitElementNode are plain queryable faces: reach a symbol with
// ICircuitElement::symbol() or a symbol loader, a terminal with elementNode().
//
// The identifier "com.halvorix.ICircuitElementSymbol/1.0" belongs to the symbol
// loader (ICircuitSolver.h): objects found by that string are cast to
// ICircuitElementSymbolLoader. ICircuitElementSymbol itself is never reached through
// qt_metacast, so it declares no identifier of its own.
#include <IContainer.h>

#include <QColor>
#include <QMetaType>
#include <QPixmap>
#include <QPointF>
#include <QString>
#include <QStringList>

class ICircuit;
class ICircuitNode;
class ICircuitElementNode;
class ICircuitElementSymbol;
class IElementDesc;
class QSvgRenderer;

// Shared types: an element's rotation and flip. The element class declares the same
// enumerations (same values) with its meta-object for its Qt properties "Rotation"
// and "Flip"; everyone else compares rotation() and flip() with these.
struct ElementOrientation
{
    enum ERotation
    {
        Zero = 0,
        Ninety = 1,
        OneEighty = 2,
        TwoSeventy = 3
    };
    enum EFlip
    {
        None = 0,
        Vertical = 1,
        Horizontal = 2
    };
};
typedef ElementOrientation::ERotation ERotation;
typedef ElementOrientation::EFlip EFlip;

class ICircuitElement : virtual public IContainer
{
public:
    virtual bool isValid() = 0;
    // The caption; elementName() and elementCaption() answer the same text.
    virtual QString elementName() = 0;
    virtual QString elementCaption() = 0;
    virtual void setElementCaption(QString caption) = 0;
    virtual ICircuit* parentCircuit() = 0;
    virtual ICircuitElementSymbol* symbol() = 0;
    virtual IElementDesc* elementDesc() = 0;
    // Terminal names in terminal-list order.
    virtual QStringList elementNodeNames() = 0;
    // The first terminal of that exact name, null when none.
    virtual ICircuitElementNode* elementNode(QString name) = 0;
    virtual int flip() = 0;     // EFlip
    virtual int rotation() = 0; // ERotation
    virtual void assignModel(QString name) = 0;
    virtual QString assignedModelName() = 0;

    // signals
    virtual void elementChanged() = 0;
    virtual void assignedModelChanged() = 0;
};

class ICircuitElementEx : virtual public IContainer
{
public:
    // Called by the circuit when it adds (circuit) or removes (null) the element.
    virtual void setParentCircuit(ICircuit* circuit) = 0;
};

class ICircuitElementComment : virtual public IContainer
{
public:
    virtual void setComment(QString comment) = 0;
    virtual QString comment() const = 0;
};

// An element symbol: picture (already mirrored by the element's flip), hotspot (the
// centre of the drawing relative to the element's origin) and SVG renderer (null for
// a picture symbol; owned by the circuit model). Symbols from a loader belong to the
// caller and are released with destroySelf(); an element's own symbol face deletes
// nothing on destroySelf().
class ICircuitElementSymbol : virtual public IQueryable
{
public:
    virtual QPixmap pixmap() = 0;
    virtual QPointF hotspot() = 0;
    virtual QSvgRenderer* svgRenderer() = 0;
};

// A terminal of an element. The name of the circuit node it sits on is the value of
// the element's "Nodes" property named like the terminal.
class ICircuitElementNode : virtual public IQueryable
{
public:
    virtual bool isValid() = 0;
    virtual ICircuitElement* parentElement() = 0;
    virtual QString nodeName() = 0;
    // Node-type letter: "e", "d", "t", "g", "p", "x" or "a".
    virtual QString nodeType() = 0;
    virtual QPointF nodePoint() = 0;
    virtual QColor nodeColor() = 0;
};

Q_DECLARE_METATYPE(ICircuitElement*)
Q_DECLARE_METATYPE(ICircuitElementNode*)

Q_DECLARE_INTERFACE(ICircuitElement, "com.halvorix.ICircuitElement/1.0")
Q_DECLARE_INTERFACE(ICircuitElementEx, "com.halvorix.ICircuitElementEx/1.0")
Q_DECLARE_INTERFACE(ICircuitElementComment, "com.halvorix.ICircuitElementComment/1.0")
