#pragma once
// The canvas item of one circuit node: its wires, one from each terminal to a common
// junction, routed with horizontal and vertical segments (or drawn by hand). The item
// stays at the scene origin, so its paths hold scene coordinates. The wires are
// rebuilt only when an end moves, and then only those of the moved ends unless the
// junction moves; the outline for picking is made when first asked. A wire that
// joins or leaves repaints only its own runs, and painting draws only the wires in
// the exposed rectangle.
#include <QColor>
#include <WireRouting.h>

#include <QGraphicsItem>
#include <QHash>
#include <QLineF>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QVector>

class CCircuitEditor;
class CCircuitEditorElementItem;
class CCircuitEditorElementNodeItem;

// A set of pointers in a short array while small, in a hash once large: most nodes
// join two or three terminals, a ground net may join thousands.
template <typename T>
class CompactPointerSet
{
public:
    bool contains(T* p) const { return m_large.isEmpty() ? m_small.contains(p) : m_large.contains(p); }
    void insert(T* p)
    {
        if (!m_large.isEmpty()) {
            m_large.insert(p);
        } else if (!m_small.contains(p)) {
            if (m_small.size() < SmallSize) {
                m_small.append(p);
                return;
            }
            for (T* q : qAsConst(m_small))
                m_large.insert(q);
            m_large.insert(p);
            m_small = QVector<T*>();
        }
    }
    void remove(T* p)
    {
        if (!m_large.isEmpty())
            m_large.remove(p);
        else
            m_small.removeOne(p);
    }
    void clear()
    {
        m_small = QVector<T*>();
        m_large = QSet<T*>();
    }
    QVector<T*> values() const { return m_large.isEmpty() ? m_small : m_large.values().toVector(); }

private:
    enum { SmallSize = 16 };
    QVector<T*> m_small;
    QSet<T*> m_large;
};
class ICircuitElementNode;
class ICircuitNode;

class CCircuitEditorNodeItem : public QGraphicsItem
{
public:
    enum { Type = 10003 };

    explicit CCircuitEditorNodeItem(CCircuitEditor* editor);
    ~CCircuitEditorNodeItem() override;

    int type() const override { return Type; }

    void setCircuitNode(ICircuitNode* node);
    // The node, or null once it is gone.
    ICircuitNode* circuitNode() const;
    // Routes every wire again from the terminals' places.
    void updateNode();
    // The element's terminals on the node may have moved: their wires follow, at the end
    // of the program's move with those of the other moved elements. Only the moved
    // terminals are located again, and only their wires are drawn again unless the
    // junction moves.
    void elementMoved(CCircuitEditorElementItem* item);
    // The wires of the elements that moved since the last routing follow them (a node
    // told of no move routes afresh).
    void followMoves();
    // A terminal joined or left the node: only its own wire is drawn or taken away,
    // unless the junction moves with it. The node's other terminals are where the last
    // routing found them (an element that moves reroutes its nodes).
    void terminalJoined(ICircuitElementNode* terminal);
    void terminalLeft(ICircuitElementNode* terminal);
    // The node announced a change: the wires follow only when the bend distance changed
    // (a join or leave reroutes through its own call).
    void nodeChanged();
    // The terminal is one of the node's, as the node's signals told.
    bool holdsTerminal(ICircuitElementNode* terminal) const { return m_members.contains(terminal); }
    // The tool tip, made when it is shown: the node's name.
    QString toolTipText() const;
    void setManuallyConnected(bool manual);
    bool isManuallyConnected() const { return m_manual; }
    // Adds a drawn path given in scene coordinates; with replace, the path becomes the wires.
    void addShape(const QPainterPath& path, bool replace);
    QPainterPath internalShape() const { return m_internalShape; }
    void moveNodeBy(double dx, double dy);
    QColor wireColor() const { return m_wireColor; }
    // Kept by the element items, so this item can detach from them without its node.
    void noteAttached(CCircuitEditorElementItem* item);
    void noteDetached(CCircuitEditorElementItem* item);
    // Lets go of the element items without telling them: every item of the canvas is going.
    void forgetElementItems()
    {
        m_attached.clear();
        m_moved.clear();
    }

