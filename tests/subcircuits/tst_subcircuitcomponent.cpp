// The subcircuit component over the real circuit model, dictionary and services: the
// library folder, registration, element creation, the symbol loader and the
// library's context-menu actions.
#include "CSubCircuitComponent.h"
#include "CProjectManager.h"
#include "SubCircuitItemColor.h"
#include "SubcircuitFixtures.h"

#include <ICircuit.h>
#include <IElementDescDict.h>
#include <IProject.h>
#include <Zef/Prompts.h>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>

using namespace SubcircuitFixtures;

namespace
{
// An installation root of its own (the shipped data linked in), with a library.
class Library
{
public:
    QTemporaryDir root;
    std::unique_ptr<ZefTest::ComponentSession> session;

    QString folder() const { return root.path() + QStringLiteral("/SubCircuits"); }

    explicit Library(const QList<QPair<QString, QByteArray>>& files = {})
    {
        static bool registered = false;
        if (!registered) {
            registered = true;
            // The project object comes first among the project parts.
            Zef::ComponentFactory::instance()->registerComponentInfo(QStringLiteral("CProjectManagerComponent"),
                                                                     &CProjectManagerComponent::CreateInstance,
                                                                     &CProjectManagerComponent::staticMetaObject);
            registerComponents();
            Zef::ComponentFactory::instance()->registerComponentInfo(QStringLiteral("CSubCircuitComponent"),
                                                                     &CSubCircuitComponent::CreateInstance,
                                                                     &CSubCircuitComponent::staticMetaObject);
        }
        QFile::link(QStringLiteral(TARVEL_SOURCE_DIR "/data"), root.path() + QStringLiteral("/data"));
        for (const auto& f : files)
            ZefTest::writeFile(folder(), f.first, f.second);
        session.reset(new ZefTest::ComponentSession(root.path()));
    }
    ~Library()
    {
        Zef::Prompts::setResponder(nullptr);
        Session::flush();
        session.reset();
        Session::flush();
    }

    CSubCircuitComponent* component() const { return CSubCircuitComponent::instance(); }
    CCircuitSolver* solver() const { return CCircuitSolverComponent::instance()->circuitSolver(); }
    CElementDescDictComponent* dict() const { return CElementDescDictComponent::instance(); }
    IXmlUtils* xml() const { return Zef::findFirstObject<IXmlUtils>("com.halvorix.IXmlUtils/1.0"); }
    CProjectManager* project() const { return CProjectManagerComponent::instance()->projectManager(); }
    // A subcircuit file added to the library and registered.
    QString add(const Document& doc, const QString& name) const
    {
        const QString path = doc.save(folder(), name, xml());
        component()->registerDescFromFile(path);
        return path;
    }
    // The entries the component adds over an explorer row.
    QStringList menuOver(const QString& name, QMenu& menu) const
    {
        QMetaObject::invokeMethod(component(), "slotElementRightClicked", Q_ARG(QString, name), Q_ARG(QMenu*, &menu));
        QStringList texts;
        for (QAction* a : menu.actions())
            texts << a->text();
        return texts;
    }
    QAction* entry(QMenu& menu, const QString& prefix) const
    {
        for (QAction* a : menu.actions())
            if (a->text().startsWith(prefix))
                return a;
        return nullptr;
    }
};

// Three ports over two resistors, with a given second port colour.
Document threePorts(const QString& secondColor = QStringLiteral("#ff0000"))
{
    Document doc;
    doc.elements = {Element(QStringLiteral("resistor.ece"), 0, QStringLiteral("R1")),
                    Element(QStringLiteral("resistor.ece"), 1, QStringLiteral("R2"))};
    doc.nodes = {Node{QStringLiteral("mid"), {{0, QStringLiteral("n")}, {1, QStringLiteral("p")}}}};
    doc.ports = {Port(QStringLiteral("in"), QStringLiteral("e"), 0, QStringLiteral("R1_p"), 12.5, -7),
                 Port(QStringLiteral("out"), QStringLiteral("e"), 1, QStringLiteral("R2_n"), 30, 0),
                 Port(QStringLiteral("gnd"), QStringLiteral("e"), 7, QStringLiteral("R9_n"), 0, 20)};
    doc.ports[1].color = secondColor;
    doc.ports[2].color = QString();
    return doc;
}

QStringList subcircuitNames(IElementDescDict* dict)
{
    QStringList names;
    for (int i = 0; i < dict->descCount(); ++i)
        if (dict->desc(i)->type() == 5)
            names << dict->desc(i)->name();
    return names;
}
} // namespace

