#pragma once
// The schematic canvas: a QGraphicsView on its own scene showing one circuit of the
// circuit model with element, terminal and node items. It follows every change of
// its circuit through the circuit's signals, snaps to its grid, zooms, and records
// its edits on its undo stack.
// Its sources: CCircuitEditor.cpp (scene, services, modes, helper items, clearing),
// CCircuitEditorFollow.cpp (following the circuit), CCircuitEditorGrid.cpp (grid, zoom,
// painting), CCircuitEditorConnections.cpp (connections, look-ups, highlighting), and
// the files named at the sections below; its state is CCircuitEditorData.h.
#include <ICanvasItemToolTips.h>
#include <ICircuitEditor.h>
#include <ICircuitEditorHistory.h>
#include <IProjectPart.h>
#include <IClipboard.h>

#include <CZoomableGraphicsView.h>

#include <QColor>
#include <functional>
#include <QGraphicsScene>
#include <QVariant>

class QLabel;
class CUndoRedoStack;
class CCircuitEditorData;
class CCircuitEditorElementItem;
class CCircuitEditorNodeItem;
class CCircuitEditorSelection;
class CSelectionRectangleItem;
class CManualConnectorLineItem;
class CCircuitEditorInteraction;
class CanvasLayers;
class ICircuitElementNode;
class CCircuitEditorTextBox;
class CCircuitEditorGlobaParamTextBox;
class CCircuitElementPropertyTextBox;
class CCircuitEditorBoxLists;
class CCircuitNodeStateLog;

class CCircuitEditorScene : public QGraphicsScene, virtual public ICanvasItemToolTips
{
    Q_OBJECT
    Q_INTERFACES(ICanvasItemToolTips)

public:
    explicit CCircuitEditorScene(QObject* parent = nullptr);
    ~CCircuitEditorScene() override;

    void setHighlightedItem(QGraphicsItem* item);
    QGraphicsItem* highlightedItem() const;
    // The item's tool tip: the canvas's own items make theirs when asked (a large circuit
    // would hold a text per item and terminal), others have theirs set.
    static QString toolTipOf(const QGraphicsItem* item);
    // The same, for those who know the scene alone (the end-to-end driver's map).
    QString itemToolTip(const QGraphicsItem* item) const override { return toolTipOf(item); }
    // The canvas says how its terminal items are made in an area.
    void setItemMaker(std::function<void(const QRectF&)> maker) { m_itemMaker = std::move(maker); }
    void makeItemsIn(const QRectF& area) override
    {
        if (m_itemMaker)
            m_itemMaker(area);
    }
    QObject* containerObject() override { return this; }

protected:
    bool event(QEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    // Shows the tool tip of the topmost item under the pointer that has one.
    void helpEvent(QGraphicsSceneHelpEvent* event) override;

private:
    QGraphicsItem* m_highlighted = nullptr;
    std::function<void(const QRectF&)> m_itemMaker;
};

class CCircuitEditor : public CZoomableGraphicsView,
                       virtual public ICanvas,
                       virtual public ICircuitEditor,
                       virtual public ICircuitEditorExt,
                       virtual public ICircuitEditorExt2,
                       virtual public IProjectPart,
                       virtual public ICircuitEditorHistory
{
    Q_OBJECT
    Q_INTERFACES(ICanvas ICircuitEditor ICircuitEditorExt ICircuitEditorExt2 IProjectPart ICircuitEditorHistory)
    Q_PROPERTY(int GridSize READ gridSize WRITE setGridSize)
    Q_PROPERTY(QColor GridColor READ gridColor WRITE setGridColor)
    Q_PROPERTY(int DarkGridColorPercent READ darkGridColorPercent WRITE setDarkGridColorPercent)
    Q_PROPERTY(QString DefaultPSPath READ defaultPSPath WRITE setDefaultPSPath)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)

public:
    enum Mode
    {
        EditMode = 0,
        OutVarSelectionMode = 1,
        ManualConnectionMode = 2
    };
    Q_ENUM(Mode)

    // ---- Capture: pictures of the scene (CCircuitEditorCapture.cpp)
    enum CaptureFormat
    {
        PostScript = 0,
        PDF = 1,
        JPEG = 2,
        PNG = 3,
        SVG = 4
    };
    Q_ENUM(CaptureFormat)
    // Asks for a file name and writes the picture; reports the outcome in a box.
    void captureTo(CaptureFormat format);

public slots:
    void captureToPS();
    void captureToPDF();
    void captureToJPG();
    void captureToPNG();
    void captureToSVG();
    void captureToClipboard();

public:
    // ---- end of capture

