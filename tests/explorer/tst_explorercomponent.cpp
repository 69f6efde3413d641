// The explorer's component: the names it answers, its about data, and the services
// it hands the explorer when the framework announces that every component exists.
#include "CElementExplorer.h"
#include "CElementExplorerComponent.h"
#include "ExplorerFixtures.h"

#include <TestSupport.h>
#include <Zef/ComponentFactory.h>

#include <QtTest>

#include <memory>

using namespace ExplorerFixtures;

namespace
{
// Offers the dictionary (which is also the snapshot reader) and, when set, a loader.
class ServiceProvider : public Zef::AbstractComponent
{
    Q_OBJECT

public:
    // Static because CreateInstance takes no argument through which a test could pass its fakes.
    // The provider does not own them: wiredAtStartUp points both at its own locals before it opens
    // a session.
    static FakeDict* dict;
    static FakeLoader* loader;
    static Zef::AbstractComponent* CreateInstance() { return new ServiceProvider; }

    QObject* fetchObject(const QString& completeName) const override
    {
        // Keeps what follows the last dot, so "ServiceProvider.IElementDescDict" and a bare
        // "IElementDescDict" give the same answer.
        const QString last = completeName.section(QLatin1Char('.'), -1);
        if (last == QLatin1String("IElementDescDict") || last == QLatin1String("IElementDescSnapshotReader"))
            return dict;
        // With no loader set this returns null, which is the "no symbol loader" case.
        if (last == QLatin1String("ICircuitElementSymbolLoader"))
            return loader;
        return Zef::AbstractComponent::fetchObject(completeName);
    }
    void initializeComponent() override
    {
        // All three names are exposed even when loader is null, so that row tests a name that is
        // announced but yields no object.
        for (const char* name : {"IElementDescDict", "IElementDescSnapshotReader", "ICircuitElementSymbolLoader"})
            addExposedObjectName(QLatin1String(name));
    }
};
FakeDict* ServiceProvider::dict = nullptr;
FakeLoader* ServiceProvider::loader = nullptr;
} // namespace

