#pragma once
// Unique names shared by the whole circuit model (node names of terminals) and by
// any component that asks. Names are compared case-sensitively.
#include <IContainer.h>

#include <QString>

class INameService : virtual public IContainer
{
public:
    // True when the name is not taken.
    virtual bool validateName(QString name) = 0;
    // base + number, the first number after the base's last one that is free; the
    // name is not taken by this call. The first name of a base ends in 0.
    virtual QString generateName(QString base) = 0;
    virtual void takeName(QString name) = 0;
    virtual void releaseName(QString name) = 0;
    // Frees every name and forgets every counter.
    virtual void releaseAllNames() = 0;
};

Q_DECLARE_INTERFACE(INameService, "com.halvorix.INameService/1.0")
