// The property boxes of element items and the node-name box of terminal items.
#include "CCircuitEditor.h"
#include "CCircuitEditorElementItem.h"
#include "CCircuitEditorElementNodeItem.h"
#include "CCircuitElementPropertyTextBox.h"

#include <ICircuitElement.h>
#include <IEditableProperties.h>
#include <IElementDesc.h>
#include <Zef/Prompts.h>

#include <QCursor>
#include <QGraphicsSceneContextMenuEvent>
#include <QMenu>
#include <QSet>

#include <cmath>

namespace
{
// Gives the property's index, or -1 when the name is unknown or there is no property interface at
// all, so callers need no null check of their own.
int indexOfProperty(IEditableProperties* props, const QString& name)
{
    if (props)
        for (int i = 0; i < props->propertyCount(); ++i)
            if (props->propertyName(i) == name)
                return i;
    return -1;
}
} // namespace

QList<CCircuitElementPropertyTextBox*>& CCircuitEditorElementItem::propertyTextBoxList()
{
    // The caller gets the list itself and may still add or remove boxes through it. Queuing the
    // update makes it run from the event loop, when the list has its new content.
    QMetaObject::invokeMethod(this, &CCircuitEditorElementItem::updatePropertyTextBoxTextFormats, Qt::QueuedConnection);
    return m_propertyTextBoxes;
}

void CCircuitEditorElementItem::deletePropertyBoxes()
{
    // The member list is emptied before any box is deleted, so code run by a box's destructor
    // finds no pointers to boxes that are going.
    const QList<CCircuitElementPropertyTextBox*> boxes = m_propertyTextBoxes;
    m_propertyTextBoxes.clear();
    qDeleteAll(boxes);
}

void CCircuitEditorElementItem::setPropertyBoxBackground(const QColor& color)
{
    for (CCircuitElementPropertyTextBox* box : qAsConst(m_propertyTextBoxes))
        box->setBackgroundColor(color);
}

CCircuitElementPropertyTextBox* CCircuitEditorElementItem::newPropertyBox(const QString& propertyName)
{
    // The font first, so that the box takes the size of its text in it.
    CCircuitElementPropertyTextBox* box = new CCircuitElementPropertyTextBox(m_editor);
    QFont f = box->font();
    f.setPointSize(8);
    box->setFont(f);
    box->setBackgroundColor(Qt::transparent);
    // Nothing here enters the box in m_propertyTextBoxes or places it: the caller sets the
    // position.
    box->setElementProperty(m_element, propertyName);
    return box;
}

void CCircuitEditorElementItem::createElementPropertyTextBoxForCaptionProperty()
{
    if (!m_element || !m_editor)
        return;
    CCircuitElementPropertyTextBox* box = newPropertyBox(QStringLiteral("Caption"));
    // The symbol is measured in scene coordinates, so a rotated one is judged as it stands on the
    // canvas. A wide symbol at (100, 100), 60 x 40, puts a caption 30 wide at (115, 145), centred
    // below; a tall or square one has it to the right, starting at mid-height.
    const QRectF r = mapToScene(boundingRect()).boundingRect();
    const QRectF b = box->mapToScene(box->boundingRect()).boundingRect();
    if (r.height() < r.width())
        box->setPos(std::trunc(r.x() + r.width() / 2) - b.width() / 2, std::trunc(r.y() + r.height() + 5));
    else
        box->setPos(std::trunc(r.x() + r.width() + 5), std::trunc(r.y() + r.height() / 2));
}

void CCircuitEditorElementItem::createElementPropertyTextBoxesForDisplayProperties()
{
    if (!m_element || !m_editor)
        return;
    QSet<QString> shown;
    for (CCircuitElementPropertyTextBox* box : qAsConst(m_propertyTextBoxes))
        shown.insert(box->propertyName());
    IElementDesc* desc = m_element->elementDesc();
    const QStringList names = desc ? desc->dataStore().value(QStringLiteral("#display")).toString().split(
                                         QLatin1Char(' '), Qt::SkipEmptyParts)
                                   : QStringList();
    IEditableProperties* props = qobject_cast<IEditableProperties*>(m_element->containerObject());
    for (const QString& name : names) {
        // Names already shown, repeated in the list or unknown to the element are passed over, so
        // a second call makes no second box.
        if (shown.contains(name) || indexOfProperty(props, name) < 0)
            continue;
        newPropertyBox(name);
        shown.insert(name);
    }

    // The boxes that were there before are laid out again along with the new ones.
    const QList<CCircuitElementPropertyTextBox*> boxes = m_propertyTextBoxes;
    double total = 0;
    for (CCircuitElementPropertyTextBox* box : boxes)
        total += box->boundingRect().height() + 5;
    const QRectF r = mapToScene(boundingRect()).boundingRect();
    const bool wide = r.height() < r.width();
    const double x0 = wide ? r.x() + r.width() / 2 : r.x() + r.width() + 5;
    // Each box counts 5 for the gap below it, and the last gap is taken off again. Beside a symbol
    // at y 100, 60 high, two boxes 15 high give total 40 and y0 = 130 - 17.5 = 112.5, so they
    // start at 112 and 132.
    const double y0 = wide ? r.y() + r.height() + 5 : r.y() + r.height() / 2 - (total - 5) / 2;
    double y = std::trunc(y0);
    for (CCircuitElementPropertyTextBox* box : boxes) {
        const QRectF b = box->mapToScene(box->boundingRect()).boundingRect();
        box->setPos(wide ? std::trunc(x0) - b.width() / 2 : std::trunc(x0), y);
        y += std::trunc(box->boundingRect().height() + 5);
    }
}

void CCircuitEditorElementItem::updatePropertyTextBoxTextFormats()
{
    QList<CCircuitElementPropertyTextBox*> rparams;
    for (CCircuitElementPropertyTextBox* box : qAsConst(m_propertyTextBoxes))
        if (box->propertyGroup() == QLatin1String("rparams"))
            rparams << box;
    // A single box of this group shows its bare value; from two on, each needs its name to be told
    // apart. Boxes of other groups keep their format.
    const auto format =
        rparams.size() < 2 ? CCircuitElementPropertyTextBox::ValueOnly : CCircuitElementPropertyTextBox::NameAndValue;
    for (CCircuitElementPropertyTextBox* box : qAsConst(rparams))
        box->setTextFormat(format);
}

void CCircuitEditorElementNodeItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    CCircuitEditor* editor = m_elementItem ? m_elementItem->circuitEditor() : nullptr;
    if (!editor || !m_elementNode || !m_elementItem->element()) {
        QGraphicsItem::contextMenuEvent(event);
        return;
    }
    QMenu menu;
    QAction* add = menu.addAction(QStringLiteral("Add node name text box"));
    if (Zef::Prompts::execMenu(&menu, QCursor::pos()) != add) {
        QGraphicsItem::contextMenuEvent(event);
        return;
    }
    event->accept();
    CCircuitElementPropertyTextBox* box = editor->addElementPropertyTextBox(mapToScene(event->pos() + QPointF(5, 5)));
    QFont f = box->font();
    f.setPointSize(8);
    box->setFont(f);
    // The node's name is the value of the element property called like the terminal, the same one
    // toolTipText() reads.
    box->setElementProperty(m_elementItem->element(), m_elementNode->nodeName());
}
