/*
 * Draws the box of a subcircuit symbol and keeps its ports on the outline. Drags are accepted only
 * over a band around that outline. A drop is decoded, checked against the editor's circuit, turned
 * into a port that replaces an older one for the same object, and moved onto an edge by
 * snapToGrid. setRect computes the band that both the hit test and the snapping rely on, so the
 * box must change only through it; a real change deletes the ports.
 */
#include "CSubCircuitItem.h"

#include "CSubCircuitNodeItem.h"
#include "DragInfo.h"
#include "SubCircuitItemColor.h"

#include <ICircuitEditor.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>

#include <QGraphicsSceneDragDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>

namespace
{
// Ports live within this distance of the box's outline.
const double BandHalfWidth = 5;
// The spacing of ports along an edge, the same number as the editor's m_gridSize.
const double Step = 10;

// Rounds to a multiple of 10 by the absolute value; an exact half goes toward zero.
double roundToGrid(double v)
{
    // For example 14 and 15 give 10, 16 gives 20 and -16 gives -20. Working on the absolute value
    // makes both sides of the origin round alike.
    const double a = std::fabs(v);
    const double below = std::floor(a / Step) * Step;
    const double r = (a - below > Step / 2) ? below + Step : below;
    return v < 0 ? -r : r;
}

// The scene event's acceptProposedAction() sets the action only.
void acceptProposed(QGraphicsSceneDragDropEvent* event)
{
    event->acceptProposedAction();
    event->accept();
}

bool sameCoordinate(double a, double b)
{
    // The tolerance is relative to the smaller value, so if either coordinate is 0 the other must
    // be exactly 0 to count as the same.
    return std::fabs(a - b) <= 1e-12 * std::min(std::fabs(a), std::fabs(b));
}
} // namespace

CSubCircuitItem::CSubCircuitItem(QGraphicsItem* parent) : QAbstractGraphicsShapeItem(parent)
{
    setPixmap(QPixmap());
    setBrush(QBrush(subCircuitItemColor()));
    setAcceptDrops(true);
    // A start box of 60 by 60 around the origin. This call also builds the first band, without
    // which no drop could land.
    setRect(QRectF(-30, -30, 60, 60));
}

CSubCircuitItem::~CSubCircuitItem() = default;

