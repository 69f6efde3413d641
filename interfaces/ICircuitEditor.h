#pragma once
// Faces of the schematic editor's canvas that other components use. The container
// object of each is the canvas: a QGraphicsView with the Qt property "ReadOnly"
// (bool), which blocks editing by mouse, keys and menus while true. Signals listed
// here are Qt signals of the canvas (connect them on containerObject()).
#include <IContainer.h>

#include <QPoint>
#include <QString>
#include <Qt>

class QGraphicsItem;
class QGraphicsScene;
class QGraphicsView;
class QMenu;
class ICanvas;
class ICircuit;
class ICircuitElement;
class ICircuitElementFactory;
class ICircuitElementNode;
class ICircuitNode;
class ICircuitSolver;
class IClipboard;
class IClipboardWidget;
class IElementExplorer;
class IMathUtils;
class IPropertyEditor;
class IQObjectLoadSave;
class IXmlUtils;

// The drawing surface: view, scene, zoom and undo.
class ICanvas : virtual public IContainer
{
public:
    virtual QGraphicsView* graphicsView() = 0;
    // The live scene of every element, terminal, wire and box item.
    virtual QGraphicsScene* graphicsScene() = 0;
    virtual void setZoomLevel(int zoomLevel) = 0; // does nothing
    virtual void zoomIn() = 0;
    virtual void zoomOut() = 0;
    virtual void zoomFull() = 0; // does nothing
    virtual void zoomOne() = 0;
    virtual void zoomFit() = 0;
    // Moves the drawing to the scene origin.
    virtual void bringToCenter() = 0;
    // Empties the canvas (and its circuit).
    virtual void clear() = 0;
    // Snaps every element item to the grid.
    virtual void snapToGrid() = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;

    // signals
    virtual void zoomLevelChanged(int zl) = 0;
    virtual void zoomScaleChanged(double zs) = 0;
    virtual void canvasClickEvent(ICanvas* canvas, QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers mod) = 0;
    virtual void canvasDoubleClickEvent(ICanvas* canvas, QPoint pos, Qt::MouseButton button,
                                        Qt::KeyboardModifiers mod) = 0;
    virtual void canvasContextMenuEvent(ICanvas* canvas, QMenu* menu, Qt::KeyboardModifiers mod) = 0;
    virtual void canUndoChanged(bool val) = 0;
    virtual void canRedoChanged(bool val) = 0;
};

// The schematic editor seen from other components: its canvas, highlighting, and the
// events of the items that show elements and nodes.
class ICircuitEditor : virtual public IContainer
{
public:
    virtual ICanvas* canvas() = 0;
    // Writes the circuit's elements and nodes to a circuit document (*.ckt), replacing
    // the file; false, with a box, when it cannot be written (the old file stays).
    virtual bool save(const QString& fileName) = 0;
    // Replaces the circuit with the one in a circuit document; false, with a box and
    // the circuit unchanged, when the file cannot be read or is no circuit document.
    virtual bool load(const QString& fileName) = 0;
    // Make the item of that node, element or terminal the highlighted item (nothing
    // when it has none); unhighlight() clears the highlight and the scene's selection.
    virtual void highlight(ICircuitNode* node) = 0;
    virtual void highlight(ICircuitElement* element) = 0;
    virtual void highlight(ICircuitElementNode* terminal) = 0;
    virtual void unhighlight() = 0;

    // signals
    virtual void elementClickEvent(ICircuitElement* element, QPoint pos, Qt::MouseButton button,
                                   Qt::KeyboardModifiers mod) = 0;
    virtual void elementDoubleClickEvent(ICircuitElement* element, QPoint pos, Qt::MouseButton button,
                                         Qt::KeyboardModifiers mod) = 0;
    virtual void elementContextMenuEvent(ICircuitElement* element, QMenu* menu, Qt::KeyboardModifiers mod) = 0;
    virtual void nodeClickEvent(ICircuitNode* node, QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers mod) = 0;
    virtual void nodeDoubleClickEvent(ICircuitNode* node, QPoint pos, Qt::MouseButton button,
                                      Qt::KeyboardModifiers mod) = 0;
    virtual void nodeContextMenuEvent(ICircuitNode* node, QMenu* menu, Qt::KeyboardModifiers mod) = 0;
    virtual void elementSelected(ICircuitElement* element) = 0;
    virtual void elementUnselected(ICircuitElement* element) = 0;
    virtual void nodeSelected(ICircuitNode* node) = 0;
    virtual void nodeUnselected(ICircuitNode* node) = 0;
};

