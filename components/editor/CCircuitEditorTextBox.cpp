/*
 * Draws, moves, resizes and edits a framed text note on the canvas. The text lives in the base
 * item's QTextDocument, while the frame, fill and border colours and default font live in a
 * private data object that the methods share. A mouse press goes first to the frame, which decides
 * whether the drag resizes, and otherwise to QGraphicsTextItem, which moves the box. Editing runs
 * in a dialog that borrows the document. Changes reach the editor through scheduleModified(),
 * except that a box left without text reports through projectPartModified and is deleted later.
 */
#include "CCircuitEditorTextBox.h"

#include <cmath>

#include "BoxFrame.h"
#include "CCircuitEditor.h"
#include "CTextEditorDialog.h"
#include "ColorAction.h"
#include "TextBoxColors.h"
#include "TextBoxMarkup.h"

#include <IPropertyEditor.h>
#include <Zef/AbstractComponent.h>
#include <Zef/Prompts.h>

#include <QApplication>
#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPolygonF>
#include <QStyleOptionGraphicsItem>
#include <QTextDocument>
#include <QTextEdit>

// State behind the box. The text colour is not kept here: the base item holds it as its default
// text colour.
class CCircuitEditorTextBoxData
{
public:
    CCircuitEditor* circuitEditor = nullptr;
    // Its rectangle is in item coordinates with the top-left corner at 0,0; the place on the
    // canvas is pos().
    BoxFrame frame;
    QFont defaultFont;
    // The size N as a bare number. It starts as -1 if the application font is set in pixels, and
    // defaultFont() then returns the font unchanged.
    int defaultSize = 0;
    QColor borderColor;
    QColor fillColor;
    QVariantMap borderColors;
    QVariantMap textColors;
    QVariantMap fillColors;
};

CCircuitEditorTextBox::CCircuitEditorTextBox(CCircuitEditor* editor) : d(new CCircuitEditorTextBoxData)
{
    d->circuitEditor = editor;
    d->borderColors = TextBoxColors::options(QStringLiteral("Border"));
    d->textColors = TextBoxColors::options(QStringLiteral("Text"));
    d->fillColors = TextBoxColors::options(QStringLiteral("Fill"));
    d->borderColor = TextBoxColors::defaultColor(QStringLiteral("Border"));
    d->fillColor = TextBoxColors::defaultColor(QStringLiteral("Fill"));
    if (d->textColors.contains(QStringLiteral("Default")))
        setDefaultTextColor(TextBoxColors::defaultColor(QStringLiteral("Text")));
    d->defaultFont = QApplication::font();
    d->defaultSize = d->defaultFont.pointSize();

    setTextInteractionFlags(Qt::NoTextInteraction);
    // Without ItemSendsGeometryChanges, itemChange() would not hear of position changes and moves
    // would go unreported.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setZValue(2000);
    setAcceptHoverEvents(true);
    setToolTip(QStringLiteral("Double click here to edit the text"));
    BoxFrame::setCursor2(this, Qt::OpenHandCursor);
    // The document is a child of the item, so it is destroyed with it; editText() lends it out and
    // must get it back.
    setDocument(new QTextDocument(this));
}

CCircuitEditorTextBox::~CCircuitEditorTextBox()
{
    // Goes by the QObject parent, not the stored editor pointer. If a parent editor is itself
    // being destroyed and is deleting its children, the cast gives null, so no call reaches an
    // editor whose own part is already gone.
    if (CCircuitEditor* c = qobject_cast<CCircuitEditor*>(parent()))
        c->removeTextBox(this);
    delete d;
}

CCircuitEditor* CCircuitEditorTextBox::circuitEditor() const
{
    return d->circuitEditor;
}

// Splits the rectangle into pos() and a frame starting at 0,0, with both sides raised to at least
// MinSide. The text is then wrapped to the new width.
void CCircuitEditorTextBox::setRect(const QRectF& r)
{
    setPos(r.topLeft());
    prepareGeometryChange();
    d->frame.rect = QRectF(0, 0, qMax(BoxFrame::MinSide, r.width()), qMax(BoxFrame::MinSide, r.height()));
    document()->setTextWidth(d->frame.rect.width());
}

QRectF CCircuitEditorTextBox::rect() const
{
    return QRectF(pos(), d->frame.rect.size());
}

QSizeF CCircuitEditorTextBox::boxSize() const
{
    return d->frame.rect.size();
}

// A 12 point font is stored as 12 pixels with N = 12. A 16 pixel font has point size -1, so N is
// 16 and defaultFont() returns it as 16 points.
void CCircuitEditorTextBox::setDefaultFont(const QFont& font)
{
    // A font held in pixels gives its pixel size as N.
    const int n = font.pointSize() > 0 ? font.pointSize() : font.pixelSize();
    d->defaultFont = font;
    if (n > 0)
        d->defaultFont.setPixelSize(n);
    d->defaultSize = n;
}

