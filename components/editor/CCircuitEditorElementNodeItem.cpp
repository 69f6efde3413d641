/*
 * Keeps a terminal's item in step with its terminal: place, sensitive square and dot colour.
 * Binding a terminal and reloading it both end in applyLook(), which takes over the terminal's
 * point, the editor's grid step and the colour. The colour is held as an index into one table
 * shared by all items, from which brush, pen and dot painting take their tools. Entries are only
 * ever appended, so an index once handed out stays valid.
 */
#include "CCircuitEditorElementNodeItem.h"

#include "CCircuitEditor.h"
#include "CCircuitEditorElementItem.h"

#include <ICircuitElement.h>
#include <IEditableProperties.h>

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QStringBuilder>
#include <QVector>

namespace
{
// Every dot of a colour shares one brush and one pen: a large circuit has tens of
// thousands of dots in a handful of colours.
struct DotLook
{
    QColor color;
    QBrush brush;
    QPen pen;
};

QVector<DotLook>& dotLooks()
{
    static QVector<DotLook> looks;
    return looks;
}

// The colour's place in dotLooks().
int dotLook(const QColor& c)
{
    QVector<DotLook>& looks = dotLooks();
    for (int i = 0; i < looks.size(); ++i)
        if (looks.at(i).color == c)
            return i;
    QColor outline = c;
    // Alpha 1 of 255 leaves the outline all but invisible, and pen width 0 keeps it one pixel wide
    // at any zoom.
    outline.setAlpha(1);
    looks.append(DotLook{c, QBrush(c, Qt::SolidPattern), QPen(outline, 0)});
    return looks.size() - 1;
}
} // namespace

CCircuitEditorElementNodeItem::CCircuitEditorElementNodeItem(CCircuitEditorElementItem* elementItem)
    : QGraphicsItem(elementItem), m_elementItem(elementItem)
{
    // The dot is painted by the element item into its cached picture (see paintDot).
    setFlags(ItemIsSelectable | ItemHasNoContents);
    setZValue(1000);
}

CCircuitEditorElementNodeItem::~CCircuitEditorElementNodeItem() = default;

void CCircuitEditorElementNodeItem::setElementNode(ICircuitElementNode* terminal)
{
    // Binding the same terminal again reads nothing anew; reloadNode() does that.
    if (terminal == m_elementNode)
        return;
    if (m_elementNode) {
        setPos(0, 0);
        m_look = -1;
    }
    m_elementNode = terminal;
    if (terminal)
        applyLook();
}

void CCircuitEditorElementNodeItem::reloadNode()
{
    if (m_elementNode)
        applyLook();
}

void CCircuitEditorElementNodeItem::applyLook()
{
    const int g = m_elementItem && m_elementItem->circuitEditor() ? m_elementItem->circuitEditor()->gridSize() : 10;
    setPos(m_elementNode->nodePoint());
    // rect() depends on m_grid, and the scene must hear of a new bounding rectangle before it
    // changes. Step 10 spans -5 to 5; step 5 spans -2 to 3, because the halving is an integer
    // division.
    if (g != m_grid) {
        prepareGeometryChange();
        m_grid = g;
    }
    m_look = lookOf(m_elementNode->nodeColor());
    setVisible(true);
}

QString CCircuitEditorElementNodeItem::toolTipText() const
{
    if (!m_elementNode)
        return QString();
    const QString name = m_elementNode->nodeName();
    QString value;
    ICircuitElement* e = m_elementNode->parentElement();
    if (IEditableProperties* props = e ? qobject_cast<IEditableProperties*>(e->containerObject()) : nullptr)
        for (int i = 0; i < props->propertyCount(); ++i)
            if (props->propertyName(i) == name) {
                value = props->propertyValue(i).toString();
                break;
            }
    // A terminal A whose property A holds N1 gives "N1 (A)"; without such a property the text is "
    // (A)".
    return value % QLatin1String(" (") % name % QLatin1Char(')');
}

QPainterPath CCircuitEditorElementNodeItem::shape() const
{
    QPainterPath path;
    path.addRect(rect());
    return path;
}

QBrush CCircuitEditorElementNodeItem::brush() const
{
    return m_look < 0 ? QBrush() : dotLooks().at(m_look).brush;
}

QPen CCircuitEditorElementNodeItem::pen() const
{
    return m_look < 0 ? QPen() : dotLooks().at(m_look).pen;
}

void CCircuitEditorElementNodeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    paintDot(painter, QPointF());
}

void CCircuitEditorElementNodeItem::paintDot(QPainter* painter, const QPointF& offset) const
{
    paintDot(painter, boundingRect().center() + offset, m_look);
}

int CCircuitEditorElementNodeItem::lookOf(const QColor& color)
{
    return dotLook(color);
}

void CCircuitEditorElementNodeItem::paintDot(QPainter* painter, const QPointF& center, int look)
{
    // The painter's pen and brush are put back at the end. Look -1 draws an unfilled circle with
    // the default pen.
    const QPen pen = painter->pen();
    const QBrush brush = painter->brush();
    painter->setPen(look < 0 ? QPen() : dotLooks().at(look).pen);
    painter->setBrush(look < 0 ? QBrush() : dotLooks().at(look).brush);
    painter->drawEllipse(QRectF(center - QPointF(2, 2), QSizeF(4, 4)));
    painter->setPen(pen);
    painter->setBrush(brush);
}
