/*
 * Holds what is selected on a circuit canvas and carries it to and from the clipboard as XML.
 * Choosing a rectangle or one item fills the lists at once but only marks the text and icon as
 * pending, and clipboardText() has them written when they are wanted. paste() goes the other way:
 * elements first, then the wires that look those elements up by their copied captions, then text
 * boxes, and last the kept connections. The m_pasted members and m_pasteOffset carry state from
 * paste() to its helpers, which rely on it being set.
 */
#include "CCircuitEditorSelection.h"
#include "CCircuitEditorKept.h"

#include <CircuitRecordReader.h>
#include <FlatPointerMap.h>
#include <FlatPointerSet.h>

#include "CCircuitEditor.h"
#include "CCircuitEditorCmds.h"
#include "CCircuitEditorElementItem.h"
#include "CCircuitEditorElementNodeItem.h"
#include "CCircuitEditorClipboard.h"
#include "CCircuitEditorNodeItem.h"
#include "CCircuitEditorTextBox.h"
#include "CCircuitElementPropertyTextBox.h"
#include "CanvasLayers.h"
#include "ClipboardIcon.h"
#include "TextBoxColors.h"

#include <CUndoRedoStack.h>
#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>

#include <ICircuitSolver.h>
#include <IClipboard.h>
#include <IEditableProperties.h>
#include <IElementDesc.h>
#include <IQObjectLoadSave.h>
#include <IXmlUtils.h>

#include <QApplication>
#include <QClipboard>
#include <QDomDocument>
#include <Zef/XmlWrite.h>
#include <QGraphicsScene>
#include <QPainter>
#include <QSet>
#include <QStyleOptionGraphicsItem>
#include <QtMath>

#include <vector>

CCircuitEditorSelection::CCircuitEditorSelection(CCircuitEditor* editor) : m_editor(editor) {}

CCircuitEditorSelection::~CCircuitEditorSelection() = default;

// Empties the selection, together with a group not yet handed over and a text not yet written. The
// members used by a paste stay as they are, since paste() clears its own lists, and so does
// m_groupRect, which is set again with each pending group.
void CCircuitEditorSelection::reset()
{
    m_elements.clear();
    m_items.clear();
    m_group.clear();
    m_textBoxes.clear();
    m_text.clear();
    m_toolTip.clear();
    m_icon = QIcon();
    m_pending = Pending::None;
}

namespace
{
// Twelve digits in 'g' form drop rounding noise: 0.1 + 0.2 goes out as 0.3, not as
// 0.30000000000000004.
void writeNumber(Zef::XmlWriter& xml, const char* name, double v) { xml.writeAttribute(QLatin1String(name), v, 'g', 12); }

// Whether an element has what its entry needs.
bool writable(CCircuitEditorElementItem* item, IQObjectLoadSave* ls)
{
    // These are the things writeElement() uses without a check, so it may be called only after a
    // true answer here. writeGroup() asks twice, once for the bounds and count and once for the
    // entry, so that both cover the same elements.
    ICircuitElement* e = item->element();
    return e && ls && e->elementDesc();
}

// One "CircuitElement" entry of a writable element: its properties, place and property
// boxes (placed relative to the element).
void writeElement(Zef::XmlWriter& xml, CCircuitEditorElementItem* item, IQObjectLoadSave* ls)
{
    ICircuitElement* e = item->element();
    xml.writeStartElement(QStringLiteral("CircuitElement"));
    // pasteElement() hands this name to CircuitRecordReader::createElement(), so it tells which
    // kind of element the entry stands for.
    xml.writeAttribute(QStringLiteral("Name"), e->elementDesc()->completeName());
    writeNumber(xml, "X", item->pos().x());
    writeNumber(xml, "Y", item->pos().y());
    // The attributes above have to be out before this call: the properties are child elements, and
    // once a child is written the start tag takes no more attributes.
    ls->writeProperties(e->containerObject(), xml);
    // The whole node of each kept connection: a paste keeps it only with all of it.
    for (const SKeptConnection& k : KeptConnections::of(e)) {
        const QList<QPair<QString, QString>> mates = KeptConnections::nodeMates(e->parentCircuit(), e, k);
        if (mates.isEmpty())
            continue;
        // paste() reads these entries back into a map from the terminal to its pairs of element
        // and terminal name, and passes it to KeptConnections::renameOthers().
        xml.writeStartElement(QStringLiteral("KeptNode"));
        xml.writeAttribute(QStringLiteral("Terminal"), k.terminal);
        for (const auto& mate : mates) {
            xml.writeEmptyElement(QStringLiteral("ElementNode"));
            xml.writeAttribute(QStringLiteral("ParentElement"), mate.first);
            xml.writeAttribute(QStringLiteral("Name"), mate.second);
        }
        xml.writeEndElement();
    }
    CCircuitEditorClipboard::writePropertyBoxes(xml, item);
    xml.writeEndElement();
}

// One "TextBox" entry: geometry, font, the colours that differ from the defaults, text.
void writeTextBox(Zef::XmlWriter& xml, CCircuitEditorTextBox* box)
{
    xml.writeStartElement(QStringLiteral("TextBox"));
    // Only the size is taken from rect(), the place comes from pos(). pasteTextBox() puts the four
    // numbers together into one rectangle again.
    const QRectF r = box->rect();
    writeNumber(xml, "X", box->pos().x());
    writeNumber(xml, "Y", box->pos().y());
    writeNumber(xml, "Width", r.width());
    writeNumber(xml, "Height", r.height());
    const QFont font = box->defaultFont();
    xml.writeAttribute(QStringLiteral("FontFamily"), font.family());
    xml.writeAttribute(QStringLiteral("FontSize"), QString::number(font.pointSize()));
    const struct
    {
        const char* attribute;
        const char* kind;
        QColor color;
    } colors[] = {{"BorderColor", "Border", box->borderColor()},
                  {"FillColor", "Fill", box->fillColor()},
                  {"TextColor", "Text", box->textColor()}};
    // The attribute is the name in the XML, while the kind is the key under which TextBoxColors
    // has the default to compare with.
    for (const auto& c : colors)
        if (c.color != TextBoxColors::defaultColor(QLatin1String(c.kind)))
            xml.writeAttribute(QLatin1String(c.attribute), c.color.name());
    xml.writeCharacters(box->text());
    xml.writeEndElement();
}

// The node is used without a check and must not be null: initFromSelectionRect(), which puts the
// wires into m_items, passes over items that have none. The canvas item may be missing, and the
// entry then has neither place nor outline.
void writeNode(Zef::XmlWriter& xml, ICircuitNode* node, CCircuitEditor* editor, IQObjectLoadSave* ls)
{
    xml.writeStartElement(QStringLiteral("CircuitNode"));
    xml.writeAttribute(QStringLiteral("Name"), node->nodeName());
    CCircuitEditorNodeItem* item = editor->nodeItem(node);
    if (item) {
        writeNumber(xml, "X", item->pos().x());
        writeNumber(xml, "Y", item->pos().y());
    }
    for (int i = 0; i < node->elementNodeCount(); ++i) {
        ICircuitElementNode* t = node->elementNode(i);
        if (!t || !t->parentElement())
            continue;
        xml.writeEmptyElement(QStringLiteral("ElementNode"));
        xml.writeAttribute(QStringLiteral("Name"), t->nodeName());
        xml.writeAttribute(QStringLiteral("ParentElement"), t->parentElement()->elementName());
    }
    // Only a manually connected wire carries its outline. For the others pasteNode() finds no
    // Shape and leaves the route as the editor makes it.
    if (item && item->isManuallyConnected()) {
        xml.writeStartElement(QStringLiteral("Shape"));
        const QPainterPath path = item->internalShape();
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element pe = path.elementAt(i);
            xml.writeEmptyElement(QStringLiteral("ShapeElement"));
            xml.writeAttribute(QLatin1String("Type"), int(pe.type));
            // Rounded down and not toward zero: 10.7 goes out as 10, and -0.5 as -1.
            xml.writeAttribute(QLatin1String("X"), qint64(qFloor(pe.x)));
            xml.writeAttribute(QLatin1String("Y"), qint64(qFloor(pe.y)));
        }
        xml.writeEndElement();
    }
    if (ls)
        ls->writeProperties(node->containerObject(), xml);
    xml.writeEndElement();
}
} // namespace

