#include "AbstractComponentData.h"
#include "ComponentFactoryPrivate.h"
#include "GuiXmlLoader.h"
#include <IComponentPlugin.h>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QPointer>
#include <Zef/AbstractComponent.h>
#include <Zef/ComponentFactory.h>
#include <algorithm>
#include <memory>
#include <vector>

namespace Zef
{

namespace
{
struct Entry
{
    QString name;
    CreateComponentFunction creator = nullptr;
    const QMetaObject* meta = nullptr;
    QPointer<AbstractComponent> component;
    bool creating = false;
};

struct LoadedPlugin
{
    std::unique_ptr<QLibrary> library;
    std::unique_ptr<IComponentPlugin> plugin;
};
} // namespace

class ComponentFactoryData
{
public:
    QList<Entry> entries;
    QList<QPointer<AbstractComponent>> created; // creation order
    std::vector<LoadedPlugin> plugins;
    QStringList loadedFiles;
    QStringList refused;
    bool started = false; // createAllComponents has begun
    bool complete = false; // start-up is over
    bool destroying = false;

    Entry* entry(const QString& name)
    {
        for (Entry& e : entries)
            if (e.name == name)
                return &e;
        return nullptr;
    }
};

static ComponentFactory* s_factory = nullptr;

ComponentFactory* ComponentFactory::instance()
{
    if (!s_factory)
        s_factory = new ComponentFactory;
    return s_factory;
}

ComponentFactory::ComponentFactory()
    : d(new ComponentFactoryData)
{
    qRegisterMetaType<Zef::AbstractComponent*>();
}

ComponentFactory::~ComponentFactory()
{
    delete d;
}

void ComponentFactory::registerComponentInfo(
    const QString& name, CreateComponentFunction creator, const QMetaObject* meta)
{
    if (name.isEmpty() || !creator) {
        qWarning("Zef: refused to register component \"%s\" without a name or creator", qPrintable(name));
        return;
    }
    if (Entry* e = d->entry(name)) {
        if (e->creator != creator)
            qWarning("Zef: component \"%s\" is registered twice; the first registration is kept",
                qPrintable(name));
        return;
    }
    Entry e;
    e.name = name;
    e.creator = creator;
    e.meta = meta;
    d->entries << e;
}

QStringList ComponentFactory::registeredComponents() const
{
    QStringList names;
    for (const Entry& e : qAsConst(d->entries))
        names << e.name;
    return names;
}

const QMetaObject* ComponentFactory::componentMeta(const QString& name) const
{
    for (const Entry& e : qAsConst(d->entries))
        if (e.name == name)
            return e.meta;
    return nullptr;
}

// Initialises a component, then reads its description: initializeComponent may
// still name the component and its description file.
static void describe(AbstractComponent* comp)
{
    AbstractComponentData* cd = ComponentFactoryPrivate::data(comp);
    if (!cd->initialized) {
        cd->initialized = true;
        comp->initializeComponent();
    }
    if (!cd->described) {
        cd->described = true;
        GuiXmlLoader::read(comp);
    }
}

// Initialises, describes, applies and announces one component (all steps at once
// for a component that comes after start-up).
static void bringUp(AbstractComponent* comp, bool announce)
{
    AbstractComponentData* cd = ComponentFactoryPrivate::data(comp);
    describe(comp);
    if (!cd->applied) {
        cd->applied = true;
        GuiXmlLoader::apply(comp);
    }
    if (announce && !cd->announced) {
        cd->announced = true;
        comp->creationAnnounced();
    }
}

AbstractComponent* ComponentFactory::createComponent(const QString& name)
{
    Entry* e = d->entry(name);
    if (!e)
        return nullptr;
    if (e->component)
        return e->component;
    if (e->creating || d->destroying)
        return nullptr;
    e->creating = true;
    AbstractComponent* comp = e->creator();
    e = d->entry(name); // the creator may have registered more components
    e->creating = false;
    if (!comp) {
        qWarning("Zef: the creator of component \"%s\" gave no component", qPrintable(name));
        return nullptr;
    }
    e->component = comp;
    if (d->created.contains(comp))
        return comp;
    AbstractComponentData* cd = ComponentFactoryPrivate::data(comp);
    if (cd->registeredName.isEmpty())
        cd->registeredName = name;
    d->created << comp;

    if (d->complete) {
        // A late arrival: set it up at once and tell the others.
        bringUp(comp, true);
        const QList<AbstractComponent*> others = components();
        for (AbstractComponent* other : others)
            if (other != comp)
                other->componentCreated(comp);
        emit componentCreated(comp);
    }
    return comp;
}

AbstractComponent* ComponentFactory::findComponent(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    for (const Entry& e : qAsConst(d->entries))
        if (e.name == name && e.component)
            return e.component;
    for (const QPointer<AbstractComponent>& c : qAsConst(d->created))
        if (c && componentMatches(c, name))
            return c;
    return nullptr;
}

QList<AbstractComponent*> ComponentFactory::components() const
{
    QList<AbstractComponent*> list;
    for (const QPointer<AbstractComponent>& c : qAsConst(d->created))
        if (c)
            list << c.data();
    return list;
}

int ComponentFactory::loadPlugins(const QString& folder)
{
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) {
        qWarning("Zef: plug-in folder \"%s\" does not exist; no plug-ins loaded", qPrintable(folder));
        return 0;
    }
    QStringList files;
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Name))
        if (QLibrary::isLibrary(fi.fileName()))
            files << fi.fileName();

    struct Accepted
    {
        QString path;
        LoadedPlugin loaded;
        int order;
    };
    std::vector<Accepted> accepted;
    for (const QString& fileName : qAsConst(files)) {
        const QString path = dir.absoluteFilePath(fileName);
        if (d->loadedFiles.contains(path) || d->refused.contains(path))
            continue;
        auto refuse = [&](const QString& why) {
            qWarning("Zef: plug-in %s refused: %s", qPrintable(path), qPrintable(why));
            d->refused << path;
        };
        std::unique_ptr<QLibrary> lib(new QLibrary(path));
        if (!lib->load()) {
            refuse(lib->errorString());
            continue;
        }
        auto entry = reinterpret_cast<GetComponentPluginFunction>(lib->resolve("GetComponentPlugin"));
        if (!entry) {
            refuse(QStringLiteral("it has no GetComponentPlugin entry point"));
            lib->unload();
            continue;
        }
        std::unique_ptr<IComponentPlugin> plugin(entry());
        if (!plugin) {
            refuse(QStringLiteral("GetComponentPlugin gave no plug-in object"));
            lib->unload();
            continue;
        }
        // An own copy: the plug-in's text may live in its library, which is unloaded below.
        const QString key = [&plugin] {
            const QString inPlugin = plugin->buildKey();
            return QString(inPlugin.constData(), inPlugin.size());
        }();
        if (key != QLatin1String(ZEF_BUILD_KEY)) {
            refuse(QStringLiteral("build key \"%1\" differs from the framework's \"%2\"")
                       .arg(key, QLatin1String(ZEF_BUILD_KEY)));
            plugin.reset();
            lib->unload();
            continue;
        }
        auto order = reinterpret_cast<GetComponentPluginLoadOrderFunction>(
            lib->resolve("GetComponentPluginLoadOrder"));
        accepted.push_back(Accepted {path, LoadedPlugin {std::move(lib), std::move(plugin)},
            order ? order() : DefaultLoadOrder});
        emit pluginLoaded(path);
    }

    // The declared load order decides; file names only break ties.
    std::stable_sort(accepted.begin(), accepted.end(),
        [](const Accepted& a, const Accepted& b) { return a.order < b.order; });
    for (Accepted& a : accepted) {
        a.loaded.plugin->registerComponent();
        d->loadedFiles << a.path;
        d->plugins.push_back(std::move(a.loaded));
    }
    return int(accepted.size());
}

