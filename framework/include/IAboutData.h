/*
 * Answers queries about a program by value, listing people as plain AboutPerson records, through
 * an interface that qobject_cast can find on the implementing object.
 */
#pragma once
#include "IContainer.h"
#include <QImage>
#include <QList>

namespace Zef
{
struct AboutPerson
{
    AboutPerson() = default;
    // Not explicit, so a lone QString converts to a person whose other three fields are empty.
    AboutPerson(const QString& n, const QString& t = QString(), const QString& e = QString(),
                const QString& w = QString())
        : name(n), task(t), emailAddress(e), webAddress(w)
    {
    }
    QString name;
    QString task;
    QString emailAddress;
    QString webAddress;
};
} // namespace Zef

// The virtual base leaves one IContainer, and one containerObject(), in an object that implements
// several interfaces.
class IAboutData : virtual public IContainer
{
public:
    virtual QString productName() const = 0;
    virtual QString organization() const = 0;
    virtual QImage programLogo() const = 0;
    virtual QString version() const = 0;
    virtual QString shortDescription() const = 0;
    virtual QString homepage() const = 0;
    virtual QString bugAddress() const = 0;
    virtual QList<Zef::AboutPerson> authors() const = 0;
    virtual QList<Zef::AboutPerson> credits() const = 0;
    virtual QString license() const = 0;
    virtual QString copyrightStatement() const = 0;
};

// qobject_cast matches this string; an implementer must list the interface in Q_INTERFACES to be
// found.
Q_DECLARE_INTERFACE(IAboutData, "com.halvorix.IAboutData/1.0")
