/*
 * Keeps the registry of components and brings them up and down through one factory made on first
 * use. loadPlugins loads a folder's libraries, has planLoadOrder sort them by what they provide
 * and require, and lets the accepted ones register creators as entries. createAllComponents then
 * calls the creators and takes the made components through initialisation, description,
 * application and announcement, in passes over the creation order. A component that reports
 * failure is unloaded by unloadIfFailed, along with its plug-in's other components and the
 * plug-ins left without a provider. These steps share the entries, plug-ins and start-up flags in
 * ComponentFactoryData.
 */
#include "AbstractComponentData.h"
#include "ComponentFactoryPrivate.h"
#include "GuiXmlLoader.h"
#include <IComponentPlugin.h>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QPointer>
#include <QSet>
#include <Zef/AbstractComponent.h>
#include <Zef/ComponentFactory.h>
#include <algorithm>
#include <memory>
#include <vector>

namespace Zef
{

namespace
{
// One registered name with its creator and, once made, its component. Two entries can share a
// component when their creators return the same object, so code that collects components from
// entries must expect duplicates.
struct Entry
{
    QString name;
    CreateComponentFunction creator = nullptr;
    const QMetaObject* meta = nullptr;
    // Turns null by itself when the component is deleted elsewhere; createComponent then calls the
    // creator again on the next request.
    QPointer<AbstractComponent> component;
    // Set while the creator runs: a creator that asks for its own name gets null from
    // createComponent instead of recursing without end.
    bool creating = false;
    bool refused = false; // failed, or requires what a failed plug-in provided
    int plugin = -1; // index in ComponentFactoryData::plugins, -1 when registered in code
};

struct LoadedPlugin
{
    // Declared before the plug-in object so that it is destroyed after it, since the object's code
    // lives in this library. Destroying a QLibrary does not unload it; the explicit unload calls
    // in loadPlugins do that.
    std::unique_ptr<QLibrary> library;
    std::unique_ptr<IComponentPlugin> plugin;
    QString path;
    int order = DefaultLoadOrder;
    QStringList provides;
    QStringList requires;
    bool failed = false; // a component of it failed
};

// Reads a space-separated name list from an optional entry point; a plug-in without it, or one
// that returns null, gets an empty list. For example "db  net db" gives "db" and "net". The
// conversion from UTF-8 copies the text, so the names stay valid after the library is unloaded.
QStringList namesOf(QLibrary* lib, const char* entry)
{
    auto names = reinterpret_cast<GetComponentPluginNamesFunction>(lib->resolve(entry));
    const char* text = names ? names() : nullptr;
    if (!text)
        return {};
    QStringList list = QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    list.removeDuplicates();
    return list;
}

QString fileOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// Orders plug-ins so that each comes after a provider of each of its requirements,
// the declared load order and then the index (file names) choosing among those
// ready. Fills 'refused' with the reason of each plug-in that cannot be placed.
std::vector<int> planLoadOrder(const std::vector<const LoadedPlugin*>& nodes,
    const QSet<QString>& providedBefore, std::vector<QString>& refused)
{
    const int n = int(nodes.size());
    // An empty reason means not refused. Each index must end up either in the returned order or
    // with a reason here, because loadPlugins unloads exactly those that have one.
    refused.assign(n, QString());
    std::vector<bool> placed(n, false);
    std::vector<int> order;
    const auto open = [&](int i) { return !placed[i] && refused[i].isEmpty(); };
    // A plug-in may meet its own requirement, and names from plug-ins of earlier loadPlugins calls
    // count as met from the start.
    const auto ownOrBefore = [&](int i, const QString& name) {
        return nodes[i]->provides.contains(name) || providedBefore.contains(name);
    };
    // With 'live' set, refused plug-ins do not count as providers, while placed and undecided ones
    // do. Without it the refused ones are listed too, which lets the refusal message name them.
    const auto providersOf = [&](const QString& name, int except, bool live) {
        QStringList files;
        for (int j = 0; j < n; ++j)
            if (j != except && nodes[j]->provides.contains(name) && (!live || refused[j].isEmpty()))
                files << fileOf(nodes[j]->path);
        return files;
    };
    // Each round refuses the hopeless, places the ready and breaks the cycles. Another round is
    // needed after a cycle, as its members may have been the only providers for others. Say a.so
    // and b.so require each other and c.so requires a name only a.so provides: round one refuses
    // the first two as a cycle, round two refuses c.so for its refused provider. A round that does
    // not return refuses at least one plug-in, so the loop ends.
    for (;;) {
        // A requirement with no provider left refuses the plug-in, and so on.
        for (bool changed = true; changed;) {
            // Repeats until a full pass refuses nobody, because a refusal can take away the last
            // provider of a plug-in already passed over in this scan.
            changed = false;
            for (int i = 0; i < n; ++i) {
                if (!open(i))
                    continue;
                for (const QString& name : nodes[i]->requires) {
                    if (ownOrBefore(i, name) || !providersOf(name, i, true).isEmpty())
                        continue;
                    const QStringList gone = providersOf(name, i, false);
                    refused[i] = gone.isEmpty()
                        ? QStringLiteral("it requires %1, which no plug-in provides").arg(name)
                        : QStringLiteral("it requires %1, which only the refused %2 provides")
                              .arg(name, gone.join(QStringLiteral(", ")));
                    changed = true;
                    break;
                }
            }
        }
        // Those whose requirements are met, lowest load order first.
        for (;;) {
            // One plug-in is placed per scan, so one that has just become ready competes at once.
            // With a.so at order 30, b.so at 5 requiring what c.so at 20 provides, the first scan
            // picks c.so, the second b.so and the third a.so. On equal orders the comparison keeps
            // the lower index.
            int next = -1;
            for (int i = 0; i < n; ++i) {
                if (!open(i) || (next >= 0 && nodes[i]->order >= nodes[next]->order))
                    continue;
                bool ready = true;
                for (const QString& name : nodes[i]->requires) {
                    bool met = ownOrBefore(i, name);
                    for (int j = 0; j < n && !met; ++j)
                        met = placed[j] && nodes[j]->provides.contains(name);
                    ready = ready && met;
                }
                if (ready)
                    next = i;
            }
            if (next < 0)
                break;
            placed[next] = true;
            order.push_back(next);
        }
        // What is left waits on itself: refuse the members of each cycle.
        std::vector<std::vector<bool>> reach(n, std::vector<bool>(n, false));
        // reach[i][j] starts as "i waits for a name that j provides", for undecided plug-ins only;
        // names a plug-in provides itself make no edge.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                if (i != j && open(i) && open(j))
                    for (const QString& name : nodes[i]->requires)
                        if (!ownOrBefore(i, name) && nodes[j]->provides.contains(name))
                            reach[i][j] = true;
        // Warshall's transitive closure: afterwards reach[i][j] holds for indirect waits as well.
        // The intermediate k has to be the outermost loop, otherwise longer chains can be missed.
        for (int k = 0; k < n; ++k)
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    if (reach[i][k] && reach[k][j])
                        reach[i][j] = true;
        bool any = false;
        std::vector<QString> cycle(n);
        for (int i = 0; i < n; ++i) {
            // Only a plug-in that reaches itself is on a cycle. One that merely waits for a cycle
            // is left undecided here and judged in the next round, with the cycle's members
            // refused.
            if (!open(i) || !reach[i][i])
                continue;
            QStringList members;
            // Mutual reach picks out the members of the same cycle group, this plug-in included,
            // and leaves out those further up or down the chain.
            for (int j = 0; j < n; ++j)
                if (reach[i][j] && reach[j][i])
                    members << fileOf(nodes[j]->path);
            cycle[i] = QStringLiteral("its requirements form a cycle (%1)").arg(members.join(QStringLiteral(", ")));
            any = true;
        }
        for (int i = 0; i < n; ++i)
            if (!cycle[i].isEmpty())
                refused[i] = cycle[i];
        // Every plug-in still undecided waits for another undecided one, and such a chain in a
        // finite set must close into a cycle. With no cycle found there should be nobody left, so
        // the loop below is a backstop that keeps the rule of a reason for each unplaced plug-in.
        if (!any) {
            for (int i = 0; i < n; ++i)
                if (open(i))
                    refused[i] = QStringLiteral("its requirements cannot be met");
            return order;
        }
    }
}
} // namespace

// State shared by the factory's methods and the static helpers, which reach it through s_factory.
class ComponentFactoryData
{
public:
    QList<Entry> entries;
    QList<QPointer<AbstractComponent>> created; // creation order
    // In load order, providers before those that require them. It only grows: Entry::plugin holds
    // indexes into it, so a failed plug-in is marked and stays in place.
    std::vector<LoadedPlugin> plugins;
    QStringList loadedFiles;
    QStringList refused;
    QStringList problems;
    int registering = -1; // the plug-in whose components are being registered
    // Between 'started' and 'complete', createComponent only makes and records a component, and
    // the passes of createAllComponents set it up. After 'complete' it does the whole set-up
    // itself.
    bool started = false; // createAllComponents has begun
    bool complete = false; // start-up is over
    // Blocks creation and nested destruction while hooks run during a teardown.
    bool destroying = false;

