#pragma once
// A graphics scene whose items make their tool tips when asked instead of holding
// them; the scene answers for each item.
#include <IContainer.h>

#include <QString>

class QGraphicsItem;

class ICanvasItemToolTips : virtual public IContainer
{
public:
    virtual QString itemToolTip(const QGraphicsItem* item) const = 0;
};

Q_DECLARE_INTERFACE(ICanvasItemToolTips, "com.halvorix.ICanvasItemToolTips/1.0")
