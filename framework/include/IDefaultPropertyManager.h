#pragma once
// A registry of objects' default-value records. The property editor shows the
// defaults of the object it shows from here (or from the object itself when it
// derives from IDefaultProperty).
#include "IContainer.h"

class IDefaultProperty;

class IDefaultPropertyManager : virtual public IContainer
{
public:
    // Registers the record of an object; null removes it. Records are not owned and
    // are dropped when the object is destroyed.
    virtual void setDefaultProperty(QObject* object, IDefaultProperty* defaults) = 0;
    // The record of an object, or null.
    virtual IDefaultProperty* defaultProperty(QObject* object) const = 0;
};

Q_DECLARE_INTERFACE(IDefaultPropertyManager, "com.halvorix.IDefaultPropertyManager/1.0")