    explicit CCircuitEditor(QWidget* parent = nullptr);
    ~CCircuitEditor() override;

    // IContainer
    QObject* containerObject() override { return this; }

    // ICircuitEditorExt2
    void setQObjectLoadSave(IQObjectLoadSave* loadSave) override;
    IQObjectLoadSave* qobjectLoadSave() const override;
    void setMathUtils(IMathUtils* mathUtils) override;
    IMathUtils* mathUtils() const override;
    void setClipboard(IClipboard* clipboard) override;
    IClipboard* clipboard() const override;
    void setClipboardWidget(IClipboardWidget* widget) override;
    IClipboardWidget* clipboardWidget() const override;
    void setPropertyEditor(IPropertyEditor* editor) override;
    IPropertyEditor* propertyEditor() const override;
    void setCircuitSolver(ICircuitSolver* solver) override;
    ICircuitSolver* circuitSolver() const override;
    void setCircuit(ICircuit* circuit) override;
    ICircuit* circuit() const override;
    void setCircuitElementFactory(ICircuitElementFactory* factory) override;
    ICircuitElementFactory* circuitElementFactory() const override;
    void setElementExplorer(IElementExplorer* explorer) override;
    IElementExplorer* elementExplorer() const override;
    void setXmlUtils(IXmlUtils* xmlUtils) override;
    IXmlUtils* xmlUtils() const override;
    void setReadOnly(bool readOnly) override;
    bool isReadOnly() const override;

    // ICanvas
    QGraphicsView* graphicsView() override { return this; }
    QGraphicsScene* graphicsScene() override;

    // ICircuitEditor
    ICanvas* canvas() override { return this; }
    void highlight(ICircuitNode* node) override;
    void highlight(ICircuitElement* element) override;
    void highlight(ICircuitElementNode* terminal) override;
    void unhighlight() override;

    // ICircuitEditorExt
    int typeOfItem(QGraphicsItem* item) const override;
    ICircuitElement* elementFromItem(QGraphicsItem* item) const override;
    ICircuitElementNode* elementNodeFromItem(QGraphicsItem* item) const override;
    ICircuitNode* circuitNodeFromItem(QGraphicsItem* item) const override;
    QGraphicsItem* itemFor(ICircuitElement* element) override;
    QGraphicsItem* itemFor(ICircuitElementNode* terminal) override;
    QGraphicsItem* itemFor(ICircuitNode* node) override;

    // Qt properties
    int gridSize() const;
    void setGridSize(int size);
    QColor gridColor() const;
    void setGridColor(const QColor& color);
    int darkGridColorPercent() const;
    void setDarkGridColorPercent(int percent);
    QString defaultPSPath() const;
    void setDefaultPSPath(const QString& path);
    QColor crosshairColor() const;
    void setCrosshairColor(const QColor& color);
    QColor backgroundColor() const;

    // True while a wire is being drawn or a drag runs: items and terminals are held
    // until it ends, so the circuit must not be rebuilt meanwhile.
    bool holdsCircuitObjects() const override;
    // The steps of the undo history.
    int undoSteps() const override;
    Q_INVOKABLE void setGridColorRGB(int red, int green, int blue);
    Q_INVOKABLE void setBackgroundColorRGB(int red, int green, int blue);
    Q_INVOKABLE void setCrosshairColorRGB(int red, int green, int blue);
    Q_INVOKABLE void setEditorSize(int size);
    Q_INVOKABLE void setGridLineType(const QString& type);
    Q_INVOKABLE void setGridType(const QString& type);
    Q_INVOKABLE void setTextBoxDefaultSize(int width, int height);

    Mode mode() const;
    void setMode(Mode mode);
    bool isZoomToFit() const;
    // The grid is drawn (picture capture switches it off while it renders).
    void setGridShown(bool shown);
    bool isGridShown() const;

    // A label showing the grid column and row under the pointer; made on first call.
    QLabel* statusLabel() const;
    CUndoRedoStack* undoStack() const;
    CCircuitEditorSelection* groupSelection() const;

