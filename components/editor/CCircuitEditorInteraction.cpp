/*
 * Turns mouse, key and menu input on the circuit canvas into selection, panning, wires, new
 * elements and clipboard work. The editor's handlers at the end forward events to the interaction
 * object, which chooses by mode and either acts itself or hands the event back through the
 * editor's pass methods. Press, move and release form one gesture, sharing the panning and group
 * flags, the rubber line, and the start and end items held by the editor. For positioned events
 * viewportEvent runs first and has node items made near the pointer, so that the hit tests find
 * them.
 */
#include "CCircuitEditorInteraction.h"

#include "CCircuitEditor.h"
#include "CCircuitEditorCmds.h"
#include "CCircuitEditorElementItem.h"
#include "CCircuitEditorElementNodeItem.h"
#include "CCircuitEditorNodeItem.h"
#include "CCircuitEditorSelection.h"
#include "CCircuitEditorTextBox.h"
#include "CCircuitElementPropertyTextBox.h"
#include "CMoveElementDialog.h"
#include "CanvasHelperItems.h"
#include "CanvasLayers.h"
#include "ClipboardState.h"

#include <CUndoRedoStack.h>
#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitSolver.h>
#include <IElementDesc.h>
#include <IElementExplorer.h>
#include <IPropertyEditor.h>
#include <Zef/ObjectIterator.h>
#include <Zef/Prompts.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGraphicsLineItem>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWidgetAction>

#include <algorithm>

namespace
{
const int TextBoxType = 10005;
const int PropertyBoxType = 10006;
const char ManualActionName[] = "CCircuitEditorComponent.manualCtorMode";
} // namespace

// The rubber line of a wire drag; tells its owner when the scene deletes it.
class CConnectionLineItem : public QGraphicsLineItem
{
public:
    explicit CConnectionLineItem(CCircuitEditorInteraction* owner) : m_owner(owner)
    {
        setPen(QPen(Qt::blue, 2, Qt::DashDotDotLine));
        // A high z value, so that the line is drawn over items with lower ones.
        setZValue(10000);
    }
    ~CConnectionLineItem() override
    {
        // The owner is null when the interaction itself deletes the line, and then there is nobody
        // to tell.
        if (m_owner)
            m_owner->lineGone();
    }
    CCircuitEditorInteraction* m_owner;
};

CCircuitEditorInteraction::CCircuitEditorInteraction(CCircuitEditor* editor) : m_editor(editor) {}

CCircuitEditorInteraction::~CCircuitEditorInteraction()
{
    if (m_line) {
        // The owner is cleared first; otherwise the line's destructor would call back into an
        // object that is being destroyed.
        m_line->m_owner = nullptr;
        delete m_line;
    }
}

QGraphicsItem* CCircuitEditorInteraction::connectionLine() const { return m_line; }

CConnectionLineItem* CCircuitEditorInteraction::line()
{
    // Made on first use and kept for later drags. The scene owns the item once it is added and may
    // delete it, so callers should ask for it each time and not keep the pointer.
    if (!m_line) {
        m_line = new CConnectionLineItem(this);
        m_line->hide();
        m_editor->graphicsScene()->addItem(m_line);
    }
    return m_line;
}

// ---------------------------------------------------------------- mouse