namespace
{
// The wires hold a line of some length: their outline then lies inside their bounds
// and is not empty (stroking a ground net's outline costs more than the rest).
bool drawsLine(const CCircuitEditorNodeItem* item)
{
    // Each point is compared with the one before it, hence the start at 1. A move to (0, 0) with a
    // line to (0, 0) gives false, with a line to (10, 0) true. Curves do not count, which only
    // means that the full shape test is made.
    const QPainterPath path = item->internalShape();
    for (int i = 1; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i), before = path.elementAt(i - 1);
        if (e.isLineTo() && (e.x != before.x || e.y != before.y))
            return true;
    }
    return false;
}
} // namespace

namespace
{
// An element, text box or wire whose bounds lie inside (boundsInside) takes no shape test.
bool meets(QGraphicsItem* item, int type, bool boundsInside, const QPainterPath& area)
{
    // Bounds inside the area prove that the shape meets it, provided there is a shape. A wire may
    // have an empty one, so it must also pass drawsLine().
    const bool inside =
        boundsInside && (type != CCircuitEditorNodeItem::Type || drawsLine(static_cast<CCircuitEditorNodeItem*>(item)));
    // The shape test is skipped when the answer is known already. The area comes in scene
    // coordinates, while collidesWithPath() wants those of the item.
    return inside || item->collidesWithPath(item->mapFromScene(area), Qt::IntersectsItemShape);
}
} // namespace

// The element, wire and text box items whose shape meets the scene rectangle, as
// QGraphicsScene::items() with Qt::IntersectsItemShape answers, each kind in the
// scene's order; any: whether the scene has an item of any kind there. The three kinds
// are the holders' items (CanvasLayers), looked at holder by holder; only where none of
// them is met does the scene say whether anything else is.
CCircuitEditorSelection::Met CCircuitEditorSelection::itemsMeeting(const QRectF& rect) const
{
    CanvasLayers* layers = m_editor->canvasLayers();
    if (!layers)
        return sceneItemsMeeting(m_editor->graphicsScene(), rect);
    Met met;
    QPainterPath area;
    area.addRect(rect);
    // Each entry brings along whether the item's bounds lie inside the rectangle, which is what
    // lets meets() do without the shape test.
    const QVector<CanvasLayers::Held> held = layers->heldMeeting(rect);
    for (const CanvasLayers::Held& h : held) {
        QGraphicsItem* item = h.item;
        const int type = item->type();
        if (type == CCircuitEditorElementItem::Type) {
            if (meets(item, type, h.inside, area))
                met.elements.append(static_cast<CCircuitEditorElementItem*>(item));
        } else if (type == CCircuitEditorNodeItem::Type) {
            if (meets(item, type, h.inside, area))
                met.nodes.append(static_cast<CCircuitEditorNodeItem*>(item));
        } else if (type == CCircuitEditorTextBox::Type) {
            if (meets(item, type, h.inside, area))
                met.boxes.append(static_cast<CCircuitEditorTextBox*>(item));
        }
    }
    met.any = !met.elements.isEmpty() || !met.nodes.isEmpty() || !met.boxes.isEmpty();
    // The answer matters even with the three lists empty: initFromSelectionRect() makes a group
    // pending as soon as anything at all is met.
    if (!met.any)
        met.any = sceneItemsMeeting(m_editor->graphicsScene(), rect).any;
    return met;
}

