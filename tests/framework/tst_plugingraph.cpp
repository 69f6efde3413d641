// Plug-ins ordered and refused by what they provide and require, and components
// whose life cycle fails, over the graph probes (testroot/graph).
#include <QtTest>
#include <TestSupport.h>
#include <Zef/AbstractComponent.h>
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>
#include <Zef/MainWindow.h>

using Zef::AbstractComponent;
using Zef::Application;
using Zef::ComponentFactory;

namespace
{
// A component registered in code that fails when every component exists.
class LateFailure : public AbstractComponent
{
public:
    // The QPointer turns null by itself once the framework has deleted the failed component, so a
    // later call would build a new object instead of handing out a dangling pointer. While the
    // object lives, repeated calls return the same one.
    static AbstractComponent* CreateInstance()
    {
        static QPointer<LateFailure> theInstance;
        if (!theInstance)
            theInstance = new LateFailure;
        return theInstance;
    }
    // Failing here means the failure comes after construction and initialisation, so the teardown
    // hooks below still have to run; the expected probe list shows both of them.
    void creationAnnounced() override { reportFailure(QStringLiteral("its peer did not answer")); }
    void aboutToFinalize() override { note("aboutToFinalize"); }
    void finalizeComponent() override { note("finalize"); }
    static void note(const char* hook)
    {
        // The log is a dynamic property of qApp, which the plug-in probes can reach without
        // linking to this test. toStringList() gives a copy, so the list must be written back
        // after the append.
        QStringList log = qApp->property("graphProbeLog").toStringList();
        log << QStringLiteral("LateFailure:%1").arg(QLatin1String(hook));
        qApp->setProperty("graphProbeLog", log);
    }
};
} // namespace

class TestPluginGraph : public QObject
{
    Q_OBJECT

private slots:
    void ordersRefusesAndUnloads()
    {
        ComponentFactory* f = ComponentFactory::instance();
        // Registered before the plug-ins load. The class has no Q_OBJECT and so no meta-object of
        // its own, hence the null third argument.
        f->registerComponentInfo(QStringLiteral("LateFailure"), &LateFailure::CreateInstance, nullptr);
        Application::setApplicationRoot(ZefTest::fakeRoot());
        Application::setPluginDirectory(ZefTest::fakeRoot() + QStringLiteral("/graph"));
        // Has to exist before start-up raises its message box; the recorded titles and text are
        // read at the end.
        ZefTest::ScriptedResponder answers;
        // These are regular expression patterns, which is why the parentheses of the cycle lines
        // are escaped. Each is used twice, against the log and against the text of the box. They
        // split into four refusals, two failures and two unloadings that follow from a failure.
        const QString logged[] = {
            {"libgraphmissing.so refused: it requires INobody, which no plug-in provides"},
            {"libgraphcyclea.so refused: its requirements form a cycle \\(libgraphcyclea.so, libgraphcycleb.so\\)"},
            {"libgraphcycleb.so refused: its requirements form a cycle \\(libgraphcyclea.so, libgraphcycleb.so\\)"},
            {"libgraphoncycle.so refused: it requires ICycleA, which only the refused libgraphcyclea.so provides"},
            {"component \"Fragile\" failed: its store cannot be opened; it is unloaded"},
            {"libgraphonfragile.so unloaded: it requires IFragile, which only the failed component \"Fragile\" "
             "provided"},
            {"libgraphonfragile2.so unloaded: it requires IOnFragile, which only the unloaded "
             "libgraphonfragile.so provided"},
            {"component \"LateFailure\" failed: its peer did not answer; it is unloaded"},
        };
        // Must come before the start-up call. QtTest fails the test if an announced message never
        // arrives, so this also proves that each line is logged.
        for (const QString& line : logged)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(line));
        Zef::UseStandardMainWindowContainer(QString(), QString(), QString());

        // Providers first, whatever the file names; the refused are not registered.
        QCOMPARE(f->dependencyGraph(),
            (QStringList {"libgraphfragile.so provides IFragile; failed",
                "libgraphonfragile.so provides IOnFragile; requires IFragile (libgraphfragile.so); failed",
                "libgraphzbase.so provides IBase",
                "libgraphauser.so provides IUser; requires IBase (libgraphzbase.so)",
                "libgraphonfragile2.so; requires IUser (libgraphauser.so), IOnFragile (libgraphonfragile.so); "
                "failed"}));
        // The missing, the two cyclic and the one that needs a cyclic one. Plug-ins that loaded
        // and failed later are not refused; they stay in the graph marked "failed".
        QCOMPARE(f->refusedPlugins().size(), 4);
        QStringList names;
        for (AbstractComponent* c : f->components())
            names << c->componentName();
        QVERIFY2(!names.contains("Fragile") && !names.contains("OnFragile") && !names.contains("OnOnFragile")
                && !names.contains("LateFailure") && names.contains("Base") && names.contains("Zuser"),
            qPrintable(names.join(' ')));
        // A failed component cannot be brought back by asking for it by name.
        QVERIFY(!f->createComponent(QStringLiteral("Fragile")));
        QVERIFY(!f->registeredComponents().contains(QStringLiteral("OnFragile")));

        // Nothing half-wired: the failed one is finalised, what required it never started.
        QStringList probes = qApp->property("graphProbeLog").toStringList();
        // Construction follows the graph order. When Fragile fails in its initialisation, its
        // dependants go first, the last made before the one it needs, and neither has an
        // initialize or finalize entry. Fragile itself is finalised and then deleted, and only
        // then do Base and Zuser go on.
        QCOMPARE(probes,
            (QStringList {"Fragile:made", "OnFragile:made", "Base:made", "Zuser:made", "OnOnFragile:made",
                "Fragile:initialize", "OnOnFragile:deleted", "OnFragile:deleted", "Fragile:finalize",
                "Fragile:deleted", "Base:initialize", "Zuser:initialize", "LateFailure:aboutToFinalize",
                "LateFailure:finalize", "Base:announced", "Zuser:announced"}));

        // Said once, every reason in one box.
        QCOMPARE(answers.titles(), QStringList {"Plug-ins not loaded"});
        for (const QString& line : logged)
            QVERIFY2(QRegularExpression(line).match(answers.shown.first().text).hasMatch(),
                qPrintable(line));
        // Eight problems for eight lines, so nothing was recorded beyond what was logged.
        QCOMPARE(f->problems().size(), int(std::size(logged)));
    }
};

ZEFTEST_MAIN(TestPluginGraph)
#include "tst_plugingraph.moc"
