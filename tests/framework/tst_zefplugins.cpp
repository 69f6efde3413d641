// Plug-in discovery like the real start-up, over the fake plug-ins.
#include <QAction>
#include <QtTest>
#include <TestSupport.h>
#include <Zef/AbstractComponent.h>
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>

using Zef::AbstractComponent;
using Zef::Application;
using Zef::ComponentFactory;

// The tests share the one application object and component factory of the process, and Qt Test
// runs them in the order they are declared. quitFinalisesComponents has to stay last: it destroys
// the components that loadsGoodPluginsAndRefusesBadOnes loads and looks up.
class TestZefPlugins : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Application::setApplicationRoot(ZefTest::fakeRoot()); }

    void folders()
    {
        // An empty root undoes the one set in initTestCase, so that the fallback can be seen.
        Application::setApplicationRoot(QString());
        // Without a root set, the installation is the program's own folder, never
        // the working directory.
        const QString cwd = QDir::currentPath();
        // The fake root has a plugins folder of its own, so a lookup that went by the working
        // directory would give that path and fail the compare.
        QDir::setCurrent(ZefTest::fakeRoot());
        QCOMPARE(Application::pluginDirectory(),
            QCoreApplication::applicationDirPath() + QStringLiteral("/plugins"));
        QDir::setCurrent(cwd);
        Application::setApplicationRoot(ZefTest::fakeRoot());
        QCOMPARE(Application::pluginDirectory(), ZefTest::fakeRoot() + QStringLiteral("/plugins"));
        QCOMPARE(Application::dataDirectory(), ZefTest::fakeRoot() + QStringLiteral("/data"));
        QCOMPARE(Application::guiDirectory(), ZefTest::fakeRoot() + QStringLiteral("/data/gui"));
        QCOMPARE(Application::instance(), qobject_cast<Application*>(qApp));
    }

    void loadsGoodPluginsAndRefusesBadOnes()
    {
        ComponentFactory* f = ComponentFactory::instance();
        // Both expected warnings are announced before the load that gives them; Qt Test fails the
        // test if an announced message does not come.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("libtestbadkey\\.so refused: build key \"ZEF1Q480\"")));
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("libtestnoentry\\.so refused: .*GetComponentPlugin")));
        // The spy has to exist before the first load, since the signal comes during that call.
        QSignalSpy loaded(Application::instance(), &Application::allComponentsLoaded);
        Application::instance()->loadComponents();
        Application::instance()->loadComponents(); // runs once
        QCOMPARE(loaded.count(), 1);

        QCOMPARE(f->refusedPlugins().size(), 2);
        // The declared load order comes before file names.
        QCOMPARE(f->registeredComponents(), (QStringList {"ZefFirstComponent", "GoodComponent"}));
        QVERIFY(f->startupComplete());

        QString complete;
        AbstractComponent* owner = nullptr;
        QObject* o = AbstractComponent::findObject(QStringLiteral("ITestGreeter"), complete, &owner);
        QVERIFY(o);
        QCOMPARE(complete, QStringLiteral("GoodComponent.greeter"));
        QCOMPARE(owner, f->findComponent(QStringLiteral("GoodComponent")));
        // qt_metacast answers with a void pointer already adjusted to the interface, which is why
        // a static_cast to that same interface is right here.
        auto* greeter = static_cast<ITestGreeter*>(o->qt_metacast("com.halvorix.ITestGreeter/1.0"));
        QVERIFY(greeter);
        QCOMPARE(greeter->greet(QStringLiteral("Ada")), QStringLiteral("Hello, Ada"));
        QCOMPARE(owner->fetchObject(QStringLiteral("GoodComponent.controller")), owner);

        // The description came from the plug-in's resources and bound the action.
        QAction* hello = owner->fetchAction(QStringLiteral("GoodComponent.sayHello"));
        QVERIFY(hello);
        QCOMPARE(hello->text(), QStringLiteral("Say Hello"));
        const int before = o->metaObject()->indexOfSlot("sayHello()");
        QVERIFY(before >= 0);
        // disconnect returns true only when there was such a connection, so this shows that the
        // description had bound the action to the slot. It also removes the binding.
        QVERIFY(QObject::disconnect(hello, SIGNAL(triggered()), o, SLOT(sayHello())));

        // Loading the folder again loads nothing twice.
        QCOMPARE(f->loadPlugins(Application::pluginDirectory()), 0);
    }

    void missingPluginFolderWarns()
    {
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("/no/such/folder.*does not exist")));
        QCOMPARE(ComponentFactory::instance()->loadPlugins(QStringLiteral("/no/such/folder")), 0);
    }

    void quitFinalisesComponents()
    {
        // A QPointer turns null when its object is deleted, so it can still be tested after the
        // components are gone.
        QPointer<AbstractComponent> good
            = ComponentFactory::instance()->findComponent(QStringLiteral("GoodComponent"));
        QVERIFY(good);
        // The signal is sent by name and directly, so the clean-up it starts has finished when the
        // next line looks.
        QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
        QVERIFY(!good);
        QVERIFY(ComponentFactory::instance()->components().isEmpty());
    }
};

ZEFTEST_MAIN(TestZefPlugins)
#include "tst_zefplugins.moc"
