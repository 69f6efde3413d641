// The framework as the later components use it: probe plug-ins written like them
// start up with the real service and circuit model plug-ins in one installation,
// the way the program starts.
#include "GUIExtenders.h"

#include <IClipboard.h>
#include <ICircuitSolver.h>
#include <IPropertyEditor.h>
#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>
#include <TestSupport.h>
#include <Zef/AbstractComponent.h>
#include <Zef/ComponentFactory.h>
#include <Zef/MainWindow.h>
#include <Zef/ObjectIterator.h>

using Zef::AbstractComponent;
using Zef::ComponentFactory;
using Zef::Components::MainWindow;

// Gives a menu's or tool bar's entries as one list, with a bar for a separator, so that a single
// compare checks texts, order and grouping.
static QStringList texts(const QList<QAction*>& actions)
{
    QStringList out;
    for (QAction* a : actions)
        out << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return out;
}

// The program is started once, in initTestCase, and the tests then work on that one running
// installation in the order they are declared. What a test leaves behind is there for the next:
// the clipboard test needs a start at which no context has been active, and the probes' counters
// run on from test to test.
class TestZefProbes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    MainWindow* window() const { return MainWindow::instance(); }
    static AbstractComponent* comp(const char* name)
    {
        return ComponentFactory::instance()->findComponent(QLatin1String(name));
    }
    // A dock in front of the docks tabified with it.
    static bool onTop(QDockWidget* dock) { return !dock->visibleRegion().isEmpty(); }
    // Climbs from the widget itself to the nearest dock around it. Null means that the widget is
    // in no dock, which propertyEditorAliasGivesTheSeparateEditor relies on.
    static QDockWidget* dockOf(QWidget* w)
    {
        for (QWidget* p = w; p; p = p->parentWidget())
            if (auto* dock = qobject_cast<QDockWidget*>(p))
                return dock;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        // The installation: the probes, the framework's services and the circuit model.
        QVERIFY(m_root.isValid());
        QDir root(m_root.path());
        QVERIFY(root.mkdir(QStringLiteral("plugins")));
        QStringList plugins;
        for (const QFileInfo& probe :
            QDir(QStringLiteral(ZEF_TEST_ROOT "/probes")).entryInfoList({QStringLiteral("*.so")}, QDir::Files))
            plugins << probe.absoluteFilePath();
        // A probe that was not built would otherwise show up only later, as a component that
        // cannot be found.
        QCOMPARE(plugins.size(), 5);
        plugins << QStringLiteral(TARVEL_STAGE_DIR "/plugins/libzefservices.so")
                << QStringLiteral(TARVEL_STAGE_DIR "/plugins/libnetmodel.so");
        // The plug-ins come from different build folders; links under their own file names bring
        // them into the one folder that is searched, and keep the names by which they sort.
        for (const QString& p : qAsConst(plugins))
            QVERIFY2(QFile::link(p, root.filePath(QStringLiteral("plugins/") + QFileInfo(p).fileName())),
                qPrintable(p));
        QVERIFY(QFile::link(QStringLiteral(TARVEL_STAGE_DIR "/data"), root.filePath(QStringLiteral("data"))));
        // The root has to be set before the start-up below, because the plug-in and data folders
        // are derived from it.
        Zef::Application::setApplicationRoot(root.path());

        // The extender is registered ahead of the start-up, so it is there when the plug-ins'
        // descriptions are turned into menus and docks.
        Zef::registerGuiXmlExtender(new DataGuiXmlNodeExtender);
        // The collector has to be in place before the start-up to catch what that says. A message
        // that mentions Zef fails the test, and the complaints are joined into the failure text.
        ZefTest::WarningCollector warnings(true);
        Zef::UseStandardMainWindowContainer(QString(), QString(), QString());
        const QStringList complaints = warnings.matching({"Zef"});
        QVERIFY2(complaints.isEmpty(), qPrintable(complaints.join(QLatin1Char('\n'))));
        QVERIFY(ComponentFactory::instance()->startupComplete());
        // A window that is not yet shown has empty visible regions, so onTop would answer false
        // for its docks.
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    // A copy made before the editor was ever activated with a clipboard is kept.
    void clipboardKeepsEntriesWithoutAContext()
    {
        auto* clipboard = ZEF_FIND_FIRST(IClipboard);
        QVERIFY(clipboard);
        // The precondition of this test: a context that was already active would hide whether the
        // entry is kept without one.
        QVERIFY(clipboard->activeContext().isEmpty());
        // The test knows the probe only as an AbstractComponent, so its slot is called by name
        // through the meta-object.
        QVERIFY(QMetaObject::invokeMethod(comp("CircuitEditorProbe"), "copy", Q_ARG(QString, "R1")));
        QCOMPARE(clipboard->dataCount(), 1);
        QCOMPARE(clipboard->data(0).text(), QStringLiteral("R1"));
        auto* widget = qobject_cast<QListWidget*>(AbstractComponent::findObject(QStringLiteral("IClipboardWidget")));
        QVERIFY(widget);
        // The clipboard's widget must show the same single entry that the data interface reports.
        QCOMPARE(widget->count(), 1);
        QCOMPARE(clipboard->contextNames(), QStringList {"CircuitEditor"});
    }

    // A component that names its description in initializeComponent gets its menus.
    void descriptionNamedInInitializeComponent()
    {
        AbstractComponent* publish = comp("Publish");
        QVERIFY(publish);
        QCOMPARE(publish->componentName(), QStringLiteral("Publish"));
        const QStringList file = texts(window()->fileMenu()->actions());
        // The menu is compared from its end, so entries that come before the plug-in's own do not
        // matter here. With six entries this takes those at 2 to 5.
        QCOMPARE(file.mid(file.size() - 4), (QStringList {"|", "Publish", "|", "&Quit"}));
        const QStringList view = texts(window()->viewMenu()->actions());
        QCOMPARE(view.mid(view.size() - 3), (QStringList {"|", "Published Projects", "|"}));
        // Third from the end of the list compared above: of its four texts, the one at size - 4 is
        // the separator and the one at size - 3 is Publish.
        window()->fileMenu()->actions().at(file.size() - 3)->trigger();
        // The probe counts its calls in a dynamic property; a property that was never set reads as
        // 0, so 1 means one trigger gave one call.
        QCOMPARE(publish->property("Publishes").toInt(), 1);
        qobject_cast<QAction*>(AbstractComponent::findObject(QStringLiteral("Publish.viewPublishedProjects")))
            ->trigger();
        QCOMPARE(publish->property("Views").toInt(), 1);
    }

    // A description's <action> configures the action the component supplies.
    void componentSuppliedActions()
    {
        AbstractComponent* editor = comp("CircuitEditorProbe");
        AbstractComponent* graphs = comp("GraphSystemProbe");
        QVERIFY(editor && graphs);

        QAction* manual = editor->fetchAction(QStringLiteral("CircuitEditorProbe.manualCtorMode"));
        QVERIFY(manual);
        // The component is the parent, so this is the action it made itself and not one made from
        // the description.
        QCOMPARE(manual->parent(), editor);
        QCOMPARE(manual->text(), QStringLiteral("Manual Connections"));
        QVERIFY(manual->isCheckable());
        QCOMPARE(manual->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));
        QMenu* edit = window()->menu(QStringLiteral("editMenu"));
        QToolBar* tools = window()->toolBar(QStringLiteral("editorTools"));
        // The menu, the tool bar and the lookup by name must all give the same pointer; a second
        // action of the same name would have the right text but would not be the component's.
        QCOMPARE(edit->actions(), QList<QAction*> {manual});
        QCOMPARE(tools->actions(), QList<QAction*> {manual});
        QCOMPARE(AbstractComponent::findObject(QStringLiteral("CircuitEditorProbe.manualCtorMode")), manual);
        // The action is checkable, so the first trigger switches it on and the second off again.
        // The probe keeps the states it was told, here true and then false.
        manual->trigger();
        manual->trigger();
        QCOMPARE(editor->property("ManualModes").toList(), (QVariantList {true, false}));

        QAction* recent = graphs->fetchAction(QStringLiteral("GraphSystemProbe.recentGraphs"));
        // The component supplies this action with a menu of its own, which has to survive the
        // description's texts being applied to it.
        QVERIFY(recent && recent->menu());
        QCOMPARE(recent->text(), QStringLiteral("Recent Graphs"));
        QCOMPARE(recent->toolTip(), QStringLiteral("Graphs of earlier runs"));
        QCOMPARE(texts(window()->menu(QStringLiteral("graphMenu"))->actions()),
            (QStringList {"Open Graph", "Recent Graphs"}));
        // The texts above would also fit a copy; comparing the pointer shows that the menu holds
        // the component's own action.
        QCOMPARE(window()->menu(QStringLiteral("graphMenu"))->actions().last(), recent);
        QCOMPARE(window()->toolBar(QStringLiteral("graphTools"))->actions(), QList<QAction*> {recent});
    }

    // The circuit model's factory and symbol loader are found first, although the
    // subcircuit plug-in answers the same interfaces and its file name sorts first.
    void providerPluginsAreFoundFirst()
    {
        AbstractComponent* model = comp("CCircuitSolverComponent");
        AbstractComponent* subckt = comp("SubCircuitProbe");
        QVERIFY(model && subckt);
        const QList<AbstractComponent*> all = ComponentFactory::instance()->components();
        // The positions in the factory's list are checked first, since the lookups below are
        // expected to give the provider that stands earlier.
        QVERIFY(all.indexOf(model) < all.indexOf(subckt));
        QVERIFY(all.indexOf(comp("CPropertyEditorComponent")) < all.indexOf(model));

        AbstractComponent* owner = nullptr;
        QObject* factory = AbstractComponent::findObject(QStringLiteral("ICircuitElementFactory"), &owner);
        QVERIFY(factory);
        QCOMPARE(owner, model);
        QVERIFY(factory->qt_metacast("com.halvorix.ICircuitElementFactory/1.0"));
        for (const char* iid : {"com.halvorix.ICircuitElementFactory/1.0", "com.halvorix.ICircuitElementSymbol/1.0"}) {
            // A new iterator for each interface, so that both walks start at the first object.
            Zef::ObjectIterator it;
            QObject* o = it.firstObject();
            while (o && !o->qt_metacast(iid))
                o = it.nextObject();
            QCOMPARE(it.currentObjectComponent(), model);
            // One object of the model answers both interfaces, and it is the one the lookup by
            // name gave. If no object answered, o would be null here and the compare would fail.
            QCOMPARE(o, factory);
        }
        // The subcircuit probe still registered itself with the model's collections.
        auto* collection = Zef::findFirstObject<ICircuitElementFactoryCollection>(
            "com.halvorix.ICircuitElementFactoryCollection/1.0");
        QVERIFY(collection);
        // The subcircuit factory is found by its key, and its container object is the probe, so
        // coming later in the list does not keep it from being used.
        QCOMPARE(collection->factory(QStringLiteral("subckt"))->containerObject(), subckt);
    }

    // The explorer's lookup by the loader's interface name finds the model's loader.
    void symbolLoaderFoundByName()
    {
        AbstractComponent* model = comp("CCircuitSolverComponent");
        AbstractComponent* explorer = comp("ExplorerProbe");
        QVERIFY(model && explorer);
        QObject* solver = model->fetchObject(QStringLiteral("CCircuitSolverComponent.circuitSolver"));
        QVERIFY(solver);
        // The explorer did its own lookup and left the results in properties; comparing pointers
        // shows that it reached the model's solver object and not the probe's loader.
        QCOMPARE(explorer->property("SymbolLoader").value<QObject*>(), solver);
        QCOMPARE(explorer->property("SymbolLoaderOwner").value<QObject*>(), model);
        QCOMPARE(explorer->dependencies(), QList<AbstractComponent*> {model});
        QString complete;
        QCOMPARE(AbstractComponent::findObject(QStringLiteral("ICircuitElementSymbolLoader"), complete), solver);
        // The complete name is the owner's name followed by the name that was asked for, so it
        // ends in the interface name although the object is also known as circuitSolver.
        QCOMPARE(complete, QStringLiteral("CCircuitSolverComponent.ICircuitElementSymbolLoader"));
    }

    // setActive(true) brings the component's page forward; handlers that set the
    // active state from the workspace signal do not loop.
    void activationShowsTheComponent()
    {
        AbstractComponent* editor = comp("CircuitEditorProbe");
        AbstractComponent* graphs = comp("GraphSystemProbe");
        AbstractComponent* explorer = comp("ExplorerProbe");
        QWidget* canvas = editor->fetchWidget(QStringLiteral("CircuitEditorProbe.circuitEditorGL"));
        QWidget* graphWidget = graphs->fetchWidget(QStringLiteral("GraphSystemProbe.graphSystemWidget"));
        QWidget* options = graphs->fetchWidget(QStringLiteral("GraphSystemProbe.graphOptions"));
        QWidget* propertyEditor = qobject_cast<QWidget*>(
            AbstractComponent::findObject(QStringLiteral("CPropertyEditorComponent.propertyEditor")));
        QVERIFY(canvas && graphWidget && options && propertyEditor);
        QDockWidget* optionsDock = dockOf(options);
        QDockWidget* editorDock = dockOf(propertyEditor);
        QVERIFY(optionsDock && editorDock);
        // The two docks share one tab group, so bringing one up puts the other behind it. The
        // checks with onTop depend on this.
        QVERIFY(window()->tabifiedDockWidgets(optionsDock).contains(editorDock));

        // The canvas is made current before the spy is connected, so this first change is not in
        // the counts below.
        window()->setCurrentWorkspaceWidget(canvas);
        QCOMPARE(window()->currentWorkspaceWidget(), canvas);
        QSignalSpy pages(window(), &MainWindow::workspaceWidgetActivated);

        // After a run the solver runner activates the graph system.
        graphs->setActive(true);
        QCOMPARE(window()->currentWorkspaceWidget(), graphWidget);
        QCOMPARE(pages.count(), 1);
        QVERIFY(graphs->isActive());
        QVERIFY(!editor->isActive());
        // The docks change places while events are handled, so this waits for the result instead
        // of looking once.
        QTRY_VERIFY(onTop(optionsDock) && !onTop(editorDock));
        // The graph system is active already, so this call must not send the page signal again;
        // the count stays at 1 through both calls.
        graphs->setActive(true);
        graphs->setActive(false); // hides nothing
        QCOMPARE(window()->currentWorkspaceWidget(), graphWidget);
        QCOMPARE(pages.count(), 1);

        // The user picks the canvas: the editor re-activates the explorer and the
        // property editor (whose dock comes up), and calls setActive(true) itself.
        window()->setCurrentWorkspaceWidget(canvas);
        // One change of page gives one signal, although the editor's handler calls setActive(true)
        // in the middle of it. A loop would show as a higher count.
        QCOMPARE(pages.count(), 2);
        QVERIFY(editor->isActive());
        QVERIFY(!graphs->isActive());
        QVERIFY(explorer->isActive());
        // The explorer was switched on once and not off, so its record holds a single entry.
        QCOMPARE(explorer->property("Activations").toStringList(), QStringList {"on"});
        QTRY_VERIFY(onTop(editorDock) && !onTop(optionsDock));
        editor->setActive(true);
        QCOMPARE(pages.count(), 2);
    }

    // The framework asks a fetch hook once per name and keeps the answer while the
    // object lives.
    void lookupsRunFetchHooksOnce()
    {
        AbstractComponent* editor = comp("CircuitEditorProbe");
        AbstractComponent* graphs = comp("GraphSystemProbe");
        for (int round = 0; round < 3; ++round) {
            QVERIFY(AbstractComponent::findObject(QStringLiteral("IPropertyEditor")));
            QVERIFY(AbstractComponent::findObject(QStringLiteral("CircuitEditorProbe.circuitEditor")));
            QVERIFY(AbstractComponent::findObject(QStringLiteral("GraphSystemProbe.graphOptions")));
            // This installation has no greeter, so the fourth lookup of each round must come back
            // empty, the second and third time as well.
            QVERIFY(!ZEF_FIND_FIRST(ITestGreeter));
        }
        // The counts run since the start of the program, so they take in fetches by earlier tests
        // too, such as that of graphOptions in activationShowsTheComponent.
        QCOMPARE(editor->property("ViewportReplacements").toInt(), 1);
        QCOMPARE(graphs->property("OptionsMade").toInt(), 1);

        // A destroyed object is asked for again.
        delete AbstractComponent::findObject(QStringLiteral("GraphSystemProbe.graphOptions"));
        // The kept answer died with the object, so this lookup has to run the hook a second time
        // instead of handing out the old pointer. The count then goes from 1 to 2.
        QObject* again = AbstractComponent::findObject(QStringLiteral("GraphSystemProbe.graphOptions"));
        QVERIFY(again);
        QCOMPARE(graphs->property("OptionsMade").toInt(), 2);
    }

    // The subcircuit preview's alias gives the separate property editor.
    void propertyEditorAliasGivesTheSeparateEditor()
    {
        QWidget* preview = nullptr;
        // The slot runs directly in this thread, so its return value is in preview when
        // invokeMethod comes back.
        QVERIFY(QMetaObject::invokeMethod(
            comp("SubCircuitProbe"), "previewPropertyEditor", Q_RETURN_ARG(QWidget*, preview)));
        QVERIFY(preview);
        QVERIFY(preview->qt_metacast("com.halvorix.IPropertyEditor/1.0"));
        QObject* docked = AbstractComponent::findObject(QStringLiteral("CPropertyEditorComponent.propertyEditor"));
        QVERIFY(docked);
        // Two different editors: the docked one belongs to CPropertyEditorComponent, the alias
        // lacks the leading C, and the widget it gives sits in no dock.
        QVERIFY(preview != docked);
        QVERIFY(!dockOf(preview));
        QString complete;
        QCOMPARE(AbstractComponent::findObject(QStringLiteral("PropertyEditorComponent.propertyEditor"), complete),
            preview);
        // The complete name keeps the alias as it was asked for and is not turned into the name of
        // the docked editor's component.
        QCOMPARE(complete, QStringLiteral("PropertyEditorComponent.propertyEditor"));
    }

    // The colour table of the editor's description parses to a map.
    void jsonGivesAMap()
    {
        AbstractComponent* editor = comp("CircuitEditorProbe");
        const QVariantMap colors = editor->property("TextBoxColors").toMap();
        // Objects inside the table become maps inside the map, so a nested colour is reached by
        // two lookups, Border and then Default.
        QCOMPARE(colors.value(QStringLiteral("Border")).toMap().value(QStringLiteral("Default")).toString(),
            QStringLiteral("#000000"));
        QCOMPARE(colors.value(QStringLiteral("PropertyTextColor")).toString(), QStringLiteral("#0000ff"));
        // A table that cannot be parsed gives an empty map, not a part of one.
        QVERIFY(editor->property("BadColors").toMap().isEmpty());
    }
};

ZEFTEST_MAIN(TestZefProbes)
#include "tst_zefprobes.moc"
