#pragma once
// An object with named configurations (declared for components; none of the
// framework's services implements it).
#include "IContainer.h"
#include <QStringList>

class IConfigurable : virtual public IContainer
{
public:
    virtual QStringList configurationNames() = 0;
    virtual void setConfiguration(const QString& name) = 0;
    // Shows the object's configuration dialog.
    virtual void configure() = 0;
};

Q_DECLARE_INTERFACE(IConfigurable, "com.halvorix.IConfigurable/1.0")
