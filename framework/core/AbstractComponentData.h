#pragma once
// Private state of a component, shared by the factory and the GUI description loader.
#include <QDomDocument>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <Zef/AbstractComponent.h>
#include <Zef/ComponentGui.h>

class QAction;
class QMenu;
class QToolBar;
class QWidget;

namespace Zef
{
struct GuiWidgetDecl
{
    QString name;
    QString title;
    QString place;
    QString hint;
    QList<GuiWidgetDecl> children;
};

struct ExposedName
{
    enum Kind
    {
        Object,
        Action,
        Widget
    };
    QString name; // bare
    Kind kind = Object;
};

// A menu or tool bar item whose action was not known yet when the menu was read;
// a hidden placeholder keeps its place.
struct PendingItem
{
    QPointer<QWidget> container;
    QPointer<QAction> placeholder;
    QString actionName;
};

class AbstractComponentData
{
public:
    QString name; // set by the component
    QString registeredName; // set by the factory
    QString guiXmlFileName;
    ComponentGui gui;
    bool active = false;

    // Life-cycle progress, driven by the factory.
    bool described = false;
    bool initialized = false;
    bool applied = false;
    bool announced = false;
    QString failure; // reportFailure's reason

    QList<QPointer<AbstractComponent>> dependencies;
    QList<QPointer<AbstractComponent>> dependents;

    // What the GUI description declared.
    QString guiFile; // the file actually read, for messages
    QDomDocument doc;
    QList<ExposedName> exposed;
    QList<QPair<QString, QPointer<QAction>>> actions;
    QList<QPair<QString, QPointer<QMenu>>> menus;
    QList<QPair<QString, QPointer<QToolBar>>> toolBars;
    QList<QPointer<QObject>> ownedGuiObjects; // menus/tool bars made without a main window
    QList<GuiWidgetDecl> widgets;
    QList<QDomElement> applyElements; // property and invoke, in document order
    QList<QPair<QString, QString>> triggerSlots; // action name, "Comp.object::slot()"
    QList<PendingItem> pending;
    QList<QDomElement> pendingMenus; // mergeWith menus not known yet
    QList<ComponentGuiNode> nodes; // elements handled by extenders
    QList<QPointer<QWidget>> placedWidgets;

    // What the fetch hooks answered to the framework's lookups, by complete name;
    // an entry goes when its object is destroyed, all go with the component.
    QHash<QString, QPointer<QObject>> fetchedObjects; // fetchObject / fetchWidget
    QHash<QString, QPointer<QAction>> fetchedActions; // fetchAction
};

// Splits "Comp.name" at its last dot; a bare name gives an empty component part.
void splitCompleteName(const QString& completeName, QString* component, QString* name);
// The part after the last "::" ("Zef::Components::X" gives "X").
QString shortComponentName(const QString& name);
// True when 'name' names the component: its name, its registered name or the
// part after the last "::" of either.
bool componentMatches(const AbstractComponent* comp, const QString& name);
// The complete name the hooks of 'owner' get for 'bare' asked as "asked.bare": the
// component's own name, or 'asked' when that is another name it is registered under.
QString hookName(const AbstractComponent* owner, const QString& asked, const QString& bare);

// The framework's way to reach a component's objects by complete name: each hook
// runs once per name and its answer is kept while the object lives. Objects ask
// fetchObject, then fetchWidget (widgets the other way round); "controller" is
// the component when fetchObject has nothing else.
QObject* fetchExposedObject(AbstractComponent* comp, const QString& completeName, bool widgetFirst = false);
QAction* fetchExposedAction(AbstractComponent* comp, const QString& completeName);
// Records an action the framework made for a name, so lookups need not ask again.
void keepExposedAction(AbstractComponent* comp, const QString& completeName, QAction* action);

// The first non-null answer of the initializers of the component's extender nodes.
template <class T, class Ask> T* askNodes(const AbstractComponentData* d, Ask ask)
{
    for (const ComponentGuiNode& n : d->nodes)
        if (AbstractGuiXmlExtender* e = guiXmlExtender(n.element().tagName()))
            if (AbstractNodeInitializer* i = e->guiNodeInitializer())
                if (T* found = ask(i, n))
                    return found;
    return nullptr;
}

// Runs an action for every extender node of the component.
template <class Act> void forEachNode(const AbstractComponentData* d, Act act)
{
    askNodes<void>(d, [&](AbstractNodeInitializer* i, const ComponentGuiNode& n) {
        act(i, n);
        return static_cast<void*>(nullptr);
    });
}

} // namespace Zef
