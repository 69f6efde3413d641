#pragma once
// Roots of every interface in the system.
//   IContainer: interfaces implemented by Qt objects; containerObject() is the implementer.
//   IQueryable: interfaces implemented by plain objects; ask for another face by its
//   bare interface name, release with destroySelf().
#include <QObject>
#include <QString>

#define ZEF_IID(Name) "com.halvorix." #Name "/1.0"

class IContainer
{
public:
    virtual ~IContainer() = default;
    virtual QObject* containerObject() = 0;
};

class IQueryable
{
public:
    virtual ~IQueryable() = default;
    // True with the interface in *out when implemented; otherwise *out is null and
    // the result false. A null out pointer gives false.
    virtual bool queryInterface(const QString& name, void** out) = 0;
    virtual bool destroySelf() = 0;
};

Q_DECLARE_INTERFACE(IContainer, "com.halvorix.IContainer/1.0")
Q_DECLARE_INTERFACE(IQueryable, "com.halvorix.IQueryable/1.0")
