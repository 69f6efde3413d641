#pragma once
// A graphics scene whose items make their tool tips when asked instead of holding
// them; the scene answers for each item. Some of its items (a canvas's terminals) may
// be made only when needed: a reader of the items in an area has them made first.
#include <IContainer.h>

#include <QRectF>
#include <QString>

class QGraphicsItem;

class ICanvasItemToolTips : virtual public IContainer
{
public:
    virtual QString itemToolTip(const QGraphicsItem* item) const = 0;
    // The items that are made only when needed are made in this scene area.
    virtual void makeItemsIn(const QRectF& area) = 0;
};

Q_DECLARE_INTERFACE(ICanvasItemToolTips, "com.halvorix.ICanvasItemToolTips/1.0")
