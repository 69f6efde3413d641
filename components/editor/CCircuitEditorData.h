#pragma once
// The canvas's own state, shared by the sources of CCircuitEditor.
#include "CCircuitEditor.h"
#include "CCircuitEditorCmds.h"
#include "CanvasRelay.h"

#include <IPropertyEditor.h>
#include <WireRouting.h>

#include <QColor>
#include <QDir>
#include <QHash>
#include <QPointer>
#include <QSet>

class CanvasLayers;

class CCircuitEditorData
{
public:
    explicit CCircuitEditorData(CCircuitEditor* c) : canvas(c) {}

    IPropertyEditor* propertyEditor = nullptr;
    IElementExplorer* elementExplorer = nullptr;
    CCircuitEditorScene* scene = nullptr;
    CCircuitEditor* canvas;
    ICircuitSolver* circuitSolver = nullptr;
    ICircuit* circuit = nullptr;
    ICircuitElementFactory* elementFactory = nullptr;
    IXmlUtils* xmlUtils = nullptr;
    IMathUtils* mathUtils = nullptr;
    IQObjectLoadSave* loadSave = nullptr;
    int gridSize = 10;
    QColor gridColor = QColor(230, 230, 230);
    QColor crosshairColor;
    int darkGridColorPercent = 100;
    QColor backgroundColor = Qt::white;
    bool gridShown = true;
    QString gridLineType;
    QString gridType;
    int textBoxDefaultWidth = -1;
    int textBoxDefaultHeight = -1;
    CCircuitEditor::Mode mode = CCircuitEditor::EditMode;
    CUndoRedoStack* undoStack = nullptr;
    QPointer<QObject> objectShown;
    mutable QLabel* statusLabel = nullptr;
    QHash<ICircuitElement*, CCircuitEditorElementItem*> elementItems;
    QHash<ICircuitNode*, CCircuitEditorNodeItem*> nodeItems;
    bool nodeSelectionGuard = false;
    QGraphicsItem* connectionStart = nullptr;
    QGraphicsItem* connectionEnd = nullptr;
    CManualConnectorLineItem* manualLine = nullptr;
    QString defaultPSPath = QDir::homePath();
    IClipboard* clipboard = nullptr;
    IClipboardWidget* clipboardWidget = nullptr;
    CSelectionRectangleItem* selectionRect = nullptr;
    CCircuitEditorSelection* selection = nullptr;
    QPointF highlightedGridPoint;
    bool gridPointHighlight = false;
    bool internalMove = false;
    bool readOnly = false;
    // Node items to reroute once the program's own move ends.
    QSet<CCircuitEditorNodeItem*> pendingNodes;
    CCircuitNodeStateLog nodeLog{[this]() { return circuit; }};
    // Element items to reload once a paste or a load ends.
    bool holdReloads = false;
    QSet<CCircuitEditorElementItem*> heldReloads;
    bool ownsScene = false;
    CanvasLayers* layers = nullptr;
    bool modifiedPending = false;
    // Carries the signals of the element and node objects shown (CanvasRelay.h).
    CanvasRelay* relay = nullptr;
    void unwatch(QObject* o)
    {
        if (relay)
            relay->unwatch(o);
    }
    void elementChanged(ICircuitElement* element);
    void nodeChanged(ICircuitNode* node);
    CCircuitEditorInteraction* interaction = nullptr;

    QPointF gridPoint(const QPointF& p) const { return WireRouting::gridPoint(p, gridSize); }

    bool shows(QObject* object) const { return propertyEditor && object && propertyEditor->object() == object; }
    void connectCircuit();
    void terminalJoinedOrLeft(QObject* sender, ICircuitElementNode* terminal, bool joined);
    void highlightItem(QGraphicsItem* item);
    // Takes every item away. Unless the circuit's objects are going too (their
    // connections then go with them), the canvas stops following them.
    void removeAllItems(bool objectsGoing = false);
    // The relay lets go of every object left.
    void dropRelays();
    bool clearing = false;
    CCircuitEditorElementItem* makeElementItem(ICircuitElement* element, const QPointF& pos = QPointF());
    CCircuitEditorNodeItem* makeNodeItem(ICircuitNode* node);
};