    QRectF boundingRect() const override;
    // What the wires cover with their pen; a large net's bounds may keep a margin
    // beyond it for repainting.
    QRectF wireBounds() const;
    QPainterPath shape() const override;
    bool contains(const QPointF& point) const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // The wires inside an area (scene coordinates) drawn with the painter in scene
    // coordinates: an element whose picture hides what lies under it draws its own
    // wires over it, so that they reach its terminals.
    void paintOver(QPainter* painter, const QRectF& area) const;
    // The wires' colour and pen width as drawn now (a selected net's are darker and wider).
    QColor paintColor() const;
    int paintWidth() const;
    // The wires' straight runs (scene coordinates) when all are horizontal or vertical,
    // for drawing far out (CanvasFarWires.h); null otherwise.
    const QVector<QLineF>* farRuns() const;

    static bool lineContainsPoint(const QLineF& line, const QPointF& p);

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    // The same path in memory of its size: a path made element by element keeps room
    // for sixteen, and a large circuit keeps a path per node.
    static QPainterPath compactPath(const QPainterPath& path);
    void updateItemShape();
    void detachFromElements();
    // The terminal's point and leaving direction; false when it is not on the canvas.
    bool locate(ICircuitElementNode* terminal, WireRouting::Terminal* at) const;
    void locate(CCircuitEditorElementItem* e, int terminal, WireRouting::Terminal* at) const;
    // The wires drawn again from the located terminals to the junction; given the wires
    // drawn before, a large net repaints only those that changed.
    void drawWires(const QPainterPath* before = nullptr);
    bool repaintChangedWires(const QPainterPath& before, const QPainterPath& after);
    // The wire's place in m_wireTerminals (-1: it has none).
    int wireIndex(ICircuitElementNode* terminal) const;
    // Per wire, its first element in m_internalShape; false when the path is not one
    // subpath per wire.
    bool wireStarts() const;
    // The wires given by index drawn again from their ends, the others kept.
    void redrawWires(const QVector<int>& changed);
    void noteChanged();

    CCircuitEditor* m_editor;
    ICircuitNode* m_node = nullptr;
    QPointer<QObject> m_nodeObject;
    QColor m_wireColor;
    QPainterPath m_internalShape;
    QRectF m_bounds;
    mutable QPainterPath m_itemShape;
    mutable bool m_itemShapeValid = true;
    // Schedules a repaint of each straight run of a wire (a path in item coordinates):
    // a long bent wire repaints its runs, not the box around them.
    void repaintRuns(const QPainterPath& wire);
    // The wires' subpaths with their boxes, for drawing only those that show; made when
    // first drawn in part.
    struct Subpath
    {
        QRectF box;
        int first; // its elements in m_internalShape
        int end;
    };
    const QVector<Subpath>& subpaths() const;
    void strokeWires(QPainter* painter, const QRectF& area, double lod, const QColor& color, int width) const;
    void appendSubpaths(int firstElement) const;
    mutable QVector<Subpath> m_subpaths;
    mutable bool m_subpathsValid = false;
    // The straight runs of the wire for drawing far out; made when first drawn there.
    bool axisSegments() const;
    // The runs of the path's elements from the first one on added to the made runs.
    void appendRuns(int firstElement);
    mutable QVector<QLineF> m_segments;
    mutable int m_segmentsState = 0; // 0 not made, 1 all runs horizontal or vertical, 2 not so
    mutable bool m_rawRuns = false; // the runs as the path has them, not joined
    // A net of more wires keeps an index of them and its runs unjoined.
    enum { LargeNet = 16 };
    int m_bendDistance = 30;
    bool m_manual = false;
    // What the last routing drew: the located terminals in the node's order, the box
    // of their points, the junction, and the node's terminal count then (-1: none).
    QVector<ICircuitElementNode*> m_wireTerminals;
    QVector<WireRouting::Terminal> m_wireEnds;
    QRectF m_box;
    QPointF m_junction;
    int m_routedCount = -1;
    // The routed wires were moved with the node, as its elements should have been.
    bool m_translated = false;
    mutable QHash<ICircuitElementNode*, int> m_wireIndex; // made when first needed on a large node
    mutable bool m_wireIndexValid = false;
    mutable QVector<int> m_wireStart;
    mutable bool m_wireStartValid = false;
    // The elements moved since the wires were last routed.
    CompactPointerSet<CCircuitEditorElementItem> m_moved;
    CompactPointerSet<ICircuitElementNode> m_members;
    // The element items this item is attached to (each tells when it goes).
    CompactPointerSet<CCircuitEditorElementItem> m_attached;
};
