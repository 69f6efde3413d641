#include "CanvasLayers.h"

#include "CCircuitEditorElementItem.h"
#include "CCircuitEditorNodeItem.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QtMath>

#include <algorithm>

class CanvasLayers::Holder : public QGraphicsItem
{
public:
    Holder(CanvasLayers* layers, double z) : m_layers(layers)
    {
        setFlag(ItemHasNoContents);
        setAcceptedMouseButtons(Qt::NoButton);
        setZValue(z);
    }
    ~Holder() override
    {
        if (m_layers)
            m_layers->forget(this);
    }

    // A rectangle of no size, so no part of the scene's bounds and no shape to pick. It
    // lies far outside any drawing: the scene's index files an item by its own bounds as
    // well, and would hand out every holder for each repaint or pick around its place
    // (the origin, where drawings sit), each holder then looked through item by item.
    QRectF boundingRect() const override { return QRectF(-1e9, -1e9, 0, 0); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
    int type() const override { return HolderType; }

    CanvasLayers* m_layers;
    // Counted here: childItems() sorts the items each time one came.
    int m_count = 0;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override
    {
        if (change == ItemChildAddedChange) {
            ++m_count;
        } else if (change == ItemChildRemovedChange) {
            --m_count;
            if (m_layers)
                m_layers->left(m_count == 0);
        }
        return QGraphicsItem::itemChange(change, value);
    }
};

CanvasLayers::CanvasLayers(QGraphicsScene* scene, QObject* parent) : QObject(parent), m_scene(scene) {}

CanvasLayers::~CanvasLayers()
{
    for (const QVector<Holder*>& run : qAsConst(m_layers))
        for (Holder* h : run) {
            h->m_layers = nullptr;
            delete h;
        }
}

void CanvasLayers::place(QGraphicsItem* item)
{
    if (!item || (item->scene() == m_scene && isHolder(item->parentItem())))
        return;
    if (item->scene() && item->scene() != m_scene)
        item->scene()->removeItem(item); // which takes it from its parent there too
    QVector<Holder*>& run = m_layers[item->zValue()];
    if (run.isEmpty() || run.last()->m_count >= Capacity) {
        auto* h = new Holder(this, item->zValue());
        m_scene->addItem(h);
        run.append(h);
    }
    item->setParentItem(run.last());
    if (++m_held >= MinIndexed && m_held >= 2 * m_indexedFor)
        reindex();
}

bool CanvasLayers::isHolder(const QGraphicsItem* item)
{
    return item && item->type() == HolderType;
}

QVector<CanvasLayers::Held> CanvasLayers::heldMeeting(const QRectF& rect) const
{
    QVector<Held> met;
    met.reserve(m_held);
    // Topmost first: the highest stacking value, its newest holder, its last item.
    for (auto run = m_layers.cend(); run != m_layers.cbegin();) {
        --run;
        for (auto h = run->crbegin(); h != run->crend(); ++h) {
            const QRectF reach = (*h)->childrenBoundingRect();
            const bool inside = rect.contains(reach);
            if (!inside && !rect.intersects(reach.adjusted(-0.00001, -0.00001, 0.00001, 0.00001)))
                continue;
            const QList<QGraphicsItem*> held = (*h)->childItems();
            for (auto it = held.crbegin(); it != held.crend(); ++it) {
                QGraphicsItem* item = *it;
                if (!item->isVisible())
                    continue;
                if (inside) {
                    met.append(Held{item, true});
                    continue;
                }
                // As the scene's index tests bounds: a side of no length gets a hair's breadth.
                QRectF bounds = item->boundingRect();
                if (!bounds.width())
                    bounds.adjust(-0.00001, 0, 0.00001, 0);
                if (!bounds.height())
                    bounds.adjust(0, -0.00001, 0, 0.00001);
                bounds = item->sceneTransform().mapRect(bounds);
                if (rect.intersects(bounds))
                    met.append(Held{item, rect.contains(item->sceneBoundingRect())});
            }
        }
    }
    return met;
}

QVector<QGraphicsItem*> CanvasLayers::holders() const
{
    QVector<QGraphicsItem*> all;
    for (const QVector<Holder*>& run : qAsConst(m_layers))
        for (Holder* h : run)
            all.append(h);
    return all;
}

namespace
{
// What the item shows, in the scene: a net's wires without the margin its bounds may
// keep, an element with its terminals' squares.
QRectF shownRect(const QGraphicsItem* item)
{
    if (item->type() == CCircuitEditorNodeItem::Type)
        return item->mapRectToScene(static_cast<const CCircuitEditorNodeItem*>(item)->wireBounds());
    if (item->type() == CCircuitEditorElementItem::Type)
        return item->mapRectToScene(static_cast<const CCircuitEditorElementItem*>(item)->shownRect());
    return item->sceneBoundingRect();
}
} // namespace

QRectF CanvasLayers::visibleBounds(QGraphicsScene* scene)
{
    QRectF r;
    if (!scene)
        return r;
    // In no order: a union needs none, and sorting a large scene's items costs more than the rest.
    const QList<QGraphicsItem*> all = scene->items(Qt::SortOrder(-1));
    for (const QGraphicsItem* item : all)
        if (item->isVisible() && !isHolder(item))
            r |= shownRect(item);
    return r;
}

namespace
{
// The scene bounds of the item and its descendants that show, into the sides; a null
// rectangle counts for nothing, as in QRectF::united().
struct Sides
{
    double left = qInf(), top = qInf(), right = -qInf(), bottom = -qInf();
    bool any() const { return left <= right; }
    void add(const QRectF& r)
    {
        if (r.isNull())
            return;
        left = qMin(left, r.left());
        top = qMin(top, r.top());
        right = qMax(right, r.right());
        bottom = qMax(bottom, r.bottom());
    }
    void addShown(const QGraphicsItem* item)
    {
        if (!item->isVisible())
            return; // and so are all its descendants
        add(shownRect(item));
        const QList<QGraphicsItem*> children = item->childItems();
        for (const QGraphicsItem* child : children)
            addShown(child);
    }
};
} // namespace

QRectF CanvasLayers::visibleBounds() const
{
    // A holder's reach (its descendants' bounds, hidden ones too, kept by Qt until one
    // changes) bounds what its items can add: on each side the holders are looked
    // through farthest-reaching first, until the next cannot reach past what was found.
    struct Reach
    {
        const Holder* holder;
        QRectF rect;
        bool seen;
    };
    QVector<Reach> reaches;
    for (const QVector<Holder*>& run : qAsConst(m_layers))
        for (const Holder* h : run)
            if (h->m_count > 0) {
                const double m = m_shownMargin;
                reaches.append(Reach{h, h->childrenBoundingRect().adjusted(-m, -m, m, m), false});
            }
    Sides found;
    auto look = [&](Reach& r) {
        if (r.seen)
            return;
        r.seen = true;
        const QList<QGraphicsItem*> held = r.holder->childItems();
        for (const QGraphicsItem* item : held)
            found.addShown(item);
    };
    // Farthest first on one side; past: whether a reach can still add to that side.
    auto side = [&](auto farther, auto past) {
        std::sort(reaches.begin(), reaches.end(), farther);
        for (Reach& r : reaches) {
            if (found.any() && !past(r.rect))
                break;
            look(r);
        }
    };
    side([](const Reach& a, const Reach& b) { return a.rect.left() < b.rect.left(); },
         [&](const QRectF& r) { return r.left() < found.left; });
    side([](const Reach& a, const Reach& b) { return a.rect.top() < b.rect.top(); },
         [&](const QRectF& r) { return r.top() < found.top; });
    side([](const Reach& a, const Reach& b) { return a.rect.right() > b.rect.right(); },
         [&](const QRectF& r) { return r.right() > found.right; });
    side([](const Reach& a, const Reach& b) { return a.rect.bottom() > b.rect.bottom(); },
         [&](const QRectF& r) { return r.bottom() > found.bottom; });
    // Then the items at the top of the scene that are no holders, with their descendants.
    const QList<QGraphicsItem*> all = m_scene->items(Qt::SortOrder(-1));
    for (const QGraphicsItem* item : all)
        if (!item->parentItem() && !isHolder(item))
            found.addShown(item);
    if (!found.any())
        return QRectF();
    return QRectF(QPointF(found.left, found.top), QPointF(found.right, found.bottom));
}

void CanvasLayers::forget(Holder* holder)
{
    m_held -= holder->m_count;
    auto it = m_layers.find(holder->zValue());
    if (it == m_layers.end())
        return;
    it->removeOne(holder);
    if (it->isEmpty())
        m_layers.erase(it);
}

void CanvasLayers::left(bool holderEmpty)
{
    --m_held;
    if (m_tidyPending || (!holderEmpty && 4 * m_held > m_indexedFor))
        return;
    m_tidyPending = true;
    QMetaObject::invokeMethod(this, &CanvasLayers::tidy, Qt::QueuedConnection);
}

void CanvasLayers::tidy()
{
    m_tidyPending = false;
    QVector<Holder*> empty;
    for (const QVector<Holder*>& run : qAsConst(m_layers))
        for (Holder* h : run)
            if (h->m_count == 0)
                empty.append(h);
    qDeleteAll(empty); // each takes itself out of its run
    if (m_indexedFor >= 4 * MinIndexed && 4 * m_held <= m_indexedFor)
        reindex();
}

void CanvasLayers::reindex()
{
    m_indexedFor = m_held;
    // Depth 0 has the scene choose the depth for the items it holds when it next looks.
    if (m_scene->itemIndexMethod() == QGraphicsScene::BspTreeIndex)
        m_scene->setBspTreeDepth(0);
}