    Entry* entry(const QString& name)
    {
        for (Entry& e : entries)
            if (e.name == name)
                return &e;
        return nullptr;
    }

    // The component must not be null, since a null pointer would match the first entry that has no
    // component yet. For a component shared by several names the first entry wins.
    Entry* entryOf(const AbstractComponent* comp)
    {
        for (Entry& e : entries)
            if (e.component == comp)
                return &e;
        return nullptr;
    }

    // Names the working plug-ins (and the plug-in 'except' not) provide.
    QSet<QString> provided(int except = -1) const
    {
        QSet<QString> names;
        for (int i = 0; i < int(plugins.size()); ++i)
            if (i != except && !plugins[i].failed)
                for (const QString& name : plugins[i].provides)
                    names << name;
        return names;
    }

    void problem(const QString& text)
    {
        qWarning("Zef: %s", qPrintable(text));
        problems << text;
    }
};

static ComponentFactory* s_factory = nullptr;

// Until the first call s_factory is null, which componentGone and unloadIfFailed check for rather
// than making a factory themselves.
ComponentFactory* ComponentFactory::instance()
{
    if (!s_factory)
        s_factory = new ComponentFactory;
    return s_factory;
}

ComponentFactory::ComponentFactory()
    : d(new ComponentFactoryData)
{
    // Lets component pointers travel as arguments of queued signals such as componentCreated.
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
    // The first registration of a name wins. Repeating it with the same creator is accepted
    // silently; a different creator is dropped with a warning.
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
    // Ties the entry to the plug-in whose registerComponent is running, so that a failure can find
    // all components of that plug-in; -1 outside loadPlugins.
    e.plugin = d->registering;
    d->entries << e;
}

QStringList ComponentFactory::registeredComponents() const
{
    QStringList names;
    for (const Entry& e : qAsConst(d->entries))
        if (!e.refused)
            names << e.name;
    return names;
}

// Also answers for refused entries, unlike registeredComponents. Null means either an unknown name
// or one registered without a meta object.
const QMetaObject* ComponentFactory::componentMeta(const QString& name) const
{
    for (const Entry& e : qAsConst(d->entries))
        if (e.name == name)
            return e.meta;
    return nullptr;
}

// Initialises a component, then reads its description: initializeComponent may
// still name the component and its description file. False when it failed.
static bool describe(AbstractComponent* comp)
{
    AbstractComponentData* cd = ComponentFactoryPrivate::data(comp);
    if (!cd->initialized) {
        // Each flag is set before its step runs, so a nested call does not start the step again.
        // The flags also make repeated calls cheap no-ops, which the start-up passes depend on,
        // and tell unloadIfFailed which closing hooks are due.
        cd->initialized = true;
        comp->initializeComponent();
    }
    if (!cd->failure.isEmpty())
        return false;
    if (!cd->described) {
        cd->described = true;
        GuiXmlLoader::read(comp);
    }
    return true;
}

// Initialises, describes, applies and announces one component (all steps at once
// for a component that comes after start-up). False when it failed.
static bool bringUp(AbstractComponent* comp, bool announce)
{
    AbstractComponentData* cd = ComponentFactoryPrivate::data(comp);
    if (!describe(comp))
        return false;
    if (!cd->applied) {
        cd->applied = true;
        GuiXmlLoader::apply(comp);
    }
    if (announce && !cd->announced) {
        cd->announced = true;
        comp->creationAnnounced();
    }
    // Checked again because the description, its application or the announcement may have recorded
    // a failure after describe looked.
    return cd->failure.isEmpty();
}

static void takeDown(ComponentFactory* factory, AbstractComponent* comp, bool tellOthers);

// Runs a step for each created component once, in creation order, while the list
// grows (creators may make more) or shrinks (failed components go).
template <class Step> static void forEachCreated(const QList<QPointer<AbstractComponent>>& created, Step step)
{
    // Searches from the front after every step instead of keeping an iterator, since a step may
    // add to or remove from the list being walked. Deleted components show up as null and are
    // skipped.
    QList<AbstractComponent*> done;
    for (;;) {
        AbstractComponent* next = nullptr;
        for (const QPointer<AbstractComponent>& c : created)
            if (c && !done.contains(c.data())) {
                next = c;
                break;
            }
        if (!next)
            return;
        done << next;
        step(next);
    }
}

// Works outwards from the failed component: its plug-in is marked failed, then each plug-in that
// loses its last provider, and so on, while the components to delete gather in 'drop'. Only then
// are hooks run and components deleted. A component registered in code has no plug-in and goes
// alone.
bool ComponentFactoryPrivate::unloadIfFailed(AbstractComponent* comp)
{
    AbstractComponentData* cd = data(comp);
    if (cd->failure.isEmpty() || !s_factory)
        return false;
    ComponentFactoryData* d = s_factory->d;
    Entry* e = d->entryOf(comp);
    const QString name = e ? e->name : cd->registeredName;
    d->problem(QStringLiteral("component \"%1\" failed: %2; it is unloaded").arg(name, cd->failure));
    QList<AbstractComponent*> drop {comp};
    if (e) {
        e->refused = true;
        // Its plug-in, and every plug-in requiring what no working one provides now.
        QList<int> failing;
        if (e->plugin >= 0)
            failing << e->plugin;
        bool first = true;
        while (!failing.isEmpty()) {
            const int p = failing.takeFirst();
            const QString why = first ? QStringLiteral("the failed component \"%1\"").arg(name)
                                      : QStringLiteral("the unloaded %1").arg(fileOf(d->plugins[p].path));
            first = false;
            // Marked before 'live' is computed below, so that this plug-in's names no longer count
            // as provided.
            d->plugins[p].failed = true;
            for (Entry& other : d->entries) {
                if (other.plugin != p)
                    continue;
                other.refused = true;
                // The check keeps a component registered under two names from being deleted twice.
                if (other.component && !drop.contains(other.component))
                    drop << other.component;
            }
            const QSet<QString> live = d->provided();
            for (int i = 0; i < int(d->plugins.size()); ++i) {
                LoadedPlugin& q = d->plugins[i];
                if (q.failed || failing.contains(i))
                    continue;
                for (const QString& need : q.requires) {
                    // Only names this plug-in provided and no working one still does count. If
                    // a.so and b.so both provide "db" and a.so fails, a plug-in requiring "db"
                    // stays; if b.so fails later too, it goes.
                    if (live.contains(need) || !d->plugins[p].provides.contains(need))
                        continue;
                    d->problem(QStringLiteral("plug-in %1 unloaded: it requires %2, which only %3 provided")
                                   .arg(q.path, need, why));
                    failing << i;
                    break;
                }
            }
        }
    }
    // Last made first; each closes the hooks it has had.
    std::sort(drop.begin(), drop.end(), [d](AbstractComponent* a, AbstractComponent* b) {
        return d->created.indexOf(a) > d->created.indexOf(b);
    });
    // Before start-up is over the others are told only if the failed component had been announced.
    // Decided once, ahead of the loop that deletes the component.
    const bool tellOthers = d->complete || cd->announced;
    for (AbstractComponent* c : qAsConst(drop)) {
        AbstractComponentData* gone = data(c);
        if (gone->applied)
            c->aboutToFinalize();
        if (gone->initialized)
            c->finalizeComponent();
        takeDown(s_factory, c, tellOthers);
    }
    return true;
}

// Gives the existing component if there is one, even during a teardown; otherwise runs the
// creator. Null means an unknown or refused name, a creator already running, a teardown in
// progress, a creator that gave nothing, or a failed late set-up.
AbstractComponent* ComponentFactory::createComponent(const QString& name)
{
    Entry* e = d->entry(name);
    if (!e)
        return nullptr;
    if (e->component)
        return e->component;
    if (e->creating || e->refused || d->destroying)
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
    // The creator returned a component already recorded under another name. It is now known by
    // both names but must not be listed or set up twice.
    if (d->created.contains(comp))
        return comp;
    AbstractComponentData* cd = ComponentFactoryPrivate::data(comp);
    if (cd->registeredName.isEmpty())
        cd->registeredName = name;
    d->created << comp;

    if (d->complete) {
        // A late arrival: set it up at once and tell the others.
        if (!bringUp(comp, true)) {
            ComponentFactoryPrivate::unloadIfFailed(comp);
            return nullptr;
        }
        const QList<AbstractComponent*> others = components();
        for (AbstractComponent* other : others)
            if (other != comp)
                other->componentCreated(comp);
        emit componentCreated(comp);
    }
    return comp;
}

// An exact registered name takes precedence over whatever componentMatches accepts, so the second
// search runs only when no entry of that name has a live component.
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

// A snapshot in creation order without deleted components. Callers loop over it while running
// hooks that may change the underlying list.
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
    // Sorted by name, so a plug-in's index in 'accepted' reflects file-name order, which
    // planLoadOrder uses to settle equal load orders.
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Name))
        if (QLibrary::isLibrary(fi.fileName()))
            files << fi.fileName();

    std::vector<LoadedPlugin> accepted;
    for (const QString& fileName : qAsConst(files)) {
        const QString path = dir.absoluteFilePath(fileName);
        if (d->loadedFiles.contains(path) || d->refused.contains(path))
            continue;
        // Remembers the path, so a later call on the same folder passes the file over instead of
        // trying it again.
        auto refuse = [&](const QString& why) {
            qWarning("Zef: plug-in %s refused: %s", qPrintable(path), qPrintable(why));
            d->refused << path;
        };
        // Through a link, the file it leads to: the plug-in's run path ($ORIGIN/../lib)
        // then finds the libraries beside the plug-in's own folder, not the link's.
        const QString real = QFileInfo(path).canonicalFilePath();
        std::unique_ptr<QLibrary> lib(new QLibrary(real.isEmpty() ? path : real));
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
        // Compared before the load order and name lists are asked for, so a plug-in from a
        // differing build contributes nothing to the plan.
        if (key != QLatin1String(ZEF_BUILD_KEY)) {
            refuse(QStringLiteral("build key \"%1\" differs from the framework's \"%2\"")
                       .arg(key, QLatin1String(ZEF_BUILD_KEY)));
            // The object goes before its library, because its destructor is code inside that
            // library.
            plugin.reset();
            lib->unload();
            continue;
        }
        auto order = reinterpret_cast<GetComponentPluginLoadOrderFunction>(
            lib->resolve("GetComponentPluginLoadOrder"));
        LoadedPlugin loaded;
        loaded.provides = namesOf(lib.get(), "GetComponentPluginProvides");
        loaded.requires = namesOf(lib.get(), "GetComponentPluginRequires");
        loaded.order = order ? order() : DefaultLoadOrder;
        loaded.path = path;
        loaded.library = std::move(lib);
        loaded.plugin = std::move(plugin);
        accepted.push_back(std::move(loaded));
        emit pluginLoaded(path);
    }

    // Providers first; the declared load order, then file names, order the rest.
    std::vector<const LoadedPlugin*> nodes;
    // These pointers lead into 'accepted', so they may be taken only now that it has stopped
    // growing.
    for (const LoadedPlugin& p : accepted)
        nodes.push_back(&p);
    std::vector<QString> refusals;
    const std::vector<int> order = planLoadOrder(nodes, d->provided(), refusals);
    for (int i = 0; i < int(accepted.size()); ++i) {
        if (refusals[i].isEmpty())
            continue;
        d->problem(QStringLiteral("plug-in %1 refused: %2").arg(accepted[i].path, refusals[i]));
        d->refused << accepted[i].path;
        accepted[i].plugin.reset();
        accepted[i].library->unload();
    }
    for (int i : order) {
        LoadedPlugin& p = accepted[i];
        // The index the plug-in gets from the push_back below; registerComponent has to run after
        // that, while 'registering' is set, for its entries to point at a valid element.
        d->registering = int(d->plugins.size());
        d->loadedFiles << p.path;
        // Taken before the move empties p; moving the unique_ptr leaves the object at the same
        // address.
        IComponentPlugin* plugin = p.plugin.get();
        d->plugins.push_back(std::move(p));
        plugin->registerComponent();
        d->registering = -1;
    }
    // Counts the plug-ins placed by this call, not those of earlier ones.
    return int(order.size());
}

