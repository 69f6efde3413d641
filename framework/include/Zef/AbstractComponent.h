#pragma once
// Base of every component. The framework creates a component once through its
// plug-in's creator, reads its GUI description, and drives it through the hooks
// below. Hooks are virtual and keep this order.
#include "ComponentGui.h"
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QToolBar;
class QWidget;
class QMainWindow;

namespace Zef
{
class AbstractComponentData;

class AbstractComponent : public QObject
{
    Q_OBJECT

public:
    explicit AbstractComponent(QObject* parent = nullptr);
    ~AbstractComponent() override;

    // Lookup by GUI-description name: component name, dot, object name. The defaults
    // answer "controller" with the component itself (fetchObject) and the actions,
    // menus and tool bars the GUI description declares.
    virtual QAction* fetchAction(const QString& completeName) const;
    virtual QObject* fetchObject(const QString& completeName) const;
    virtual QWidget* fetchWidget(const QString& completeName) const;
    virtual QMenu* fetchMenu(const QString& completeName) const;
    virtual QToolBar* fetchToolBar(const QString& completeName) const;
    virtual void addChildObject(QObject* parent, QObject* child, const QString& hint);
    virtual void removeChildObject(QObject* parent, QObject* child, const QString& hint);
    virtual void addChildWidget(QWidget* parent, QWidget* child, const QString& hint);
    virtual void removeChildWidget(QWidget* parent, QWidget* child, const QString& hint);
    virtual void showChildWidget(QWidget* parent, QWidget* child, const QString& hint);
    virtual void hideChildWidget(QWidget* parent, QWidget* child, const QString& hint);
    // Another component created or destroyed after start-up.
    virtual void componentCreated(AbstractComponent* comp);
    virtual void componentDestroyed(AbstractComponent* comp);
    // Every component exists / all are about to go.
    virtual void creationAnnounced();
    virtual void destructionAnnounced();
    virtual void registerDependentComponent(AbstractComponent* comp);
    virtual void unregisterDependentComponent(AbstractComponent* comp);
    virtual void registerDependingComponent(AbstractComponent* comp);
    virtual void unregisterDependingComponent(AbstractComponent* comp);
    virtual void initializeComponent();
    virtual void finalizeComponent();
    virtual void aboutToActivate();
    virtual void justActivated();
    virtual void aboutToDeactivate();
    virtual void justDeactivated();
    virtual void aboutToFinalize();
    // New objects/widgets of an exposed name, owned by the caller; null by default.
    virtual QObject* createObject(const QString& name);
    virtual QWidget* createWidget(const QString& name);

    QString componentName() const;
    void setComponentName(const QString& name);
    // GUI description file (absolute, relative to the data/gui folder, or ":/..." resource).
    void setGuiXmlFileName(const QString& fileName);
    QString guiXmlFileName() const;
    ComponentGui componentGui() const;

    void setActive(bool active);
    bool isActive() const;

    // Names of every object this component exposes ("Comp.name"), "controller" first,
    // then the GUI description's objects, actions and widgets, then names added in code.
    QStringList exposedObjectNames() const;
    // Exposes one more name (bare, or "Comp.name"); fetchObject, else fetchWidget, answers it.
    void addExposedObjectName(const QString& name);

    static QMainWindow* mainWindow();
    static QWidget* componentHostWidget();

    // First object some component exposes under a bare interface or object name,
    // or null. completeName/component are filled when found.
    static QObject* findObject(const QString& name, QString& completeName,
                               AbstractComponent** component = nullptr);
    static QObject* findObject(const QString& name, AbstractComponent** component = nullptr);
    // Every object exposed under a name; "Comp.name" limits the search to Comp.
    static QList<QObject*> findObjects(const QString& name, QStringList& completeNames,
                                       QList<AbstractComponent*>* components = nullptr);
    static AbstractComponent* findComponent(const QString& name);
    // Records that 'depending' relies on 'dependedOn' (either argument order is kept):
    // dependedOn gets registerDependentComponent(depending), depending gets
    // registerDependingComponent(dependedOn). Null, equal or repeated pairs change nothing.
    static void addDependency(AbstractComponent* depending, AbstractComponent* dependedOn);
    QList<AbstractComponent*> dependencies() const; // what this component relies on
    QList<AbstractComponent*> dependents() const;   // what relies on this component

    // Why the component failed (reportFailure), or empty.
    QString failureReason() const;

protected:
    // Called from initializeComponent() or creationAnnounced(): the component cannot
    // work. When the hook returns, the factory unloads it (finalizeComponent, then
    // deletion; its description is not read when initialisation failed) and refuses
    // the plug-ins that require what only its plug-in provides; the reason is logged
    // and shown once at the end of start-up. The first reason counts.
    void reportFailure(const QString& reason);

signals:
    void activated();
    void deactivated();

private:
    friend class ComponentFactory;
    friend class ComponentFactoryPrivate;
    friend class GuiXmlLoader;
    AbstractComponentData* d;
};

} // namespace Zef