QStringList ComponentFactory::refusedPlugins() const
{
    return d->refused;
}

void ComponentFactory::createAllComponents()
{
    if (d->started)
        return;
    d->started = true;

    // Registration order; the list may grow while components are made.
    for (int i = 0; i < d->entries.size(); ++i)
        createComponent(d->entries.at(i).name);

    // Initialisation and description, one component after the other.
    for (int i = 0; i < d->created.size(); ++i)
        if (AbstractComponent* c = d->created.at(i))
            describe(c);
    for (int i = 0; i < d->created.size(); ++i) {
        AbstractComponent* c = d->created.at(i);
        if (c)
            bringUp(c, false);
    }
    for (int i = 0; i < d->created.size(); ++i) {
        AbstractComponent* c = d->created.at(i);
        if (c)
            bringUp(c, true);
    }
    d->complete = true;
    for (int i = 0; i < d->created.size(); ++i)
        if (AbstractComponent* c = d->created.at(i))
            emit componentCreated(c);
}

bool ComponentFactory::startupComplete() const
{
    return d->complete;
}

// Finalises and deletes one component; the others are told when start-up is over.
static void takeDown(ComponentFactory* factory, AbstractComponent* comp, bool tellOthers)
{
    AbstractComponentData* cd = ComponentFactoryPrivate::data(comp);
    if (tellOthers) {
        const QList<AbstractComponent*> others = factory->components();
        for (AbstractComponent* other : others)
            if (other != comp)
                other->componentDestroyed(comp);
        emit factory->componentDestroyed(comp);
    }
    for (const QPointer<AbstractComponent>& c : QList<QPointer<AbstractComponent>>(cd->dependencies))
        if (c)
            c->unregisterDependentComponent(comp);
    for (const QPointer<AbstractComponent>& c : QList<QPointer<AbstractComponent>>(cd->dependents))
        if (c)
            c->unregisterDependingComponent(comp);
    GuiXmlLoader::cleanup(comp);
    delete comp;
}

