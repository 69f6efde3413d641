#include "CCircuitEditorElementItem.h"

#include "CCircuitEditor.h"
#include "CCircuitEditorCmds.h"
#include "CCircuitEditorElementNodeItem.h"
#include "CCircuitEditorNodeItem.h"
#include "CCircuitEditorElementConfigDialog.h"
#include "CMoveElementDialog.h"

#include <CUndoRedoStack.h>
#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <ICircuitSolver.h>
#include <IElementDesc.h>
#include <Zef/Prompts.h>

#include <QBitmap>
#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QSvgRenderer>
#include <QtMath>

namespace
{
bool samePoint(const QPointF& a, const QPointF& b)
{
    return qAbs(a.x() - b.x()) <= 1e-12 && qAbs(a.y() - b.y()) <= 1e-12;
}
} // namespace

CCircuitEditorElementItem::CCircuitEditorElementItem(CCircuitEditor* editor) : QObject(editor), m_editor(editor)
{
    if (editor)
        editor->graphicsScene()->addItem(this);
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setZValue(1000);
    setCursor(Qt::OpenHandCursor);
    setAcceptHoverEvents(true);
    // The symbol is drawn once per zoom and then blitted.
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
}

CCircuitEditorElementItem::~CCircuitEditorElementItem()
{
    const bool onCanvas = m_editor && parent() == m_editor;
    const QList<CCircuitEditorNodeItem*> attached = m_circuitNodeItems;
    m_circuitNodeItems.clear();
    for (CCircuitEditorNodeItem* n : attached)
        n->noteDetached(this);
    if (onCanvas && m_positionChanged)
        for (CCircuitEditorNodeItem* n : attached)
            n->setManuallyConnected(false);
    if (onCanvas) {
        m_editor->forgetItem(this);
        for (CCircuitEditorElementNodeItem* t : qAsConst(m_nodeItems))
            m_editor->forgetItem(t);
    }
    deletePropertyBoxes();
}

void CCircuitEditorElementItem::setElement(ICircuitElement* element)
{
    if (element == m_element)
        return;
    const int g = m_editor ? m_editor->gridSize() : 10;
    if (m_element) {
        m_pixmap = QPixmap();
        for (CCircuitEditorElementNodeItem* t : qAsConst(m_nodeItems)) {
            if (m_editor)
                m_editor->forgetItem(t);
            delete t;
        }
        setToolTip(QString());
        m_nodeItems.clear();
        prepareGeometryChange();
        m_bounds = QRectF();
        setRect(-g, -g, 2 * g, 2 * g);
        if (m_elementObject)
            disconnect(m_elementObject, nullptr, this, nullptr);
    }
    m_element = element;
    m_elementObject = element ? element->containerObject() : nullptr;
    m_svgRenderer = nullptr;
    if (!element)
        return;
    const QStringList names = element->elementNodeNames();
    for (const QString& name : names) {
        auto* t = new CCircuitEditorElementNodeItem(this);
        t->setElementNode(element->elementNode(name));
        t->setCursor(Qt::ArrowCursor);
        t->setVisible(true);
        m_nodeItems.insert(name, t);
    }
    connect(m_elementObject, SIGNAL(assignedModelChanged()), this, SLOT(slotAssignedModelChanged()),
            Qt::QueuedConnection);
    reloadElement();
}

ICircuitElement* CCircuitEditorElementItem::element() const
{
    return m_elementObject ? m_element : nullptr;
}

CCircuitEditor* CCircuitEditorElementItem::circuitEditor() const
{
    return m_editor;
}

void CCircuitEditorElementItem::reloadElement()
{
    ICircuitElement* e = element();
    if (!e)
        return;
    ICircuitElementSymbol* symbol = e->symbol();
    m_svgRenderer = symbol ? symbol->svgRenderer() : nullptr;
    m_pixmap = symbol ? symbol->pixmap() : QPixmap();
    if (!m_svgRenderer && !m_pixmap.isNull())
        m_pixmap.setMask(m_pixmap.createMaskFromColor(Qt::white, Qt::MaskInColor));
    update();
    const QSizeF size = m_svgRenderer ? QSizeF(m_svgRenderer->viewBoxF().size()) : QSizeF(m_pixmap.size());
    const QPointF hot = symbol ? symbol->hotspot() : QPointF();
    prepareGeometryChange();
    setRect(QRectF(hot.x() - size.width() / 2, hot.y() - size.height() / 2, size.width(), size.height()));
    static const double angles[] = {0, 90, 180, 270};
    const int r = e->rotation();
    setTransform(QTransform().rotate(r >= 0 && r < 4 ? angles[r] : 0));
    updateToolTip();
    for (CCircuitEditorElementNodeItem* t : qAsConst(m_nodeItems))
        t->reloadNode();
    prepareGeometryChange();
    m_bounds = rect();
    for (CCircuitEditorElementNodeItem* t : qAsConst(m_nodeItems))
        m_bounds |= QRectF(t->pos() - QPointF(3, 3), QSizeF(6, 6));
    update();
    updateCircuitNodes();
}