// The same from the scene's own answer, each item looked at once (a large drawing's
// items lie far apart in memory). Terminal dots are left out.
CCircuitEditorSelection::Met CCircuitEditorSelection::sceneItemsMeeting(QGraphicsScene* scene, const QRectF& rect)
{
    // Asking by bounding rectangle is only a first sieve. It can return items whose shape misses
    // the rectangle, such as a bent wire around it, and the test in the loop drops those.
    const QList<QGraphicsItem*> hits = scene->items(rect, Qt::IntersectsItemBoundingRect);
    Met met;
    QPainterPath area;
    area.addRect(rect);
    for (QGraphicsItem* item : hits) {
        const int type = item->type();
        if (type == CCircuitEditorElementNodeItem::Type)
            continue;
        const bool element = type == CCircuitEditorElementItem::Type, node = type == CCircuitEditorNodeItem::Type,
                   box = type == CCircuitEditorTextBox::Type;
        // Another kind only tells whether anything is there.
        if (!element && !node && !box && met.any)
            continue;
        // The condition picks the test by kind: the three kinds go through meets() with its
        // shortcut, the others take the full shape test. Both are negated, so a miss moves on to
        // the next item.
        if (element || node || box ? !meets(item, type, rect.contains(item->sceneBoundingRect()), area)
                                   : !item->collidesWithPath(item->mapFromScene(area), Qt::IntersectsItemShape))
            continue;
        met.any = true;
        if (element)
            met.elements.append(static_cast<CCircuitEditorElementItem*>(item));
        else if (node)
            met.nodes.append(static_cast<CCircuitEditorNodeItem*>(item));
        else if (box)
            met.boxes.append(static_cast<CCircuitEditorTextBox*>(item));
    }
    return met;
}

void CCircuitEditorSelection::makeIcon(const QRectF& sceneRect)
{
    // Bounded, whatever the size of the selection; drawn when first shown.
    if (m_editor)
        m_icon = ClipboardIcon::of(m_editor->graphicsScene(), sceneRect, IconSize);
}

