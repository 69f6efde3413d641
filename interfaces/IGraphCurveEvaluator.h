#pragma once
// A computation a graph window offers on its curves (its "Compute" menu). Found by
// name through IQueryable ("IGraphCurveEvaluator"); registered by pointer and never
// owned by the graph system.
#include <IContainer.h>

#include <QIcon>
#include <QMetaType>
#include <QString>

class IGraphWindow;

class IGraphCurveEvaluator : virtual public IQueryable
{
public:
    virtual QString name() const = 0;
    virtual QIcon icon() const = 0;
    virtual void registeredWith(IGraphWindow* window) = 0;
    virtual void unregisteredWith(IGraphWindow* window) = 0;
    virtual void process(IGraphWindow* window) = 0;
};

Q_DECLARE_METATYPE(IGraphCurveEvaluator*)
