/*
 * Shows one property of one circuit element as a label on the canvas and keeps it current.
 * setElementProperty() ties the box to its target: it drops the links to the old element, reads
 * the text, fits the frame and connects to the new element and its canvas item. From then on
 * signals drive the box: it shifts with the item, rereads the text when its property changes and
 * deletes itself when the element is destroyed. Changes are reported to the editor by a queued
 * call, so they are handled after the current event.
 */
#include "CCircuitElementPropertyTextBox.h"

#include "BoxFrame.h"
#include "CCircuitEditor.h"
#include "CCircuitEditorElementItem.h"
#include "CElementPropertySelectionDialog.h"
#include "TextBoxColors.h"

#include <ICircuitElement.h>
#include <IEditableProperties.h>
#include <IPropertyEditor.h>
#include <Zef/Prompts.h>

#include <QCursor>
#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPolygonF>

namespace
{
// The size of a box that has no target yet; setElementProperty() replaces it with the size of the
// text.
BoxFrame startFrame()
{
    BoxFrame f;
    f.rect = QRectF(0, 0, 40, BoxFrame::MinSide);
    return f;
}
} // namespace

// State shared by the box's methods. The target is held three ways: as an interface pointer, as
// its QObject and as its canvas item.
class CCircuitElementPropertyTextBoxData
{
public:
    CCircuitEditor* editor = nullptr;
    BoxFrame frame = startFrame();
    QFont font;
    // The size in points, kept apart because the font itself is held in pixels and then reports -1
    // as its point size. It stays 8 if the editor's font has no point size.
    int fontPointSize = 8;
    QColor backgroundColor;
    // A plain pointer that does not notice deletion. The guarded elementObject beside it tells
    // whether the element still exists, so check that before using this one.
    ICircuitElement* element = nullptr;
    QPointer<QObject> elementObject;
    QString propertyName;
    QString text;
    QPointer<CCircuitEditorElementItem> elementItem;
    CCircuitElementPropertyTextBox::TextFormat textFormat = CCircuitElementPropertyTextBox::NameAndValue;

    QString circuitElementPropertyText() const;
    QSizeF textSize() const
    {
        // QRect::right() is left + width - 1, so 1 is added back: edges at 2 and 31 give a width
        // of 30. An empty text gives 0 by 0.
        const QRect r = QFontMetrics(font).boundingRect(text);
        return QSizeF(r.right() - r.left() + 1, r.bottom() - r.top() + 1);
    }
    void modified() const
    {
        // Queued, so callers may report before they have finished a change; setElementProperty()
        // does. The slot is looked up by name at run time, so renaming it would fail only with a
        // warning.
        if (editor)
            QMetaObject::invokeMethod(editor, "projectPartModified", Qt::QueuedConnection);
    }
};

// Looks for a declared Qt property first and only then in the element's IEditableProperties list,
// so a declared property hides a listed one of the same name. A value of 5 for Width reads
// "Width=5", or "5" with ValueOnly. A missing element, an empty name or an unknown property gives
// an empty text.
QString CCircuitElementPropertyTextBoxData::circuitElementPropertyText() const
{
    if (!element || !elementObject || propertyName.isEmpty())
        return QString();
    QObject* o = elementObject;
    const QByteArray name = propertyName.toLatin1();
    if (o->metaObject()->indexOfProperty(name.constData()) >= 0) {
        const QString value = o->property(name.constData()).toString();
        // A caption is shown without its name in either format, as are listed properties of the
        // group "Nodes" below.
        if (propertyName == QLatin1String("Caption") || textFormat == CCircuitElementPropertyTextBox::ValueOnly)
            return value;
        // The two-argument arg() fills both places in one pass, so a "%1" inside the value is not
        // replaced.
        return QStringLiteral("%1=%2").arg(propertyName, value);
    }
    IEditableProperties* props = qobject_cast<IEditableProperties*>(o);
    if (!props)
        return QString();
    for (int i = 0; i < props->propertyCount(); ++i) {
        if (props->propertyName(i) != propertyName)
            continue;
        const QString value = props->propertyValueString(i);
        if (props->propertyGroup(i) == QLatin1String("Nodes") || textFormat == CCircuitElementPropertyTextBox::ValueOnly)
            return value;
        return QStringLiteral("%1=%2").arg(propertyName, value);
    }
    return QString();
}

