// Component life cycle, lookup, the object iterator and GUI descriptions.
#include <QAction>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>
#include <TestSupport.h>
#include <Zef/AbstractComponent.h>
#include <Zef/ComponentFactory.h>
#include <Zef/ComponentGui.h>
#include <Zef/MainWindowHost.h>
#include <Zef/ObjectIterator.h>

using Zef::AbstractComponent;
using Zef::ComponentFactory;
using ZefTest::eventLog;

// Target of the description files. The properties cover different value types, so that the
// conversion from text is exercised for each, and MEMBER makes a property write go straight to the
// field.
class Worker : public QObject, public ITestGreeter
{
    Q_OBJECT
    Q_INTERFACES(ITestGreeter)
    Q_PROPERTY(int Count MEMBER count)
    Q_PROPERTY(QString Path MEMBER path)
    Q_PROPERTY(bool Enabled MEMBER enabled)
    Q_PROPERTY(double Ratio MEMBER ratio)
    Q_PROPERTY(QStringList Names MEMBER names)
    Q_PROPERTY(Mode Speed MEMBER speed)
    Q_PROPERTY(QSize Grid MEMBER grid)
    Q_PROPERTY(QRectF Area MEMBER area)

public:
    enum Mode
    {
        Slow,
        Fast
    };
    // Puts the names of the values into the meta-object, which is what makes it possible to turn a
    // text into a Mode and to reject one that is no value of it.
    Q_ENUM(Mode)
    using QObject::QObject;
    QString greet(const QString& who) const override { return who; }
    int count = 0;
    QString path;
    bool enabled = false;
    double ratio = 0;
    QStringList names;
    Mode speed = Slow;
    QSize grid;
    QRectF area;
    int pokes = 0;
    // Keeps each state in order, so a test sees both how often the slot ran and with what.
    QList<bool> toggles;
    QString pairText;
    int pairNumber = 0;
    // Two parameters of different types, to check that several arguments are converted and passed
    // in order.
    Q_INVOKABLE void setPair(const QString& text, int number)
    {
        pairText = text;
        pairNumber = number;
    }
    QVariant any;
    // A QVariant parameter names no target type, so the text is expected to arrive unconverted.
    Q_INVOKABLE void setAny(const QVariant& value) { any = value; }

public slots:
    void poke() { ++pokes; }
    void toggle(bool on) { toggles << on; }
    // Adds instead of setting, so the result tells how often and when it ran: 41 from the
    // property, then 1, gives 42. A second run would give 43, and a run before the property was
    // set would leave 41.
    void addToCount(int n) { count += n; }
};

// Writes every hook it gets into the event log as "Tag:hook".
class LoggingComponent : public AbstractComponent
{
    Q_OBJECT
    Q_PROPERTY(QString Label MEMBER label)

public:
    // The description file is named in the constructor, so it is known before the framework
    // initialises the component. A file name is taken relative to the test data directory.
    explicit LoggingComponent(const QString& tag, const QString& guiFile = QString())
        : m_tag(tag)
    {
        if (!guiFile.isEmpty())
            setGuiXmlFileName(QStringLiteral(TARVEL_TEST_DATA_DIR "/data/") + guiFile);
        log("created");
    }
    ~LoggingComponent() override { log("deleted"); }
    QString label;
    int announced = 0;
    // Number of components the factory held when this one was announced; it shows whether the
    // announcement waited for all of them.
    int componentsAtAnnounce = 0;
    // Plain pointers, kept for comparing addresses. Entries in gone belong to components being
    // destroyed and must not be dereferenced later.
    QList<AbstractComponent*> others, gone, dependentLog, dependingLog;

