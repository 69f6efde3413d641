// A well-formed plug-in: its component exposes "greeter", an ITestGreeter, through
// a GUI description carried as a resource.
#include "../ITestGreeter.h"
#include <IComponentPlugin.h>
#include <QPointer>
#include <Zef/AbstractComponent.h>

// Q_INTERFACES lets qobject_cast reach ITestGreeter from the plain QObject pointer that
// fetchObject returns.
class CTestGreeter : public QObject, public ITestGreeter
{
    Q_OBJECT
    Q_INTERFACES(ITestGreeter)

public:
    using QObject::QObject;
    QString greet(const QString& who) const override { return QStringLiteral("Hello, ") + who; }
    int hellos = 0;

public slots:
    void sayHello() { ++hellos; }
};

class GoodComponent : public Zef::AbstractComponent
{
    Q_OBJECT

public:
    static Zef::AbstractComponent* CreateInstance()
    {
        // The QPointer turns null when the component is deleted, so the next call makes a fresh
        // one instead of returning a dangling pointer.
        static QPointer<GoodComponent> theInstance;
        if (!theInstance)
            theInstance = new GoodComponent;
        return theInstance;
    }

    QObject* fetchObject(const QString& completeName) const override
    {
        // Only the last dotted part counts: "greeter" and "GoodComponent.greeter" both match.
        if (completeName.section(QLatin1Char('.'), -1) == QLatin1String("greeter"))
            return m_greeter;
        return Zef::AbstractComponent::fetchObject(completeName);
    }

private:
    GoodComponent()
    {
        // Registers the plug-in's embedded resource, which the ":/goodplugin" path on the next
        // line refers to.
        Q_INIT_RESOURCE(goodplugin);
        setGuiXmlFileName(QStringLiteral(":/goodplugin/GoodComponent.xml"));
        m_greeter = new CTestGreeter(this);
    }
    // Owned by the component as its QObject child.
    CTestGreeter* m_greeter;
};

ZEF_COMPONENT_PLUGIN(GoodComponent)

#include "GoodPlugin.moc"