// Maps the canvas's graphics items to circuit objects and back.
class ICircuitEditorExt : virtual public IContainer
{
public:
    // 1 element item, 2 terminal item, 3 node item, 0 any other item or null.
    virtual int typeOfItem(QGraphicsItem* item) const = 0;
    // The circuit object of an item of the matching kind; null for any other item.
    virtual ICircuitElement* elementFromItem(QGraphicsItem* item) const = 0;
    virtual ICircuitElementNode* elementNodeFromItem(QGraphicsItem* item) const = 0;
    virtual ICircuitNode* circuitNodeFromItem(QGraphicsItem* item) const = 0;
    // The item showing a circuit object, or null. An element item's boundingRect()
    // covers the symbol; a node item's shape() is its wires widened by a stroker.
    virtual QGraphicsItem* itemFor(ICircuitElement* element) = 0;
    virtual QGraphicsItem* itemFor(ICircuitElementNode* terminal) = 0;
    virtual QGraphicsItem* itemFor(ICircuitNode* node) = 0;
};

// The services the canvas works with (none owned) and its read-only flag.
class ICircuitEditorExt2 : virtual public IContainer
{
public:
    virtual void setQObjectLoadSave(IQObjectLoadSave* loadSave) = 0;
    virtual IQObjectLoadSave* qobjectLoadSave() const = 0;
    virtual void setMathUtils(IMathUtils* mathUtils) = 0;
    virtual IMathUtils* mathUtils() const = 0;
    virtual void setClipboard(IClipboard* clipboard) = 0;
    virtual IClipboard* clipboard() const = 0;
    virtual void setClipboardWidget(IClipboardWidget* widget) = 0;
    virtual IClipboardWidget* clipboardWidget() const = 0;
    virtual void setPropertyEditor(IPropertyEditor* editor) = 0;
    virtual IPropertyEditor* propertyEditor() const = 0;
    // Binds the canvas to a solver's circuit (null: no circuit). The canvas follows
    // every change of that circuit until the next call.
    virtual void setCircuitSolver(ICircuitSolver* solver) = 0;
    virtual ICircuitSolver* circuitSolver() const = 0;
    // A still picture of a subcircuit element's internal circuit, with a do-nothing solver.
    virtual void setCircuit(ICircuit* circuit) = 0;
    virtual ICircuit* circuit() const = 0;
    virtual void setCircuitElementFactory(ICircuitElementFactory* factory) = 0;
    virtual ICircuitElementFactory* circuitElementFactory() const = 0;
    virtual void setElementExplorer(IElementExplorer* explorer) = 0;
    virtual IElementExplorer* elementExplorer() const = 0;
    virtual void setXmlUtils(IXmlUtils* xmlUtils) = 0;
    virtual IXmlUtils* xmlUtils() const = 0;
    virtual void setReadOnly(bool readOnly) = 0;
    virtual bool isReadOnly() const = 0;
};

Q_DECLARE_INTERFACE(ICanvas, "com.halvorix.ICanvas/1.0")
Q_DECLARE_INTERFACE(ICircuitEditor, "com.halvorix.ICircuitEditor/1.0")
Q_DECLARE_INTERFACE(ICircuitEditorExt, "com.halvorix.ICircuitEditorExt/1.0")
Q_DECLARE_INTERFACE(ICircuitEditorExt2, "com.halvorix.ICircuitEditorExt2/1.0")