void CCircuitEditorInteraction::mousePress(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    CCircuitEditor* c = m_editor;
    c->unhighlight();
    m_groupSelecting = false;
    const QPointF scenePos = c->mapToScene(event->pos());
    IPropertyEditor* pe = c->propertyEditor();
    ICircuit* circuit = c->circuit();

    // Ctrl starts a group selection in every mode and before any hit test, so it works on top of
    // items too. Both corners begin at the press point, and mouseMove then drags the second one.
    if (event->modifiers() & Qt::ControlModifier) {
        m_groupSelecting = true;
        m_selStart = m_selEnd = scenePos;
        c->showSelectionRectangle(QRectF(m_selStart, m_selEnd).normalized());
        if (pe && circuit)
            pe->setObject(circuit->containerObject(), false);
        return;
    }

    QGraphicsItem* target = c->itemAtViewPoint(event->pos());
    // A press on the rectangle goes on to it, so that the group can be handled as one. A press
    // anywhere else drops the rectangle and is then treated as an ordinary press on the target
    // already found.
    if (CSelectionRectangleItem* rect = c->selectionRectangle()) {
        if (target == rect) {
            c->passMousePress(event);
            return;
        }
        c->deleteSelectionRectangle();
    }

    const int type = target ? target->type() : 0;
    const CCircuitEditor::Mode mode = c->mode();
    const bool readOnly = c->isReadOnly();
    using E = CCircuitEditorElementItem;
    using T = CCircuitEditorElementNodeItem;
    using N = CCircuitEditorNodeItem;

    // Text boxes handle their own presses in all modes, so such a press neither starts a wire nor
    // adds a bend to one.
    if (type == TextBoxType || type == PropertyBoxType) {
        c->passMousePress(event);
        return;
    }
    // Selecting is allowed on a read-only canvas, but nothing further happens to the item. A press
    // on an empty spot gets past this block, so in edit mode a read-only canvas can still be
    // panned.
    if (type == E::Type || type == N::Type) {
        target->setSelected(true);
        if (readOnly)
            return;
    }

    if (mode == CCircuitEditor::EditMode) {
        // A press on the empty canvas does two things: it shows the circuit itself in the property
        // editor and starts a pan, which mouseMove carries on from the stored cursor position.
        if (!target) {
            c->setConnectionStartItem(nullptr);
            if (circuit && pe) {
                pe->setObject(circuit->containerObject(), false);
                c->setObjectShown(circuit->containerObject());
            }
            m_panning = true;
            m_lastCursor = event->globalPos();
        } else if (type == E::Type) {
            c->passMousePress(event);
        } else if (type == N::Type) {
            // The rubber line starts with no length. mouseMove pulls its second end, and
            // mouseRelease makes the connection.
            c->setConnectionStartItem(target);
            line()->setLine(QLineF(scenePos, scenePos));
            line()->show();
        }
        return;
    }
    if (mode == CCircuitEditor::OutVarSelectionMode) {
        // The start item is set only while the signals below go out, and is cleared before
        // returning so that no wire begins in this mode.
        c->setConnectionStartItem(target);
        if (type == T::Type) {
            T* t = static_cast<T*>(target);
            if (ICircuitElementNode* terminal = t->elementNode())
                emit c->outvarSelected(terminal->parentElement(), terminal);
        } else if (type == N::Type) {
            if (ICircuitNode* node = static_cast<N*>(target)->circuitNode())
                emit c->outvarSelected(node);
        } else if (type == E::Type) {
            // A terminal or a node names one variable by itself, but an element can have several,
            // so the user picks from a menu.
            variablePopup(static_cast<E*>(target)->element());
        }
        c->setConnectionStartItem(nullptr);
        return;
    }
    manualPress(target, scenePos);
}

namespace
{
// A titled section of the variable popup, its entries marked with ac; nothing for an empty list.
void addSection(QMenu* menu, const QString& title, const QStringList& names, bool ac = false)
{
    if (names.isEmpty())
        return;
    QLabel* label = new QLabel(title);
    label->setFrameShape(QFrame::Box);
    label->setMargin(5);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setItalic(true);
    label->setFont(font);
    // The heading is a QWidgetAction on purpose: variablePopup uses that type to tell a heading
    // from a real entry.
    QWidgetAction* heading = new QWidgetAction(menu);
    heading->setDefaultWidget(label);
    heading->setText(title);
    menu->addAction(heading);
    // The flag travels as the action's data, and variablePopup passes it on with the chosen name.
    for (const QString& name : names)
        menu->addAction(name)->setData(ac);
}
} // namespace

