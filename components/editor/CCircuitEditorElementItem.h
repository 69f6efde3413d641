#pragma once
// The canvas item of one placed element: its symbol (SVG drawing or picture)
// rotated and mirrored as the element says, one terminal item per terminal, and the
// node items attached to its terminals. Moves are recorded on the canvas undo stack;
// a dropped element joins the terminals and wires it lands on.
#include <QGraphicsRectItem>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QVector>

class QSvgRenderer;
class CCircuitEditor;
class CCircuitEditorElementNodeItem;
class CCircuitEditorNodeItem;
class ICircuitElement;
class ICircuitElementNode;
class CCircuitElementPropertyTextBox;

class CCircuitEditorElementItem : public QObject, public QGraphicsRectItem
{
    Q_OBJECT

public:
    enum { Type = 10001 };

    explicit CCircuitEditorElementItem(CCircuitEditor* editor);
    ~CCircuitEditorElementItem() override;

    int type() const override { return Type; }

    void setElement(ICircuitElement* element);
    ICircuitElement* element() const;
    CCircuitEditor* circuitEditor() const;
    // The tool tip, made when it is shown (CCircuitEditorScene::toolTipOf).
    QString toolTipText() const;

    void addCircuitNodeItem(CCircuitEditorNodeItem* item);
    void removeCircuitNodeItem(CCircuitEditorNodeItem* item);
    // Lets go of the node items without telling them: every item of the canvas is going.
    void forgetCircuitNodeItems() { m_circuitNodeItems = QList<CCircuitEditorNodeItem*>(); }
    void updateCircuitNodes();
    int circuitNodeItemCount() const;
    CCircuitEditorNodeItem* circuitNodeItem(int index) const;

    // The terminals' items, made on the first call (see makeNodeItems).
    CCircuitEditorElementNodeItem* nodeItem(ICircuitElementNode* terminal) const;
    CCircuitEditorElementNodeItem* nodeItem(const QString& name) const;
    QList<CCircuitEditorElementNodeItem*> nodeItems() const;
    // The terminals in the order of their names and where they stand in the item's
    // coordinates, without making their items.
    int terminalCount() const { return m_terminals.count(); }
    ICircuitElementNode* terminal(int index) const { return m_terminals.at(index).node; }
    QPointF terminalPos(int index) const { return m_terminals.at(index).pos; }
    // The terminal's place in that order (-1: not the element's).
    int terminalIndex(ICircuitElementNode* terminal) const;
    // A large drawing makes the terminals' items only where they are needed: for the
    // pointer near them, a connection, a search under a point. The item paints the dots.
    void makeNodeItems() const;
    bool hasNodeItems() const { return !m_nodeItems.isEmpty(); }

    // Movable while the canvas moves items itself or no wire is attached.
    bool isMovable() const;
    void setCursor2(const QCursor& cursor);

    // ---- Property boxes (CCircuitEditorElementItemBoxes.cpp): owned, in creation
    // order. Every call queues one updatePropertyTextBoxTextFormats().
    QList<CCircuitElementPropertyTextBox*>& propertyTextBoxList();
    // The same list, without refreshing the boxes' text formats.
    const QList<CCircuitElementPropertyTextBox*>& propertyTextBoxes() const { return m_propertyTextBoxes; }
    // ---- end of property boxes

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // The symbol's rectangle with room for terminal dots on its edges.
    QRectF boundingRect() const override;
    // That with each terminal's sensitive square, a grid step wide, whether or not its
    // item is made: what Zoom to Fit and a picture take in.
    QRectF shownRect() const;

signals:
    // The displacement of a position change about to take effect.
    void moved(QPointF dp);

public slots:
    // The symbol and terminals again from the element.
    void reloadElement();
    // ---- Help and study view
    // Opens the element's help document (the editor component names it).
    void showHelpFile();
    // Shows the internal circuit of a subcircuit element in a modal study dialog.
    void studySubCircuit();
    // ---- end of help and study view
    // ---- Property boxes
    void createElementPropertyTextBoxesForDisplayProperties();
    void createElementPropertyTextBoxForCaptionProperty();
    void updatePropertyTextBoxTextFormats();
    // ---- end of property boxes

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    void moveBy(const QPointF& offset);
    // The symbol with its terminal dots, in the painter's coordinates.
    void paintSymbol(QPainter* painter) const;
    // Blits the symbol from pictures shared by every item of the same look; false
    // where a picture does not serve (a printer, a slanted view, a huge zoom).
    bool blitSymbol(QPainter* painter) const;
    void connectDroppedTerminals();

    CCircuitEditor* m_editor;
    ICircuitElement* m_element = nullptr;
    QPointer<QObject> m_elementObject;
    QSvgRenderer* m_svgRenderer = nullptr;
    QPixmap m_pixmap;
    int m_look = -1; // the symbol's identity in the shared pictures
    struct LookSource // what m_look of a drawing was made from
    {
        const void* desc = nullptr;
        const void* renderer = nullptr;
        QRectF box;
        QPointF hotspot;
    } m_lookSource;
    QRectF m_bounds;
    // In the order of their terminals' names; an element has a few.
    struct Terminal
    {
        ICircuitElementNode* node;
        QPointF pos;
        int look;
    };
    QVector<Terminal> m_terminals;
    // The terminals' items in the same order once made, else empty.
    mutable QVector<CCircuitEditorElementNodeItem*> m_nodeItems;
    void deleteNodeItems();
    QList<CCircuitEditorNodeItem*> m_circuitNodeItems;
    bool m_positionChanged = false;
    bool m_hovered = false; // the pointer is over the item
    QPointF m_pressPos;
    QPointF m_releasePos;
    // ---- Property boxes
    CCircuitElementPropertyTextBox* newPropertyBox(const QString& propertyName);
    void setPropertyBoxBackground(const QColor& color);
    void deletePropertyBoxes();
    QList<CCircuitElementPropertyTextBox*> m_propertyTextBoxes;
    // ---- end of property boxes
};
