// Like the element explorer component: a docked widget, and services looked up by
// interface name once all components exist, each cast to its identifier and
// recorded as a dependency.
#include <ICircuitSolver.h>
#include <IComponentPlugin.h>
#include <QLabel>
#include <QPointer>
#include <Zef/AbstractComponent.h>

// Offers a label under the name elementExplorer and itself under the name controller, then looks
// up a symbol loader when creationAnnounced runs and keeps it with the component that owns it. The
// properties give both back, null until that lookup succeeds, and the activation calls append "on"
// or "off" to a list in the order they come.
class ExplorerProbe : public Zef::AbstractComponent
{
    Q_OBJECT
    Q_PROPERTY(QObject* SymbolLoader READ symbolLoader)
    Q_PROPERTY(QObject* SymbolLoaderOwner READ symbolLoaderOwner)
    Q_PROPERTY(QStringList Activations MEMBER activations)

public:
    static Zef::AbstractComponent* CreateInstance()
    {
        // A guarded pointer, so it turns null when the instance is deleted and the next call
        // builds a new one.
        static QPointer<ExplorerProbe> theInstance;
        if (!theInstance)
            theInstance = new ExplorerProbe;
        return theInstance;
    }
    ~ExplorerProbe() override
    {
        // A parent widget deletes its children, so the label is deleted here just when it has no
        // parent; the guarded pointer is null if it is gone already.
        if (m_tree && !m_tree->parent())
            delete m_tree.data();
    }

    QObject* fetchObject(const QString& completeName) const override
    {
        // Just the part after the last dot counts: "ExplorerProbe.controller" and "controller"
        // both match.
        if (completeName.section(QLatin1Char('.'), -1) == QLatin1String("controller"))
            return const_cast<ExplorerProbe*>(this);
        return nullptr;
    }
    QWidget* fetchWidget(const QString& completeName) const override
    {
        if (completeName.section(QLatin1Char('.'), -1) == QLatin1String("elementExplorer"))
            return m_tree;
        return nullptr;
    }
    void creationAnnounced() override
    {
        Zef::AbstractComponent* owner = nullptr;
        if (QObject* o = findObject(QStringLiteral("ICircuitElementSymbolLoader"), &owner)) {
            m_loader = qobject_cast<ICircuitElementSymbolLoader*>(o);
            m_loaderOwner = owner;
            addDependency(this, owner);
        }
    }
    void justActivated() override { activations << QStringLiteral("on"); }
    void justDeactivated() override { activations << QStringLiteral("off"); }

    QObject* symbolLoader() const { return m_loader ? m_loader->containerObject() : nullptr; }
    QObject* symbolLoaderOwner() const { return m_loaderOwner; }
    QStringList activations;

private:
    ExplorerProbe()
    {
        Q_INIT_RESOURCE(explorerprobe);
        setComponentName(QStringLiteral("ExplorerProbe"));
        setGuiXmlFileName(QStringLiteral(":/explorerprobe/ExplorerProbe.xml"));
        m_tree = new QLabel(QStringLiteral("elements"));
        m_tree->setObjectName(QStringLiteral("elementExplorer"));
    }

    QPointer<QLabel> m_tree;
    ICircuitElementSymbolLoader* m_loader = nullptr;
    QPointer<Zef::AbstractComponent> m_loaderOwner;
};

ZEF_COMPONENT_PLUGIN(ExplorerProbe)

#include "ExplorerProbe.moc"
