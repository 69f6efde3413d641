/*
 * Implements the base of a component: its names, its activation, its links to other components and
 * the lookup of objects by a complete name such as "Comp.save". The state sits in
 * AbstractComponentData. A lookup starts in findObjects(), which walks the exposed objects and,
 * failing that, asks one component through fetchExposedObject(), where the answers of the fetch
 * hooks are cached. The base hooks for actions, menus and tool bars search what was declared
 * before they turn to the initializers of the extender nodes. The life-cycle hooks are empty here,
 * so a component overrides just those it needs.
 */
#include "AbstractComponentData.h"
#include "ComponentFactoryPrivate.h"
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QWidget>
#include <Zef/AbstractComponent.h>
#include <Zef/ComponentFactory.h>
#include <Zef/MainWindowHost.h>
#include <Zef/ObjectIterator.h>

namespace Zef
{

// The last dot decides, so "A.B.save" gives component "A.B" and name "save", and "Comp." gives an
// empty name. Either output may be null when the caller wants just the other part.
void splitCompleteName(const QString& completeName, QString* component, QString* name)
{
    const int dot = completeName.lastIndexOf(QLatin1Char('.'));
    if (component)
        *component = dot < 0 ? QString() : completeName.left(dot);
    if (name)
        *name = dot < 0 ? completeName : completeName.mid(dot + 1);
}

QString shortComponentName(const QString& name)
{
    const int sep = name.lastIndexOf(QLatin1String("::"));
    return sep < 0 ? name : name.mid(sep + 2);
}

bool componentMatches(const AbstractComponent* comp, const QString& name)
{
    // An empty name has to fail before the comparisons: a component without a registered name has
    // an empty reg, which would otherwise equal it.
    if (!comp || name.isEmpty())
        return false;
    const QString own = comp->componentName();
    const QString reg = ComponentFactoryPrivate::registeredName(comp);
    return name == own || name == reg || name == shortComponentName(own)
        || (!reg.isEmpty() && name == shortComponentName(reg));
}

QString hookName(const AbstractComponent* owner, const QString& asked, const QString& bare)
{
    // Another spelling of the owner is folded into componentName(), so hooks and caches see one
    // key. For an owner named "Zef::Components::X", "X" with "save" gives
    // "Zef::Components::X.save"; a name the owner does not match, such as "Y", is kept and gives
    // "Y.save".
    const bool alias = !asked.isEmpty() && !componentMatches(owner, asked);
    return (alias ? asked : owner->componentName()) + QLatin1Char('.') + bare;
}

// The cache key is the complete name without widgetFirst, so whichever order asks first settles
// the answer for both while the object lives. A null answer is not cached, so the hooks run again
// at the next lookup.
QObject* fetchExposedObject(AbstractComponent* comp, const QString& completeName, bool widgetFirst)
{
    AbstractComponentData* d = ComponentFactoryPrivate::data(comp);
    auto kept = d->fetchedObjects.constFind(completeName);
    // A cleared QPointer means the object was destroyed; the hooks are then asked again and the
    // insert below replaces the entry.
    if (kept != d->fetchedObjects.constEnd() && kept.value())
        return kept.value();
    QString bare;
    splitCompleteName(completeName, nullptr, &bare);
    QObject* o = nullptr;
    if (widgetFirst)
        o = comp->fetchWidget(completeName);
    if (!o)
        o = comp->fetchObject(completeName);
    if (!o && !widgetFirst)
        o = comp->fetchWidget(completeName);
    // Matters when an override of fetchObject() does not answer "controller"; the base version
    // does.
    if (!o && bare == QLatin1String("controller"))
        o = comp;
    if (o)
        d->fetchedObjects.insert(completeName, o);
    return o;
}

QAction* fetchExposedAction(AbstractComponent* comp, const QString& completeName)
{
    AbstractComponentData* d = ComponentFactoryPrivate::data(comp);
    auto kept = d->fetchedActions.constFind(completeName);
    if (kept != d->fetchedActions.constEnd() && kept.value())
        return kept.value();
    QAction* a = comp->fetchAction(completeName);
    if (a)
        d->fetchedActions.insert(completeName, a);
    return a;
}

// Replaces whatever was kept under the name; a null action leaves the cache as it is.
void keepExposedAction(AbstractComponent* comp, const QString& completeName, QAction* action)
{
    if (action)
        ComponentFactoryPrivate::data(comp)->fetchedActions.insert(completeName, action);
}

AbstractComponent::AbstractComponent(QObject* parent)
    : QObject(parent)
    , d(new AbstractComponentData)
{
    d->gui.setComponent(this);
}

AbstractComponent::~AbstractComponent()
{
    // The factory hears of it first, while the data and the dependency lists are still intact.
    ComponentFactoryPrivate::componentGone(this);
    // A dependency is recorded in two lists, so both directions are unlinked. This has to come
    // before d is deleted, and while this is still a QObject, so that the pointers the others hold
    // still compare equal to it.
    for (const QPointer<AbstractComponent>& c : qAsConst(d->dependencies))
        if (c)
            c->d->dependents.removeAll(this);
    for (const QPointer<AbstractComponent>& c : qAsConst(d->dependents))
        if (c)
            c->d->dependencies.removeAll(this);
    // Objects destroyed earlier have left a null QPointer, and deleting null does nothing.
    for (const QPointer<QObject>& o : qAsConst(d->ownedGuiObjects))
        delete o.data();
    d->gui.setComponent(nullptr);
    delete d;
}

// The first entry with the name decides. If its object is gone the result is null, even when a
// later entry has the same name, and the caller goes on to its next source.
template <class T> static T* findNamed(const QList<QPair<QString, QPointer<T>>>& list, const QString& name)
{
    for (const auto& p : list)
        if (p.first == name)
            return p.second.data();
    return nullptr;
}

// Declared actions are matched by the bare name, without checking the component part. The
// extenders get the complete name, because under an alias they may answer something else.
QAction* AbstractComponent::fetchAction(const QString& completeName) const
{
    QString name;
    splitCompleteName(completeName, nullptr, &name);
    if (QAction* a = findNamed(d->actions, name))
        return a;
    return askNodes<QAction>(d, [&](AbstractNodeInitializer* i, const ComponentGuiNode& n) {
        return i->fetchAction(n, completeName);
    });
}

// The order settles a name shared by several kinds: an action hides a menu, and a menu hides a
// tool bar, of the same name.
QObject* AbstractComponent::fetchObject(const QString& completeName) const
{
    QString name;
    splitCompleteName(completeName, nullptr, &name);
    if (name == QLatin1String("controller"))
        return const_cast<AbstractComponent*>(this);
    if (QAction* a = findNamed(d->actions, name))
        return a;
    if (QMenu* m = findNamed(d->menus, name))
        return m;
    if (QToolBar* t = findNamed(d->toolBars, name))
        return t;
    return askNodes<QObject>(d, [&](AbstractNodeInitializer* i, const ComponentGuiNode& n) {
        return i->fetchObject(n, completeName);
    });
}

// Declared widgets are not searched here; without an override, a widget comes from an extender
// node or not at all.
QWidget* AbstractComponent::fetchWidget(const QString& completeName) const
{
    return askNodes<QWidget>(d, [&](AbstractNodeInitializer* i, const ComponentGuiNode& n) {
        return i->fetchWidget(n, completeName);
    });
}

QMenu* AbstractComponent::fetchMenu(const QString& completeName) const
{
    QString name;
    splitCompleteName(completeName, nullptr, &name);
    if (QMenu* m = findNamed(d->menus, name))
        return m;
    return askNodes<QMenu>(d,
        [&](AbstractNodeInitializer* i, const ComponentGuiNode& n) { return i->fetchMenu(n, completeName); });
}

QToolBar* AbstractComponent::fetchToolBar(const QString& completeName) const
{
    QString name;
    splitCompleteName(completeName, nullptr, &name);
    if (QToolBar* t = findNamed(d->toolBars, name))
        return t;
    return askNodes<QToolBar>(d, [&](AbstractNodeInitializer* i, const ComponentGuiNode& n) {
        return i->fetchToolBar(n, completeName);
    });
}

void AbstractComponent::addChildObject(QObject*, QObject*, const QString&)
{ }
void AbstractComponent::removeChildObject(QObject*, QObject*, const QString&)
{ }
void AbstractComponent::addChildWidget(QWidget*, QWidget*, const QString&)
{ }
void AbstractComponent::removeChildWidget(QWidget*, QWidget*, const QString&)
{ }
void AbstractComponent::showChildWidget(QWidget*, QWidget* child, const QString&)
{
    if (child)
        child->show();
}
void AbstractComponent::hideChildWidget(QWidget*, QWidget* child, const QString&)
{
    if (child)
        child->hide();
}
void AbstractComponent::componentCreated(AbstractComponent*)
{ }
void AbstractComponent::componentDestroyed(AbstractComponent*)
{ }
void AbstractComponent::creationAnnounced()
{ }
void AbstractComponent::destructionAnnounced()
{ }
void AbstractComponent::registerDependentComponent(AbstractComponent*)
{ }
void AbstractComponent::unregisterDependentComponent(AbstractComponent*)
{ }
void AbstractComponent::registerDependingComponent(AbstractComponent*)
{ }
void AbstractComponent::unregisterDependingComponent(AbstractComponent*)
{ }
void AbstractComponent::initializeComponent()
{ }
void AbstractComponent::reportFailure(const QString& reason)
{
    // The first reason is kept and later ones are dropped. An empty reason is replaced by a fixed
    // text because an empty failure string counts as no failure.
    if (d->failure.isEmpty())
        d->failure = reason.isEmpty() ? QStringLiteral("it gave no reason") : reason;
}
QString AbstractComponent::failureReason() const
{
    return d->failure;
}
void AbstractComponent::finalizeComponent()
{ }
void AbstractComponent::aboutToActivate()
{ }
void AbstractComponent::justActivated()
{ }
void AbstractComponent::aboutToDeactivate()
{ }
void AbstractComponent::justDeactivated()
{ }
void AbstractComponent::aboutToFinalize()
{ }
QObject* AbstractComponent::createObject(const QString&)
{
    return nullptr;
}
QWidget* AbstractComponent::createWidget(const QString&)
{
    return nullptr;
}

// A name set by the component goes before the one given by the factory; the class name, with its
// namespaces, is the last resort. The result is also the prefix of the exposed names, so changing
// it renames them.
QString AbstractComponent::componentName() const
{
    if (!d->name.isEmpty())
        return d->name;
    if (!d->registeredName.isEmpty())
        return d->registeredName;
    return QString::fromLatin1(metaObject()->className());
}

void AbstractComponent::setComponentName(const QString& name)
{
    d->name = name;
}

void AbstractComponent::setGuiXmlFileName(const QString& fileName)
{
    d->guiXmlFileName = fileName;
}

QString AbstractComponent::guiXmlFileName() const
{
    return d->guiXmlFileName;
}

ComponentGui AbstractComponent::componentGui() const
{
    return d->gui;
}

// The hooks frame the change: during aboutToActivate() isActive() still gives false, and by
// justActivated() the flag is set and the extender nodes are shown. Deactivating mirrors this. A
// repeated call skips hooks and signals, but setActive(true) still brings the widgets forward.
void AbstractComponent::setActive(bool active)
{
    if (active != d->active) {
        if (active) {
            aboutToActivate();
            d->active = true;
            forEachNode(d, [](AbstractNodeInitializer* i, const ComponentGuiNode& n) { i->showNode(n); });
            justActivated();
            emit activated();
        } else {
            aboutToDeactivate();
            d->active = false;
            forEachNode(d, [](AbstractNodeInitializer* i, const ComponentGuiNode& n) { i->hideNode(n); });
            justDeactivated();
            emit deactivated();
        }
    }
    // An active component is what the user sees: its workspace page comes forward
    // (no signal when it already is) and its docks are raised. Deactivating hides nothing.
    if (active && d->active) {
        // The flag was tested again above because justActivated() or a slot of activated() may
        // have deactivated the component in the meantime.
        if (MainWindowHost* host = MainWindowHost::host()) {
            QList<QWidget*> widgets;
            for (const QPointer<QWidget>& w : qAsConst(d->placedWidgets))
                if (w)
                    widgets << w.data();
            if (!widgets.isEmpty())
                host->bringForward(widgets);
        }
    }
}

bool AbstractComponent::isActive() const
{
    return d->active;
}

// A name declared as several kinds is listed once, at the place of the first kind: "view" as both
// object and widget appears among the objects.
QStringList AbstractComponent::exposedObjectNames() const
{
    const QString prefix = componentName() + QLatin1Char('.');
    QStringList names {prefix + QStringLiteral("controller")};
    // Objects, then actions, then widgets, each in declaration order.
    for (ExposedName::Kind kind : {ExposedName::Object, ExposedName::Action, ExposedName::Widget})
        for (const ExposedName& e : qAsConst(d->exposed))
            if (e.kind == kind && !names.contains(prefix + e.name))
                names << prefix + e.name;
    return names;
}

// The component part is dropped, so "Comp.view" and "view" are the same entry. Entries of every
// kind are compared, so a name declared as an action is not added again as an object. "controller"
// is left out because exposedObjectNames() puts it first by itself.
void AbstractComponent::addExposedObjectName(const QString& name)
{
    QString bare;
    splitCompleteName(name, nullptr, &bare);
    if (bare.isEmpty() || bare == QLatin1String("controller"))
        return;
    for (const ExposedName& e : qAsConst(d->exposed))
        if (e.name == bare)
            return;
    d->exposed << ExposedName {bare, ExposedName::Object};
}

QMainWindow* AbstractComponent::mainWindow()
{
    MainWindowHost* host = MainWindowHost::host();
    return host ? host->hostWindow() : nullptr;
}

// Without a main window the active window is used, which is null when no window of the program is
// active.
QWidget* AbstractComponent::componentHostWidget()
{
    if (QMainWindow* w = mainWindow())
        return w;
    return QApplication::activeWindow();
}

// Several matches are not an error: the first one is taken. findObjects() fills its lists in step
// with the result, so their first entries belong to that object. On a miss the outputs are
// cleared.
QObject* AbstractComponent::findObject(
    const QString& name, QString& completeName, AbstractComponent** component)
{
    QStringList names;
    QList<AbstractComponent*> comps;
    const QList<QObject*> found = findObjects(name, names, &comps);
    if (found.isEmpty()) {
        completeName.clear();
        if (component)
            *component = nullptr;
        return nullptr;
    }
    completeName = names.first();
    if (component)
        *component = comps.first();
    return found.first();
}

QObject* AbstractComponent::findObject(const QString& name, AbstractComponent** component)
{
    QString completeName;
    return findObject(name, completeName, component);
}

// Searches in three steps, each tried when the ones before found nothing: exposed objects by bare
// name, a complete name asked of its component, then objects by interface or class name. "save"
// can return both "A.save" and "B.save", while "A.save" looks in A alone. completeNames and
// components stay parallel to the result.
QList<QObject*> AbstractComponent::findObjects(
    const QString& name, QStringList& completeNames, QList<AbstractComponent*>* components)
{
    completeNames.clear();
    if (components)
        components->clear();
    QList<QObject*> result;
    QString compName, bare;
    splitCompleteName(name, &compName, &bare);
    if (bare.isEmpty())
        return result;

    // Walk every exposed object (of one component when the name says so).
    QList<QObject*> objs;
    QStringList objNames;
    QList<AbstractComponent*> objComps;
    ObjectIterator it;
    // Collected in full first, because the name pass and the interface pass below go over the same
    // list.
    for (QObject* o = it.firstObject(); o; o = it.nextObject()) {
        if (!compName.isEmpty() && !componentMatches(it.currentObjectComponent(), compName))
            continue;
        objs << o;
        objNames << it.currentObjectName();
        objComps << it.currentObjectComponent();
    }

    auto take = [&](int i) {
        result << objs.at(i);
        completeNames << objNames.at(i);
        if (components)
            *components << objComps.at(i);
    };
    for (int i = 0; i < objs.size(); ++i) {
        QString last;
        splitCompleteName(objNames.at(i), nullptr, &last);
        if (last == bare)
            take(i);
    }
    if (result.isEmpty() && !compName.isEmpty()) {
        // A complete name the component answers without exposing it; under an alias
        // the component's hooks get the alias, so it can answer something else.
        if (AbstractComponent* c = findComponent(compName)) {
            const QString complete = hookName(c, compName, bare);
            if (QObject* o = fetchExposedObject(c, complete)) {
                // take() reads from these three lists, so they are narrowed to the one object
                // found.
                objs = {o};
                objNames = QStringList {complete};
                objComps = {c};
                take(0);
                return result;
            }
        }
    }
    // Then the objects implementing the interface: by its identifier, else by the
    // interface's own name (which Q_INTERFACES also answers).
    const QByteArray iid = QByteArray("com.halvorix.") + bare.toLatin1() + QByteArray("/1.0");
    // The plain name is tried when the identifier has matched nothing. qt_metacast() also accepts
    // class names, base classes included, so "QAction" finds the collected actions and "QObject"
    // every collected object.
    for (const QByteArray& cast : {iid, bare.toLatin1()}) {
        if (!result.isEmpty())
            break;
        for (int i = 0; i < objs.size(); ++i)
            if (objs.at(i)->qt_metacast(cast.constData()))
                take(i);
    }
    return result;
}

AbstractComponent* AbstractComponent::findComponent(const QString& name)
{
    return ComponentFactory::instance()->findComponent(name);
}

// Records the link on both sides before the two hooks run, so each hook already sees it in
// dependencies() and dependents(). Null, a component depending on itself and a link already
// present are ignored, and then no hook runs.
void AbstractComponent::addDependency(AbstractComponent* depending, AbstractComponent* dependedOn)
{
    if (!depending || !dependedOn || depending == dependedOn)
        return;
    if (depending->d->dependencies.contains(dependedOn))
        return;
    depending->d->dependencies << dependedOn;
    dependedOn->d->dependents << depending;
    dependedOn->registerDependentComponent(depending);
    depending->registerDependingComponent(dependedOn);
}

QList<AbstractComponent*> AbstractComponent::dependencies() const
{
    QList<AbstractComponent*> list;
    for (const QPointer<AbstractComponent>& c : qAsConst(d->dependencies))
        if (c)
            list << c.data();
    return list;
}

QList<AbstractComponent*> AbstractComponent::dependents() const
{
    QList<AbstractComponent*> list;
    for (const QPointer<AbstractComponent>& c : qAsConst(d->dependents))
        if (c)
            list << c.data();
    return list;
}

} // namespace Zef