QStringList ComponentFactory::refusedPlugins() const
{
    return d->refused;
}

// Holds refusals over requirements and component failures. Files turned down earlier, for a load
// error or build key say, appear only in refusedPlugins and the log.
QStringList ComponentFactory::problems() const
{
    return d->problems;
}

// One line per loaded plug-in, such as "b.so provides net; requires db (a.so)". Looking only at
// earlier indexes is enough, as providers are loaded first; a name without an earlier provider,
// such as one the plug-in provides itself, stands without brackets.
QStringList ComponentFactory::dependencyGraph() const
{
    QStringList lines;
    for (int i = 0; i < int(d->plugins.size()); ++i) {
        const LoadedPlugin& p = d->plugins[i];
        QString line = fileOf(p.path);
        if (!p.provides.isEmpty())
            line += QStringLiteral(" provides ") + p.provides.join(QLatin1Char(' '));
        QStringList needs;
        for (const QString& name : p.requires) {
            QStringList from;
            for (int j = 0; j < i; ++j)
                if (d->plugins[j].provides.contains(name))
                    from << fileOf(d->plugins[j].path);
            needs << (from.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, from.join(QStringLiteral(", "))));
        }
        if (!needs.isEmpty())
            line += QStringLiteral("; requires ") + needs.join(QStringLiteral(", "));
        if (p.failed)
            line += QStringLiteral("; failed");
        lines << line;
    }
    return lines;
}