void CCircuitEditorInteraction::variablePopup(ICircuitElement* element)
{
    IElementDesc* desc = element ? element->elementDesc() : nullptr;
    void* basic = nullptr;
    // Elements without a description or without this interface have no variables to offer, so no
    // menu opens.
    if (!desc || !desc->queryInterface(QStringLiteral("IElementBasicParametersDesc"), &basic))
        return;
    IElementBasicParametersDesc* params = static_cast<IElementBasicParametersDesc*>(basic);
    QMenu menu;
    addSection(&menu, QStringLiteral("Output Variables"), params->outputVariables().keys());
    addSection(&menu, QStringLiteral("Output AC Variables"), params->outputVariables_AC().keys(), true);
    addSection(&menu, QStringLiteral("Real Parameters"), params->rparams().keys());
    if (menu.actions().isEmpty())
        return;
    QAction* chosen = Zef::Prompts::execMenu(&menu, QCursor::pos());
    // The result is null when the menu is dismissed, and a heading does not count as a choice.
    if (chosen && !qobject_cast<QWidgetAction*>(chosen))
        emit m_editor->outvarSelected(element, chosen->text(), chosen->data().toBool());
}

namespace
{
// The point of a node's wires (scene coordinates) where a wire ending near `near` joins
// them: the grid point when it lies on a wire, else the nearest point of the wires.
QPointF nearestOn(const QPointF& from, const QPointF& to, const QPointF& p)
{
    const QPointF d = to - from;
    const double length2 = QPointF::dotProduct(d, d);
    // The share of the way along the segment, held between 0 and 1 so that the point never leaves
    // it. From (0, 0) to (10, 0), the point (4, 3) gives 40 / 100 = 0.4 and so (4, 0), while (15,
    // 3) gives 1.5, held to 1, and so (10, 0). A segment of no length gives its start.
    const double t = length2 > 0 ? qBound(0.0, QPointF::dotProduct(p - from, d) / length2, 1.0) : 0.0;
    return from + t * d;
}

double distance2(const QPointF& a, const QPointF& b) { return QPointF::dotProduct(a - b, a - b); }

QPointF onWire(const CCircuitEditorNodeItem* item, const QPointF& snapped, const QPointF& near)
{
    const QPainterPath wires = item->internalShape();
    QPointF best = snapped;
    // Negative means that no segment has been measured yet. A path without line segments therefore
    // returns the snapped point unchanged.
    double bestDistance = -1;
    QPointF from;
    for (int i = 0; i < wires.elementCount(); ++i) {
        const QPainterPath::Element e = wires.elementAt(i);
        const QPointF to = item->mapToScene(QPointF(e.x, e.y));
        if (e.isLineTo()) {
            // The limit is on the squared distance, so the grid point counts as lying on the wire
            // when it is less than 0.1 units away. Such a segment ends the search, even if another
            // one is nearer to the pointer.
            if (distance2(nearestOn(from, to, snapped), snapped) < 0.01)
                return snapped;
            const QPointF p = nearestOn(from, to, near);
            if (bestDistance < 0 || distance2(p, near) < bestDistance) {
                bestDistance = distance2(p, near);
                best = p;
            }
        }
        // Also done for elements that only move the pen, so that separate strokes are not measured
        // as if a line joined them.
        from = to;
    }
    return best;
}
} // namespace

