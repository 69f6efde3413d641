// The installed plug-ins together: the explorer is placed from its GUI description,
// found by its interface, and shows the shipped library with symbol icons.
#include <IElementExplorer.h>
#include <TestSupport.h>
#include <Zef/AbstractComponent.h>
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>

#include <QIcon>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

// Loads four plug-in libraries into a temporary root, then reaches the explorer by two ways, as a
// widget of its component and as an object found by interface name, and checks that both give the
// same object. From there it reads the explorer's tree for library types, one known element and
// its icon. The load has to come first, since QtTest runs no test slot after a failing
// initTestCase, and the components are destroyed once the tests are over.
class TestExplorerPlugin : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;

private slots:
    void initTestCase()
    {
        QString missing;
        if (!ZefTest::loadStagedPlugins(m_root.path(),
                                        {"libpartsbrowser.so", "libnetmodel.so", "libpartlexicon.so", "libzefservices.so"},
                                        &missing))
            QFAIL(qPrintable(missing + " is not built"));
    }

    void shippedLibraryWithIcons()
    {
        Zef::AbstractComponent* comp = Zef::AbstractComponent::findComponent(QStringLiteral("CElementExplorerComponent"));
        QVERIFY(comp);
        QObject* found = Zef::AbstractComponent::findObject(QStringLiteral("IElementExplorer"));
        QVERIFY(found);
        // The cast from void* holds only because the identifier asked for names this very
        // interface; the returned address is that of the interface part, not necessarily of the
        // QObject.
        auto* explorer = static_cast<IElementExplorer*>(found->qt_metacast("com.halvorix.IElementExplorer/1.0"));
        QVERIFY(explorer);
        QCOMPARE(static_cast<QObject*>(comp->fetchWidget(QStringLiteral("CElementExplorerComponent.elementExplorer"))),
                 explorer->containerObject());
        QCOMPARE(comp->dependencies().count(), 2); // the dictionary's and the circuit model's components

        auto* tree = qobject_cast<QTreeWidget*>(explorer->explorerWidget());
        QVERIFY(tree);
        QStringList types;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            types << tree->topLevelItem(i)->text(0);
        // Further types and another order would pass too; only the presence of these six is
        // required.
        for (const char* type : {"ece", "dce", "tce", "gce", "gme", "xce"})
            QVERIFY2(types.contains(QLatin1String(type)), type);
        const QList<QTreeWidgetItem*> rows = tree->findItems(QStringLiteral("resistor.ece"), Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(rows.count(), 1);
        // An element row sits two levels below its type row, with the group row between them.
        QCOMPARE(rows.first()->parent()->parent()->text(0), QStringLiteral("ece"));
        QVERIFY(!rows.first()->icon(0).isNull());

        // The clear icon is there for every plug-in while this one is loaded.
        QCOMPARE(QIcon(QStringLiteral(":/ElementExplorer/icons/clear.png")).availableSizes(), QList<QSize>() << QSize(48, 48));
    }

    void cleanupTestCase() { Zef::ComponentFactory::instance()->destroyAllComponents(); }
};

ZEFTEST_MAIN(TestExplorerPlugin)
#include "plugin_explorer.moc"
