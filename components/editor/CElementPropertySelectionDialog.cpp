/*
 * Lets the user pick an element and one of its property names by clicking in a second view of the
 * canvas's own scene. A click looks up the element under the pointer, stores it in the dialog with
 * an empty name, opens a menu of names, and then stores the chosen name or clears the selection.
 * The dialog's Data is the one place the selection lives: the view reads it back to paint the
 * highlight, so setElementProperty requests a repaint each time.
 */
#include "CElementPropertySelectionDialog.h"

#include "CCircuitEditor.h"
#include "CCircuitEditorElementItem.h"

#include <ICircuitElement.h>
#include <IEditableProperties.h>
#include <Zef/Prompts.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

struct CElementPropertySelectionDialog::Data
{
    CCircuitView* view = nullptr;
    QLabel* label = nullptr;
    // Not owned: the destructor leaves it alone. Null means that nothing is selected.
    ICircuitElement* element = nullptr;
    QString propertyName;
};

CCircuitView::CCircuitView(CElementPropertySelectionDialog* dialog, CCircuitEditor* editor)
    : CZoomableGraphicsView(dialog), m_dialog(dialog), m_circuitEditor(editor)
{
    setControlWheelScrolls(false);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Without a canvas the view has no scene and an empty visible rectangle, so there is nothing
    // to click.
    if (editor) {
        setScene(editor->scene());
        m_visibleRect = editor->visibleItemsBoundingRect();
    }
}

CCircuitView::~CCircuitView() = default;

void CCircuitView::mousePressEvent(QMouseEvent* event)
{
    CCircuitEditorElementItem* hit = nullptr;
    // QGraphicsView lists the topmost item first, so the first element item found is the uppermost
    // one; items of other types lying over it are passed over.
    const QList<QGraphicsItem*> under = items(event->pos());
    for (QGraphicsItem* item : under)
        if (item->type() == CCircuitEditorElementItem::Type) {
            hit = static_cast<CCircuitEditorElementItem*>(item);
            break;
        }
    event->accept();
    if (!hit || !hit->element())
        return;
    ICircuitElement* e = hit->element();
    // Selected before the menu opens, so that the label and the highlight already show which
    // element the menu belongs to.
    m_dialog->setElementProperty(e, QString());
    QMenu menu;
    for (const QString& name : CElementPropertySelectionDialog::propertyChoices(e)) {
        if (name.isNull())
            menu.addSeparator();
        else
            menu.addAction(name);
    }
    QAction* chosen = Zef::Prompts::execMenu(&menu, event->globalPos());
    // Dismissing the menu clears the selection, including one left by an earlier click.
    if (chosen)
        m_dialog->setElementProperty(e, chosen->text());
    else
        m_dialog->setElementProperty(nullptr, QString());
    viewport()->update();
}

void CCircuitView::drawForeground(QPainter* painter, const QRectF& rect)
{
    ICircuitElement* e = m_dialog ? m_dialog->element() : nullptr;
    CCircuitEditorElementItem* item = (e && m_circuitEditor) ? m_circuitEditor->elementItem(e) : nullptr;
    if (!item)
        return;
    // The item's bounds are mapped as a polygon and then boxed again, so a rotated element gets an
    // upright rectangle around it.
    const QRectF r = item->mapToScene(item->boundingRect()).boundingRect();
    if (!r.intersects(rect) && !rect.contains(r))
        return;
    QColor c = m_circuitEditor->palette().color(QPalette::Highlight);
    painter->save();
    painter->setOpacity(0.5);
    painter->fillRect(r, c);
    painter->setOpacity(1.0);
    painter->setPen(c);
    painter->drawRect(r);
    painter->restore();
}

CElementPropertySelectionDialog::CElementPropertySelectionDialog(QWidget* parent) : QDialog(parent), d(new Data)
{
    QVBoxLayout* layout = new QVBoxLayout(this);
    d->label = new QLabel(this);
    QFont f = font();
    f.setPointSize(16);
    d->label->setFont(QFont(f.family(), 16));
    // The parent has to be the canvas itself; for any other widget the cast gives null and the
    // view stays empty.
    d->view = new CCircuitView(this, qobject_cast<CCircuitEditor*>(parent));
    QDialogButtonBox* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(d->label);
    layout->addWidget(d->view);
    layout->addWidget(buttons);
    setWindowTitle(QStringLiteral("Element-Property Selection Dialog"));
    setFixedSize(640, 480);
    // Sets the initial label text. It has to follow the creation of the label and the view, since
    // it uses both.
    setElementProperty(nullptr, QString());
}

CElementPropertySelectionDialog::~CElementPropertySelectionDialog()
{
    delete d;
}

void CElementPropertySelectionDialog::setElementProperty(ICircuitElement* element, const QString& propertyName)
{
    d->element = element;
    d->propertyName = propertyName;
    d->view->viewport()->update();
    if (!element)
        d->label->setText(QStringLiteral("No element selected"));
    else
        d->label->setText(QStringLiteral("%1 - %2").arg(element->elementName(), propertyName));
}

ICircuitElement* CElementPropertySelectionDialog::element() const { return d->element; }
QString CElementPropertySelectionDialog::propertyName() const { return d->propertyName; }
CCircuitView* CElementPropertySelectionDialog::view() const { return d->view; }
QLabel* CElementPropertySelectionDialog::label() const { return d->label; }

QStringList CElementPropertySelectionDialog::propertyChoices(ICircuitElement* element)
{
    QStringList names;
    QObject* o = element ? element->containerObject() : nullptr;
    if (!o)
        return names;
    if (IEditableProperties* props = qobject_cast<IEditableProperties*>(o))
        for (int i = 0; i < props->propertyCount(); ++i)
            names << props->propertyName(i);
    // A null string, not merely an empty one, because the menu code tests isNull() to place its
    // separator. It is added even if no editable properties precede it.
    names << QString();
    const QMetaObject* mo = o->metaObject();
    // Starting at QObject's own property count leaves out what every QObject has, such as
    // objectName.
    for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i)
        names << QString::fromLatin1(mo->property(i).name());
    return names;
}
