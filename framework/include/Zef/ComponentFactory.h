#pragma once
#include "IComponentPlugin.h"
#include <QObject>
#include <QStringList>

namespace Zef
{
class AbstractComponent;
class ComponentFactoryData;

// The registry of components by name. Components are created once, in
// registration order, and destroyed in reverse order of creation.
class ComponentFactory : public QObject
{
    Q_OBJECT

public:
    static ComponentFactory* instance();

    void registerComponentInfo(const QString& name, CreateComponentFunction creator,
                               const QMetaObject* meta);
    QStringList registeredComponents() const;
    const QMetaObject* componentMeta(const QString& name) const;

    // Creates the component the first time (reading its GUI description,
    // initialising it and announcing it to the others when start-up is over);
    // later calls return the same object. Null for an unknown name.
    AbstractComponent* createComponent(const QString& name);
    AbstractComponent* findComponent(const QString& name) const;
    QList<AbstractComponent*> components() const; // in creation order

    // Loads every plug-in of a folder and registers their components in the load
    // order the plug-ins declare (IComponentPlugin.h), file names breaking ties. A
    // plug-in without GetComponentPlugin or with another build key is refused with a
    // warning naming the file. Returns the count loaded.
    // Plug-ins are ordered and refused by what they provide and require
    // (IComponentPlugin.h); the refusals are logged.
    int loadPlugins(const QString& folder);
    QStringList refusedPlugins() const;
    // The loaded plug-ins in load order, one line each: the file, what it provides and
    // what it requires, with the file that provides each requirement.
    QStringList dependencyGraph() const;
    // Plug-ins refused for what they require and components that failed, one sentence
    // each, since the factory was made (Application shows them once after start-up).
    QStringList problems() const;

    // Start-up: create all registered components, initialise each and read its GUI
    // description, apply every description, then announce creation to each. Runs once.
    void createAllComponents();
    bool startupComplete() const;

    // Shut-down: aboutToFinalize, finalizeComponent and deletion, in reverse order.
    // destroyComponent tells the others (componentDestroyed) when start-up is over;
    // destroyAllComponents first gives every component destructionAnnounced, and
    // afterwards a new start-up may follow (tests). The application calls it at
    // aboutToQuit and when it is destroyed.
    void destroyComponent(const QString& name);
    void destroyAllComponents();

signals:
    void componentCreated(Zef::AbstractComponent* comp);
    void componentDestroyed(Zef::AbstractComponent* comp);
    // After each plug-in library that loadPlugins loaded, before any of their
    // components is registered (the splash shows from here when loading is slow).
    void pluginLoaded(const QString& path);

private:
    friend class ComponentFactoryPrivate;
    ComponentFactory();
    ~ComponentFactory() override;
    ComponentFactoryData* d;
};

} // namespace Zef