// Goes through elements, then nodes, then text boxes, and m_items keeps that order: elements below
// firstNode, wires from there up to firstBox, boxes after it. An element thus has the same index
// in m_items and in m_elements, on which the group built at the end depends. Adding items to
// m_items in another order would break those ranges.
void CCircuitEditorSelection::initFromSelectionRect(const QRectF& rect)
{
    reset();
    if (!m_editor)
        return;
    const Met met = itemsMeeting(rect);
    // Each element taken, by its place in m_items and m_elements.
    FlatPointerMap<ICircuitElement, int> taken(met.elements.size());
    std::vector<char> kept;
    m_elements.reserve(met.elements.size());
    m_items.reserve(met.elements.size() + met.nodes.size() + met.boxes.size());
    for (CCircuitEditorElementItem* item : met.elements) {
        ICircuitElement* e = item->element();
        // A false answer means that the element is in the map already, so a second item for it is
        // left out and the indexes stay in step.
        if (!taken.insert(e, m_elements.size()))
            continue;
        m_elements.append(e);
        m_items.append(item);
    }
    // One flag for each element, set when it goes into m_group. It can be sized only now that
    // m_elements is complete.
    kept.assign(m_elements.size(), 0);
    // The rectangle's group (CSelectionRectangleItem::setItemList() of m_items) is
    // gathered on the way: the elements of each node taken, in terminal order.
    std::vector<int> nodeElements, nodeStarts;
    const int firstNode = m_items.size();
    // A node is taken with all of its elements, and with those whose lost ports were on it.
    const KeptConnections::NamedTerminals named =
        met.nodes.isEmpty() ? KeptConnections::NamedTerminals() : KeptConnections::namedTerminals(m_editor->circuit());
    for (CCircuitEditorNodeItem* item : met.nodes) {
        ICircuitNode* node = item->circuitNode();
        if (!node)
            continue;
        // Marks where this node's entries begin, so that they can be cut off again if one of its
        // elements turns out to be missing.
        const std::size_t start = nodeElements.size();
        bool all = true;
        const int count = node->elementNodeCount();
        for (int i = 0; i < count && all; ++i) {
            ICircuitElementNode* t = node->elementNode(i);
            const int* at = t ? taken.find(t->parentElement()) : nullptr;
            // A null terminal and an element outside the rectangle both leave a null pointer here,
            // which turns the flag false and ends the loop.
            all = at;
            if (at)
                nodeElements.push_back(*at);
            // The names are keyed by element caption and terminal name. An element that keeps a
            // lost connection to this terminal must be in the selection as well, or the wire stays
            // out.
            if (at && !named.isEmpty())
                for (ICircuitElement* keeper : named.value(qMakePair(t->parentElement()->elementCaption(), t->nodeName())))
                    all = all && taken.find(keeper);
        }
        if (all) {
            m_items.append(item);
            nodeStarts.push_back(int(start));
        } else {
            // Takes back the entries of a wire that is not selected whole. With 4 entries before
            // it and two of its three elements found, the list has grown to 6 and goes back to 4.
            nodeElements.resize(start);
        }
    }
    const int firstBox = m_items.size();
    FlatPointerSet<CCircuitEditorTextBox> boxes(met.boxes.size());
    for (CCircuitEditorTextBox* box : met.boxes)
        if (boxes.insert(box)) {
            m_items.append(box);
            m_textBoxes.append(box);
        }
    // The group, as setItemList() takes m_items from its end: the boxes, each node with
    // its elements not yet kept, the unwired elements.
    m_group.reserve(m_items.size());
    // Walked from the end, so the last box comes first in the group.
    for (int i = m_items.size() - 1; i >= firstBox; --i)
        m_group.append(m_items.at(i));
    // One more start closes the last node, so that node n owns the entries from nodeStarts[n] up
    // to, but without, nodeStarts[n + 1]. With starts 0 and 2 and 5 entries, node 0 has entries 0
    // and 1, and node 1 has entries 2 to 4.
    nodeStarts.push_back(int(nodeElements.size()));
    // The difference of the two bounds is the number of wires taken, so without wires the loop
    // does not run.
    for (int n = firstBox - firstNode - 1; n >= 0; --n) {
        m_group.append(m_items.at(firstNode + n));
        for (int k = nodeStarts[n]; k < nodeStarts[n + 1]; ++k)
            if (!kept[nodeElements[k]]) {
                // An element on several wires goes in once, with the first of them met here, which
                // is the last of them in m_items.
                kept[nodeElements[k]] = 1;
                m_group.append(m_items.at(nodeElements[k]));
            }
    }
    // An element left over joins the group only if it has no wire item at all. One whose wire
    // reaches outside the rectangle stays in m_items, and so in the copied text, but is not in the
    // group.
    for (int i = firstNode - 1; i >= 0; --i)
        if (!kept[i] && static_cast<CCircuitEditorElementItem*>(m_items.at(i))->circuitNodeItemCount() == 0)
            m_group.append(m_items.at(i));
    // With nothing met the lists are empty too, and m_pending stays at None as reset() left it.
    if (!met.any)
        return;
    m_pending = Pending::Group;
    // Stored for writeGroup(), which frames the icon by this rectangle and not by the bounds of
    // the items.
    m_groupRect = rect;
}

// Hands the group over once: the swap leaves m_group empty, so a second call returns an empty list
// until a new rectangle is taken.
QList<QGraphicsItem*> CCircuitEditorSelection::takeGroupList()
{
    QList<QGraphicsItem*> group;
    group.swap(m_group);
    return group;
}

// Writes the lists as one CircuitElementGroup. The corner is an attribute of the root and must be
// known before the first child goes out, so the items are walked once for their bounds and again
// for their entries.
void CCircuitEditorSelection::writeGroup()
{
    if (!m_editor)
        return;
    const QRectF rect = m_groupRect;
    IQObjectLoadSave* ls = m_editor->qobjectLoadSave();
    // The group's corner comes first, from everything written.
    QRectF united;
    int elements = 0;
    for (QGraphicsItem* item : qAsConst(m_items)) {
        if (item->type() == CCircuitEditorElementItem::Type) {
            if (!writable(static_cast<CCircuitEditorElementItem*>(item), ls))
                continue;
            ++elements;
        } else if (item->type() != CCircuitEditorNodeItem::Type) {
            // Text boxes are in m_items as well, but their bounds are added below from
            // m_textBoxes, whose QPointers turn null when a box is deleted.
            continue;
        }
        united |= item->sceneBoundingRect();
    }
    for (const QPointer<CCircuitEditorTextBox>& box : qAsConst(m_textBoxes))
        if (box)
            united |= box->sceneBoundingRect();
    QString text;
    CCircuitEditorClipboard::TextWriter writer(&text, 1);
    Zef::XmlWriter& xml = writer.xml();
    xml.writeStartElement(QStringLiteral("CircuitElementGroup"));
    writeNumber(xml, "X", united.left());
    // Left and bottom form the anchor that paste() subtracts from its target point. Bounds from x
    // 100 to 180 and y 40 to 90 give the anchor (100, 90), and a paste at (300, 200) then moves
    // everything by (200, 110) before snapping.
    writeNumber(xml, "Y", united.bottom());
    xml.writeStartElement(QStringLiteral("CircuitElements"));
    for (QGraphicsItem* item : qAsConst(m_items))
        if (item->type() == CCircuitEditorElementItem::Type &&
            writable(static_cast<CCircuitEditorElementItem*>(item), ls))
            writeElement(xml, static_cast<CCircuitEditorElementItem*>(item), ls);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("CircuitNodes"));
    for (QGraphicsItem* item : qAsConst(m_items))
        if (item->type() == CCircuitEditorNodeItem::Type)
            writeNode(xml, static_cast<CCircuitEditorNodeItem*>(item)->circuitNode(), m_editor, ls);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("TextBoxes"));
    for (const QPointer<CCircuitEditorTextBox>& box : qAsConst(m_textBoxes))
        if (box)
            writeTextBox(xml, box);
    xml.writeEndElement();
    xml.writeEndElement();
    // The writer has to be finished before the text is passed on in the next step.
    writer.finish();
    setText(text);
    // Wires are not counted: 3 elements, 2 wires and 1 text box make a "Group of 4 elements".
    m_toolTip = QStringLiteral("Group of %1 elements").arg(elements + m_textBoxes.size());
    makeIcon(rect);
}

