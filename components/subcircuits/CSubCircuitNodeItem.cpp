/*
 * Draws one port as a small circle that is a child item of the symbol box, and handles its
 * dragging, renaming, deletion and flashing. Moves and selection arrive in itemChange(), which
 * lets the box snap the position and asks the circuit editor to highlight what the port stands
 * for. F2, a left double click and the context menu lead to rename(), the place where a name is
 * checked against the other ports; setCurrentName() takes a name as it comes.
 */
#include "CSubCircuitNodeItem.h"

#include "CSubCircuitItem.h"

#include <ICircuitEditor.h>
#include <TerminalNodeName.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <Zef/Prompts.h>

#include <QBrush>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMenu>
#include <QPen>

// The rectangle is centred on the item's origin, so pos() is the middle of the circle and the
// flash grows evenly around it.
CSubCircuitNodeItem::CSubCircuitNodeItem(CSubCircuitItem* box)
    : QGraphicsEllipseItem(-4.5, -4.5, 9, 9, box), m_timeLine(500), m_box(box)
{
    setBrush(Qt::white);
    setPen(QPen(Qt::black));
    // Without ItemSendsGeometryChanges, itemChange() would get no ItemPositionChange and ports
    // would move unsnapped.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    connect(&m_timeLine, &QTimeLine::valueChanged, this, &CSubCircuitNodeItem::timelineValueChanged);
    connect(&m_timeLine, &QTimeLine::finished, this, &CSubCircuitNodeItem::timelineFinished);
}

CSubCircuitNodeItem::~CSubCircuitNodeItem() = default;

ICircuitElementNode* CSubCircuitNodeItem::terminal() const
{
    if (m_info.elementNode)
        return m_info.elementNode;
    return m_info.circuitNode ? m_info.circuitNode->elementNode(0) : nullptr;
}

void CSubCircuitNodeItem::setNodeInfo(const DragInfo& info)
{
    if (info == m_info)
        return;
    m_info = info;
    if (ICircuitElementNode* t = terminal()) {
        setBrush(QBrush(t->nodeColor()));
        // resetToolTipText() writes the same tooltip, so the setter called last decides what is
        // shown.
        setToolTip(QStringLiteral("%1 (%2)").arg(terminalNodeName(t->parentElement(), t), t->nodeName()));
    }
}

void CSubCircuitNodeItem::setDefaultName(const QString& name)
{
    if (name == m_defaultName)
        return;
    m_defaultName = name;
    resetToolTipText();
}

void CSubCircuitNodeItem::setCurrentName(const QString& name)
{
    if (name == m_currentName)
        return;
    m_currentName = name;
    resetToolTipText();
}

void CSubCircuitNodeItem::resetToolTipText()
{
    setToolTip(QStringLiteral("Name : %1 (Default : %2)\nPress F2 or double click to rename.")
                   .arg(m_currentName, m_defaultName));
}

QWidget* CSubCircuitNodeItem::promptParent() const
{
    QGraphicsScene* s = scene();
    return s && !s->views().isEmpty() ? s->views().first() : nullptr;
}

void CSubCircuitNodeItem::rename()
{
    bool ok = false;
    const QString title = tr("Name of node");
    const QString name = Zef::Prompts::getText(promptParent(), title, tr("Enter new name for node : "),
                                               m_currentName, &ok);
    if (!ok || name.isEmpty() || name == m_currentName)
        return;
    if (m_box->hasPortNamed(name, this)) {
        Zef::Prompts::information(promptParent(), title, tr("Another port is named %1.").arg(name));
        return;
    }
    setCurrentName(name);
}

void CSubCircuitNodeItem::highlightSelf()
{
    // QTimeLine refuses start() while it runs, so a flash under way simply plays to its end.
    if (m_timeLine.state() != QTimeLine::Running)
        m_timeLine.start();
}

void CSubCircuitNodeItem::timelineValueChanged(qreal v)
{
    // Rises from 1 at v = 0 to 2 at v = 0.5 and falls back to 1 at v = 1; v = 0.25 and v = 0.75
    // both give 1.5.
    const qreal s = v <= 0.5 ? 1 + 2 * v : 2 - 2 * (v - 0.5);
    setTransform(QTransform::fromScale(s, s));
}

void CSubCircuitNodeItem::timelineFinished()
{
    resetTransform();
}

QVariant CSubCircuitNodeItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // This comes before the move, and the returned point replaces the requested one. A snapped
    // point of (0, 0) counts as no position: the port stays where it is.
    if (change == ItemPositionChange) {
        const QPointF snapped = m_box->snapToGrid(value.toPointF());
        return snapped == QPointF(0, 0) ? QVariant(pos()) : QVariant(snapped);
    }
    // Deselection arrives here too, with a false value, and highlights nothing.
    if (change == ItemSelectedHasChanged && value.toBool()) {
        if (ICircuitEditor* editor = m_box->circuitEditor()) {
            if (m_info.elementNode)
                editor->highlight(m_info.elementNode);
            else if (m_info.circuitNode)
                editor->highlight(m_info.circuitNode);
        }
    }
    return QGraphicsEllipseItem::itemChange(change, value);
}

void CSubCircuitNodeItem::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F2)
        rename();
    else if (event->key() == Qt::Key_Delete)
        m_box->removeSubCircuitNodeItem(this);
    QGraphicsEllipseItem::keyPressEvent(event);
}

void CSubCircuitNodeItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // A double click made while another button is also held does not rename.
    if (event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton)
        rename();
    QGraphicsEllipseItem::mouseDoubleClickEvent(event);
}

void CSubCircuitNodeItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    QMenu menu;
    QAction* renameAction = menu.addAction(tr("Rename"));
    // The shortcuts live as long as this menu; with the menu closed, keyPressEvent() handles both
    // keys.
    renameAction->setShortcut(QKeySequence(Qt::Key_F2));
    QAction* deleteAction = menu.addAction(tr("Delete"));
    deleteAction->setShortcut(QKeySequence(Qt::Key_Delete));
    QAction* chosen = Zef::Prompts::execMenu(&menu, event->screenPos());
    if (chosen == renameAction)
        rename();
    else if (chosen == deleteAction)
        m_box->removeSubCircuitNodeItem(this);
    QGraphicsEllipseItem::contextMenuEvent(event);
}