CCircuitElementPropertyTextBox::CCircuitElementPropertyTextBox(CCircuitEditor* editor)
    : QObject(editor), d(new CCircuitElementPropertyTextBoxData)
{
    d->editor = editor;
    d->backgroundColor = TextBoxColors::defaultColor(QStringLiteral("Fill"));
    d->font = editor ? editor->font() : QFont();
    // The point size must be read before setPixelSize() below, which resets it to -1.
    if (d->font.pointSize() > 0)
        d->fontPointSize = d->font.pointSize();
    // The pixel size becomes the line height of the font, so a font with 16 pixel lines is held at
    // 16 pixels.
    d->font.setPixelSize(QFontMetrics(d->font).height());
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setZValue(2000);
    if (editor)
        editor->addElementPropertyTextBox(this);
    setAcceptHoverEvents(true);
    setToolTip(QStringLiteral("Double click here to set the circuit-element/property"));
    BoxFrame::setCursor2(this, Qt::OpenHandCursor);
}

// The editor is the QObject parent, so it also deletes boxes left at its own end. By then the cast
// gives null and the call is skipped.
CCircuitElementPropertyTextBox::~CCircuitElementPropertyTextBox()
{
    if (CCircuitEditor* c = qobject_cast<CCircuitEditor*>(QObject::parent()))
        c->removeElementPropertyTextBox(this);
    // Takes the box off the item's list, which would otherwise keep a dangling pointer. The guard
    // is null if the item went first.
    if (d->elementItem)
        d->elementItem->propertyTextBoxList().removeAll(this);
    delete d;
}

CCircuitEditor* CCircuitElementPropertyTextBox::circuitEditor() const { return d->editor; }

// Keeps both sides at MinSide or more, unlike sizeToText(0), which may go below it.
void CCircuitElementPropertyTextBox::setRect(const QRectF& r)
{
    setPos(r.topLeft());
    prepareGeometryChange();
    d->frame.rect = QRectF(0, 0, qMax(BoxFrame::MinSide, r.width()), qMax(BoxFrame::MinSide, r.height()));
}

QRectF CCircuitElementPropertyTextBox::rect() const { return QRectF(pos(), d->frame.rect.size()); }

// Works in two steps: a 10 point font is first set to 10 pixels, and if its lines are then 12
// pixels high it ends at 12. fontPointSize() still answers 10. The rectangle is not refitted here.
void CCircuitElementPropertyTextBox::setFont(const QFont& f)
{
    d->font = f;
    // A font held in pixels has no point size (-1): its size stays as it is.
    if (f.pointSize() > 0) {
        d->font.setPixelSize(f.pointSize());
        d->fontPointSize = f.pointSize();
    }
    d->font.setPixelSize(QFontMetrics(d->font).height());
    update();
}

QFont CCircuitElementPropertyTextBox::font() const { return d->font; }
int CCircuitElementPropertyTextBox::fontPointSize() const { return d->fontPointSize; }

void CCircuitElementPropertyTextBox::setBackgroundColor(const QColor& color)
{
    d->backgroundColor = color;
    update();
}

QColor CCircuitElementPropertyTextBox::backgroundColor() const { return d->backgroundColor; }

// Does not announce the geometry change itself: callers must call prepareGeometryChange() first,
// as setTextFormat() and setElementProperty() do. The minimum applies to both sides, and 0 fits
// the text exactly.
void CCircuitElementPropertyTextBox::sizeToText(double minimum)
{
    const QSizeF s = d->textSize();
    d->frame.rect = QRectF(0, 0, qMax(minimum, s.width()), qMax(minimum, s.height()));
}

void CCircuitElementPropertyTextBox::setTextFormat(TextFormat format)
{
    prepareGeometryChange();
    d->textFormat = format;
    d->text = d->circuitElementPropertyText();
    sizeToText(0);
    update();
}