// Takes an element or a text box. A wire, a null item or an element item without its element
// leaves the selection empty and nothing pending.
void CCircuitEditorSelection::initFromItem(QGraphicsItem* item)
{
    reset();
    if (!item)
        return;
    if (item->type() == CCircuitEditorElementItem::Type) {
        if (ICircuitElement* e = static_cast<CCircuitEditorElementItem*>(item)->element()) {
            m_elements.append(e);
            m_items.append(item);
            m_pending = Pending::Item;
        }
    } else if (CCircuitEditorTextBox* box = qgraphicsitem_cast<CCircuitEditorTextBox*>(item)) {
        m_items.append(item);
        m_textBoxes.append(box);
        m_pending = Pending::Item;
    }
}

// The entry of the single item is itself the root of the text, with no group around it. paste()
// tells the forms apart by the root's tag name.
void CCircuitEditorSelection::writeItem()
{
    // value() gives null for an empty list, which is what remains when forgetItem() has taken the
    // item out since it was chosen.
    QGraphicsItem* item = m_items.value(0);
    if (!item || !m_editor)
        return;
    QString text;
    if (item->type() == CCircuitEditorElementItem::Type) {
        CCircuitEditorElementItem* ei = static_cast<CCircuitEditorElementItem*>(item);
        IQObjectLoadSave* ls = m_editor->qobjectLoadSave();
        if (!writable(ei, ls))
            return;
        CCircuitEditorClipboard::TextWriter writer(&text, 2);
        writeElement(writer.xml(), ei, ls);
        writer.finish();
        // Only an element gives a tool tip here. For a text box it stays empty, as reset() left
        // it.
        m_toolTip = ei->element()->elementDesc()->name();
    } else if (CCircuitEditorTextBox* box = qgraphicsitem_cast<CCircuitEditorTextBox*>(item)) {
        CCircuitEditorClipboard::TextWriter writer(&text, 2);
        writeTextBox(writer.xml(), box);
        writer.finish();
    } else {
        return;
    }
    setText(text);
    makeIcon(item->sceneBoundingRect());
}

// Unlike the other two ways to fill the selection, this one leaves m_pending at None, so no text
// or icon falls due for it. Wires in the list are passed over.
void CCircuitEditorSelection::initFromItems(const QList<QGraphicsItem*>& items)
{
    reset();
    for (QGraphicsItem* item : items) {
        if (item->type() == CCircuitEditorElementItem::Type) {
            if (ICircuitElement* e = static_cast<CCircuitEditorElementItem*>(item)->element()) {
                m_elements.append(e);
                m_items.append(item);
            }
        } else if (CCircuitEditorTextBox* box = qgraphicsitem_cast<CCircuitEditorTextBox*>(item)) {
            m_items.append(item);
            m_textBoxes.append(box);
        }
    }
}

// Boxes deleted in the meantime are left out, as their QPointers are null. The plain pointers
// returned hold only for as long as no box is deleted.
QList<CCircuitEditorTextBox*> CCircuitEditorSelection::textBoxList() const
{
    QList<CCircuitEditorTextBox*> boxes;
    for (const QPointer<CCircuitEditorTextBox>& box : m_textBoxes)
        if (box)
            boxes.append(box);
    return boxes;
}

void CCircuitEditorSelection::erase()
{
    ClipboardIcon::makePending(); // copies' pictures show what goes, cut or deleted
    // Each removal resets this selection through the canvas: work on copies.
    const QList<CCircuitEditorTextBox*> boxes = textBoxList();
    const QList<ICircuitElement*> elements = m_elements;
    for (CCircuitEditorTextBox* box : boxes)
        delete box;
    // One step: undo brings every element back with its wires.
    CCircuitEditStep step(m_editor);
    // The wires left are routed once at the end: routed after each removal, each would
    // have the scene's index drop the items deleted so far, all of its leaves over.
    const bool wasInternal = m_editor && m_editor->isInternalMove();
    if (m_editor)
        m_editor->setInternalMove(true);
    // The item is looked up anew for each element, and one that is no longer on this canvas is
    // passed over.
    for (ICircuitElement* e : elements)
        if (m_editor && m_editor->elementItem(e))
            if (ICircuit* c = e->parentCircuit()) {
                // The command is made before the removal, while the element still stands in the
                // circuit with its wires.
                m_editor->undoStack()->push(new CElementDeleteCmd(e));
                c->removeElement(e);
            }
    // The earlier value is put back and not simply false, so that an erase within a larger
    // internal move does not end that move.
    if (m_editor)
        m_editor->setInternalMove(wasInternal);
    reset();
}

// writeGroup() and writeItem() both set their text here, so that
// CCircuitEditorClipboard::remember() is told of it as well.
void CCircuitEditorSelection::setText(const QString& text)
{
    m_text = text;
    CCircuitEditorClipboard::remember(m_text);
}

// The pending writing must run first, or the answer would still be the empty text left by reset().
QString CCircuitEditorSelection::clipboardText() const
{
    writePending();
    return m_text;
}