// Undoes the pixel conversion, so that the font can go to the dialog and come back through
// setDefaultFont() without its size drifting from edit to edit.
QFont CCircuitEditorTextBox::defaultFont() const
{
    QFont f = d->defaultFont;
    if (d->defaultSize > 0)
        f.setPointSize(d->defaultSize);
    return f;
}

QTextCharFormat CCircuitEditorTextBox::normalFormat() const
{
    QTextCharFormat f;
    f.setFont(d->defaultFont);
    return f;
}

// Text that yields an empty document removes the box, but only from the event loop, so the
// caller's pointer stays good until control returns there.
void CCircuitEditorTextBox::setText(const QString& text)
{
    TextBoxMarkup::read(document(), text, normalFormat(), d->defaultSize);
    if (document()->isEmpty())
        removeForEmptyText();
}

QString CCircuitEditorTextBox::text() const
{
    return TextBoxMarkup::write(document());
}

void CCircuitEditorTextBox::removeForEmptyText()
{
    // Deferred because this runs inside the box's own methods, which still use the object after
    // the call.
    deleteLater();
    if (d->circuitEditor)
        QMetaObject::invokeMethod(d->circuitEditor, "projectPartModified", Qt::DirectConnection);
}

void CCircuitEditorTextBox::removeByUser()
{
    deleteLater();
    if (d->circuitEditor)
        d->circuitEditor->scheduleModified();
}

QColor CCircuitEditorTextBox::borderColor() const { return d->borderColor; }
QColor CCircuitEditorTextBox::fillColor() const { return d->fillColor; }
QColor CCircuitEditorTextBox::textColor() const { return defaultTextColor(); }

void CCircuitEditorTextBox::setBorderColor(const QColor& color)
{
    if (color == d->borderColor)
        return;
    d->borderColor = color;
    update();
    if (d->circuitEditor)
        d->circuitEditor->scheduleModified();
}

void CCircuitEditorTextBox::setFillColor(const QColor& color)
{
    if (color == d->fillColor)
        return;
    d->fillColor = color;
    update();
    if (d->circuitEditor)
        d->circuitEditor->scheduleModified();
}

// No update() is needed here, since setDefaultTextColor() repaints the item itself.
void CCircuitEditorTextBox::setTextColor(const QColor& color)
{
    if (color == defaultTextColor())
        return;
    setDefaultTextColor(color);
    if (d->circuitEditor)
        d->circuitEditor->scheduleModified();
}

// The dialog edits the box's own document in place, so its result is not read: what the document
// holds on closing is the new text. The text goes in as plain text and is laid out again with the
// box's default format.
void CCircuitEditorTextBox::editText()
{
    CTextEditorDialog dialog(Zef::AbstractComponent::mainWindow());
    QTextDocument* doc = document();
    const QString plain = doc->toPlainText();
    doc->clear();
    dialog.setTextDocument(doc);
    dialog.setDefaultFont(defaultFont());
    TextBoxMarkup::readPlain(doc, plain, normalFormat(), d->defaultSize);
    Zef::Prompts::execDialog(&dialog);
    // The box's document leaves the dialog before the dialog goes.
    dialog.textEdit->setDocument(new QTextDocument(dialog.textEdit));
    // The dialog's font must pass through setDefaultFont() first, so that setFont() gets the pixel
    // version. Both come before the measuring below, which depends on the font.
    setDefaultFont(dialog.defaultFont());
    setFont(d->defaultFont);
    // A box too small for its text (a new one starts at the smallest size) grows to hold
    // it unwrapped; a larger box keeps its size.
    document()->setTextWidth(-1);
    // Each side can only grow: a 200 by 100 box whose unwrapped text needs 240.3 by 60 becomes 241
    // by 100. Rounding up keeps a fraction of a pixel from wrapping the last word.
    const QSizeF natural = document()->size();
    const QSizeF now = d->frame.rect.size();
    if (!document()->isEmpty() && (natural.width() > now.width() || natural.height() > now.height()))
        setRect(QRectF(pos(), QSizeF(qMax(now.width(), std::ceil(natural.width())),
                                     qMax(now.height(), std::ceil(natural.height())))));
    // Needed when the box did not grow, because the width of -1 set for measuring would otherwise
    // leave the text unwrapped.
    document()->setTextWidth(d->frame.rect.width());
    update();
    if (document()->isEmpty())
        removeForEmptyText();
    else if (d->circuitEditor)
        d->circuitEditor->scheduleModified();
}

// The frame, not the extent of the text, is the item's geometry, so code that changes the frame's
// rectangle must call prepareGeometryChange() first.
QRectF CCircuitEditorTextBox::boundingRect() const
{
    return d->frame.rect;
}

// The whole rectangle counts as a hit, including parts without text.
QPainterPath CCircuitEditorTextBox::shape() const
{
    QPainterPath p;
    p.addRect(d->frame.rect);
    return p;
}