CCircuitElementPropertyTextBox::TextFormat CCircuitElementPropertyTextBox::textFormat() const { return d->textFormat; }
QString CCircuitElementPropertyTextBox::text() const { return d->text; }
ICircuitElement* CCircuitElementPropertyTextBox::element() const { return d->element; }
QString CCircuitElementPropertyTextBox::propertyName() const { return d->propertyName; }

// Searches the IEditableProperties list alone, so a property that is only declared in Qt has no
// group.
QString CCircuitElementPropertyTextBox::propertyGroup() const
{
    IEditableProperties* props = d->elementObject ? qobject_cast<IEditableProperties*>(d->elementObject.data()) : nullptr;
    if (!props)
        return QString();
    for (int i = 0; i < props->propertyCount(); ++i)
        if (props->propertyName(i) == d->propertyName)
            return props->propertyGroup(i);
    return QString();
}

// Points the box at another element or property; a null element leaves it without a target.
void CCircuitElementPropertyTextBox::setElementProperty(ICircuitElement* e, const QString& name)
{
    if (e == d->element && name == d->propertyName)
        return;
    d->modified();
    prepareGeometryChange();
    // With the same element, the connections and the place in the item's list still hold, so only
    // the text and size are renewed.
    if (e == d->element) {
        d->propertyName = name;
        d->text = d->circuitElementPropertyText();
        sizeToText(0);
        update();
        return;
    }
    // Without this, the end of the old element would still reach slotElementDestroyed() and delete
    // a box that now shows another one.
    if (d->elementObject)
        d->elementObject->disconnect(this);
    if (d->elementItem) {
        d->elementItem->disconnect(this);
        d->elementItem->propertyTextBoxList().removeAll(this);
    }
    d->element = e;
    d->elementObject = e ? e->containerObject() : nullptr;
    d->propertyName = name;
    d->text = d->circuitElementPropertyText();
    sizeToText(0);
    // Null if the editor has no item for the element. The box then does not follow moves, and
    // showSelectElementDialog() would remove it.
    d->elementItem = (e && d->editor) ? d->editor->elementItem(e) : nullptr;
    if (d->elementItem) {
        connect(d->elementItem.data(), SIGNAL(moved(QPointF)), this, SLOT(slotElementMoved(QPointF)));
        d->elementItem->propertyTextBoxList().append(this);
    }
    update();
    if (d->elementObject) {
        connect(d->elementObject.data(), SIGNAL(propertyChanged(QString)), this, SLOT(slotPropertyChanged(QString)));
        connect(d->elementObject.data(), SIGNAL(destroyed(QObject*)), this, SLOT(slotElementDestroyed()));
    }
}

// Adds the item's shift, so the box keeps its distance from the element wherever the user has
// placed it.
void CCircuitElementPropertyTextBox::slotElementMoved(QPointF dp)
{
    setPos(pos() + dp);
}

void CCircuitElementPropertyTextBox::slotPropertyChanged(QString propName)
{
    if (propName != d->propertyName)
        return;
    // Only the text is renewed. The frame keeps its size, so one the user has dragged survives a
    // new value.
    d->text = d->circuitElementPropertyText();
    update();
}

// Runs while the element is being destroyed, so it only drops the pointer and the texts. Deletion
// is deferred because the signal is still being delivered to this box.
void CCircuitElementPropertyTextBox::slotElementDestroyed()
{
    d->element = nullptr;
    d->propertyName.clear();
    d->text.clear();
    update();
    deleteLater();
}

void CCircuitElementPropertyTextBox::showSelectElementDialog()
{
    hide();
    CElementPropertySelectionDialog dialog(d->editor);
    dialog.setElementProperty(d->element, d->propertyName);
    const bool accepted = Zef::Prompts::execDialog(&dialog) == QDialog::Accepted;
    // Without a choice a box keeps the target it had.
    if (accepted && dialog.element()) {
        setElementProperty(dialog.element(), dialog.propertyName());
        // Refits the box with MinSide applied. This happens even if the same target was chosen
        // again and setElementProperty() returned at once.
        setRect(QRectF(pos(), d->textSize()));
    }
    show();
    // A new box whose dialog was cancelled has no element and is removed here.
    if (!d->element || !d->elementItem)
        deleteLater();
}

