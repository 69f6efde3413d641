#pragma once
// The symbol designer: a view of one symbol box onto which terminals dragged from the
// circuit preview are dropped as ports. Writes the symbol section of a subcircuit file.
#include <CZoomableGraphicsView.h>

#include <QDomDocument>
#include <QDomElement>
#include <QPair>

class CSubCircuitItem;
class ICircuitEditor;
class ICircuitElementNode;
class ICircuitNode;
class QGraphicsScene;

class CSubCircuitEditor : public CZoomableGraphicsView
{
    Q_OBJECT

public:
    explicit CSubCircuitEditor(QWidget* parent = nullptr);
    ~CSubCircuitEditor() override;

    void setCircuitEditor(ICircuitEditor* editor);
    ICircuitEditor* circuitEditor() const { return m_editor; }
    CSubCircuitItem* subCircuitItem() const { return m_item; }
    double gridSize() const { return m_gridSize; }

    // The box size in grid points, width first; odd counts go up to the next even one.
    void setSubCircuitItemSize(const QPair<int, int>& size);
    QPair<int, int> subCircuitItemSize() const;

    // Writes "Nodes" into parent, and "Pixmap" and "Dimensions" into the document's root.
    void saveSubCircuitInfo(QDomDocument document, QDomElement parent);
    // The picture as written: 32-bit ARGB, at most 2048 pixels each way.
    QImage storedImage() const;

    QSize sizeHint() const override;
    QRectF boundingRect() const override;
    bool canBeginPan(const QPoint& pos) const override;

public slots:
    void showResizeDialog();
    void showPixmapDialog();
    void highlight(ICircuitElementNode* terminal);
    void highlight(ICircuitNode* node);

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
    QGraphicsScene* m_scene;
    double m_gridSize = 10;
    CSubCircuitItem* m_item;
    ICircuitEditor* m_editor = nullptr;
};