void CCircuitEditorInteraction::manualPress(QGraphicsItem* target, const QPointF& scenePos)
{
    // A wire is drawn by hand over several presses. The first must hit a terminal or a wire and
    // sets the start item, presses elsewhere add bends, and the next one on a terminal or a wire
    // finishes it. The start and end items in the editor tell which stage the drawing is in.
    CCircuitEditor* c = m_editor;
    const int type = target ? target->type() : 0;
    const bool onTerminal = type == CCircuitEditorElementNodeItem::Type;
    const bool onNode = type == CCircuitEditorNodeItem::Type;
    const bool endPress = onTerminal || onNode;
    // An end on a terminal or on a wire stays where it joins; a bend goes to the grid.
    const QPointF point = onTerminal ? target->scenePos()
                          : onNode   ? onWire(static_cast<CCircuitEditorNodeItem*>(target), c->snapToGrid(scenePos), scenePos)
                                     : c->snapToGrid(scenePos);
    if (!c->connectionStartItem()) {
        if (!endPress)
            return;
        c->setConnectionStartItem(target);
        c->startManualConnectorLine(point);
        return;
    }
    // With an end item set the wire is already being finished, so further presses are ignored.
    if (c->connectionEndItem())
        return;
    if (CManualConnectorLineItem* l = c->manualConnectorLine())
        l->addPoint(point, endPress);
    if (!endPress)
        return;
    c->setConnectionEndItem(target);
    // A terminal already in a node stands for that node: the wire joins it.
    QGraphicsItem* start = c->connectionTarget(c->connectionStartItem());
    QGraphicsItem* end = c->connectionTarget(target);
    using T = CCircuitEditorElementNodeItem;
    using N = CCircuitEditorNodeItem;
    // Only two terminals that are both still free make a new node. In all other cases at least one
    // end is an existing node, and the cast below relies on that.
    const bool newNode = start->type() == T::Type && end->type() == T::Type;
    // The drawn wire, the connection and the node's drawing are one step.
    CCircuitEditStep step(c);
    if (!newNode) {
        N* n = static_cast<N*>(start->type() == N::Type ? start : end);
        n->setManuallyConnected(true);
    }
    // The path is copied before the connection is made and the drawn line deleted, because the
    // node's item takes it over afterwards.
    const QPainterPath path = c->manualConnectorLine() ? c->manualConnectorLine()->path() : QPainterPath();
    if (ICircuitNode* node = c->makeConnection(start, end))
        if (N* item = c->nodeItem(node))
            item->addShape(path, newNode);
    c->deleteManualConnectorLine();
    c->setConnectionStartItem(nullptr);
    c->setConnectionEndItem(nullptr);
    // One entry into manual mode draws one wire; the editor then goes back to edit mode.
    c->setMode(CCircuitEditor::EditMode);
    // The component's action follows the mode.
    Zef::ObjectIterator it(QStringLiteral("CCircuitEditorComponent"));
    for (QObject* o = it.firstObject(); o; o = it.nextObject())
        if (it.currentObjectName() == QLatin1String(ManualActionName)) {
            if (QAction* a = qobject_cast<QAction*>(o))
                a->setChecked(false);
            break;
        }
}

void CCircuitEditorInteraction::mouseMove(QMouseEvent* event)
{
    CCircuitEditor* c = m_editor;
    // Panning changes only the view, so it goes on even when the canvas is read-only.
    if (c->isReadOnly() && !m_panning)
        return;
    const QPointF scenePos = c->mapToScene(event->pos());
    if (m_groupSelecting) {
        m_selEnd = scenePos;
        // Normalizing allows a drag in any direction: from (50, 50) to (20, 30) gives a rectangle
        // at (20, 30) that is 30 wide and 20 high.
        if (CSelectionRectangleItem* r = c->selectionRectangle())
            r->setRect(QRectF(m_selStart, m_selEnd).normalized());
        return;
    }
    if (c->selectionRectangle() && c->itemAt(event->pos()) == c->selectionRectangle()) {
        c->passMouseMove(event);
        return;
    }
    if (m_panning) {
        const QPoint now = event->globalPos();
        // The scroll bars move against the cursor so that the drawing follows it: a cursor going
        // from 100 to 110 lowers the value by 10. Only the step since the last move counts, hence
        // the update of the stored position.
        c->horizontalScrollBar()->setValue(c->horizontalScrollBar()->value() + m_lastCursor.x() - now.x());
        c->verticalScrollBar()->setValue(c->verticalScrollBar()->value() + m_lastCursor.y() - now.y());
        m_lastCursor = now;
        return;
    }
    if (c->mode() == CCircuitEditor::OutVarSelectionMode)
        return;
    // The line keeps its first point, and only the free end follows the pointer.
    if (c->mode() == CCircuitEditor::EditMode && c->connectionStartItem() && m_line)
        m_line->setLine(QLineF(m_line->line().p1(), scenePos));
    c->passMouseMove(event);
}