bool CCircuitEditorSelection::copy()
{
    // Asked for before anything else, because writing the text also sets m_icon and m_toolTip,
    // which go into the entry below.
    const QString text = clipboardText();
    if (text.isEmpty())
        return false;
    if (IClipboard* cb = m_editor ? m_editor->clipboard() : nullptr)
        cb->addData(ClipboardData(m_icon, text, m_toolTip));
    // The system clipboard gets the same XML as plain text, and paste() falls back on it when the
    // framework clipboard gives no text.
    QApplication::clipboard()->setText(text);
    return true;
}

void CCircuitEditorSelection::cut()
{
    // Cut has no undo: remove nothing that no clipboard holds.
    if (!copy())
        return;
    erase();
}

// An index of -2 passes over the framework clipboard and reads the system one. Other values
// outside its entries, such as -1, or 7 with 3 entries, take entry 0. The result is the united
// scene bounds of what was pasted, or an empty rectangle when the text cannot be read.
QRectF CCircuitEditorSelection::paste(const QPointF& point, int index)
{
    IClipboard* cb = m_editor ? m_editor->clipboard() : nullptr;
    QString text;
    if (index != -2 && cb && cb->dataCount() > 0) {
        const int i = index >= 0 && index < cb->dataCount() ? index : 0;
        text = cb->data(i).data.toString();
    }
    // Without a framework entry the system clipboard serves.
    if (text.isEmpty())
        text = QApplication::clipboard()->text();
    QDomDocument doc;
    // Nothing has been touched up to here, so an unreadable text leaves the circuit and the undo
    // stack as they were.
    if (!CCircuitEditorClipboard::read(text, &doc))
        return QRectF();
    CCircuitEditStep step(m_editor);
    m_pastedElements.clear();
    m_pastedRecords.clear();
    m_pasted.clear();
    const QDomElement root = doc.documentElement();
    const QPointF anchor(CCircuitEditorClipboard::number(root, "X"), CCircuitEditorClipboard::number(root, "Y"));
    // A single snapped offset serves everything pasted, so the parts keep their places relative to
    // each other.
    const QPointF offset = m_editor->snapToGrid(point - anchor);
    // Wires are routed once, when everything is in place.
    const bool wasInternal = m_editor->isInternalMove();
    // This switch and the next are put back after the kept connections have been joined. The
    // helpers return on their own when something is missing, and paste() itself must not return in
    // between, or the editor would stay in this state.
    m_editor->setInternalMove(true);
    m_editor->holdElementReloads(true);
    // Everything is made where it lands: a copy made in its old place first would have
    // both places repainted.
    m_pasteOffset = offset;
    if (root.tagName() == QLatin1String("CircuitElement")) {
        pasteElement(root);
    } else if (root.tagName() == QLatin1String("TextBox")) {
        pasteTextBox(root);
    } else {
        const QDomElement elements = root.firstChildElement(QStringLiteral("CircuitElements"));
        for (QDomElement e = elements.firstChildElement(QStringLiteral("CircuitElement")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("CircuitElement")))
            pasteElement(e);
        // Must follow the elements: pasteNode() finds the ends of a wire in m_pastedElements, and
        // a wire pasted earlier would find none.
        const QDomElement nodes = root.firstChildElement(QStringLiteral("CircuitNodes"));
        for (QDomElement n = nodes.firstChildElement(QStringLiteral("CircuitNode")); !n.isNull();
             n = n.nextSiblingElement(QStringLiteral("CircuitNode")))
            pasteNode(n);
        const QDomElement boxes = root.firstChildElement(QStringLiteral("TextBoxes"));
        for (QDomElement b = boxes.firstChildElement(QStringLiteral("TextBox")); !b.isNull();
             b = b.nextSiblingElement(QStringLiteral("TextBox")))
            pasteTextBox(b);
    }
    // Kept connections go with the copies, as wires do: among the pasted elements only.
    QHash<QString, QString> copies;
    // The key is the caption in the copied text, the value the one the copy has now, for example
    // R1 and R4 where R1 was taken. The map must be complete before the loop below, since an
    // element may name one pasted after it.
    for (auto it = m_pastedElements.constBegin(); it != m_pastedElements.constEnd(); ++it)
        copies.insert(it.key(), it.value()->elementCaption());
    for (ICircuitElement* e : qAsConst(m_pastedElements)) {
        // Built back from the KeptNode entries that writeElement() wrote, by terminal. An element
        // without such entries gives an empty map, and both calls below are still made for it.
        QHash<QString, QList<QPair<QString, QString>>> mates;
        const QDomElement record = m_pastedRecords.value(e);
        for (QDomElement n = record.firstChildElement(QStringLiteral("KeptNode")); !n.isNull();
             n = n.nextSiblingElement(QStringLiteral("KeptNode")))
            for (QDomElement t = n.firstChildElement(QStringLiteral("ElementNode")); !t.isNull();
                 t = t.nextSiblingElement(QStringLiteral("ElementNode")))
                mates[n.attribute(QStringLiteral("Terminal"))]
                    << qMakePair(t.attribute(QStringLiteral("ParentElement")), t.attribute(QStringLiteral("Name")));
        // Renaming goes before joining, so that join() meets the captions of the copies and not
        // those of the originals.
        KeptConnections::renameOthers(m_editor->circuit(), e, copies, mates);
        KeptConnections::join(m_editor->circuit(), m_editor->circuitSolver(), e);
    }
    m_editor->holdElementReloads(false);
    m_editor->setInternalMove(wasInternal);
    // Recorded where they landed (the caller's step holds them with their nodes).
    for (QGraphicsItem* item : qAsConst(m_pasted))
        if (item->type() == CCircuitEditorElementItem::Type)
            if (ICircuitElement* e = static_cast<CCircuitEditorElementItem*>(item)->element())
                m_editor->undoStack()->push(new CElementCreateCmd(e, m_pastedRecords.value(e)));
    m_pastedRecords.clear();
    QRectF united;
    // The list has elements, wires and boxes together. forgetItem() takes items out of it, so the
    // ones left can still be asked for their bounds.
    for (QGraphicsItem* item : qAsConst(m_pasted))
        united |= item->sceneBoundingRect();
    return united;
}

