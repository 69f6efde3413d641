#pragma once
// The canvas's own items (elements, wires, boxes) sit in invisible holder items of up to
// Capacity items each instead of at the top of the scene. After any change the scene
// looks at every top-level item for changed ones; with holders it looks at the holders,
// and inside only those that hold a changed item, so that a change costs about the same
// however large the circuit is.
//
// A holder draws nothing, takes no events, cannot be selected or moved, and sits at the
// scene origin without a transform, so that the items' positions are scene positions as
// before. Each stacking value has its own run of holders with that value, and an item
// goes into the newest holder of its value: the items stack, and are picked, as they
// would at the top of the scene (by value, then in the order they came).
//
// The scene's index of places keeps the depth it chose when it first filed items (for
// a handful), so that in a large drawing each repaint and pick would look at a large
// share of all items: each time the items held have doubled, or dropped to a quarter,
// the index is made anew at the depth the scene chooses for its items then.
#include <QMap>
#include <QRectF>
#include <QObject>
#include <QVector>

class QGraphicsItem;
class QGraphicsScene;

class CanvasLayers : public QObject
{
public:
    enum
    {
        HolderType = 10007, // the holders' QGraphicsItem::type()
        Capacity = 128,
        MinIndexed = 64 // fewer items than this keep the scene's first index
    };

    CanvasLayers(QGraphicsScene* scene, QObject* parent);
    // Deletes the holders, with whatever they still hold.
    ~CanvasLayers() override;
    CanvasLayers(const CanvasLayers&) = delete;
    CanvasLayers& operator=(const CanvasLayers&) = delete;

    // Puts the item into the newest holder of its stacking value, read now (a later
    // setZValue() would stack it among its holder's items only), taking it from another
    // scene or parent. An item already held stays where it is.
    void place(QGraphicsItem* item);
    static bool isHolder(const QGraphicsItem* item);
    struct Held
    {
        QGraphicsItem* item;
        bool inside; // its scene bounds lie inside the rectangle asked about
    };
    // The held items (the holders' own children) whose scene bounds meet the rectangle,
    // as QGraphicsScene::items() with Qt::IntersectsItemBoundingRect lists them: the
    // visible ones, topmost first. A holder whose items all lie inside the rectangle
    // gives them without a look at each.
    QVector<Held> heldMeeting(const QRectF& rect) const;
    // The holders as the scene stacks them, bottom first: by stacking value, oldest first.
    QVector<QGraphicsItem*> holders() const;
    // The scene rectangle of the items that show (hidden ones, such as a cut group's
    // rectangle, left out; the holders too).
    static QRectF visibleBounds(QGraphicsScene* scene);
    // The same for this scene, looking at the held items of only the few holders that
    // reach farthest out on a side.
    QRectF visibleBounds() const;
    // How far an item may show beyond its bounds (an element's terminal squares, made or
    // not): a holder's reach grows by it.
    void setShownMargin(double margin) { m_shownMargin = margin; }

private:
    class Holder;
    friend class Holder;
    // Called by a holder going away (the scene may delete it) or losing an item.
    void forget(Holder* holder);
    void left(bool holderEmpty);
    // Deletes the empty holders and makes the index anew if the items dropped to a
    // quarter; from the event loop, as a holder is told it lost an item while Qt still
    // works on both.
    void tidy();
    void reindex();

    QGraphicsScene* m_scene;
    QMap<double, QVector<Holder*>> m_layers; // oldest holder first
    int m_held = 0;
    int m_indexedFor = 0; // the items held when the index was last made anew
    bool m_tidyPending = false;
    double m_shownMargin = 0;
};