    void initializeComponent() override { log("initializeComponent"); }
    void creationAnnounced() override
    {
        ++announced;
        componentsAtAnnounce = ComponentFactory::instance()->components().size();
        log("creationAnnounced");
    }
    void destructionAnnounced() override { log("destructionAnnounced"); }
    void aboutToFinalize() override { log("aboutToFinalize"); }
    void finalizeComponent() override { log("finalizeComponent"); }
    void componentCreated(AbstractComponent* c) override { others << c; }
    void componentDestroyed(AbstractComponent* c) override { gone << c; }
    // dependentLog holds the components that need this one, dependingLog the ones this one needs.
    // After addDependency(cb, ca), ca has cb in its dependentLog and cb has ca in its
    // dependingLog.
    void registerDependentComponent(AbstractComponent* c) override { dependentLog << c; }
    void unregisterDependentComponent(AbstractComponent* c) override { dependentLog.removeAll(c); }
    void registerDependingComponent(AbstractComponent* c) override { dependingLog << c; }
    void unregisterDependingComponent(AbstractComponent* c) override { dependingLog.removeAll(c); }
    void aboutToActivate() override { log("aboutToActivate"); }
    void justActivated() override { log("justActivated"); }
    void aboutToDeactivate() override { log("aboutToDeactivate"); }
    void justDeactivated() override { log("justDeactivated"); }

protected:
    // Not virtual and built from a member, so the constructor and the destructor can use it as
    // well. "A" with "created" gives "A:created".
    void log(const char* hook) { eventLog() << m_tag + QLatin1Char(':') + QLatin1String(hook); }
    QString m_tag;
};

class CompA : public LoggingComponent
{
    Q_OBJECT

public:
    // Counts real constructions, not calls of CreateInstance(), and keeps counting across
    // restarts. Tests therefore compare it with an earlier reading.
    static int creations;
    static AbstractComponent* CreateInstance()
    {
        // The framework deletes the component at every restart. The QPointer notices this, so the
        // next call makes a new object, while calls in between return the existing one.
        static QPointer<CompA> theInstance;
        if (!theInstance) {
            ++creations;
            theInstance = new CompA;
        }
        return theInstance;
    }
    // A child of the component, so it is deleted along with it and no pointer to it may outlive a
    // restart.
    Worker* worker = new Worker(this);
    // Widgets held by value: nobody else may delete them. inner is declared after panel and so is
    // destroyed first; were it a child of panel, it would leave its parent before panel deletes
    // its children.
    QWidget panel;
    QWidget inner;
    QStringList childHints;

    QObject* fetchObject(const QString& name) const override
    {
        // Only the part after the last dot counts, so "worker" and "CompA.worker" both match.
        // Other names go to the base class, which answers for "controller" and for the objects
        // made from the description.
        if (name.section(QLatin1Char('.'), -1) == QLatin1String("worker"))
            return worker;
        return LoggingComponent::fetchObject(name);
    }
    QWidget* fetchWidget(const QString& name) const override
    {
        const QString last = name.section(QLatin1Char('.'), -1);
        // The method is const but has to return a widget that can be changed, hence the casts.
        if (last == QLatin1String("panel"))
            return const_cast<QWidget*>(&panel);
        if (last == QLatin1String("inner"))
            return const_cast<QWidget*>(&inner);
        return LoggingComponent::fetchWidget(name);
    }
    void addChildWidget(QWidget* parent, QWidget* child, const QString& hint) override
    {
        // Only records the hint. inner is not put into panel, so the ownership of both stays with
        // this object.
        if (parent == &panel && child == &inner)
            childHints << hint;
    }

private:
    // Private, so CreateInstance() is the only way to get a CompA and the count in creations stays
    // right.
    CompA()
        : LoggingComponent(QStringLiteral("A"), QStringLiteral("CompA.xml"))
    { }
};
int CompA::creations = 0;

// The names are template arguments, so each pair gives a distinct type with its own
// CreateInstance(). There is no Q_OBJECT, as moc does not handle templates; staticMetaObject is
// therefore the one of LoggingComponent.
template <const char* Tag, const char* File> class SimpleComp : public LoggingComponent
{
public:
    SimpleComp()
        : LoggingComponent(QLatin1String(Tag), QLatin1String(File))
    { }
    // Makes a new object at each call, unlike CompA. That only one exists at a time is left to the
    // factory.
    static AbstractComponent* CreateInstance() { return new SimpleComp; }
};
// String literals cannot be template arguments, so the texts need named arrays with static
// storage.
static const char kB[] = "B", kBFile[] = "CompB.xml";
static const char kW[] = "W", kWFile[] = "CompWarn.xml";
static const char kX[] = "X", kXFile[] = "CompBroken.xml";
static const char kL[] = "L", kNoFile[] = "";
using CompB = SimpleComp<kB, kBFile>;
using CompWarn = SimpleComp<kW, kWFile>;
using CompBroken = SimpleComp<kX, kXFile>;
using LateComp = SimpleComp<kL, kNoFile>;