void ComponentFactory::destroyComponent(const QString& name)
{
    AbstractComponent* comp = findComponent(name);
    if (!comp || d->destroying)
        return;
    d->destroying = true;
    comp->aboutToFinalize();
    comp->finalizeComponent();
    takeDown(this, comp, d->complete);
    d->destroying = false;
}

void ComponentFactory::destroyAllComponents()
{
    if (d->destroying)
        return;
    d->destroying = true;
    QList<AbstractComponent*> all = components();
    std::reverse(all.begin(), all.end());
    QList<QPointer<AbstractComponent>> guarded;
    for (AbstractComponent* c : all)
        guarded << c;
    for (const QPointer<AbstractComponent>& c : qAsConst(guarded))
        if (c)
            c->destructionAnnounced();
    for (const QPointer<AbstractComponent>& c : qAsConst(guarded))
        if (c)
            c->aboutToFinalize();
    for (const QPointer<AbstractComponent>& c : qAsConst(guarded))
        if (c)
            c->finalizeComponent();
    for (const QPointer<AbstractComponent>& c : qAsConst(guarded))
        if (c)
            takeDown(this, c, false);
    d->created.clear();
    for (Entry& e : d->entries)
        e.component = nullptr;
    // A new start-up may follow (tests do this).
    d->started = false;
    d->complete = false;
    d->destroying = false;
}

AbstractComponentData* ComponentFactoryPrivate::data(const AbstractComponent* comp)
{
    return comp->d;
}

QString ComponentFactoryPrivate::registeredName(const AbstractComponent* comp)
{
    return comp->d->registeredName;
}

void ComponentFactoryPrivate::componentGone(AbstractComponent* comp)
{
    if (!s_factory)
        return;
    ComponentFactoryData* d = s_factory->d;
    d->created.removeAll(comp);
    for (Entry& e : d->entries)
        if (e.component == comp)
            e.component = nullptr;
}

} // namespace Zef

void IComponentPlugin::registerComponentInfo(
    const QString& name, Zef::CreateComponentFunction creator, const QMetaObject* meta)
{
    Zef::ComponentFactory::instance()->registerComponentInfo(name, creator, meta);
}
