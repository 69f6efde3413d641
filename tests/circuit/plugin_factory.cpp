// The installed plug-ins wired together: the circuit model's GUI description sets
// the symbol folder, creationAnnounced wires the dictionary and the XML utilities,
// and shipped elements are made through the factory found by its identifier.
#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitSolver.h>
#include <IElementDesc.h>
#include <TestSupport.h>
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>
#include <Zef/ObjectIterator.h>

#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

class TestFactoryPlugin : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;

private slots:
    // The name of a plug-in that could not be loaded comes back in missing and goes into the
    // failure text.
    void initTestCase()
    {
        QString missing;
        if (!ZefTest::loadStagedPlugins(m_root.path(), {"libnetmodel.so", "libpartlexicon.so", "libzefservices.so"}, &missing))
            QFAIL(qPrintable(missing + " is not built"));
    }

    void shippedElementsThroughTheInstalledFactory()
    {
        // Both objects come from the plug-ins by interface identifier; the test constructs
        // neither, so a null here means the wiring failed.
        auto* factory = Zef::findFirstObject<ICircuitElementFactory>(ZEF_IID(ICircuitElementFactory));
        auto* solver = Zef::findFirstObject<ICircuitSolver>(ZEF_IID(ICircuitSolver));
        QVERIFY(factory && solver);
        QCOMPARE(solver->containerObject()->property("SymbolFilesPath").toString(),
                 Zef::Application::dataDirectory() + "/symbols");
        // One shipped element for each of six library extensions, so a kind that fails to load is
        // named by QVERIFY2.
        for (const char* name : {"resistor.ece", "and2.dce", "heat_source.tce", "adc4.gme", "gain.gce", "e_ground.xce"}) {
            ICircuitElement* e = factory->createElement(QLatin1String(name));
            QVERIFY2(e, name);
            QVERIFY(e->symbol()->svgRenderer() && e->symbol()->svgRenderer()->isValid());
            QVERIFY(!e->elementNodeNames().isEmpty());
            solver->circuit()->addElement(e);
        }
        // Looked up by the literal identifier instead of the macro, so the published text itself
        // is tested too.
        auto* loader = Zef::findFirstObject<ICircuitElementSymbolLoader>("com.halvorix.ICircuitElementSymbol/1.0");
        QVERIFY(loader);
        ICircuitElementSymbol* s = loader->symbol(solver->circuit()->element(0)->elementDesc());
        QVERIFY(s && s->svgRenderer());
        // This symbol was asked for directly and belongs to no element, so clearing the circuit
        // would not remove it.
        s->destroySelf();
        solver->circuit()->clearCircuit();
    }

    // Components are destroyed while the application object still exists, not during static
    // destruction.
    void cleanupTestCase() { Zef::ComponentFactory::instance()->destroyAllComponents(); }
};

ZEFTEST_MAIN(TestFactoryPlugin)
#include "plugin_factory.moc"