bool CCircuitEditorTextBox::contains(const QPointF& point) const
{
    return d->frame.rect.contains(point);
}

void CCircuitEditorTextBox::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    const QRect r = d->frame.rect.toRect();
    painter->fillRect(r, d->fillColor);
    // While hovered, a white layer of alpha 200 leaves 55/255, about 22%, of the colour beneath.
    // It goes on before the text, which therefore keeps its full strength.
    if (d->frame.hovered)
        painter->fillRect(r, QColor(255, 255, 255, 200));
    QGraphicsTextItem::paint(painter, option, widget);
    if (!d->frame.hovered)
        painter->setPen(QPen(QBrush(d->borderColor), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(r);
    if (d->frame.hovered)
        BoxFrame::fillGrip(painter, r);
}

void CCircuitEditorTextBox::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // A press that starts a resize stays away from the base class, which would otherwise select
    // the box and begin a move.
    if (d->frame.startResize(event->pos(), event->scenePos())) {
        BoxFrame::setCursor2(this, Qt::SizeFDiagCursor);
        event->accept();
        return;
    }
    QGraphicsTextItem::mousePressEvent(event);
}

void CCircuitEditorTextBox::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (d->frame.resizing) {
        // Must come before resizeTo(), while boundingRect() still returns the old rectangle. The
        // text is rewrapped at each step of the drag.
        prepareGeometryChange();
        d->frame.resizeTo(event->scenePos());
        document()->setTextWidth(d->frame.rect.width());
        if (d->circuitEditor)
            d->circuitEditor->scheduleModified();
        return;
    }
    BoxFrame::setCursor2(this, Qt::ClosedHandCursor);
    QGraphicsTextItem::mouseMoveEvent(event);
}

void CCircuitEditorTextBox::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // Ends the resize without calling the base class, which did not see the press either.
    if (d->frame.resizing) {
        d->frame.resizing = false;
        return;
    }
    BoxFrame::setCursor2(this, Qt::OpenHandCursor);
    QGraphicsTextItem::mouseReleaseEvent(event);
}

void CCircuitEditorTextBox::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
    editText();
}

void CCircuitEditorTextBox::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    QMenu menu;
    QAction* edit = menu.addAction(QStringLiteral("Edit Text"));
    menu.addSeparator();
    createColorOptionsMenu(&menu, QStringLiteral("Border"), d->borderColors, this, SLOT(setBorderColor(QColor)));
    createColorOptionsMenu(&menu, QStringLiteral("Fill"), d->fillColors, this, SLOT(setFillColor(QColor)));
    createColorOptionsMenu(&menu, QStringLiteral("Text"), d->textColors, this, SLOT(setTextColor(QColor)));
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Delete"));
    event->accept();
    // A dismissed menu returns null, which matches no branch. The chosen action belongs to the
    // local menu, so it has to be handled before this method returns.
    QAction* chosen = Zef::Prompts::execMenu(&menu, event->screenPos());
    if (chosen == edit)
        editText();
    else if (chosen == remove)
        removeByUser();
    else if (ColorAction* colour = qobject_cast<ColorAction*>(chosen))
        emit colour->triggered(colour->color()); // a second call with the same colour changes nothing

}

void CCircuitEditorTextBox::keyPressEvent(QKeyEvent* event)
{
    // The key is left unaccepted so that it can be handled elsewhere.
    if (!isSelected()) {
        event->ignore();
        return;
    }
    // The step is one grid unit, or 10 without an editor.
    if (BoxFrame::moveByArrow(this, event, d->circuitEditor ? d->circuitEditor->gridSize() : 10))
        return;
    switch (event->key()) {
    case Qt::Key_Delete:
        removeByUser();
        break;
    case Qt::Key_F2:
        editText();
        break;
    default:
        QGraphicsTextItem::keyPressEvent(event);
    }
}

void CCircuitEditorTextBox::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    d->frame.hovered = true;
    d->frame.updateCursor(this, event->pos());
    update();
}

void CCircuitEditorTextBox::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    if (!d->frame.hovered)
        return;
    d->frame.updateCursor(this, event->pos());
    update();
}

void CCircuitEditorTextBox::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    d->frame.hovered = false;
    update();
}

QVariant CCircuitEditorTextBox::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Sent before the selection changes, so isSelected() is still false while on_textBoxSelected()
    // runs. Deselecting does nothing here. The base class result must be returned, because Qt
    // takes it as the new selection state.
    if (change == ItemSelectedChange && value.toBool() && d->circuitEditor) {
        if (IPropertyEditor* pe = d->circuitEditor->propertyEditor())
            pe->setObject(nullptr, false);
        d->circuitEditor->on_textBoxSelected(this);
    } else if (change == ItemPositionHasChanged && d->circuitEditor) {
        d->circuitEditor->scheduleModified();
    }
    return QGraphicsTextItem::itemChange(change, value);
}
