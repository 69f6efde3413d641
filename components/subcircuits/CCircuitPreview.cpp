/*
 * Turns mouse gestures on the shared scene into highlights, signals, drags and property dialogs,
 * while the scene's items receive no mouse input. A press finds the item through m_items and
 * remembers its terminal; a long enough move then turns that into a drag carrying a DragInfo
 * payload, and a release ends the chance of one. A double click borrows the property editor
 * component's widget for a dialog. setCircuitEditor has to come first: without an
 * ICircuitEditorExt, presses and moves go to the base view and double clicks do nothing.
 */
#include "CCircuitPreview.h"

#include "DragInfo.h"

#include <ICircuitEditor.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <IPropertyEditor.h>
#include <Zef/AbstractComponent.h>
#include <Zef/ComponentFactory.h>
#include <Zef/Prompts.h>

#include <QApplication>
#include <QDialog>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QVBoxLayout>

CCircuitPreview::CCircuitPreview(QWidget* parent) : CZoomableGraphicsView(parent)
{
    setInteractive(false);
    // It shows the canvas's items, each of which puts the painter back itself.
    setOptimizationFlags(QGraphicsView::DontSavePainterState);
}

CCircuitPreview::~CCircuitPreview() = default;

QSize CCircuitPreview::sizeHint() const
{
    return QSize(150, 150);
}

void CCircuitPreview::setCircuitEditor(ICircuitEditor* editor)
{
    if (editor == m_editor)
        return;
    m_editor = editor;
    // The interface is asked of the editor's container object and stays null when that object does
    // not offer it. The pressed item and terminal belonged to the former editor, so they are
    // dropped with it.
    m_items = editor ? qobject_cast<ICircuitEditorExt*>(editor->containerObject()) : nullptr;
    forgetPressed();
    m_armed = false;
}

QMimeData* CCircuitPreview::mimeDataFor(ICircuitElementNode* terminal)
{
    DragInfo info;
    info.kind = DragInfo::TerminalKind;
    info.elementNode = terminal;
    QByteArray bytes;
    info.save(bytes);
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(DragInfo::MimeType), bytes);
    mime->setText(QStringLiteral("Element Node: ") + (terminal ? terminal->nodeName() : QString()));
    return mime;
}

void CCircuitPreview::forgetPressed()
{
    m_pressedItem = nullptr;
    m_pressedTerminal = nullptr;
}

void CCircuitPreview::mousePressEvent(QMouseEvent* event)
{
    forgetPressed();
    if (!m_items) {
        CZoomableGraphicsView::mousePressEvent(event);
        return;
    }
    QGraphicsItem* item = itemAt(event->pos());
    if (!item) {
        emit circuitPressed();
        CZoomableGraphicsView::mousePressEvent(event);
        return;
    }
    // Type 2 is the kind read through elementNodeFromItem, the only one a drag can start from;
    // presses on other items fall back to the base view.
    if (m_items->typeOfItem(item) != 2) {
        CZoomableGraphicsView::mousePressEvent(event);
        return;
    }
    m_pressedItem = item;
    m_pressedTerminal = m_items->elementNodeFromItem(item);
    m_pressPos = event->pos();
    m_armed = true;
    if (m_pressedTerminal) {
        if (m_editor)
            m_editor->highlight(m_pressedTerminal);
        emit nodePressed(m_pressedTerminal);
    }
    event->accept();
}

void CCircuitPreview::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_items || !m_pressedItem || !m_armed) {
        CZoomableGraphicsView::mouseMoveEvent(event);
        return;
    }
    // The distance is the sum of both axes and must exceed the limit: with a limit of 10, a move
    // by (6, 4) gives 10 and waits, while (7, 4) gives 11 and starts the drag.
    if ((m_pressPos - event->pos()).manhattanLength() <= QApplication::startDragDistance())
        return;
    ICircuitElementNode* terminal = m_pressedTerminal;
    if (m_editor && terminal)
        m_editor->highlight(terminal);
    auto* drag = new QDrag(this);
    drag->setMimeData(mimeDataFor(terminal));
    // Cleared before exec, which runs its own event loop until the drop: a move handled during or
    // after it then finds no pressed item and starts no second drag.
    forgetPressed();
    drag->exec(Qt::MoveAction);
}

void CCircuitPreview::mouseReleaseEvent(QMouseEvent* event)
{
    m_armed = false;
    CZoomableGraphicsView::mouseReleaseEvent(event);
}

void CCircuitPreview::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_propertyEditorComponent)
        m_propertyEditorComponent =
            Zef::ComponentFactory::instance()->findComponent(QStringLiteral("PropertyEditorComponent"));
    if (!m_propertyEditorComponent || !m_items)
        return;

    QGraphicsItem* item = itemAt(event->pos());
    QObject* object = nullptr;
    QString title;
    switch (m_items->typeOfItem(item)) {
    case 1:
        if (ICircuitElement* e = m_items->elementFromItem(item)) {
            title = e->elementCaption() + QStringLiteral(" : Element Properties");
            object = e->containerObject();
            if (m_editor)
                m_editor->highlight(e);
        }
        break;
    case 3:
        if (ICircuitNode* n = m_items->circuitNodeFromItem(item)) {
            title = n->nodeName() + QStringLiteral(" : Circuit Node Properties");
            object = n->containerObject();
            if (m_editor)
                m_editor->highlight(n);
        }
        break;
    default:
        break;
    }
    // Still null for a terminal, an empty spot or an item whose lookup failed; none of these opens
    // a dialog.
    if (!object)
        return;

    QWidget* widget =
        m_propertyEditorComponent->fetchWidget(QStringLiteral("PropertyEditorComponent.propertyEditor"));
    auto* editor = widget ? qobject_cast<IPropertyEditor*>(widget) : nullptr;
    if (!editor)
        return;
    QDialog dialog(this);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(widget);
    widget->show();
    editor->setObject(object, false);
    dialog.setWindowTitle(title);
    dialog.resize(320, 640);
    Zef::Prompts::execDialog(&dialog);
    // The widget is the component's: hand it back before the dialog goes.
    layout->removeWidget(widget);
    // Leaving the layout does not change the parent: the dialog would still delete the widget as
    // its child on destruction.
    widget->setParent(nullptr);
}