    QPointF snapToGrid(const QPointF& point) const;
    QRectF snapToGrid(const QRectF& rect) const;
    // Moves the item so that its first terminal lies on the nearest grid point.
    void snapToGrid(CCircuitEditorElementItem* item);
    void highlightGridPoint(const QPointF& point, bool on);
    bool isGridPointHighlighted() const;
    QPointF highlightedGridPoint() const;
    QRectF visibleItemsBoundingRect() const;

    CCircuitEditorElementItem* elementItem(ICircuitElement* element) const;
    CCircuitEditorNodeItem* nodeItem(ICircuitNode* node) const;
    QList<CCircuitEditorElementItem*> elementItems() const;
    QList<CCircuitEditorNodeItem*> nodeItems() const;

    // On while the program itself moves items (group moves, paste). Node items of
    // moved elements are rerouted once when it goes off.
    void setInternalMove(bool on);
    bool isInternalMove() const;
    void scheduleNodeUpdate(CCircuitEditorNodeItem* item);
    // While on, element items that their element asks to reload wait; each is reloaded
    // once when it goes off. The element factory checks each symbol file once while on.
    void holdElementReloads(bool on);
    // Reloads the item now, or once when the hold ends.
    void reloadElementItem(CCircuitEditorElementItem* item);
    // What the outermost edit step compares its nodes with; told of every node change.
    CCircuitNodeStateLog* nodeStateLog() const;
    // The node's drawing may have changed (the circuit's signals tell the rest).
    void noteNodeChanged(ICircuitNode* node);
    // Raises projectPartModified() once from the event loop, however often asked
    // (items may be in the middle of an event).
    void scheduleModified();

    // Joins two items (terminal/terminal, terminal/node, node/node) and records the
    // connection on the undo stack; the node joined, or null when refused. A terminal
    // that already sits in a node stands for that node (see connectionTarget).
    ICircuitNode* makeConnection(QGraphicsItem* first, QGraphicsItem* second);
    // What a wire to `item` joins: for a terminal item whose terminal already sits in a
    // node, that node's item (a new node would hold the terminal a second time); else item.
    QGraphicsItem* connectionTarget(QGraphicsItem* item) const;
    // The topmost item under a view point whose contains() holds there (the rubber
    // lines of wires being drawn left out).
    QGraphicsItem* itemAtViewPoint(const QPoint& viewPos);

    // The group rectangle with its fixed look, made on first use, set to rect and shown.
    CSelectionRectangleItem* showSelectionRectangle(const QRectF& rect);
    CSelectionRectangleItem* selectionRectangle() const;
    void deleteSelectionRectangle();
    // The hand-drawn wire of the manual connection mode: started at a first point.
    CManualConnectorLineItem* startManualConnectorLine(const QPointF& point);
    CManualConnectorLineItem* manualConnectorLine() const;
    void deleteManualConnectorLine();

    // Puts one of the canvas's own items (element, node item, box) into the scene, in a
    // holder of its stacking value, which the item has already (CanvasLayers.h).
    void placeItem(QGraphicsItem* item);
    CanvasLayers* canvasLayers() const;
    // Every item pointer the canvas keeps without owning it forgets this item.
    void forgetItem(QGraphicsItem* item);
    // The terminal items of the elements near a scene point or area are made (an
    // element item makes them only when asked, see makeNodeItems), so that a search of
    // the scene there finds them.
    void makeNodeItemsNear(const QPointF& point);
    void makeNodeItemsNear(const QRectF& area);

    void clearEditor();
    // On while clearEditor() deletes the items.
    bool isClearing() const;

    // ---- interaction (mouse, keys, menus, clipboard; CCircuitEditorInteraction.cpp)
    CCircuitEditorInteraction* interaction() const;
    QGraphicsItem* connectionStartItem() const;
    void setConnectionStartItem(QGraphicsItem* item);
    QGraphicsItem* connectionEndItem() const;
    void setConnectionEndItem(QGraphicsItem* item);
    void setObjectShown(QObject* object);
    // Which clipboard entry paste reads: -1 the newest, -2 the system clipboard.
    int pasteIndex() const;
    void setPasteIndex(int index);
    // The view's own handling, for the interaction to pass events on.
    void passMousePress(QMouseEvent* e) { CZoomableGraphicsView::mousePressEvent(e); }
    void passMouseMove(QMouseEvent* e) { CZoomableGraphicsView::mouseMoveEvent(e); }
    void passMouseRelease(QMouseEvent* e) { CZoomableGraphicsView::mouseReleaseEvent(e); }
    void passMouseDoubleClick(QMouseEvent* e) { QGraphicsView::mouseDoubleClickEvent(e); }
    void passKeyPress(QKeyEvent* e) { QGraphicsView::keyPressEvent(e); }
    void passContextMenu(QContextMenuEvent* e) { QGraphicsView::contextMenuEvent(e); }
    // ---- end interaction