void CCircuitEditorInteraction::mouseRelease(QMouseEvent* event)
{
    CCircuitEditor* c = m_editor;
    if (c->isReadOnly()) {
        // A read-only canvas collects no group.
        m_groupSelecting = false;
        m_panning = false;
        return;
    }
    if (m_groupSelecting) {
        m_groupSelecting = false;
        // The group is gathered once, on release, from the final rectangle in scene coordinates.
        // The list is then handed to the rectangle, which stands for the group from here on.
        if (CSelectionRectangleItem* r = c->selectionRectangle()) {
            c->groupSelection()->initFromSelectionRect(r->mapRectToScene(r->rect()));
            r->setGroup(c->groupSelection()->takeGroupList());
        }
        return;
    }
    if (m_panning) {
        m_panning = false;
        // The end of a pan is not a click, so it returns before canvasClickEvent can be sent.
        return;
    }
    if (c->mode() == CCircuitEditor::OutVarSelectionMode)
        return;
    // A release may drop an element and end a wire: one step.
    CCircuitEditStep step(c);
    // The scene gets the release first, so an element being dragged is dropped before any wire is
    // made. Wires drawn by hand are ended by presses, so manual mode needs nothing more.
    c->passMouseRelease(event);
    if (c->mode() == CCircuitEditor::ManualConnectionMode)
        return;
    // Hidden before the item under the pointer is looked up, because the line's own end lies at
    // that very point.
    if (m_line)
        m_line->hide();
    const QPoint at = c->mapToScene(event->pos()).toPoint();
    // Without a solver no connection is attempted. The pending ends are dropped and the release is
    // reported as a plain click.
    if (!c->circuitSolver()) {
        c->setConnectionStartItem(nullptr);
        c->setConnectionEndItem(nullptr);
        emit c->canvasClickEvent(c, at, event->button(), event->modifiers());
        return;
    }
    QGraphicsItem* start = c->connectionStartItem();
    // No start item means that no wire was being pulled, so this was a click.
    if (!start) {
        emit c->canvasClickEvent(c, at, event->button(), event->modifiers());
        return;
    }
    QGraphicsItem* end = c->itemAtViewPoint(event->pos());
    c->setConnectionEndItem(end);
    // A wire let go over empty canvas, over its own start or over something other than a terminal
    // or node connects nothing, and the drag simply ends.
    if (end && end != start &&
        (end->type() == CCircuitEditorElementNodeItem::Type || end->type() == CCircuitEditorNodeItem::Type))
        c->makeConnection(start, end);
    c->setConnectionStartItem(nullptr);
    c->setConnectionEndItem(nullptr);
}

void CCircuitEditorInteraction::mouseDoubleClick(QMouseEvent* event)
{
    CCircuitEditor* c = m_editor;
    if (c->mode() == CCircuitEditor::ManualConnectionMode)
        return;
    if (c->mode() == CCircuitEditor::OutVarSelectionMode) {
        Zef::Prompts::information(c, QStringLiteral("Error"),
                                  QStringLiteral("Cannot create new items in \"Add Variable\" mode"));
        return;
    }
    // A read-only canvas (the study view) places nothing.
    if (c->isReadOnly())
        return;
    IElementExplorer* explorer = c->elementExplorer();
    ICircuitElementFactory* factory = c->circuitElementFactory();
    ICircuit* circuit = c->circuit();
    if (!explorer || !c->circuitSolver() || !factory || !circuit)
        return;
    // An item under the pointer gets the double click itself, so a new element is placed only on a
    // free spot.
    if (c->itemAtViewPoint(event->pos())) {
        c->passMouseDoubleClick(event);
        return;
    }
    ICircuitElement* element = factory->createElement(explorer->currentElementName());
    // Tested before the edit step is opened, so a failed creation leaves no step behind.
    if (!element)
        return;
    CCircuitEditStep step(c);
    circuit->addElement(element);
    const QPointF scenePos = c->mapToScene(event->pos());
    // The canvas item is looked up through the element, so the element has to be in the circuit
    // first. The position is set before the snap, which shifts the item from there until its first
    // terminal is on the grid.
    if (CCircuitEditorElementItem* item = c->elementItem(element)) {
        item->setPos(scenePos);
        c->snapToGrid(item);
    }
    c->undoStack()->push(new CElementCreateCmd(element));
    emit c->canvasDoubleClickEvent(c, scenePos.toPoint(), event->button(), event->modifiers());
}

// ---------------------------------------------------------------- keys

void CCircuitEditorInteraction::toggleManualAction()
{
    const QString name = QLatin1String(ManualActionName);
    // The iterator is asked for the part of the name before the dot, and the full name is then
    // compared within the loop.
    Zef::ObjectIterator it(name.section(QLatin1Char('.'), 0, 0));
    for (QObject* o = it.firstObject(); o; o = it.nextObject())
        if (it.currentObjectName() == name) {
            // Only the check mark is flipped here; the editor's mode is not set by this method.
            if (QAction* a = qobject_cast<QAction*>(o))
                a->setChecked(!a->isChecked());
            return;
        }
}

