/*
 * Builds one explorer along with the component, connects it to the services it uses and hands it
 * out by name. The constructor makes the explorer without a parent; creationAnnounced later looks
 * up the dictionary, the symbol loader and the snapshot reader and passes on those it finds.
 * fetchObject and fetchWidget answer requests by the last part of a dotted name. The pointers to
 * the component and the explorer are guarded ones, which turn null when their object is deleted.
 */
#include "CElementExplorerComponent.h"

#include "CElementExplorer.h"

#include <ICircuitSolver.h>
#include <IElementDescDict.h>
#include <Zef/ComponentFactory.h>

#include <QPointer>

class CElementExplorerComponentData
{
public:
    // Turns null when a parent window deletes the explorer, so the destructor does not delete it a
    // second time.
    QPointer<CElementExplorer> explorer;
    CElementExplorerComponent* component = nullptr;
};

namespace
{
// s_created holds what CreateInstance built, s_instance what the factory returned to instance().
QPointer<CElementExplorerComponent> s_created;
QPointer<CElementExplorerComponent> s_instance;

// "a.b.controller" gives "controller"; a name without a dot comes back whole.
QString lastPart(const QString& completeName) { return completeName.section(QLatin1Char('.'), -1); }

// The object exposed under the interface name, cast to the interface; the owner's
// component is recorded as depended on. Null when nobody exposes it.
template <typename T>
T* lookUp(const char* name, Zef::AbstractComponent* self, bool* found)
{
    QString completeName;
    Zef::AbstractComponent* owner = nullptr;
    QObject* object = Zef::AbstractComponent::findObject(QLatin1String(name), completeName, &owner);
    *found = object != nullptr;
    if (!object)
        return nullptr;
    // An object that lacks the interface gives null with found still true, which tells it apart
    // from a missing object. The dependency is recorded in both cases.
    T* iface = qobject_cast<T*>(object);
    Zef::AbstractComponent::addDependency(self, owner);
    return iface;
}
} // namespace

Zef::AbstractComponent* CElementExplorerComponent::CreateInstance()
{
    // Repeated calls share one component while it lives; after its deletion the pointer is null
    // and the next call builds a new one.
    if (!s_created)
        s_created = new CElementExplorerComponent;
    return s_created;
}

CElementExplorerComponent* CElementExplorerComponent::instance()
{
    // A failed cast leaves the pointer null, so the next call asks the factory again.
    if (!s_instance)
        s_instance = qobject_cast<CElementExplorerComponent*>(
            Zef::ComponentFactory::instance()->createComponent(QStringLiteral("CElementExplorerComponent")));
    return s_instance;
}

CElementExplorerComponent::CElementExplorerComponent() : d(new CElementExplorerComponentData)
{
    d->component = this;
    d->explorer = new CElementExplorer;
}

CElementExplorerComponent::~CElementExplorerComponent()
{
    // The explorer belongs to the window the framework placed it in; one never
    // placed goes with the component.
    if (d->explorer && !d->explorer->parent())
        delete d->explorer;
    delete d;
}

CElementExplorer* CElementExplorerComponent::explorer() const { return d->explorer; }

QObject* CElementExplorerComponent::fetchObject(const QString& completeName) const
{
    // The cast is needed because this const method must return a non-const object.
    if (lastPart(completeName) == QLatin1String("controller"))
        return const_cast<CElementExplorerComponent*>(this);
    return nullptr;
}

QWidget* CElementExplorerComponent::fetchWidget(const QString& completeName) const
{
    if (lastPart(completeName) == QLatin1String("elementExplorer"))
        return d->explorer;
    return nullptr;
}

void CElementExplorerComponent::creationAnnounced()
{
    // Null if the explorer has already been deleted; there is then nothing to connect.
    CElementExplorer* explorer = d->explorer;
    if (!explorer)
        return;
    bool found = false;
    // A service nobody exposes leaves the explorer's pointer as it was, and the remaining lookups
    // still run. lookUp sets found anew on each call, so one flag serves all three.
    auto* dict = lookUp<IElementDescDict>("IElementDescDict", this, &found);
    if (found)
        explorer->setElementDescDict(dict);
    auto* loader = lookUp<ICircuitElementSymbolLoader>("ICircuitElementSymbolLoader", this, &found);
    if (found)
        explorer->setSymbolLoader(loader);
    auto* reader = lookUp<IElementDescSnapshotReader>("IElementDescSnapshotReader", this, &found);
    if (found)
        explorer->setSnapshotReader(reader);
}

void CElementExplorerComponent::initializeComponent() {}
void CElementExplorerComponent::finalizeComponent() {}

QObject* CElementExplorerComponent::containerObject() { return this; }

QString CElementExplorerComponent::productName() const { return QStringLiteral("Element Explorer"); }
QString CElementExplorerComponent::organization() const { return QStringLiteral("Halvorix"); }
QImage CElementExplorerComponent::programLogo() const { return QImage(); }
QString CElementExplorerComponent::version() const { return QStringLiteral("2.0"); }
QString CElementExplorerComponent::shortDescription() const
{
    return QStringLiteral("Helps explore elements available for constructing a Tarvel circuit");
}
QString CElementExplorerComponent::homepage() const { return QStringLiteral("https://www.halvorix.com"); }
// Follows homepage(), so changing that address changes this one too.
QString CElementExplorerComponent::bugAddress() const { return homepage(); }
QList<Zef::AboutPerson> CElementExplorerComponent::authors() const
{
    return {Zef::AboutPerson(QStringLiteral("TarvelGUI developers"), QStringLiteral("Element explorer"))};
}
QList<Zef::AboutPerson> CElementExplorerComponent::credits() const { return {}; }
QString CElementExplorerComponent::license() const
{
    return QStringLiteral("Distributed with TarvelGUI under its licence.");
}
QString CElementExplorerComponent::copyrightStatement() const { return QString(); }