class TestSubCircuitComponent : public QObject
{
    Q_OBJECT

private slots:
    void startUpRegistersLibraryInNameOrder()
    {
        Library lib({{QStringLiteral("b.subckt"), threePorts().toXml(nullptr)},
                     {QStringLiteral("A.subckt"), threePorts().toXml(nullptr)},
                     {QStringLiteral("C.SUBCKT"), threePorts().toXml(nullptr)},
                     {QStringLiteral("readme.txt"), "text"}});
        QCOMPARE(subcircuitNames(lib.dict()), (QStringList{"A.subckt", "b.subckt"}));
        QVERIFY(lib.component()->descOfFile(lib.folder() + QStringLiteral("/A.subckt")));
        QCOMPARE(lib.component()->descOfFile(lib.folder() + QStringLiteral("/A.subckt"))->name(),
                 QStringLiteral("A.subckt"));
    }

    void fetchObjectAndColourAndFolder()
    {
        Library lib;
        CSubCircuitComponent* c = lib.component();
        QVERIFY(c);
        QCOMPARE(CSubCircuitComponent::instance(), c);
        QCOMPARE(c->fetchObject(QStringLiteral("CSubCircuitComponent.controller")), static_cast<QObject*>(c));
        QCOMPARE(c->fetchObject(QStringLiteral("controller")), static_cast<QObject*>(c));
        QCOMPARE(c->fetchObject(QStringLiteral("controller.x")), static_cast<QObject*>(nullptr));
        QCOMPARE(c->fetchWidget(QStringLiteral("controller")), static_cast<QWidget*>(nullptr));

        QCOMPARE(c->subCircuitItemColor(), QColor(Qt::cyan));
        QVERIFY(c->setProperty("SubCircuitItemColorName", QStringLiteral("red")));
        QCOMPARE(c->subCircuitItemColorName(), QStringLiteral("#ff0000"));
        QCOMPARE(subCircuitItemColor(), QColor(Qt::red));
        c->setSubCircuitItemColorName(QStringLiteral("cyan"));

        QVERIFY(QDir(lib.folder()).removeRecursively());
        QCOMPARE(c->subCircuitsDirectory(), lib.folder());
        QVERIFY(QDir(lib.folder()).exists());
    }

    void createElementPorts()
    {
        Library lib;
        lib.add(threePorts(), QStringLiteral("amp.subckt"));
        ICircuitElement* made = lib.solver()->createElement(QStringLiteral("amp.subckt"));
        QVERIFY(made);
        std::unique_ptr<QObject> owner(made->containerObject());
        QCOMPARE(owner->parent(), static_cast<QObject*>(nullptr));
        CSubCircuit* e = CSubCircuit::fromElement(made);
        QVERIFY(e);
        QCOMPARE(e->portCount(), 3);
        QCOMPARE((QStringList{e->port(0)->name, e->port(1)->name, e->port(2)->name}), (QStringList{"in", "out", "gnd"}));
        QCOMPARE(e->port(0)->position, QPointF(12.5, -7));
        QCOMPARE(e->port(0)->unflippedPosition, QPointF(12.5, -7));
        QCOMPARE(e->port(1)->color, QColor(Qt::red));
        QVERIFY(!e->port(2)->color.isValid());
        QVERIFY(e->port(0)->isBound());
        QVERIFY(e->port(1)->isBound());
        // "gnd" names an element the file does not hold.
        QVERIFY(!e->port(2)->internalElement);
        QCOMPARE(e->port(2)->nodesPropertyIndex, -1);
        QCOMPARE(e->elementFactory(), static_cast<ICircuitElementFactory*>(lib.component()));

        QVERIFY(!lib.component()->deleteElement(made));
        QCOMPARE(e->portCount(), 3);
        QVERIFY(!lib.component()->createElement(QStringLiteral("none.subckt")));
    }

    // A broken file still registers; its element has no ports.
    void brokenFileGivesElementWithoutPorts()
    {
        Library lib({{QStringLiteral("broken.subckt"), "<SubCircuit><CircuitInfo"}});
        QVERIFY(lib.dict()->desc(QStringLiteral("broken.subckt")));
        std::unique_ptr<QObject> owner;
        ICircuitElement* made = lib.solver()->createElement(QStringLiteral("broken.subckt"));
        QVERIFY(made);
        owner.reset(made->containerObject());
        QCOMPARE(CSubCircuit::fromElement(made)->portCount(), 0);
    }

