// A plug-in built against another framework: its build key differs.
#include <IComponentPlugin.h>
#include <Zef/AbstractComponent.h>

// Has no behaviour of its own; it supplies the factory function and meta-object that the plug-in
// class registers.
class BadKeyComponent : public Zef::AbstractComponent
{
    Q_OBJECT

public:
    static Zef::AbstractComponent* CreateInstance() { return new BadKeyComponent; }
};

// Written out in full, unlike the sibling plug-ins that use a macro, which lets buildKey return a
// text of its own.
class BadKeyComponent_Plugin : public IComponentPlugin
{
public:
    QString componentName() const override { return QStringLiteral("BadKeyComponent"); }
    void registerComponent() override
    {
        registerComponentInfo(
            componentName(), &BadKeyComponent::CreateInstance, &BadKeyComponent::staticMetaObject);
    }
    const QMetaObject* componentMeta() const override { return &BadKeyComponent::staticMetaObject; }
    QString buildKey() const override { return QStringLiteral("ZEF1Q480"); }
};

ZEF_PLUGIN_EXPORT IComponentPlugin* GetComponentPlugin()
{
    // Each call makes a new object, and nothing here deletes it.
    return new BadKeyComponent_Plugin;
}

#include "BadKeyPlugin.moc"