// Reads the description file the test names.
class NamedFileComp : public LoggingComponent
{
public:
    // CreateInstance() takes no argument, so the path is handed over through this static. It has
    // to be set before the factory creates the component.
    static QString file;
    NamedFileComp()
        : LoggingComponent(QStringLiteral("N"))
    {
        // Taken as it is, without the data directory that LoggingComponent puts in front, so the
        // file can lie in a temporary directory.
        setGuiXmlFileName(file);
    }
    static AbstractComponent* CreateInstance() { return new NamedFileComp; }
};
QString NamedFileComp::file;

// Handler of a "note" tag: stores the text under the key and records its nodes.
class NoteExtender : public Zef::AbstractGuiXmlExtender, public Zef::AbstractNodeInitializer
{
public:
    // Static, so the cleanup entries can still be read after the components and their nodes are
    // gone. restart() empties it.
    static QStringList events;
    int type() const override { return 1200; }
    QString tagName() const override { return QStringLiteral("note"); }
    void parseElement(QDomElement e, Zef::ComponentGui gui) override
    {
        // gui comes by value, yet the entry is later found through componentGui(), so a
        // ComponentGui is a handle to shared data and not a deep copy.
        gui[e.attribute(QStringLiteral("key"))] = e.text();
    }
    // One object plays both parts. handledType() returns the same 1200 as type(), which ties the
    // nodes of this tag to this initializer.
    Zef::AbstractNodeInitializer* guiNodeInitializer() override { return this; }
    int handledType() const override { return 1200; }
    void initializeNode(Zef::ComponentGuiNode n) override
    {
        events << QStringLiteral("init:") + n.element().text();
    }
    void cleanupNode(Zef::ComponentGuiNode n) override
    {
        events << QStringLiteral("cleanup:") + n.element().text();
    }
    // Showing and hiding follow the activation of the component, not its creation, so a test that
    // never calls setActive() sees neither.
    void showNode(Zef::ComponentGuiNode) override { events << QStringLiteral("show"); }
    void hideNode(Zef::ComponentGuiNode) override { events << QStringLiteral("hide"); }
};
QStringList NoteExtender::events;

// A main window stand-in recording what the framework places.
class TestHost : public Zef::MainWindowHost
{
public:
    QMainWindow window;
    QMenu* file;
    QAction* quit;
    QList<QPair<QString, QWidget*>> docked;
    QList<QWidget*> workspace, removed;
    // The object names matter more than the titles, because menu() searches by them.
    TestHost()
    {
        file = window.menuBar()->addMenu(QStringLiteral("&File"));
        file->setObjectName(QStringLiteral("fileMenu"));
        quit = file->addAction(QStringLiteral("Quit"));
        quit->setObjectName(QStringLiteral("fileQuit"));
    }
    QMainWindow* hostWindow() override { return &window; }
    QMenu* menu(const QString& name, const QString& title, bool create) override
    {
        // findChildren() also goes into submenus, so a nested menu is found as well. An existing
        // menu is returned with its own title, and the title passed in is ignored.
        for (QMenu* m : window.menuBar()->findChildren<QMenu*>())
            if (m->objectName() == name)
                return m;
        // Lets a caller ask whether a menu exists without making one as a side effect.
        if (!create)
            return nullptr;
        QMenu* m = window.menuBar()->addMenu(title);
        m->setObjectName(name);
        return m;
    }
    QToolBar* toolBar(const QString& name, const QString& title) override
    {
        QToolBar* t = window.addToolBar(title);
        t->setObjectName(name);
        return t;
    }
    void addDockedWidget(QWidget* w, const QString&, const QString& area) override
    {
        // The widget is only noted, not given a new parent. A component's widgets can thus be held
        // by value without the window deleting them.
        docked << qMakePair(area, w);
    }
    void addWorkspaceWidget(QWidget* w, const QString&) override { workspace << w; }
    // Called while a component goes away, so the pointers are good for comparison only.
    void removeWidget(QWidget* w) override { removed << w; }
};

static QStringList actionTexts(QMenu* m)
{
    QStringList t;
    // A separator becomes "-", which makes its position visible in the expected lists.
    for (QAction* a : m->actions())
        t << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return t;
}

class TestZefComponents : public QObject
{
    Q_OBJECT