// Makes the element, places it, loads its stored properties and then puts back the names that the
// load replaced. Without a canvas item the element is still loaded and entered in both maps, but
// there is no place to set and it is not in m_pasted.
void CCircuitEditorSelection::pasteElement(const QDomElement& entry)
{
    ICircuit* circuit = m_editor->circuit();
    IQObjectLoadSave* ls = m_editor->qobjectLoadSave();
    ICircuitElementFactory* factory = m_editor->circuitElementFactory();
    if (!circuit || !ls || !factory)
        return;
    // A stand-in when its file cannot be used now.
    ICircuitElement* e = CircuitRecordReader::createElement(entry.attribute(QStringLiteral("Name")), entry, factory);
    if (!e)
        return;
    circuit->addElement(e);
    CCircuitEditorElementItem* item = m_editor->elementItem(e);
    if (item) {
        m_pasted.append(item);
        item->setPos(CCircuitEditorClipboard::number(entry, "X"), CCircuitEditorClipboard::number(entry, "Y"));
        // The stored place is snapped before the offset is added. The offset was snapped in
        // paste(), so the sum needs no snapping of its own.
        m_editor->snapToGrid(item);
        item->setPos(item->pos() + m_pasteOffset);
    }
    // The caption and terminal names that the new element has in this circuit are read before the
    // load, which brings in those of the copied one.
    const QString caption = e->elementCaption();
    QMap<int, QVariant> nodeNames;
    IEditableProperties* props = qobject_cast<IEditableProperties*>(e->containerObject());
    if (props)
        for (int i = 0; i < props->propertyCount(); ++i)
            if (props->propertyGroup(i) == QLatin1String("Nodes"))
                nodeNames.insert(i, props->propertyValue(i));
    ls->loadProperties(e->containerObject(), entry.ownerDocument(), entry);
    // Between the load and setElementCaption() the element bears the copied caption, and that is
    // the key the wires of the record use. If the record says R1 and the circuit gave R4, the key
    // is R1 and the element ends as R4; entered after the next step but one, it would not be
    // found.
    m_pastedElements.insert(e->elementCaption(), e);
    m_pastedRecords.insert(e, entry);
    e->setElementCaption(caption);
    // The terminal names are put back by property index, and only where the load has changed them.
    if (props)
        for (auto it = nodeNames.constBegin(); it != nodeNames.constEnd(); ++it)
            if (props->propertyValue(it.key()) != it.value())
                props->setPropertyValue(it.key(), it.value());
    if (item)
        CCircuitEditorClipboard::readPropertyBoxes(item, entry);
}

void CCircuitEditorSelection::pasteTextBox(const QDomElement& entry)
{
    using CCircuitEditorClipboard::number;
    // None of the three is used below. The check is the one of pasteElement(), so a canvas that
    // takes no elements takes no text boxes either.
    if (!m_editor->circuit() || !m_editor->qobjectLoadSave() || !m_editor->circuitElementFactory())
        return;
    const QRectF rect = QRectF(number(entry, "X"), number(entry, "Y"), number(entry, "Width"), number(entry, "Height"))
                            .translated(m_pasteOffset);
    QFont font(entry.attribute(QStringLiteral("FontFamily")));
    const int size = entry.attribute(QStringLiteral("FontSize")).toInt();
    // toInt() gives 0 for a missing or unreadable size, and a font sized in pixels was written as
    // -1. setPointSize() needs a value above 0, so the application's size steps in.
    font.setPointSize(size > 0 ? size : QApplication::font().pointSize());
    CCircuitEditorTextBox* box = m_editor->addTextBox(rect);
    box->setDefaultFont(font);
    box->setText(entry.text());
    const struct
    {
        const char* attribute;
        void (CCircuitEditorTextBox::*set)(const QColor&);
    } colors[] = {{"BorderColor", &CCircuitEditorTextBox::setBorderColor},
                  {"FillColor", &CCircuitEditorTextBox::setFillColor},
                  {"TextColor", &CCircuitEditorTextBox::setTextColor}};
    // A missing attribute stands for the default colour, which writeTextBox() leaves out, and the
    // box then keeps what addTextBox() gave it.
    for (const auto& c : colors)
        if (entry.hasAttribute(QLatin1String(c.attribute)))
            (box->*c.set)(QColor(entry.attribute(QLatin1String(c.attribute))));
    m_pasted.append(box);
}