    // Called by the items.
    void on_elementSelected(ICircuitElement* element);
    void on_circuitNodeSelected(ICircuitNode* node);

    // ---- Boxes: free text boxes, global-parameter boxes, element-property boxes
    // (CCircuitEditorBoxes.cpp). Each list takes a box once, becomes its QObject
    // parent and shows it while the text-box layer is visible.
    void addTextBox(CCircuitEditorTextBox* box);
    CCircuitEditorTextBox* addTextBox(const QRectF& rect);
    CCircuitEditorTextBox* addTextBox(const QPointF& pos);
    void removeTextBox(CCircuitEditorTextBox* box);
    int textBoxCount() const;
    CCircuitEditorTextBox* textBox(int index) const;
    void addGlobalParamTextBox(CCircuitEditorGlobaParamTextBox* box);
    CCircuitEditorGlobaParamTextBox* addGlobalParamTextBox(const QRectF& rect);
    CCircuitEditorGlobaParamTextBox* addGlobalParamTextBox(const QPointF& pos);
    void removeGlobalParamTextBox(CCircuitEditorGlobaParamTextBox* box);
    int globalParamTextBoxCount() const;
    CCircuitEditorGlobaParamTextBox* globalParamTextBox(int index) const;
    void addElementPropertyTextBox(CCircuitElementPropertyTextBox* box);
    CCircuitElementPropertyTextBox* addElementPropertyTextBox(const QRectF& rect);
    CCircuitElementPropertyTextBox* addElementPropertyTextBox(const QPointF& pos);
    void removeElementPropertyTextBox(CCircuitElementPropertyTextBox* box);
    int elementPropertyTextBoxCount() const;
    CCircuitElementPropertyTextBox* elementPropertyTextBox(int index) const;
    bool isTextBoxLayerVisible() const;
    QSizeF textBoxDefaultSize() const;
    void on_textBoxSelected(CCircuitEditorTextBox* box);
    // ---- end of boxes