    void symbolIsANewObject()
    {
        Library lib;
        Document doc = threePorts();
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        doc.setPicture(image);
        lib.add(doc, QStringLiteral("amp.subckt"));
        IElementDesc* desc = lib.dict()->desc(QStringLiteral("amp.subckt"));
        ICircuitElementSymbol* sym = lib.component()->symbol(desc);
        QVERIFY(sym);
        QVERIFY(static_cast<void*>(sym) != static_cast<void*>(lib.component()->descOfFile(lib.folder() + "/amp.subckt")));
        QCOMPARE(sym->pixmap().toImage(), lib.component()->descOfFile(lib.folder() + "/amp.subckt")->pixmap().toImage());
        QCOMPARE(sym->hotspot(), QPointF(0, 0));
        QVERIFY(sym->destroySelf());
        QVERIFY(lib.dict()->desc(QStringLiteral("amp.subckt")));
        QVERIFY(!lib.component()->symbol(lib.dict()->desc(QStringLiteral("resistor.ece"))));
        QVERIFY(!lib.component()->symbol(nullptr));
    }

    // A file changed on disk is read again: elements made later follow it.
    void changedFileIsReloaded()
    {
        Library lib;
        const QString path = lib.add(threePorts(), QStringLiteral("amp.subckt"));
        CSubCircuitDesc* desc = lib.component()->descOfFile(path);
        QCOMPARE(desc->requiredNodeNames().size(), 3);
        Document two = threePorts();
        two.ports.removeLast();
        QFile::remove(path);
        two.save(lib.folder(), QStringLiteral("amp.subckt"), lib.xml());
        QTRY_COMPARE(desc->requiredNodeNames().size(), 2);
        QCOMPARE(lib.dict()->desc(QStringLiteral("amp.subckt")), static_cast<IElementDesc*>(desc));
        // Still watched after the replacement.
        two.ports.removeLast();
        QFile::remove(path);
        two.save(lib.folder(), QStringLiteral("amp.subckt"), lib.xml());
        QTRY_COMPARE(desc->requiredNodeNames().size(), 1);
    }

    void menuEntries()
    {
        Library lib;
        lib.add(threePorts(), QStringLiteral("amp.subckt"));
        QMenu ordinary;
        QVERIFY(lib.menuOver(QStringLiteral("resistor.ece"), ordinary).isEmpty());
        QMenu menu;
        QCOMPARE(lib.menuOver(QStringLiteral("amp.subckt"), menu),
                 (QStringList{"Edit amp.subckt", "Open amp.subckt - internal circuit", "Remove amp.subckt"}));
        QVERIFY(lib.entry(menu, QStringLiteral("Remove"))->isEnabled());

        std::unique_ptr<QObject> r(lib.solver()->createElement(QStringLiteral("resistor.ece"))->containerObject());
        lib.solver()->circuit()->addElement(qobject_cast<ICircuitElement*>(r.release()));
        QMenu busy;
        lib.menuOver(QStringLiteral("amp.subckt"), busy);
        QVERIFY(!lib.entry(busy, QStringLiteral("Remove"))->isEnabled());
        lib.solver()->circuit()->clearCircuit();
    }