void CSubCircuitItem::setRect(const QRectF& r)
{
    // An unchanged box returns here and so keeps its ports.
    if (sameCoordinate(r.x(), m_rect.x()) && sameCoordinate(r.y(), m_rect.y())
        && sameCoordinate(r.width(), m_rect.width()) && sameCoordinate(r.height(), m_rect.height()))
        return;
    // The member list is emptied before the ports are deleted, so it holds no dangling pointers
    // while their destructors run.
    const QList<CSubCircuitNodeItem*> ports = m_ports;
    m_ports.clear();
    qDeleteAll(ports);
    // Must come before m_rect changes, because boundingRect is derived from it and the scene has
    // to be told while the old bounds still apply.
    prepareGeometryChange();
    m_rect = r;

    QPainterPath outline(r.topLeft());
    outline.lineTo(r.topRight());
    outline.lineTo(r.bottomRight());
    outline.lineTo(r.bottomLeft());
    outline.closeSubpath();
    QPainterPathStroker stroker;
    // The stroke is centred on the outline, so a width of 10 reaches 5 to each side: for a right
    // edge at 30 the band covers x from 25 to 35. The mitred joins keep its corners square.
    stroker.setWidth(2 * BandHalfWidth);
    stroker.setCapStyle(Qt::SquareCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    m_band = stroker.createStroke(outline);
    update();
}

QPixmap CSubCircuitItem::defaultPixmap()
{
    QPixmap p(QStringLiteral(":/icons/subcircuit.png"));
    if (!p.isNull() && p.size() != QSize(64, 64))
        p = p.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return p;
}

void CSubCircuitItem::setPixmap(const QPixmap& pixmap)
{
    // A null pixmap stands for the default picture, so passing one is the way to reset it.
    m_pixmap = pixmap.isNull() ? defaultPixmap() : pixmap;
    update();
}

void CSubCircuitItem::setPixmapAlignment(PixmapAlignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    update();
}

QPointF CSubCircuitItem::snapToGrid(const QPointF& p) const
{
    // Outside the band the answer is the origin, not the nearest edge, so callers have to test the
    // band first, as dropPayload does.
    if (!m_band.contains(p))
        return QPointF(0, 0);
    double x = p.x(), y = p.y();
    bool xSnapped = true, ySnapped = true;
    if (std::fabs(x - m_rect.left()) <= BandHalfWidth)
        x = m_rect.left();
    else if (std::fabs(x - m_rect.right()) <= BandHalfWidth)
        x = m_rect.right();
    else
        xSnapped = false;
    if (std::fabs(y - m_rect.top()) <= BandHalfWidth)
        y = m_rect.top();
    else if (std::fabs(y - m_rect.bottom()) <= BandHalfWidth)
        y = m_rect.bottom();
    else
        ySnapped = false;
    // Only the coordinate that runs along the edge is rounded. In a box from -30 to 30, (28, 13)
    // becomes (30, 10), while (28, -27) lies near two edges and becomes the corner (30, -30). An
    // edge that is off the grid keeps its exact position.
    if (ySnapped && !xSnapped)
        x = roundToGrid(x);
    else if (xSnapped && !ySnapped)
        y = roundToGrid(y);
    return QPointF(x, y);
}

ICircuit* CSubCircuitItem::circuit() const
{
    if (!m_editor)
        return nullptr;
    auto* ext = qobject_cast<ICircuitEditorExt2*>(m_editor->containerObject());
    return ext ? ext->circuit() : nullptr;
}

void CSubCircuitItem::addSubCircuitNodeItem(CSubCircuitNodeItem* port)
{
    if (!port || m_ports.contains(port))
        return;
    m_ports.append(port);
}

void CSubCircuitItem::removeSubCircuitNodeItem(CSubCircuitNodeItem* port)
{
    if (!port || !m_ports.removeOne(port))
        return;
    // Hidden at once because deleteLater acts only when control is back in the event loop; until
    // then the port may still be running its own event handler.
    port->hide();
    port->deleteLater();
}

bool CSubCircuitItem::hasPortNamed(const QString& name, const CSubCircuitNodeItem* except) const
{
    // The except argument lets a port test a new name without clashing with itself.
    for (CSubCircuitNodeItem* port : m_ports)
        if (port != except && port->currentName() == name)
            return true;
    return false;
}

void CSubCircuitItem::highlight(ICircuitElementNode* terminal)
{
    for (CSubCircuitNodeItem* port : m_ports)
        if (terminal && port->nodeInfo().elementNode == terminal) {
            port->highlightSelf();
            return;
        }
}

void CSubCircuitItem::highlight(ICircuitNode* node)
{
    for (CSubCircuitNodeItem* port : m_ports)
        if (node && port->nodeInfo().circuitNode == node) {
            port->highlightSelf();
            return;
        }
}

CSubCircuitNodeItem* CSubCircuitItem::dropPayload(const DragInfo& info, const QPointF& pos)
{
    // The pointers in the payload are dereferenced below, so they must first be checked against
    // the circuit.
    if (!m_band.contains(pos) || !info.namesLiveObject(circuit()))
        return nullptr;
    QString name;
    // A terminal "A" of the element "R1" gets the name "R1_A"; a circuit node gives its own name.
    if (info.elementNode)
        name = info.elementNode->parentElement()->elementName() + QLatin1Char('_') + info.elementNode->nodeName();
    else
        name = info.circuitNode->nodeName();

    auto* port = new CSubCircuitNodeItem(this);
    port->setNodeInfo(info);
    port->setDefaultName(name);
    port->setCurrentName(name);
    // The new port is not in the list yet, so only an older one can match. The break must follow
    // the removal, because that changes the list being walked.
    for (CSubCircuitNodeItem* old : m_ports)
        if (old->nodeInfo() == info) {
            removeSubCircuitNodeItem(old);
            break;
        }
    m_ports.append(port);
    port->setPos(snapToGrid(pos));
    return port;
}

QRectF CSubCircuitItem::boundingRect() const
{
    // Includes the outer half of the band, so drags just outside the box still reach the item.
    return m_rect.adjusted(-BandHalfWidth, -BandHalfWidth, BandHalfWidth, BandHalfWidth);
}

QPainterPath CSubCircuitItem::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void CSubCircuitItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->fillRect(m_rect, brush());

    const QSize picture = m_pixmap.size();
    // A centred picture keeps its size only if it is strictly smaller than the box both ways. The
    // integer halves put it on whole coordinates: a width of 65 starts at -32.
    if (m_alignment == Center && picture.width() < m_rect.width() && picture.height() < m_rect.height()) {
        painter->drawPixmap(QPointF(-picture.width() / 2, -picture.height() / 2), m_pixmap);
    } else {
        // Any other picture is scaled to fit with its proportions kept: 64 by 64 in a box of 60 by
        // 40 is drawn 40 by 40, centred on the origin.
        const QSize fit = picture.scaled(QSize(qRound(m_rect.width()), qRound(m_rect.height())), Qt::KeepAspectRatio);
        painter->drawPixmap(QRectF(-fit.width() / 2.0, -fit.height() / 2.0, fit.width(), fit.height()), m_pixmap,
                            QRectF(m_pixmap.rect()));
    }

    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(m_rect);

    QPen dashed(Qt::black, 0, Qt::DashLine, Qt::RoundCap, Qt::BevelJoin);
    // A cosmetic pen keeps its width at any zoom. The two dashed frames mark the outer and inner
    // limits of the band where a drop is taken.
    dashed.setCosmetic(true);
    painter->setPen(dashed);
    painter->drawRect(m_rect.adjusted(-BandHalfWidth, -BandHalfWidth, BandHalfWidth, BandHalfWidth));
    painter->drawRect(m_rect.adjusted(BandHalfWidth, BandHalfWidth, -BandHalfWidth, -BandHalfWidth));
}

void CSubCircuitItem::dragOver(QGraphicsSceneDragDropEvent* event)
{
    const QMimeData* mime = event->mimeData();
    // source() is null for a drag from another application, and a payload that names live objects
    // has meaning only inside this process.
    if (!mime || !mime->hasFormat(QLatin1String(DragInfo::MimeType)) || !event->source()) {
        event->ignore();
        return;
    }
    if (m_band.contains(event->pos()))
        acceptProposed(event);
    else
        event->ignore();
}

void CSubCircuitItem::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    dragOver(event);
}

void CSubCircuitItem::dragLeaveEvent(QGraphicsSceneDragDropEvent* event)
{
    dragOver(event);
}

void CSubCircuitItem::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    dragOver(event);
}

void CSubCircuitItem::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (!mime || !mime->hasFormat(QLatin1String(DragInfo::MimeType)) || !event->source()) {
        event->ignore();
        return;
    }
    DragInfo info;
    // The payload is decoded only now; while hovering, only its format and position were tested. A
    // drop can therefore still be refused after the cursor showed it as allowed.
    if (!info.load(mime->data(QLatin1String(DragInfo::MimeType))) || !dropPayload(info, event->pos())) {
        event->ignore();
        return;
    }
    acceptProposed(event);
}
