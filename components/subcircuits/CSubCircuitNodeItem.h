#pragma once
// One port of the symbol box: a circle on the box's edge standing for a terminal of
// the circuit, with a default name and the name the user gave it.
#include "DragInfo.h"

#include <QGraphicsEllipseItem>
#include <QObject>
#include <QTimeLine>

class CSubCircuitItem;

class CSubCircuitNodeItem : public QObject, public QGraphicsEllipseItem
{
    Q_OBJECT

public:
    explicit CSubCircuitNodeItem(CSubCircuitItem* box);
    ~CSubCircuitNodeItem() override;

    CSubCircuitItem* subCircuitItem() const { return m_box; }

    void setNodeInfo(const DragInfo& info);
    DragInfo nodeInfo() const { return m_info; }
    // The terminal behind the port: the payload's, or its node's first one.
    ICircuitElementNode* terminal() const;

    void setDefaultName(const QString& name);
    QString defaultName() const { return m_defaultName; }
    void setCurrentName(const QString& name);
    QString currentName() const { return m_currentName; }
    void resetToolTipText();

    // Asks for a new name; a name another port has is refused with a message.
    void rename();
    // Grows to twice the size and back in half a second.
    void highlightSelf();
    bool isFlashing() const { return m_timeLine.state() == QTimeLine::Running; }

private slots:
    void timelineValueChanged(qreal value);
    void timelineFinished();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    QWidget* promptParent() const;

    QTimeLine m_timeLine;
    CSubCircuitItem* m_box;
    DragInfo m_info;
    QString m_defaultName;
    QString m_currentName;
};
