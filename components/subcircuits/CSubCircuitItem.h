#pragma once
// The symbol box of the symbol designer: a rectangle in grid points, centred on the
// origin, filled with the subcircuit colour and showing a picture. Ports live on the
// band within 5 units of its outline.
#include <QAbstractGraphicsShapeItem>
#include <QList>
#include <QPainterPath>
#include <QPixmap>

class CSubCircuitNodeItem;
class ICircuit;
class ICircuitEditor;
class ICircuitElementNode;
class ICircuitNode;
struct DragInfo;

class CSubCircuitItem : public QAbstractGraphicsShapeItem
{
public:
    enum PixmapAlignment { ZoomFit = 0, Center = 1 };

    explicit CSubCircuitItem(QGraphicsItem* parent = nullptr);
    ~CSubCircuitItem() override;

    // Changing the rectangle deletes every port.
    void setRect(const QRectF& rect);
    QRectF rect() const { return m_rect; }
    QPainterPath portBand() const { return m_band; }

    // A null picture stands for the default picture.
    void setPixmap(const QPixmap& pixmap);
    QPixmap pixmap() const { return m_pixmap; }
    static QPixmap defaultPixmap();
    void setPixmapAlignment(PixmapAlignment alignment);
    PixmapAlignment pixmapAlignment() const { return m_alignment; }

    // A port position on the band: edges snap, the free coordinate goes to the grid;
    // (0, 0) off the band.
    QPointF snapToGrid(const QPointF& pos) const;

    void setCircuitEditor(ICircuitEditor* editor) { m_editor = editor; }
    ICircuitEditor* circuitEditor() const { return m_editor; }
    // The circuit the editor shows, or null.
    ICircuit* circuit() const;

    void addSubCircuitNodeItem(CSubCircuitNodeItem* port);
    // Takes the port off the box and deletes it after the current event.
    void removeSubCircuitNodeItem(CSubCircuitNodeItem* port);
    QList<CSubCircuitNodeItem*> subCircuitNodeItems() const { return m_ports; }
    // Whether another port than 'except' has that current name.
    bool hasPortNamed(const QString& name, const CSubCircuitNodeItem* except) const;

    // The first port of that terminal or node flashes.
    void highlight(ICircuitElementNode* terminal);
    void highlight(ICircuitNode* node);

    // A drop of a live payload at a position on the band: the new port, last in the
    // list (an earlier port of the same payload goes). Null when refused.
    CSubCircuitNodeItem* dropPayload(const DragInfo& info, const QPointF& pos);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    void dragOver(QGraphicsSceneDragDropEvent* event);

    QPixmap m_pixmap;
    PixmapAlignment m_alignment = ZoomFit;
    ICircuitEditor* m_editor = nullptr;
    QRectF m_rect;
    QPainterPath m_band;
    QList<CSubCircuitNodeItem*> m_ports;
};