    ComponentFactory* f = ComponentFactory::instance();
    // Looked up anew each time, since a restart replaces the object. It gives null once the
    // components are destroyed.
    CompA* a() const { return qobject_cast<CompA*>(f->findComponent(QStringLiteral("CompA"))); }
    LoggingComponent* comp(const char* name) const
    {
        // Casts to LoggingComponent because that is the most derived class with a meta-object for
        // the template components; a qobject_cast to CompB itself would not be possible.
        return qobject_cast<LoggingComponent*>(f->findComponent(QLatin1String(name)));
    }
    // The order matters: the old components still write to the logs while they are destroyed, so
    // the logs are cleared after that and before the new ones are made. A test then finds only the
    // entries of its own start.
    void restart()
    {
        f->destroyAllComponents();
        eventLog().clear();
        NoteExtender::events.clear();
        f->createAllComponents();
    }

private slots:
    void initTestCase()
    {
        // Comes before the first start, so the "note" tag is already known when the descriptions
        // are read.
        Zef::registerGuiXmlExtender(new NoteExtender);
        // The order of registration is the order in which the tests expect creation, listing and
        // iteration.
        f->registerComponentInfo(QStringLiteral("CompA"), &CompA::CreateInstance, &CompA::staticMetaObject);
        f->registerComponentInfo(QStringLiteral("CompB"), &CompB::CreateInstance, &CompB::staticMetaObject);
        f->registerComponentInfo(
            QStringLiteral("CompWarn"), &CompWarn::CreateInstance, &CompWarn::staticMetaObject);
        f->registerComponentInfo(
            QStringLiteral("CompBroken"), &CompBroken::CreateInstance, &CompBroken::staticMetaObject);
    }
    void init()
    {
        // Some descriptions are bad on purpose and warn at each start. The collector takes those
        // warnings, and tests that care about them restart with one of their own.
        ZefTest::WarningCollector quiet(true);
        restart();
    }
    // Also runs after tests that have destroyed everything themselves, so destroyAllComponents()
    // has to cope with an empty factory.
    void cleanup() { f->destroyAllComponents(); }

    void createsOnce()
    {
        const int before = CompA::creations;
        AbstractComponent* first = f->createComponent(QStringLiteral("CompA"));
        QVERIFY(first);
        QCOMPARE(f->createComponent(QStringLiteral("CompA")), first);
        QCOMPARE(CompA::CreateInstance(), first);
        // init() has already made the instance, so three more requests for it must not raise the
        // count.
        QCOMPARE(CompA::creations, before);
        QCOMPARE(f->createComponent(QStringLiteral("NoSuchComponent")), nullptr);
        // Holds because this slot runs early. QtTest calls slots in the order of declaration, and
        // later ones register NamedFileComp and LateComp for good.
        QCOMPARE(f->registeredComponents(), (QStringList {"CompA", "CompB", "CompWarn", "CompBroken"}));
        QCOMPARE(f->componentMeta(QStringLiteral("CompA")), &CompA::staticMetaObject);
        // The registered name is the default component name.
        QCOMPARE(first->componentName(), QStringLiteral("CompA"));
    }

    void lifeCycleOrder()
    {
        QCOMPARE(eventLog(),
            (QStringList {"A:created", "B:created", "W:created", "X:created", "A:initializeComponent",
                "B:initializeComponent", "W:initializeComponent", "X:initializeComponent",
                "A:creationAnnounced", "B:creationAnnounced", "W:creationAnnounced", "X:creationAnnounced"}));
        // Description values are in place before any component is announced.
        QCOMPARE(a()->worker->count, 42);
        // Start-up went phase by phase through the components in order. The shutdown below must do
        // the same in reverse: every component finishes one phase before the first enters the
        // next, and deletion comes last.
        eventLog().clear();
        f->destroyAllComponents();
        QCOMPARE(eventLog(),
            (QStringList {"X:destructionAnnounced", "W:destructionAnnounced", "B:destructionAnnounced",
                "A:destructionAnnounced", "X:aboutToFinalize", "W:aboutToFinalize", "B:aboutToFinalize",
                "A:aboutToFinalize", "X:finalizeComponent", "W:finalizeComponent", "B:finalizeComponent",
                "A:finalizeComponent", "X:deleted", "W:deleted", "B:deleted", "A:deleted"}));
        QVERIFY(f->components().isEmpty());
    }