// Makes a wire from its entry in steps: find the terminals among the copies, connect them, load
// the properties, then set outline and place. An end that cannot be found does not stop the others
// from being joined.
void CCircuitEditorSelection::pasteNode(const QDomElement& entry)
{
    ICircuit* circuit = m_editor->circuit();
    IQObjectLoadSave* ls = m_editor->qobjectLoadSave();
    IXmlUtils* xml = m_editor->xmlUtils();
    if (!circuit || !ls || !xml || !circuit->solver())
        return;
    const QList<QDomElement> ends = xml->childElements(entry, QStringLiteral("ElementNode"));
    if (ends.size() < 2)
        return;
    QList<ICircuitElementNode*> terminals;
    for (const QDomElement& en : ends) {
        ICircuitElement* parent = m_pastedElements.value(en.attribute(QStringLiteral("ParentElement")));
        // Null has two causes here: the element is not among the copies, or the copy has no such
        // terminal. Only the second is remembered as a kept connection, since the first leaves no
        // element to keep it.
        terminals.append(parent ? parent->elementNode(en.attribute(QStringLiteral("Name"))) : nullptr);
        if (!parent || terminals.last())
            continue;
        // The copy lacks the terminal (its file changed since the copy): kept with it,
        // the others named by the copied captions, as the paste's end renames them.
        SKeptConnection kept;
        kept.terminal = en.attribute(QStringLiteral("Name"));
        kept.node = entry.attribute(QStringLiteral("Name"));
        // QDomNode compares by identity and not by content, so just this one end is left out, even
        // if another has the same attributes.
        for (const QDomElement& other : ends)
            if (other != en)
                kept.others << qMakePair(other.attribute(QStringLiteral("ParentElement")), other.attribute(QStringLiteral("Name")));
        kept.portsThen = KeptConnections::portsThen(parent, kept.terminal,
                                                    KeptConnections::recordPorts(m_pastedRecords.value(parent)),
                                                    KeptConnections::terminalNodes(circuit));
        KeptConnections::add(parent, kept);
    }
    // The terminals the copies have join, whichever of them lack theirs.
    terminals.removeAll(nullptr);
    // Dropping the nulls may leave fewer than two ends, and then no wire is made, while the kept
    // connections added above remain. A terminal is not connected to itself either.
    if (terminals.size() < 2 || terminals.at(0) == terminals.at(1))
        return;
    // The first two terminals make the node and the others are added to it: for ends A, B and C, A
    // is connected with B, and then C with the node that results.
    ICircuitNode* node = circuit->solver()->makeConnection(terminals.at(0), terminals.at(1));
    if (!node)
        return;
    for (int i = 2; i < terminals.size(); ++i)
        circuit->solver()->makeConnection(terminals.at(i), node);
    // The node keeps the name the circuit gave it. The copied name is left out of the
    // load: a rename runs through every element on the node, twice over.
    const QString name = node->nodeName();
    QDomDocument doc = entry.ownerDocument();
    // Collects the properties to load without changing the entry. They are cloned because
    // appendChild() would move the originals out of it.
    QDomElement stored = doc.createElement(entry.tagName());
    for (QDomElement p = entry.firstChildElement(QStringLiteral("Property")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("Property")))
        if (p.attribute(QStringLiteral("Name")) != QLatin1String("NodeName"))
            stored.appendChild(p.cloneNode(true));
    if (stored.hasChildNodes())
        ls->loadProperties(node->containerObject(), doc, stored);
    node->setNodeName(name);
    const QDomElement shape = entry.firstChildElement(QStringLiteral("Shape"));
    QPainterPath path;
    for (QDomElement se = shape.firstChildElement(QStringLiteral("ShapeElement")); !se.isNull();
         se = se.nextSiblingElement(QStringLiteral("ShapeElement"))) {
        const QPointF p(CCircuitEditorClipboard::number(se, "X"), CCircuitEditorClipboard::number(se, "Y"));
        // writeNode() stored QPainterPath's own numbers, where 0 is a move and 1 a line. Points of
        // other types are passed over. Without a Shape the loop does not run and the path stays
        // empty.
        const int type = se.attribute(QStringLiteral("Type")).toInt();
        if (type == 0)
            path.moveTo(p);
        else if (type == 1)
            path.lineTo(p);
    }
    if (CCircuitEditorNodeItem* item = m_editor->nodeItem(node)) {
        m_pasted.append(item);
        if (!shape.isNull())
            item->addShape(path, true);
        // The offset is added to the position alone. The outline is handed over in the coordinates
        // it was written in.
        item->setPos(QPointF(CCircuitEditorClipboard::number(entry, "X"), CCircuitEditorClipboard::number(entry, "Y")) +
                     m_pasteOffset);
    }
}

// Takes an item out of the lists without deleting it. It must be called while the item is still
// whole, since its type and element are asked for below.
void CCircuitEditorSelection::forgetItem(QGraphicsItem* item)
{
    const int i = m_items.indexOf(item);
    // Done before the check for a selected item, because a pasted item need not be selected, and
    // paste() still goes through this list at its end.
    m_pasted.removeAll(item);
    // A group not yet handed over is not handed over once an item has gone.
    m_group.clear();
    // An item that is not in m_items is in neither m_elements nor m_textBoxes, as those are filled
    // side by side with it.
    if (i < 0)
        return;
    m_items.removeAt(i);
    m_textBoxes.removeAll(qgraphicsitem_cast<CCircuitEditorTextBox*>(item));
    if (item->type() == CCircuitEditorElementItem::Type)
        m_elements.removeAll(static_cast<CCircuitEditorElementItem*>(item)->element());
}
