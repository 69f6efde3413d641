// The subcircuit component started without the components it needs: each missing one
// is logged by name with what is given up, and the component starts all the same.
#include "CSubCircuitComponent.h"
#include "SubcircuitFixtures.h"

#include <Zef/ComponentFactory.h>

#include <QTemporaryDir>
#include <QtTest>

using namespace SubcircuitFixtures;

namespace
{
const QStringList Providers = {QStringLiteral("ICircuitSolver"), QStringLiteral("IElementDescDict"),
                               QStringLiteral("ICircuitElementFactoryCollection"),
                               QStringLiteral("ICircuitElementSymbolLoaderCollection")};

// The start-up warnings of the subcircuit library, by the provider each names.
QStringList missingProviders(const QString& root)
{
    ZefTest::WarningCollector warnings(true);
    {
        ZefTest::ComponentSession session(root);
        if (!Zef::ComponentFactory::instance()->findComponent(QStringLiteral("CSubCircuitComponent")))
            return {QStringLiteral("the subcircuit component did not start")};
    }
    QStringList named;
    for (const QString& provider : Providers)
        if (!warnings.matching({QStringLiteral("Subcircuit library: no %1 found: ").arg(provider)}).isEmpty())
            named << provider;
    return named;
}
} // namespace

class TestSubCircuitProviders : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(QDir().mkpath(m_root.path() + QStringLiteral("/SubCircuits")));
        QVERIFY(QFile::link(QStringLiteral(TARVEL_SOURCE_DIR "/data"), m_root.path() + QStringLiteral("/data")));
        Zef::ComponentFactory::instance()->registerComponentInfo(QStringLiteral("CSubCircuitComponent"),
                                                                 &CSubCircuitComponent::CreateInstance,
                                                                 &CSubCircuitComponent::staticMetaObject);
    }

    // Runs first: the subcircuit component is the only one registered.
    void aloneEachMissingProviderIsLogged() { QCOMPARE(missingProviders(m_root.path()), Providers); }

    void withTheCircuitModelNoneIsLogged()
    {
        registerComponents();
        QCOMPARE(missingProviders(m_root.path()), QStringList());
    }
};

QTEST_MAIN(TestSubCircuitProviders)
#include "tst_subcircuitproviders.moc"