    void creationAnnouncedOnceAfterAll()
    {
        f->createAllComponents(); // a second call changes nothing
        for (const char* name : {"CompA", "CompB", "CompWarn", "CompBroken"}) {
            LoggingComponent* c = comp(name);
            QVERIFY2(c, name);
            QCOMPARE(c->announced, 1);
            // The first component announced already sees all four, which would fail if creation
            // and announcement were interleaved.
            QCOMPARE(c->componentsAtAnnounce, 4);
            QVERIFY(c->others.isEmpty()); // start-up components are not "created later"
        }
        QVERIFY(f->startupComplete());
    }

    void lookup()
    {
        CompA* ca = a();
        // "controller" stands for the component object itself.
        QCOMPARE(ca->fetchObject(QStringLiteral("CompA.controller")), ca);
        QCOMPARE(ca->fetchObject(QStringLiteral("CompA.nothing")), nullptr);
        QCOMPARE(AbstractComponent::findComponent(QStringLiteral("CompB")), comp("CompB"));
        QCOMPARE(AbstractComponent::findComponent(QStringLiteral("Nobody")), nullptr);

        // Both are outputs. On success they give the full name and the owner; on failure they are
        // reset, as the INothing lookup checks after they have held values.
        QString complete;
        AbstractComponent* owner = nullptr;
        // By object name, then by interface identifier.
        QCOMPARE(AbstractComponent::findObject(QStringLiteral("worker"), complete, &owner), ca->worker);
        QCOMPARE(complete, QStringLiteral("CompA.worker"));
        QCOMPARE(owner, ca);
        // The short interface name is enough to find the object, although its full identifier
        // carries a prefix and a version.
        QObject* greeter = AbstractComponent::findObject(QStringLiteral("ITestGreeter"), complete, &owner);
        QCOMPARE(greeter, ca->worker);
        QVERIFY(greeter->qt_metacast("com.halvorix.ITestGreeter/1.0"));
        QCOMPARE(AbstractComponent::findObject(QStringLiteral("INothing"), complete, &owner), nullptr);
        QVERIFY(complete.isEmpty());
        QCOMPARE(owner, nullptr);

        QStringList names;
        QList<AbstractComponent*> owners;
        QCOMPARE(AbstractComponent::findObjects(QStringLiteral("controller"), names, &owners).size(), 4);
        QCOMPARE(names.first(), QStringLiteral("CompA.controller"));
        // names still holds four entries from the call before. The comparison below expects
        // exactly one, so the list is replaced and not appended to.
        const QList<QObject*> onlyB
            = AbstractComponent::findObjects(QStringLiteral("CompB.controller"), names);
        QCOMPARE(onlyB, (QList<QObject*> {comp("CompB")}));
        QCOMPARE(names, QStringList {"CompB.controller"});
        // Actions are exposed and answered by the default fetchAction.
        QAction* poke = ca->fetchAction(QStringLiteral("CompA.poke"));
        QVERIFY(poke);
        QCOMPARE(poke->text(), QStringLiteral("Poke"));
        QCOMPARE(poke->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
        QCOMPARE(AbstractComponent::findObject(QStringLiteral("CompA.poke")), poke);
        // A complete name the component answers without declaring it.
        QCOMPARE(AbstractComponent::findObject(QStringLiteral("CompA.toolsMenu"), complete),
            ca->fetchMenu(QStringLiteral("CompA.toolsMenu")));
        QCOMPARE(complete, QStringLiteral("CompA.toolsMenu"));
        // A name with a component in front is looked up in that component only. Worker exists in
        // CompA, but that does not answer for CompB.
        QCOMPARE(AbstractComponent::findObject(QStringLiteral("CompB.worker"), complete), nullptr);
    }

    void iterator()
    {
        CompA* ca = a();
        QCOMPARE(ca->exposedObjectNames(),
            (QStringList {"CompA.controller", "CompA.worker", "CompA.poke", "CompA.toggle", "CompA.panel",
                "CompA.inner"}));
        QList<QObject*> seen;
        QStringList names;
        Zef::ObjectIterator it;
        // firstObject() starts the walk and null ends it. Name, object and owner are read from the
        // iterator's current position, so they must be taken before the next step.
        for (QObject* o = it.firstObject(); o; o = it.nextObject()) {
            seen << o;
            names << it.currentObjectName();
            QCOMPARE(it.currentObject(), o);
            QVERIFY(it.currentObjectComponent());
        }
        QCOMPARE(names,
            (QStringList {"CompA.controller", "CompA.worker", "CompA.poke", "CompA.toggle", "CompA.panel",
                "CompA.inner", "CompB.controller", "CompB.later", "CompWarn.controller",
                "CompBroken.controller"}));
        QCOMPARE(seen.at(1), ca->worker);
        // Stepping on after the end is allowed and stays at null.
        QCOMPARE(it.nextObject(), nullptr);
        QCOMPARE(it.currentObject(), nullptr);

        Zef::ObjectIterator onlyB(QStringLiteral("CompB"));
        QCOMPARE(onlyB.firstObject(), comp("CompB"));
        // CompB exposes two objects, its controller and "later", so the step after this one must
        // end the walk instead of going on to CompWarn.
        QVERIFY(onlyB.nextObject());
        QCOMPARE(onlyB.nextObject(), nullptr);

        AbstractComponent* owner = nullptr;
        ITestGreeter* g = Zef::findFirstObject<ITestGreeter>("com.halvorix.ITestGreeter/1.0", &owner);
        // Worker has two bases, so the interface part lies at another address than the QObject
        // part. The cast makes both sides ITestGreeter pointers.
        QCOMPARE(g, static_cast<ITestGreeter*>(ca->worker));
        QCOMPARE(owner, ca);
        QCOMPARE(ZEF_FIND_FIRST(ITestGreeter), static_cast<ITestGreeter*>(ca->worker));
    }

    void descriptionSetsPropertiesAndCallsMethods()
    {
        Worker* w = a()->worker;
        QCOMPARE(w->count, 42); // 41, then addToCount(1)
        // Computed at run time, like the home directory below, since these paths differ between
        // machines.
        QCOMPARE(w->path, Zef::Application::dataDirectory() + QStringLiteral("/elements"));
        QVERIFY(w->enabled);
        QCOMPARE(w->ratio, 2.5);
        QCOMPARE(w->names, (QStringList {"a", "b", "c"}));
        QCOMPARE(w->speed, Worker::Fast);
        QCOMPARE(w->grid, QSize(10, 20));
        QCOMPARE(w->area, QRectF(0.5, 1, 2, 3));
        QCOMPARE(w->pairText, QDir::homePath());
        QCOMPARE(w->pairNumber, 7);
        QCOMPARE(w->any, QVariant(QStringLiteral("as is")));
        QCOMPARE(a()->label, QStringLiteral("controller label"));
        QCOMPARE(a()->childHints, QStringList {"top"});
        // A merge into the menu of a component whose description is read later.
        QMenu* bMenu = comp("CompB")->fetchMenu(QStringLiteral("CompB.bMenu"));
        QVERIFY(bMenu);
        QCOMPARE(actionTexts(bMenu), (QStringList {"Later", "Poke"}));

        // Trigger slots: triggered() for a plain slot, toggled(bool) for a bool slot.
        a()->fetchAction(QStringLiteral("CompA.poke"))->trigger();
        QCOMPARE(w->pokes, 1);
        QAction* toggle = a()->fetchAction(QStringLiteral("CompA.toggle"));
        QVERIFY(toggle->isCheckable());
        // Triggered twice because the action is checkable: the first turns it on, the second off,
        // and the slot must receive both states.
        toggle->trigger();
        toggle->trigger();
        QCOMPARE(w->toggles, (QList<bool> {true, false}));

        // Extender tags: parsed into the GUI data, nodes initialised and cleaned up.
        QCOMPARE(a()->componentGui().value(QStringLiteral("colour")).toString(), QStringLiteral("blue"));
        QCOMPARE(NoteExtender::events, QStringList {"init:blue"});
        // Destroying the component must clean up its node once; the static event list is still
        // readable afterwards.
        f->destroyAllComponents();
        QCOMPARE(NoteExtender::events, (QStringList {"init:blue", "cleanup:blue"}));
    }

    void badDescriptionsWarnAndComponentsLoad()
    {
        ZefTest::WarningCollector warnings(true);
        // init() has already read the descriptions under its own collector. The restart reads them
        // again so that this collector sees the warnings of exactly one start.
        restart();
        // One message has to contain all the given fragments: the file and the position of the
        // error.
        const QStringList broken = warnings.matching({"CompBroken.xml", "line 3", "column"});
        QCOMPARE(broken.size(), 1);
        QVERIFY(comp("CompBroken"));
        // A description that cannot be parsed costs the component its described objects, not its
        // life cycle. Only the controller is left.
        QCOMPARE(comp("CompBroken")->announced, 1);
        QVERIFY(comp("CompBroken")->exposedObjectNames() == QStringList {"CompBroken.controller"});

        QCOMPARE(warnings.matching({"CompWarn.xml", "ghost"}).size(), 1);
        QCOMPARE(warnings.matching({"CompWarn.xml", "NoSuchProperty"}).size(), 1);
        QCOMPARE(warnings.matching({"CompWarn.xml", "noSuchMethod"}).size(), 1);
        QCOMPARE(warnings.matching({"CompWarn.xml", "bogus"}).size(), 1);
        QCOMPARE(warnings.matching({"CompWarn.xml", "unknown object", "CompWarn.phantom"}).size(), 1);
        QCOMPARE(warnings.matching({"CompWarn.xml", "\"many\"", "Count"}).size(), 1);
        // An enumeration takes only its own values.
        QCOMPARE(warnings.matching({"CompWarn.xml", "\"7\"", "Speed"}).size(), 1);
        // The refused text came from another component's description and leaves the value set by
        // CompA's own untouched.
        QCOMPARE(a()->worker->speed, Worker::Fast);
        QCOMPARE(warnings.matching({"CompWarn.xml", "addToCount", "1 argument"}).size(), 1);
        QCOMPARE(a()->worker->count, 42); // a value that does not convert changes nothing
        QCOMPARE(warnings.matching({"CompA.xml", "unknown action", "CompB.nothing"}).size(), 1);
        // Nothing else complains: without a main window, placement is skipped quietly.
        QCOMPARE(warnings.messages.size(), 10);
    }

    void deepDescriptionWarnsAndComponentLoads()
    {
        QTemporaryDir dir;
        // The path must be set before createComponent(), because the constructor reads it. 100000
        // levels are far beyond the limit of 256, so a parser recursing without a limit would risk
        // the stack.
        NamedFileComp::file = ZefTest::writeFile(dir.path(), QStringLiteral("Deep.xml"),
                                                 ZefTest::deepXml(100000, "component", "", "menu"));
        // The registration stays for the rest of the run, so later restarts create this component
        // as a fifth one.
        f->registerComponentInfo(
            QStringLiteral("NamedFileComp"), &NamedFileComp::CreateInstance, &NamedFileComp::staticMetaObject);
        ZefTest::WarningCollector warnings(true);
        AbstractComponent* deep = f->createComponent(QStringLiteral("NamedFileComp"));
        NamedFileComp::file.clear(); // later starts read no file for it
        QVERIFY(deep);
        QCOMPARE(warnings.matching({"Deep.xml", "nested more than 256 levels deep", "line 1"}).size(), 1);
        // One warning for the whole file, not one for each level past the limit.
        QCOMPARE(warnings.messages.size(), 1);
        QVERIFY(deep->exposedObjectNames() == QStringList {"NamedFileComp.controller"});
        f->destroyComponent(QStringLiteral("NamedFileComp"));
    }

    void placementThroughMainWindowHost()
    {
        TestHost host;
        Zef::MainWindowHost::setHost(&host);
        ZefTest::WarningCollector warnings(true);
        // Start-up has to be repeated with the host in place, because widgets and menus are placed
        // while the components are created.
        restart();
        QCOMPARE(warnings.messages.size(), 10); // the known bad descriptions
        QCOMPARE(AbstractComponent::mainWindow(), &host.window);
        QCOMPARE(AbstractComponent::componentHostWidget(), &host.window);
        // Merged before Quit, a separator, and a new menu whose last item is another
        // component's action, resolved once every description was read.
        QCOMPARE(actionTexts(host.file), (QStringList {"Poke", "-", "Quit"}));
        // Asks without creating, so a menu found here was made by the framework while it placed
        // the description.
        QMenu* tools = host.menu(QStringLiteral("toolsMenu"), QString(), false);
        QVERIFY(tools);
        QCOMPARE(tools->title(), QStringLiteral("Tools"));
        QCOMPARE(actionTexts(tools), (QStringList {"Toggle", "Later", "-"}));
        QCOMPARE(a()->fetchMenu(QStringLiteral("CompA.toolsMenu")), tools);
        QCOMPARE(a()->fetchMenu(QStringLiteral("CompA.fileMenu")), host.file);
        QCOMPARE(host.docked.size(), 1);
        QCOMPARE(host.docked.first().first, QStringLiteral("left"));
        QCOMPARE(host.docked.first().second, &a()->panel);
        // Taken before the shutdown, since a() returns null afterwards. Only the address is used
        // from then on.
        QWidget* panel = &a()->panel;
        f->destroyAllComponents();
        QCOMPARE(host.removed, QList<QWidget*> {panel});
        // The component's actions went with it.
        QCOMPARE(actionTexts(host.file), (QStringList {"-", "Quit"}));
        // The host is a local object, so it must be withdrawn before it goes out of scope and a
        // later start reaches for it.
        Zef::MainWindowHost::setHost(nullptr);
        QCOMPARE(AbstractComponent::mainWindow(), nullptr);
    }

    void activationAndDependencies()
    {
        ZefTest::WarningCollector quiet(true);
        LoggingComponent* ca = a();
        LoggingComponent* cb = comp("CompB");
        eventLog().clear();
        ca->setActive(true);
        // Activating an active component does nothing: the log below has one pair of activation
        // hooks, not two.
        ca->setActive(true);
        QVERIFY(ca->isActive());
        ca->setActive(false);
        QCOMPARE(eventLog(),
            (QStringList {
                "A:aboutToActivate", "A:justActivated", "A:aboutToDeactivate", "A:justDeactivated"}));
        QCOMPARE(NoteExtender::events, (QStringList {"init:blue", "show", "hide"}));

        AbstractComponent::addDependency(cb, ca);
        // A repeated dependency, a null one and one on itself are all ignored, so each list below
        // has a single entry.
        AbstractComponent::addDependency(cb, ca);
        AbstractComponent::addDependency(cb, nullptr);
        AbstractComponent::addDependency(cb, cb);
        QCOMPARE(cb->dependencies(), QList<AbstractComponent*> {ca});
        QCOMPARE(ca->dependents(), QList<AbstractComponent*> {cb});
        QCOMPARE(ca->dependentLog, QList<AbstractComponent*> {cb});
        QCOMPARE(cb->dependingLog, QList<AbstractComponent*> {ca});
        // The component that goes away is taken out of its partner's lists and the partner is told
        // through the unregister hook. ca dangles from here on.
        f->destroyComponent(QStringLiteral("CompA"));
        QVERIFY(cb->dependencies().isEmpty());
        QVERIFY(cb->dependingLog.isEmpty());
    }

    void componentsComingAndGoingLater()
    {
        ZefTest::WarningCollector quiet(true);
        f->registerComponentInfo(
            QStringLiteral("LateComp"), &LateComp::CreateInstance, &LateComp::staticMetaObject);
        // The spies are attached before the creation and see only what follows, so a count of one
        // means one signal for this component.
        QSignalSpy created(f, &ComponentFactory::componentCreated);
        QSignalSpy destroyed(f, &ComponentFactory::componentDestroyed);
        eventLog().clear();
        AbstractComponent* late = f->createComponent(QStringLiteral("LateComp"));
        QVERIFY(late);
        // A component created after start-up goes through all three phases at once, without
        // waiting for others. Those already running learn of it through componentCreated().
        QCOMPARE(eventLog(), (QStringList {"L:created", "L:initializeComponent", "L:creationAnnounced"}));
        QCOMPARE(a()->others, QList<AbstractComponent*> {late});
        QCOMPARE(created.count(), 1);
        QCOMPARE(f->components().last(), late);

        // Turns null when the object is deleted. The check right after destroyComponent() shows
        // that deletion happens within the call and is not put off to the event loop.
        QPointer<AbstractComponent> guard(late);
        eventLog().clear();
        f->destroyComponent(QStringLiteral("LateComp"));
        QVERIFY(!guard);
        // No "destructionAnnounced" here, unlike in destroyAllComponents(): that hook belongs to
        // the shutdown of the whole set. When a single component goes, the others are told through
        // componentDestroyed() instead.
        QCOMPARE(eventLog(), (QStringList {"L:aboutToFinalize", "L:finalizeComponent", "L:deleted"}));
        QCOMPARE(a()->gone, QList<AbstractComponent*> {late});
        QCOMPARE(comp("CompB")->gone, QList<AbstractComponent*> {late});
        QCOMPARE(destroyed.count(), 1);
        QCOMPARE(f->findComponent(QStringLiteral("LateComp")), nullptr);
    }
};

QTEST_MAIN(TestZefComponents)
#include "tst_zefcomponents.moc"