void CCircuitEditorInteraction::keyPress(QKeyEvent* event)
{
    CCircuitEditor* c = m_editor;
    if (c->isReadOnly() || c->mode() == CCircuitEditor::OutVarSelectionMode)
        return;
    QGraphicsScene* scene = c->graphicsScene();
    switch (event->key()) {
    case Qt::Key_Escape:
        // Drops the half-drawn wire with both of its ends. In edit mode the key does nothing, and
        // it is not passed on in either case.
        if (c->mode() == CCircuitEditor::ManualConnectionMode) {
            c->deleteManualConnectorLine();
            c->setConnectionStartItem(nullptr);
            c->setConnectionEndItem(nullptr);
            c->setMode(CCircuitEditor::EditMode);
        }
        return;
    case Qt::Key_Tab: {
        const QList<QGraphicsItem*> selected = scene->selectedItems();
        // Tab moves an existing selection along and does not start one.
        if (selected.isEmpty() || !selected.first())
            return;
        // Only what a press could select: a hidden or unselectable item would end the walk,
        // and a press never selects a terminal (whose item may not even be made).
        QList<QGraphicsItem*> all = scene->items();
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [](const QGraphicsItem* item) {
                                     return CanvasLayers::isHolder(item) || !item->isVisible() || !item->isEnabled() ||
                                            !(item->flags() & QGraphicsItem::ItemIsSelectable) ||
                                            item->type() == CCircuitEditorElementNodeItem::Type;
                                 }),
                  all.end());
        const int i = all.indexOf(selected.first());
        scene->clearSelection();
        // Steps to the next item and wraps round: with three items and the last one selected, (2 +
        // 1) % 3 is 0. A selected item that was filtered out has index -1, and the walk then
        // starts at the first. The test for an empty list also keeps the remainder from dividing
        // by zero.
        if (!all.isEmpty())
            all.at(i < 0 ? 0 : (i + 1) % all.size())->setSelected(true);
        return;
    }
    case Qt::Key_Delete: {
        CSelectionRectangleItem* r = c->selectionRectangle();
        // A visible rectangle makes Delete act on the whole group. A hidden one, such as cut
        // leaves behind, does not count, and the key then goes on to the base handling.
        if (r && r->isVisible()) {
            CCircuitEditorSelection* sel = c->groupSelection();
            // The rectangle of a paste holds the pasted items: those are what the user sees.
            if (!r->itemList().isEmpty())
                sel->initFromItems(r->itemList());
            else if (sel->itemList().isEmpty())
                sel->initFromSelectionRect(r->mapRectToScene(r->rect()));
            // The group is erased before its rectangle is deleted, as the rectangle's item list
            // may have supplied the group.
            sel->erase();
            c->deleteSelectionRectangle();
            return;
        }
        break;
    }
    case Qt::Key_W:
        toggleManualAction();
        return;
    default:
        break;
    }
    c->passKeyPress(event);
}

// ---------------------------------------------------------------- menus

