/*
 * Builds the label and two buttons of a control editor and runs picking on the canvas. start()
 * finds the canvas, makes it read-only and installs the owner as event filter; filterEvent() then
 * judges presses and keys until an item is hit, Escape is pressed or a press lands elsewhere.
 * stop() undoes what start() changed and also runs from the destructor.
 */
#include "ControlPicking.h"

#include <ICircuitEditor.h>
#include <Zef/ObjectIterator.h>
#include <Zef/Prompts.h>

#include <QApplication>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

// The widgets and the layout become children of the editor, which deletes them.
void SControlEditorWidgets::build(QWidget* editor, const QString& selectToolTip)
{
    label = new QLabel(editor);
    label->setFrameStyle(QFrame::Box);
    selectButton = new QToolButton(editor);
    selectButton->setText(QStringLiteral("+"));
    selectButton->setToolTip(selectToolTip);
    clearButton = new QToolButton(editor);
    clearButton->setText(QStringLiteral("x"));
    clearButton->setToolTip(QStringLiteral("Clears the current value"));
    layout = new QHBoxLayout(editor);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(label);
    layout->addWidget(selectButton);
    layout->addWidget(clearButton);
}

CCanvasPicker::CCanvasPicker(QObject* filter) : m_filter(filter) {}

CCanvasPicker::~CCanvasPicker() { stop(); }

bool CCanvasPicker::start()
{
    if (m_picking)
        return true;
    ICircuitEditorExt* mapping = Zef::findFirstObject<ICircuitEditorExt>(ZEF_IID(ICircuitEditorExt));
    QObject* canvas = mapping ? mapping->containerObject() : nullptr;
    auto* view = qobject_cast<QGraphicsView*>(canvas);
    if (!view)
        return false;
    m_mapping = mapping;
    m_canvas = canvas;
    m_viewport = view->viewport();
    // Saved before the override, so a canvas that was already read-only stays so after picking.
    m_wasReadOnly = canvas->property("ReadOnly").toBool();
    canvas->setProperty("ReadOnly", true);
    QApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    m_viewport->installEventFilter(m_filter);
    // The viewport's filter sees only the viewport; Escape and presses on other widgets arrive
    // through the application's.
    qApp->installEventFilter(m_filter);
    m_picking = true;
    return true;
}

void CCanvasPicker::stop()
{
    if (!m_picking)
        return;
    // Cleared first, so the cursor is restored once per start(); a second restoreOverrideCursor()
    // could remove a cursor set by other code.
    m_picking = false;
    if (m_canvas)
        m_canvas->setProperty("ReadOnly", m_wasReadOnly);
    if (m_viewport)
        m_viewport->removeEventFilter(m_filter);
    if (qApp) {
        QApplication::restoreOverrideCursor();
        qApp->removeEventFilter(m_filter);
    }
}

bool CCanvasPicker::isPicking() const { return m_picking; }

ICircuitEditorExt* CCanvasPicker::mapping() const { return m_canvas ? m_mapping : nullptr; }

QGraphicsView* CCanvasPicker::view() const { return qobject_cast<QGraphicsView*>(m_canvas.data()); }

QGraphicsItem* CCanvasPicker::filterEvent(QObject* watched, QEvent* event, bool* consume)
{
    *consume = false;
    if (!m_picking)
        return nullptr;
    if (!m_canvas || !m_viewport) { // the canvas went away
        stop();
        return nullptr;
    }
    if (event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            stop();
        return nullptr;
    }
    if (event->type() != QEvent::MouseButtonPress)
        return nullptr;
    auto* press = static_cast<QMouseEvent*>(event);
    if (watched != m_viewport) {
        // the viewport's own press passing on to its parents is not a press elsewhere
        auto* widget = qobject_cast<QWidget*>(watched);
        // For example, a press at time 5000 on empty canvas is stored below; when it travels up to
        // the view it still carries 5000 and is ignored, while a press there at 5200 ends picking.
        if (widget && widget->isAncestorOf(m_viewport) && press->timestamp() == m_viewportPressTime)
            return nullptr;
        stop(); // a press outside the canvas ends picking
        return nullptr;
    }
    m_viewportPressTime = press->timestamp();
    QGraphicsItem* item = view()->itemAt(press->pos());
    if (!item)
        return nullptr; // empty canvas space: keep picking
    // Picking ends before the item is returned, so the caller handles it with the cursor and the
    // ReadOnly value already restored.
    stop();
    *consume = true;
    return item;
}

void CCanvasPicker::refuse(const QString& text) const
{
    Zef::Prompts::information(view(), QStringLiteral("Invalid selection"), text);
}