QRectF CCircuitElementPropertyTextBox::boundingRect() const { return d->frame.rect; }

QPainterPath CCircuitElementPropertyTextBox::shape() const
{
    QPainterPath p;
    p.addRect(d->frame.rect);
    return p;
}

void CCircuitElementPropertyTextBox::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // While hovered, the translucent white replaces the background colour instead of covering it,
    // so what lies beneath the box shows through.
    painter->fillRect(d->frame.rect, d->frame.hovered ? QColor(255, 255, 255, 200) : d->backgroundColor);
    painter->setPen(TextBoxColors::propertyTextColor());
    painter->setFont(d->font);
    painter->drawText(d->frame.rect, Qt::AlignCenter, d->text);
    if (d->frame.hovered) {
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(d->frame.rect);
        BoxFrame::fillGrip(painter, d->frame.rect);
    }
}

void CCircuitElementPropertyTextBox::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    d->frame.hovered = true;
    d->frame.updateCursor(this, event->pos());
    update();
}

void CCircuitElementPropertyTextBox::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    if (!d->frame.hovered)
        return;
    d->frame.updateCursor(this, event->pos());
    update();
}

void CCircuitElementPropertyTextBox::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    d->frame.hovered = false;
    update();
}

void CCircuitElementPropertyTextBox::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (d->frame.startResize(event->pos(), event->scenePos())) {
        BoxFrame::setCursor2(this, Qt::SizeFDiagCursor);
        event->accept();
        return;
    }
    QGraphicsItem::mousePressEvent(event);
}

void CCircuitElementPropertyTextBox::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // The frame is resized in steps and each one is reported. The text keeps its font size and is
    // centred anew in the changed rectangle when painted.
    if (d->frame.resizing) {
        prepareGeometryChange();
        d->frame.resizeTo(event->scenePos());
        d->modified();
        return;
    }
    BoxFrame::setCursor2(this, Qt::ClosedHandCursor);
    QGraphicsItem::mouseMoveEvent(event);
}

void CCircuitElementPropertyTextBox::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (d->frame.resizing) {
        d->frame.resizing = false;
        return;
    }
    BoxFrame::setCursor2(this, Qt::OpenHandCursor);
    QGraphicsItem::mouseReleaseEvent(event);
}

void CCircuitElementPropertyTextBox::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
    showSelectElementDialog();
}

void CCircuitElementPropertyTextBox::removeByUser()
{
    // The object and its data live on until the event loop deletes them, so the report after this
    // line is still valid.
    deleteLater();
    d->modified();
}

void CCircuitElementPropertyTextBox::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    QMenu menu;
    QAction* set = menu.addAction(QStringLiteral("Set Element/Property"));
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Delete"));
    event->accept();
    QAction* chosen = Zef::Prompts::execMenu(&menu, event->screenPos());
    if (chosen == set)
        showSelectElementDialog();
    else if (chosen == remove)
        removeByUser();
}

void CCircuitElementPropertyTextBox::keyPressEvent(QKeyEvent* event)
{
    if (!isSelected()) {
        event->ignore();
        return;
    }
    // Arrow keys are tried first; a true result means the key was used up and must not reach the
    // switch.
    if (BoxFrame::moveByArrow(this, event, d->editor ? d->editor->gridSize() : 10))
        return;
    switch (event->key()) {
    case Qt::Key_Delete:
        removeByUser();
        break;
    default:
        QGraphicsItem::keyPressEvent(event);
    }
}

QVariant CCircuitElementPropertyTextBox::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Selecting the box empties the property editor, so it no longer shows the object selected
    // before.
    if (change == ItemSelectedChange && value.toBool() && d->editor) {
        if (IPropertyEditor* pe = d->editor->propertyEditor())
            pe->setObject(nullptr, false);
    } else if (change == ItemPositionChange || change == ItemPositionHasChanged) {
        d->modified();
    }
    return QGraphicsItem::itemChange(change, value);
}
