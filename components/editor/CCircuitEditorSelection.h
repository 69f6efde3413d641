#pragma once
// The canvas's group selection: the element items, node items and text boxes that
// group operations act on.
#include <QDomDocument>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVector>

class QGraphicsItem;
class QGraphicsScene;
class CCircuitEditor;
class ICircuitElement;
class QDomElement;
class CCircuitEditorElementItem;
class CCircuitEditorTextBox;
class CCircuitEditorNodeItem;

class CCircuitEditorSelection
{
public:
    explicit CCircuitEditorSelection(CCircuitEditor* editor);
    ~CCircuitEditorSelection();

    CCircuitEditor* circuitEditor() const { return m_editor; }
    void reset();
    // The items whose shape meets the rectangle: elements, then nodes all of whose
    // elements were taken, then text boxes.
    void initFromSelectionRect(const QRectF& rect);
    // One element item or text box.
    void initFromItem(QGraphicsItem* item);
    // Exactly these items (the elements and text boxes among them), nothing copied.
    void initFromItems(const QList<QGraphicsItem*>& items);
    QList<QGraphicsItem*> itemList() const { return m_items; }
    // The group a rectangle moves, made by initFromSelectionRect() as
    // CSelectionRectangleItem::setItemList() makes it from itemList(); handed over once.
    QList<QGraphicsItem*> takeGroupList();
    QList<ICircuitElement*> elementList() const { return m_elements; }
    // The text boxes of the selection (global-parameter boxes among them); boxes
    // gone since are left out.
    QList<CCircuitEditorTextBox*> textBoxList() const;
    // Deletes the selected text boxes and removes the selected elements from their
    // circuit (no undo record), then resets.
    void erase();
    void forgetItem(QGraphicsItem* item);

    // The prepared clipboard entry: the document text (empty for an empty
    // selection), its description and a small picture.
    // The entry is written only when one of these first asks (a copy, a drag out).
    QString clipboardText() const;
    QString clipboardToolTip() const
    {
        writePending();
        return m_toolTip;
    }
    QIcon clipboardIcon() const
    {
        writePending();
        return m_icon;
    }
    // Puts the entry on the system clipboard and, when present, the framework one;
    // true when it reached at least one.
    bool copy();
    // copy(), then removes the selection, but only when something was copied.
    void cut();
    // Rebuilds a clipboard document around a scene point (index: framework entry,
    // -2 the system clipboard); the scene rectangle of what was pasted.
    QRectF paste(const QPointF& point, int index);
    QRectF paste(int index) { return paste(QPointF(), index); }
    QList<QGraphicsItem*> pastedItemList() const { return m_pasted; }
    // The largest side of the clipboard picture.
    static const int IconSize = 256;

private:
    CCircuitEditor* m_editor;
    QList<ICircuitElement*> m_elements;
    QList<QGraphicsItem*> m_items;
    QList<QGraphicsItem*> m_group;
    // Written when first asked for.
    QString m_text;
    QString m_toolTip;
    QIcon m_icon;
    QList<QPointer<CCircuitEditorTextBox>> m_textBoxes;
    QMap<QString, ICircuitElement*> m_pastedElements;
    QHash<ICircuitElement*, QDomElement> m_pastedRecords; // the record each was made from
    QList<QGraphicsItem*> m_pasted;
    QPointF m_pasteOffset; // from the copied place to the pasted one

    // What the entry is written from when first wanted: the group a rectangle took,
    // or the one item.
    enum class Pending
    {
        None,
        Group,
        Item
    };
    Pending m_pending = Pending::None;
    QRectF m_groupRect;
    void writeGroup();
    void writeItem();
    void writePending() const
    {
        auto* self = const_cast<CCircuitEditorSelection*>(this);
        const Pending what = m_pending;
        self->m_pending = Pending::None;
        if (what == Pending::Group)
            self->writeGroup();
        else if (what == Pending::Item)
            self->writeItem();
    }
    struct Met
    {
        QVector<CCircuitEditorElementItem*> elements;
        QVector<CCircuitEditorNodeItem*> nodes;
        QVector<CCircuitEditorTextBox*> boxes;
        bool any = false;
    };
    Met itemsMeeting(const QRectF& rect) const;
    static Met sceneItemsMeeting(QGraphicsScene* scene, const QRectF& rect);
    void makeIcon(const QRectF& sceneRect);
    void setText(const QString& text);
    void pasteElement(const QDomElement& entry);
    void pasteNode(const QDomElement& entry);
    void pasteTextBox(const QDomElement& entry);
};