void CCircuitEditorInteraction::contextMenu(QContextMenuEvent* event)
{
    CCircuitEditor* c = m_editor;
    if (c->isReadOnly() || c->mode() != CCircuitEditor::EditMode)
        return;
    QGraphicsScene* scene = c->graphicsScene();
    const QPointF point = c->mapToScene(event->pos());

    if (ICircuitSolver* solver = c->circuitSolver()) {
        QList<QGraphicsItem*> sel = scene->selectedItems();
        if (!sel.isEmpty()) {
            // Only two items can be disconnected from each other, so the list is cut down to its
            // last two: of four selected items, the first two are deselected.
            while (sel.size() > 2)
                sel.takeFirst()->setSelected(false);
            QList<QGraphicsItem*> pair;
            pair << sel.first();
            if (sel.size() > 1)
                pair << sel.last();
            // Runs backwards so that a removal does not shift the entries still to be looked at.
            for (int i = pair.size() - 1; i >= 0; --i)
                if (pair.at(i)->type() == CCircuitEditorElementNodeItem::Type) {
                    pair.at(i)->setSelected(false);
                    pair.removeAt(i);
                }
            // Two nodes cannot be parted this way. They are deselected, and the code goes on to
            // the ordinary menus.
            if (pair.size() == 2 && pair.at(0)->type() == CCircuitEditorNodeItem::Type &&
                pair.at(1)->type() == CCircuitEditorNodeItem::Type) {
                pair.at(0)->setSelected(false);
                pair.at(1)->setSelected(false);
            } else if (pair.size() == 2) {
                pair.at(0)->setSelected(true);
                pair.at(1)->setSelected(true);
                QMenu menu;
                QAction* disconnect = menu.addAction(QStringLiteral("Disconnect"));
                // A dismissed menu returns null, which never equals the action, so nothing is
                // disconnected.
                if (Zef::Prompts::execMenu(&menu, QCursor::pos()) == disconnect) {
                    ICircuitElement* a = c->elementFromItem(pair.at(0));
                    ICircuitElement* b = c->elementFromItem(pair.at(1));
                    if (a && b && pair.at(0)->type() == CCircuitEditorElementItem::Type &&
                        pair.at(1)->type() == CCircuitEditorElementItem::Type)
                        solver->disconnectElement(a, b);
                }
                // Returns whatever the choice was, so that a second menu does not open right after
                // this one.
                return;
            }
        }
    }

    if (c->itemAtViewPoint(event->pos())) {
        // The item shows its own menu. A pending wire is dropped first, so that it cannot be
        // finished by a later release.
        c->setConnectionStartItem(nullptr);
        c->setConnectionEndItem(nullptr);
        c->passContextMenu(event);
        return;
    }

    QMenu menu;
    QAction* addGlobal = menu.addAction(QStringLiteral("Add Global Parameters"));
    QAction* editGlobal = menu.addAction(QStringLiteral("Edit/Remove Global Parameters"));
    QAction* insertGlobal = menu.addAction(QStringLiteral("Insert Global Parameter Text Boxes"));
    menu.addSeparator();
    QAction* addText = menu.addAction(QStringLiteral("Add Text Box"));
    QAction* addPropText = menu.addAction(QStringLiteral("Add Element-Property Text Box"));
    menu.addSeparator();
    QAction* paste = menu.addAction(QStringLiteral("Paste"));
    QAction* pasteSystem = menu.addAction(QStringLiteral("Paste From System Clipboard"));
    paste->setEnabled(ClipboardState::canPaste(c));
    pasteSystem->setEnabled(ClipboardState::canPasteSystemClipboard());
    // Sent before the menu opens, so that receivers can still add entries of their own. An added
    // entry matches none of the comparisons below, so its receiver has to handle it.
    emit c->canvasContextMenuEvent(c, &menu, event->modifiers());
    QAction* chosen = Zef::Prompts::execMenu(&menu, QCursor::pos());
    if (!chosen)
        return;
    if (chosen == addGlobal) {
        c->on_addGlobalVariable();
    } else if (chosen == editGlobal) {
        c->on_removeGlobalVariable();
    } else if (chosen == insertGlobal) {
        c->on_insertGlobalVarTextBox(point);
    } else if (chosen == addText) {
        CCircuitEditorTextBox* box = c->addTextBox(point);
        QFont font = box->defaultFont();
        font.setPointSize(8);
        box->setDefaultFont(font);
        box->editText();
    } else if (chosen == addPropText) {
        CCircuitElementPropertyTextBox* box = c->addElementPropertyTextBox(point);
        QFont font = box->font();
        font.setPointSize(8);
        box->setFont(font);
        box->showSelectElementDialog();
    } else if (chosen == paste) {
        c->paste(point);
    } else if (chosen == pasteSystem) {
        const int old = m_pasteIndex;
        // This index makes the next paste read the system clipboard. It holds for this one call,
        // and the user's earlier choice is then put back.
        m_pasteIndex = -2;
        c->paste(point);
        m_pasteIndex = old;
    }
}