    void removeAnswers()
    {
        Library lib;
        const QString path = lib.add(threePorts(), QStringLiteral("amp.subckt"));
        ZefTest::ScriptedResponder answers;
        Zef::Prompts::setResponder(&answers);

        QMenu menu;
        lib.menuOver(QStringLiteral("amp.subckt"), menu);
        answers.buttons = {QMessageBox::No};
        lib.entry(menu, QStringLiteral("Remove"))->trigger();
        QCOMPARE(answers.titles(), (QStringList{"Remove confirmation"}));
        QVERIFY(answers.shown.first().text.startsWith(QStringLiteral("Are you sure you want to delete amp.subckt from")));
        QVERIFY(QFile::exists(path));
        QVERIFY(lib.dict()->desc(QStringLiteral("amp.subckt")));

        // An element of the type outlives its removal.
        ICircuitElement* placed = lib.solver()->createElement(QStringLiteral("amp.subckt"));
        QVERIFY(placed);
        IElementDesc* old = lib.dict()->desc(QStringLiteral("amp.subckt"));
        QSignalSpy gone(lib.dict(), SIGNAL(descUnregistered(IElementDesc*)));
        answers.buttons = {QMessageBox::Yes};
        lib.entry(menu, QStringLiteral("Remove"))->trigger();
        QVERIFY(!QFile::exists(path));
        QCOMPARE(gone.count(), 1);
        QVERIFY(!lib.dict()->desc(QStringLiteral("amp.subckt")));
        QVERIFY(!lib.component()->descOfFile(path));
        QCOMPARE(placed->elementDesc(), old);
        QCOMPARE(placed->elementDesc()->name(), QStringLiteral("amp.subckt"));
        lib.solver()->circuit()->addElement(placed);
        lib.solver()->circuit()->clearCircuit();

        // Saved again under the same name: a fresh description.
        lib.add(threePorts(), QStringLiteral("amp.subckt"));
        QVERIFY(lib.dict()->desc(QStringLiteral("amp.subckt")));
        QVERIFY(lib.dict()->desc(QStringLiteral("amp.subckt")) != old);
    }

    void failedRemovalKeepsAll()
    {
        Library lib;
        const QString path = lib.add(threePorts(), QStringLiteral("amp.subckt"));
        ZefTest::ScriptedResponder answers;
        Zef::Prompts::setResponder(&answers);
        QMenu menu;
        lib.menuOver(QStringLiteral("amp.subckt"), menu);
        answers.buttons = {QMessageBox::Yes};
        const QString result = ZefTest::inChild([&]() {
            QFile::setPermissions(lib.folder(), QFile::ReadOwner | QFile::ExeOwner);
            lib.entry(menu, QStringLiteral("Remove"))->trigger();
            QFile::setPermissions(lib.folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            return QStringLiteral("%1 %2 %3 %4")
                .arg(QFile::exists(path))
                .arg(lib.dict()->desc(QStringLiteral("amp.subckt")) != nullptr)
                .arg(lib.component()->descOfFile(path) != nullptr)
                .arg(answers.titles().join(QLatin1Char('|')));
        });
        QCOMPARE(result, QStringLiteral("1 1 1 Remove confirmation|Remove confirmation"));
    }

    void openInternalCircuit()
    {
        Library lib;
        // The internal project: the current project saved to a file.
        const QString saved = lib.root.path() + QStringLiteral("/inner.trvproj");
        QVERIFY(lib.project()->saveProjectToFile(saved));

        Document doc = threePorts();
        doc.project = ZefTest::readFile(saved);
        lib.add(doc, QStringLiteral("amp.subckt"));
        lib.add(threePorts(), QStringLiteral("bare.subckt"));
        ZefTest::ScriptedResponder answers;
        Zef::Prompts::setResponder(&answers);

        QMenu bare;
        lib.menuOver(QStringLiteral("bare.subckt"), bare);
        lib.entry(bare, QStringLiteral("Open"))->trigger();
        QCOMPARE(answers.titles().size(), 1);
        QVERIFY(!QFile::exists(lib.folder() + QStringLiteral("/tmp.trvproj")));
        QCOMPARE(lib.project()->currentProjectFileName(), QString());

        // A modified project asks first; Cancel stops.
        lib.project()->setProjectModified(true);
        QMenu menu;
        lib.menuOver(QStringLiteral("amp.subckt"), menu);
        answers.buttons = {QMessageBox::Cancel};
        lib.entry(menu, QStringLiteral("Open"))->trigger();
        QCOMPARE(answers.titles().size(), 2);
        QVERIFY(!QFile::exists(lib.folder() + QStringLiteral("/tmp.trvproj")));

        answers.buttons = {QMessageBox::No};
        lib.entry(menu, QStringLiteral("Open"))->trigger();
        QVERIFY(QFile::exists(lib.folder() + QStringLiteral("/tmp.trvproj")));
        QCOMPARE(QFileInfo(lib.project()->currentProjectFileName()).fileName(), QStringLiteral("tmp.trvproj"));
        QCOMPARE(ZefTest::readFile(lib.folder() + QStringLiteral("/tmp.trvproj")), doc.project);
        QVERIFY(!lib.project()->isModified());
        lib.project()->closeProject();
    }
};

QTEST_MAIN(TestSubCircuitComponent)
#include "tst_subcircuitcomponent.moc"