void ComponentFactory::createAllComponents()
{
    if (d->started)
        return;
    d->started = true;

    // Registration order; the list may grow while components are made.
    for (int i = 0; i < d->entries.size(); ++i)
        createComponent(d->entries.at(i).name);

    // Initialisation and description, one component after the other; one that
    // fails goes with what requires it, before anything else of theirs runs.
    forEachCreated(d->created, [](AbstractComponent* c) {
        if (!describe(c))
            ComponentFactoryPrivate::unloadIfFailed(c);
    });
    // The result is not used here: a failure stays recorded in the component, and the next pass
    // meets it in describe, before the announcement, and unloads the component. Applying to all
    // before announcing any means creationAnnounced runs after this pass is done.
    forEachCreated(d->created, [](AbstractComponent* c) { bringUp(c, false); });
    forEachCreated(d->created, [](AbstractComponent* c) {
        if (!bringUp(c, true))
            ComponentFactoryPrivate::unloadIfFailed(c);
    });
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
    // The closing hooks are not called here; callers run aboutToFinalize and finalizeComponent
    // first. The others hear of it while the component still exists.
    if (tellOthers) {
        const QList<AbstractComponent*> others = factory->components();
        for (AbstractComponent* other : others)
            if (other != comp)
                other->componentDestroyed(comp);
        emit factory->componentDestroyed(comp);
    }
    // Both loops walk copies, so changes to the original lists during the unregister calls do not
    // disturb them.
    for (const QPointer<AbstractComponent>& c : QList<QPointer<AbstractComponent>>(cd->dependencies))
        if (c)
            c->unregisterDependentComponent(comp);
    for (const QPointer<AbstractComponent>& c : QList<QPointer<AbstractComponent>>(cd->dependents))
        if (c)
            c->unregisterDependingComponent(comp);
    GuiXmlLoader::cleanup(comp);
    delete comp;
}

// The entry is not marked refused, so createComponent can make the component again later.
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
    // Guarded pointers, since a hook may delete a component whose turn has yet to come. Each hook
    // runs for all components, last made first, before the next one begins, and deletion starts
    // only when all are finalised.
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
    // Nobody is told of single deletions here, as every listed component is going.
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

// Guarded pointers are cleared only in the QObject destructor, which runs after the component's
// own, so the references are dropped by hand to keep a half-destroyed component from being found.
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

// Reaches the factory while loadPlugins has 'registering' set, which is how the entry learns its
// plug-in.
void IComponentPlugin::registerComponentInfo(
    const QString& name, Zef::CreateComponentFunction creator, const QMetaObject* meta)
{
    Zef::ComponentFactory::instance()->registerComponentInfo(name, creator, meta);
}