void CCircuitEditorElementItem::updateToolTip()
{
    ICircuitElement* e = element();
    if (!e)
        return;
    const QString descName = e->elementDesc() ? e->elementDesc()->name() : QString();
    QString tip = QStringLiteral("<font size=\"+1\"><b><font color=\"red\">%1</font></b> (<b><i><font "
                                 "color=\"blue\">%2</font></i></b>)</font><br>")
                      .arg(e->elementName().toHtmlEscaped(), descName.toHtmlEscaped());
    const QString model = e->assignedModelName();
    if (!model.isEmpty()) {
        tip += QStringLiteral("<b>Model: </b> %1<br>").arg(model.toHtmlEscaped());
        QString file;
        if (ICircuit* c = e->parentCircuit())
            for (int i = 0; i < c->modelCount(); ++i)
                if (c->modelName(i) == model) {
                    file = c->modelFile(i);
                    break;
                }
        tip += QStringLiteral("<b>Model File: </b> %1<br>").arg(file.toHtmlEscaped());
    }
    setToolTip(tip);
    for (CCircuitEditorNodeItem* n : qAsConst(m_circuitNodeItems))
        n->updateToolTip();
}

void CCircuitEditorElementItem::slotAssignedModelChanged()
{
    updateToolTip();
}

void CCircuitEditorElementItem::addCircuitNodeItem(CCircuitEditorNodeItem* item)
{
    if (!item || m_circuitNodeItems.contains(item))
        return;
    m_circuitNodeItems.append(item);
    item->noteAttached(this);
    setCursor2(Qt::ArrowCursor);
}

void CCircuitEditorElementItem::removeCircuitNodeItem(CCircuitEditorNodeItem* item)
{
    if (m_circuitNodeItems.removeAll(item) && item)
        item->noteDetached(this);
    if (m_circuitNodeItems.isEmpty())
        setCursor2(Qt::OpenHandCursor);
}

void CCircuitEditorElementItem::updateCircuitNodes()
{
    // While the program moves a group, every wire is rerouted once at the end.
    const bool defer = m_editor && m_editor->isInternalMove();
    for (CCircuitEditorNodeItem* n : qAsConst(m_circuitNodeItems)) {
        if (defer)
            m_editor->scheduleNodeUpdate(n);
        else
            n->updateNode();
    }
}

int CCircuitEditorElementItem::circuitNodeItemCount() const
{
    return m_circuitNodeItems.count();
}

CCircuitEditorNodeItem* CCircuitEditorElementItem::circuitNodeItem(int index) const
{
    return index >= 0 && index < m_circuitNodeItems.count() ? m_circuitNodeItems.at(index) : nullptr;
}

CCircuitEditorElementNodeItem* CCircuitEditorElementItem::nodeItem(ICircuitElementNode* terminal) const
{
    return terminal ? m_nodeItems.value(terminal->nodeName()) : nullptr;
}

CCircuitEditorElementNodeItem* CCircuitEditorElementItem::nodeItem(const QString& name) const
{
    return m_nodeItems.value(name);
}

QList<CCircuitEditorElementNodeItem*> CCircuitEditorElementItem::nodeItems() const
{
    return m_nodeItems.values();
}

bool CCircuitEditorElementItem::isMovable() const
{
    return (m_editor && m_editor->isInternalMove()) || m_circuitNodeItems.isEmpty();
}

void CCircuitEditorElementItem::setCursor2(const QCursor& cursor)
{
    if (hasCursor())
        unsetCursor();
    setCursor(cursor);
}

QRectF CCircuitEditorElementItem::boundingRect() const
{
    return m_bounds.isNull() ? rect() : m_bounds;
}

void CCircuitEditorElementItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    const QRectF br = rect();
    if (!m_svgRenderer) {
        painter->drawPixmap(br.topLeft(), m_pixmap);
    } else {
        const QRectF vb = m_svgRenderer->viewBoxF();
        if (!m_svgRenderer->isValid()) {
            qWarning("%s:Invalid renderer state", Q_FUNC_INFO);
            return;
        }
        painter->save();
        painter->translate(br.x() - vb.x(), br.y() - vb.y());
        painter->translate(vb.center());
        ICircuitElement* e = element();
        const int flip = e ? e->flip() : 0;
        if (flip == ElementOrientation::Vertical)
            painter->scale(1, -1);
        else if (flip == ElementOrientation::Horizontal)
            painter->scale(-1, 1);
        painter->translate(-vb.center());
        m_svgRenderer->render(painter, vb);
        painter->restore();
    }
    // The terminal dots belong to the cached picture: thousands of tiny items paint nothing.
    for (CCircuitEditorElementNodeItem* t : qAsConst(m_nodeItems))
        if (t->isVisible() && t->elementNode())
            t->paintDot(painter, t->pos());
    if (option->state & QStyle::State_Selected) {
        QColor c1 = option->palette.color(QPalette::Highlight);
        QColor c2 = option->palette.color(QPalette::Light);
        c1.setAlphaF(0.3);
        c2.setAlphaF(0.3);
        QLinearGradient gradient(br.topLeft(), br.bottomLeft());
        gradient.setColorAt(0, c1);
        gradient.setColorAt(0.6, c2);
        gradient.setColorAt(1, c1);
        painter->fillRect(br, gradient);
        QColor outline = c1;
        outline.setAlphaF(1.0);
        painter->setPen(QPen(outline, 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawRect(br);
        painter->setPen(Qt::black);
    }
}

void CCircuitEditorElementItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (!isMovable())
        return;
    m_pressPos = m_releasePos = pos();
    QGraphicsRectItem::mousePressEvent(event);
    setCursor2(Qt::ClosedHandCursor);
}

void CCircuitEditorElementItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!isMovable()) {
        setCursor2(Qt::ForbiddenCursor);
        return;
    }
    QGraphicsRectItem::mouseMoveEvent(event);
}

void CCircuitEditorElementItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (!isMovable()) {
        setCursor2(Qt::ArrowCursor);
        return;
    }
    setCursor2(Qt::OpenHandCursor);
    QGraphicsRectItem::mouseReleaseEvent(event);
    if (m_positionChanged) {
        updateCircuitNodes();
        m_releasePos = pos();
        if (!samePoint(m_releasePos, m_pressPos) && m_editor) {
            m_editor->undoStack()->push(new CElementMoveCmd(this, m_pressPos, m_releasePos));
            m_pressPos = m_releasePos = QPointF();
        }
        if (m_editor)
            m_editor->snapToGrid(this);
        connectDroppedTerminals();
        m_positionChanged = false;
    }
    if (m_editor && element()) {
        const QPointF p = event->pos();
        emit m_editor->elementClickEvent(element(), QPoint(qRound(p.x()), qRound(p.y())), event->button(),
                                         event->modifiers());
    }
}

void CCircuitEditorElementItem::connectDroppedTerminals()
{
    if (!m_editor || !scene())
        return;
    // Terminals may be replaced while connecting (the element joins a node): walk names.
    const QStringList names = m_nodeItems.keys();
    for (const QString& name : names) {
        CCircuitEditorElementNodeItem* t = m_nodeItems.value(name);
        if (!t || !t->elementNode())
            continue;
        const QPointF P = t->pos();
        const QPointF S = mapToScene(P);
        const QList<QGraphicsItem*> under = scene()->items(S);
        for (QGraphicsItem* item : under) {
            if (item == t)
                continue;
            ICircuitSolver* solver = m_editor->circuitSolver();
            if (!solver)
                continue;
            QPainterPath stub(S);
            stub.lineTo(mapToScene(P + QPointF(0.1, 0.1)));
            if (item->type() == CCircuitEditorElementNodeItem::Type) {
                auto* x = static_cast<CCircuitEditorElementNodeItem*>(item);
                if (x->elementItem() == this)
                    continue;
                // Recorded on the undo stack like any connection the canvas makes.
                if (ICircuitNode* node = m_editor->makeConnection(x, t))
                    if (CCircuitEditorNodeItem* n = m_editor->nodeItem(node))
                        n->addShape(stub, true);
            } else if (item->type() == CCircuitEditorNodeItem::Type) {
                auto* n = static_cast<CCircuitEditorNodeItem*>(item);
                if (m_editor->makeConnection(t, n))
                    n->addShape(stub, false);
            }
        }
    }
}

void CCircuitEditorElementItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsRectItem::mouseDoubleClickEvent(event);
    if (m_editor && element()) {
        const QPointF p = event->pos();
        emit m_editor->elementDoubleClickEvent(element(), QPoint(qRound(p.x()), qRound(p.y())), event->button(),
                                               event->modifiers());
    }
}

void CCircuitEditorElementItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    ICircuitElement* e = element();
    if (!e || !m_editor)
        return;
    QMenu menu;
    QAction* variables = menu.addAction(QStringLiteral("Output Variables"));
    QAction* remove = menu.addAction(QStringLiteral("Delete Element"));
    remove->setShortcut(QKeySequence::Delete);
    QAction* move = menu.addAction(QStringLiteral("Move Element"));
    move->setEnabled(m_circuitNodeItems.isEmpty());
    // ---- Property boxes
    QAction* defaultBoxes = menu.addAction(QStringLiteral("Add default property text boxes"));
    defaultBoxes->setEnabled(!e->elementDesc() || e->elementDesc()->type() != 5);
    QAction* caption = menu.addAction(QStringLiteral("Add Caption"));
    // ---- end of property boxes
    menu.addSeparator();
    emit m_editor->elementContextMenuEvent(e, &menu, event->modifiers());
    QAction* chosen = Zef::Prompts::execMenu(&menu, QCursor::pos());
    if (chosen == variables) {
        CCircuitEditorElementConfigDialog dialog(m_editor);
        dialog.setCircuitElement(e);
        Zef::Prompts::execDialog(&dialog);
    } else if (chosen == remove) {
        m_editor->on_removeElementRequest(e);
    } else if (chosen == move) {
        CMoveElementDialog dialog(event->widget());
        dialog.setWindowTitle(QStringLiteral("Move %1").arg(e->elementCaption()));
        if (Zef::Prompts::execDialog(&dialog) == QDialog::Accepted) {
            const int g = m_editor->gridSize();
            moveBy(QPointF(dialog.xDistance() * g, dialog.yDistance() * g));
        }
    } else if (chosen == defaultBoxes) {
        createElementPropertyTextBoxesForDisplayProperties();
    } else if (chosen == caption) {
        createElementPropertyTextBoxForCaptionProperty();
    }
}

void CCircuitEditorElementItem::moveBy(const QPointF& offset)
{
    if (!isMovable())
        return;
    const QPointF target = pos() + offset;
    if (!samePoint(target, pos()) && m_editor)
        m_editor->undoStack()->push(new CElementMoveCmd(this, pos(), target));
    setPos(target);
    m_positionChanged = true;
    updateCircuitNodes();
}

void CCircuitEditorElementItem::keyPressEvent(QKeyEvent* event)
{
    ICircuitElement* e = element();
    if (!isSelected() || !e)
        return;
    const double s = (event->modifiers() & Qt::ControlModifier) ? 1.0 : (m_editor ? m_editor->gridSize() : 10);
    switch (event->key()) {
    case Qt::Key_R:
        e->containerObject()->setProperty("Rotation", (e->rotation() + 1) % 4);
        break;
    case Qt::Key_F:
        e->containerObject()->setProperty("Flip", (e->flip() + 1) % 3);
        break;
    case Qt::Key_Delete:
        if (m_editor)
            m_editor->on_removeElementRequest(e);
        break;
    case Qt::Key_Left:
        moveBy(QPointF(-s, 0));
        break;
    case Qt::Key_Right:
        moveBy(QPointF(s, 0));
        break;
    case Qt::Key_Up:
        moveBy(QPointF(0, -s));
        break;
    case Qt::Key_Down:
        moveBy(QPointF(0, s));
        break;
    default:
        QGraphicsRectItem::keyPressEvent(event);
    }
}

QVariant CCircuitEditorElementItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemPositionChange) {
        if (!isMovable())
            return pos();
        m_positionChanged = true;
        const QPointF dp = value.toPointF() - pos();
        // Wires follow once the position has taken effect (below).
        if (m_editor)
            m_editor->scheduleModified();
        emit moved(dp);
        return value;
    }
    if (change == ItemPositionHasChanged) {
        updateCircuitNodes();
        return value;
    }
    if (change == ItemSelectedChange && m_editor && element()) {
        if (value.toBool()) {
            m_editor->on_elementSelected(element());
            emit m_editor->elementSelected(element());
            if (scene())
                scene()->setFocusItem(this, Qt::OtherFocusReason);
        } else {
            emit m_editor->elementUnselected(element());
            clearFocus();
        }
    }
    return QGraphicsRectItem::itemChange(change, value);
}

void CCircuitEditorElementItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsRectItem::hoverEnterEvent(event);
    setCursor2(m_editor && m_editor->mode() == CCircuitEditor::ManualConnectionMode ? Qt::ArrowCursor
                                                                                    : Qt::OpenHandCursor);
    setPropertyBoxBackground(QColor(QStringLiteral("lightsteelblue")));
}

void CCircuitEditorElementItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsRectItem::hoverMoveEvent(event);
    setCursor2(m_editor && m_editor->mode() == CCircuitEditor::ManualConnectionMode ? Qt::ArrowCursor
                                                                                    : Qt::OpenHandCursor);
}

void CCircuitEditorElementItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsRectItem::hoverLeaveEvent(event);
    setCursor2(Qt::OpenHandCursor);
    setPropertyBoxBackground(Qt::transparent);
}