// Only wiredAtStartUp runs a component session; names and aboutData create the component directly
// and delete it themselves.
class TestExplorerComponent : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots. wiredAtStartUp later looks both components up
    // by the strings registered here.
    void initTestCase()
    {
        Zef::ComponentFactory* f = Zef::ComponentFactory::instance();
        f->registerComponentInfo(QStringLiteral("ServiceProvider"), &ServiceProvider::CreateInstance,
                                 &ServiceProvider::staticMetaObject);
        f->registerComponentInfo(QStringLiteral("CElementExplorerComponent"), &CElementExplorerComponent::CreateInstance,
                                 &CElementExplorerComponent::staticMetaObject);
    }

    // An empty expected cell stands for a null answer. The rows fix the rule that only the last
    // part of the name counts, and that its letter case matters.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("widget"); // what fetchWidget answers: explorer or nothing
        QTest::addColumn<QString>("object"); // what fetchObject answers: component or nothing
        QTest::newRow("bare widget") << "elementExplorer" << "explorer" << "";
        QTest::newRow("with component") << "CElementExplorerComponent.elementExplorer" << "explorer" << "";
        QTest::newRow("two parts in front") << "a.b.elementExplorer" << "explorer" << "";
        QTest::newRow("other letter case") << "CElementExplorerComponent.ElementExplorer" << "" << "";
        QTest::newRow("last part empty") << "elementExplorer." << "" << "";
        QTest::newRow("controller") << "CElementExplorerComponent.controller" << "" << "component";
        QTest::newRow("bare controller") << "controller" << "" << "component";
        QTest::newRow("controller in front") << "controller.x" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
    }

    void names()
    {
        QFETCH(QString, name);
        QFETCH(QString, widget);
        QFETCH(QString, object);
        auto* comp = qobject_cast<CElementExplorerComponent*>(CElementExplorerComponent::CreateInstance());
        // Takes ownership before the first check, because a failing QVERIFY returns from the
        // function at once. Deleting the component here also lets the next row start with a new
        // one.
        std::unique_ptr<CElementExplorerComponent> owner(comp);
        QVERIFY(comp && comp->explorer());
        // While one component lives, CreateInstance must hand back that same object, so the single
        // owner above is enough.
        QCOMPARE(CElementExplorerComponent::CreateInstance(), static_cast<Zef::AbstractComponent*>(comp));
        QCOMPARE(comp->fetchWidget(name), widget.isEmpty() ? nullptr : static_cast<QWidget*>(comp->explorer()));
        QCOMPARE(comp->fetchObject(name), object.isEmpty() ? nullptr : static_cast<QObject*>(comp));
    }

    void aboutData()
    {
        std::unique_ptr<Zef::AbstractComponent> comp(CElementExplorerComponent::CreateInstance());
        // The cast gives null unless the component's meta object declares the interface, hence the
        // check before it is used.
        auto* about = qobject_cast<IAboutData*>(comp.get());
        QVERIFY(about);
        QCOMPARE(about->containerObject(), static_cast<QObject*>(comp.get()));
        QCOMPARE(about->productName(), QStringLiteral("Element Explorer"));
        QCOMPARE(about->version(), QStringLiteral("2.0"));
        QCOMPARE(about->shortDescription(), QStringLiteral("Helps explore elements available for constructing a Tarvel circuit"));
        QVERIFY(about->programLogo().isNull());
        QVERIFY(about->credits().isEmpty());
        QVERIFY(about->copyrightStatement().isEmpty());
        QCOMPARE(about->bugAddress(), about->homepage());
        // These texts must only be present; their wording is left free.
        QVERIFY(!about->organization().isEmpty() && !about->authors().isEmpty() && !about->license().isEmpty());
        // The meta object adds nothing but the class name.
        const QMetaObject* meta = comp->metaObject();
        QCOMPARE(meta->className(), "CElementExplorerComponent");
        // The count includes inherited methods and the offset is the number of inherited ones, so
        // equality means the class declares no signals, slots or invokable methods of its own.
        QCOMPARE(meta->methodCount(), meta->methodOffset());
        QCOMPARE(meta->propertyCount(), meta->propertyOffset());
    }

    void wiredAtStartUp_data()
    {
        QTest::addColumn<bool>("offersLoader");
        QTest::newRow("all three services") << true;
        QTest::newRow("no symbol loader") << false;
    }

    void wiredAtStartUp()
    {
        QFETCH(bool, offersLoader);
        // The fakes are declared outside the inner block so that they outlive the session, whose
        // components hold pointers to them.
        FakeDict dict;
        FakeLoader loader;
        dict.addSnapshot(QStringLiteral("r.ece"), QStringLiteral("passive.ece"));
        ServiceProvider::dict = &dict;
        ServiceProvider::loader = offersLoader ? &loader : nullptr;
        {
            // The checks follow directly, so the wiring must be complete once this constructor
            // returns. The closing brace ends the session, also after a failed check.
            ZefTest::ComponentSession session;
            CElementExplorerComponent* comp = CElementExplorerComponent::instance();
            QVERIFY(comp);
            QCOMPARE(static_cast<Zef::AbstractComponent*>(comp),
                     Zef::ComponentFactory::instance()->findComponent(QStringLiteral("CElementExplorerComponent")));
            CElementExplorer* explorer = comp->explorer();
            QCOMPARE(explorer->elementDescDict(), static_cast<IElementDescDict*>(&dict));
            // The same fake serves as dictionary and reader; the casts select the matching base of
            // it.
            QCOMPARE(explorer->snapshotReader(), static_cast<IElementDescSnapshotReader*>(&dict));
            QCOMPARE(explorer->symbolLoader(), offersLoader ? static_cast<ICircuitElementSymbolLoader*>(&loader) : nullptr);
            QTreeWidgetItem* row = findRow(static_cast<QTreeWidget*>(explorer->explorerWidget()), QStringLiteral("r.ece"));
            QVERIFY(row);
            // The row gets an icon exactly when a loader was offered: with offersLoader true,
            // isNull() must be false.
            QCOMPARE(row->icon(0).isNull(), !offersLoader);
            // The provider is listed once however many services it supplies, and also when its
            // loader is null.
            QCOMPARE(comp->dependencies(),
                     QList<Zef::AbstractComponent*>()
                         << Zef::ComponentFactory::instance()->findComponent(QStringLiteral("ServiceProvider")));
        }
    }
};

ZEFTEST_MAIN(TestExplorerComponent)
#include "tst_explorercomponent.moc"