    // ---- Persistence: project part and circuit documents (CCircuitEditorPersistence.cpp)
    QString projectPartID() override;
    bool newProjectPart() override;
    bool loadProjectPart(QDomDocument doc, QDomElement partElement) override;
    bool readProjectPart(QXmlStreamReader& xml) override;
    bool initializeProjectPart() override;
    bool saveProjectPart(QDomDocument doc, QDomElement partElement) override;
    bool writeProjectPart(Zef::XmlWriter& xml) override;
    bool closeProjectPart() override;
    QVector<Zef::RecordLimit> projectRecordLimits() override;
    // Writes a circuit document; false (with a box) when the file cannot be written.
    bool save(const QString& fileName) override;
    // Reads a circuit document; false (with a box) when it cannot be read or parsed,
    // and then the circuit is unchanged.
    bool load(const QString& fileName) override;
    // Reads a circuit document from text; errorText tells file position on failure.
    bool loadCircuitDocument(const QByteArray& data, QString* errorText = nullptr);
    QByteArray circuitDocument();
    // ---- end of persistence

public slots:
    void setZoomLevel(int zoomLevel) override;
    void zoomIn() override;
    void zoomOut() override;
    void zoomFull() override;
    void zoomOne() override;
    void zoomFit() override;
    void bringToCenter() override;
    void clear() override;
    void snapToGrid() override;
    void undo() override;
    void redo() override;
    void copy();
    void cut();
    void paste();
    void paste(const QPointF& point);
    void pasteFromClipboard();

protected slots:
    void on_scene_changed();
    void on_circuitNodeChanged();
    void on_circuitElementNodeAdded(ICircuitElementNode* terminal);
    void on_circuitElementNodeRemoved(ICircuitElementNode* terminal);
    void on_circuitElementChanged();
    void on_propertyValueChanged(QObject* object, QString name, QVariant oldValue, QVariant newValue);
    void on_elementAdded(ICircuitElement* element);
    void on_elementRemoved(ICircuitElement* element);
    void on_nodeAdded(ICircuitNode* node);
    void on_nodeRemoved(ICircuitNode* node);

public slots:
    void on_removeElementRequest(ICircuitElement* element);
    void on_removeNodeRequest(ICircuitNode* node);

protected slots:
    // A click on an entry of the clipboard widget: entries of the editor's context
    // become the ones paste reads (CCircuitEditorInteraction.cpp).
    void on_clipboardWidgetDataClicked(QString context, ClipboardData data, int index);

public slots:
    // ---- Boxes
    void setTextBoxLayerVisible(bool visible);
    void interactiveAddTextBox();

protected slots:
    // Global parameters of the circuit (CCircuitEditorBoxes.cpp).
    void on_addGlobalVariable();
    void on_removeGlobalVariable();
    void on_insertGlobalVarTextBox(QPointF pos);
    void on_editOutputVariables();
    // ---- end of boxes

protected slots:
    void on_elementChanged();

signals:
    // ICanvas
    void zoomLevelChanged(int zl) override;
    void zoomScaleChanged(double zs) override;
    void canvasClickEvent(ICanvas* canvas, QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers mod) override;
    void canvasDoubleClickEvent(ICanvas* canvas, QPoint pos, Qt::MouseButton button,
                                Qt::KeyboardModifiers mod) override;
    void canvasContextMenuEvent(ICanvas* canvas, QMenu* menu, Qt::KeyboardModifiers mod) override;
    void canUndoChanged(bool val) override;
    void canRedoChanged(bool val) override;
    // ICircuitEditor
    void elementClickEvent(ICircuitElement* element, QPoint pos, Qt::MouseButton button,
                           Qt::KeyboardModifiers mod) override;
    void elementDoubleClickEvent(ICircuitElement* element, QPoint pos, Qt::MouseButton button,
                                 Qt::KeyboardModifiers mod) override;
    void elementContextMenuEvent(ICircuitElement* element, QMenu* menu, Qt::KeyboardModifiers mod) override;
    void nodeClickEvent(ICircuitNode* node, QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers mod) override;
    void nodeDoubleClickEvent(ICircuitNode* node, QPoint pos, Qt::MouseButton button,
                              Qt::KeyboardModifiers mod) override;
    void nodeContextMenuEvent(ICircuitNode* node, QMenu* menu, Qt::KeyboardModifiers mod) override;
    void elementSelected(ICircuitElement* element) override;
    void elementUnselected(ICircuitElement* element) override;
    void nodeSelected(ICircuitNode* node) override;
    void nodeUnselected(ICircuitNode* node) override;
    // The circuit part changed.
    void projectPartModified() override;
    void editorModeChanged(CCircuitEditor::Mode mode);
    // Picks in output-variable selection mode.
    void outvarSelected(ICircuitElement* element, ICircuitElementNode* terminal);
    void outvarSelected(ICircuitNode* node);
    // An entry of the element's popup; ac when it was picked under "Output AC Variables".
    void outvarSelected(ICircuitElement* element, QString parameter, bool ac);
    // Declared for listeners; nothing raises it.
    void textBoxSelected(CCircuitEditorTextBox* textBox);

protected:
    bool event(QEvent* event) override;
    // Pointer events first make the terminal items under the pointer.
    bool viewportEvent(QEvent* event) override;
    // What zoomFit() shows: the items of the shown layers.
    QRectF boundingRect() const override;
    // Presses go to the canvas's own mouse handling, never to the view's panning.
    bool canBeginPan(const QPoint&) const override { return false; }
    // A region of a few strips far apart (a group's old and new place) is painted strip
    // by strip: the scene looks through the items in the bounds of what it paints.
    void paintEvent(QPaintEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class CCircuitEditorData;
    friend class CCircuitEditorInteraction; // reaches the global-parameter slots from the menu
    CCircuitEditorData* d;
    // ---- Boxes: the three lists, a QObject child made on first use.
    CCircuitEditorBoxLists* boxLists() const;
    void clearTextBoxes();
    void destroyBoxes();
    mutable CCircuitEditorBoxLists* m_boxLists = nullptr;
    // ---- end of boxes
    // ---- The study view (setCircuit): items made once for a circuit's elements and
    // nodes, at the places the project stored in its subcircuit document gives
    // (CCircuitEditorPersistence.cpp). They do not follow the circuit.
    void layOutStudy(ICircuit* circuit, const QDomDocument& subcircuitDocument);
    CCircuitEditorElementItem* addStillElementItem(ICircuitElement* element, const QPointF& pos);
    CCircuitEditorNodeItem* addStillNodeItem(ICircuitNode* node);
};