void CCircuitEditorInteraction::moveGroupDialog(CCircuitEditor* editor, QWidget* parent)
{
    CSelectionRectangleItem* r = editor->selectionRectangle();
    if (!r)
        return;
    CMoveElementDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Move Group"));
    if (Zef::Prompts::execDialog(&dialog) != QDialog::Accepted)
        return;
    const int g = editor->gridSize();
    // The dialog's distances are in grid steps: 3 steps on a grid of 10 move the group by 30.
    // Whole steps keep a group that is on the grid on it.
    r->moveGroup(QPointF(dialog.xDistance() * g, dialog.yDistance() * g));
}

// ---------------------------------------------------------------- canvas entry points

bool CCircuitEditor::viewportEvent(QEvent* event)
{
    QPoint at;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        at = static_cast<QMouseEvent*>(event)->pos();
        break;
    case QEvent::ContextMenu:
        at = static_cast<QContextMenuEvent*>(event)->pos();
        break;
    case QEvent::ToolTip:
        at = static_cast<QHelpEvent*>(event)->pos();
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        at = static_cast<QDropEvent*>(event)->pos();
        break;
    // Events without a pointer position to look up go straight to the base class.
    default:
        return CZoomableGraphicsView::viewportEvent(event);
    }
    if (scene())
        makeNodeItemsNear(mapToScene(QRect(at, QSize(1, 1))).boundingRect());
    return CZoomableGraphicsView::viewportEvent(event);
}

void CCircuitEditor::mousePressEvent(QMouseEvent* event) { interaction()->mousePress(event); }
void CCircuitEditor::mouseMoveEvent(QMouseEvent* event) { interaction()->mouseMove(event); }
void CCircuitEditor::mouseReleaseEvent(QMouseEvent* event) { interaction()->mouseRelease(event); }
void CCircuitEditor::mouseDoubleClickEvent(QMouseEvent* event) { interaction()->mouseDoubleClick(event); }
void CCircuitEditor::keyPressEvent(QKeyEvent* event) { interaction()->keyPress(event); }
void CCircuitEditor::contextMenuEvent(QContextMenuEvent* event) { interaction()->contextMenu(event); }
void CCircuitEditor::on_clipboardWidgetDataClicked(QString context, ClipboardData, int index)
{
    // The clipboard widget also reports picks for other contexts; those must not change the index
    // used here.
    if (context == QLatin1String("CircuitEditor"))
        setPasteIndex(index);
}

int CCircuitEditor::pasteIndex() const { return interaction()->pasteIndex(); }
void CCircuitEditor::setPasteIndex(int index) { interaction()->setPasteIndex(index); }

void CCircuitEditor::copy()
{
    groupSelection()->copy();
    // Drops an entry picked earlier, so that the next paste does not use its index after a fresh
    // copy.
    setPasteIndex(-1);
}

void CCircuitEditor::cut()
{
    // Keeps everything that the cut changes together as one step.
    CCircuitEditStep step(this);
    groupSelection()->cut();
    setPasteIndex(-1);
    // The cut group's rectangle would take the presses meant for the canvas.
    if (CSelectionRectangleItem* rect = selectionRectangle())
        rect->hide();
}

void CCircuitEditor::paste(const QPointF& point)
{
    CCircuitEditStep step(this);
    const QRectF rect = groupSelection()->paste(point, pasteIndex());
    // An empty rectangle means that there is nothing to frame, so no selection rectangle appears
    // and the circuit is not marked as modified.
    if (rect.isEmpty())
        return;
    const QList<QGraphicsItem*> items = groupSelection()->pastedItemList();
    // The rectangle remembers the pasted items, and the Delete key later uses that list in
    // preference to the area it covers.
    showSelectionRectangle(rect)->setItemList(items);
    scheduleModified();
}

// Pastes at the mouse pointer, wherever it is at the moment, even when the command came from a
// menu or a shortcut.
void CCircuitEditor::paste() { paste(mapToScene(viewport()->mapFromGlobal(QCursor::pos()))); }

void CCircuitEditor::pasteFromClipboard()
{
    // The index is shared with the ordinary paste, so it is saved and put back around the call.
    const int old = pasteIndex();
    setPasteIndex(-2);
    paste();
    setPasteIndex(old);
}
