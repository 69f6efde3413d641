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
#include <QElapsedTimer>
#include <QMenu>
#include <QSignalSpy>

#include <cstdio>
#include <functional>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

using namespace SubcircuitFixtures;

namespace
{
// An installation root of its own (the shipped data linked in), with a library.
class Library
{
public:
    // Declared before session, so the folder on disk outlives the components when members are
    // destroyed in reverse order.
    QTemporaryDir root;
    // Filled as the last step of the constructor, because the components look at the library
    // folder when they start.
    std::unique_ptr<ZefTest::ComponentSession> session;

    QString folder() const { return root.path() + QStringLiteral("/SubCircuits"); }

    // prepare runs on the folder before the components start.
    explicit Library(const QList<QPair<QString, QByteArray>>& files = {},
                     const std::function<void(const QString&)>& prepare = nullptr)
    {
        // The component factory is shared by the whole process while each test builds its own
        // Library, so the classes are registered on the first construction only. The order inside
        // the block is part of the set-up: the project manager, then the fixtures' parts, then the
        // subcircuit component.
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
        // These files are on disk before the session starts, so they go through the start-up scan.
        // Files from add() arrive later and are registered by hand.
        for (const auto& f : files)
            ZefTest::writeFile(folder(), f.first, f.second);
        // Needed when files is empty: prepare creates links, pipes and raw files in this folder
        // and expects it to be there.
        QDir().mkpath(folder());
        if (prepare)
            prepare(folder());
        session.reset(new ZefTest::ComponentSession(root.path()));
    }
    ~Library()
    {
        // The responder is shared by the whole process and tests point it at a local object, so it
        // is detached before the teardown below can ask anything.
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
        // Saves first and then registers directly, so a test need not wait for the component to
        // notice the new file by itself. The returned path is the key that descOfFile() takes.
        const QString path = doc.save(folder(), name, xml());
        component()->registerDescFromFile(path);
        return path;
    }
    // The entries the component adds over an explorer row.
    QStringList menuOver(const QString& name, QMenu& menu) const
    {
        // Called by name through the meta-object system, so the string must follow the slot's name
        // and signature. The call is direct within one thread, so the menu is already filled when
        // its actions are read below.
        QMetaObject::invokeMethod(component(), "slotElementRightClicked", Q_ARG(QString, name), Q_ARG(QMenu*, &menu));
        QStringList texts;
        for (QAction* a : menu.actions())
            texts << a->text();
        return texts;
    }
    // Looks an entry up by the start of its text, because the rest holds the file name. Callers
    // use the result at once, so the prefix has to be one the menu offers.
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
    // Elements get indexes 0 and 1, which the node and the ports refer to. R1's "n" and R2's "p"
    // meet in "mid", leaving R1's "p" and R2's "n" for the first two ports.
    doc.elements = {Element(QStringLiteral("resistor.ece"), 0, QStringLiteral("R1")),
                    Element(QStringLiteral("resistor.ece"), 1, QStringLiteral("R2"))};
    doc.nodes = {Node{QStringLiteral("mid"), {{0, QStringLiteral("n")}, {1, QStringLiteral("p")}}}};
    // Only elements 0 and 1 exist, so the third port's index 7 leaves it unbound on purpose;
    // createElementPorts() checks that case. The second port's x of 30 lies outside the drawn box
    // and is moved to 25 when an element is made.
    doc.ports = {Port(QStringLiteral("in"), QStringLiteral("e"), 0, QStringLiteral("R1_p"), 12.5, -7),
                 Port(QStringLiteral("out"), QStringLiteral("e"), 1, QStringLiteral("R2_n"), 30, 0),
                 Port(QStringLiteral("gnd"), QStringLiteral("e"), 7, QStringLiteral("R9_n"), 0, 20)};
    doc.ports[1].color = secondColor;
    // An empty colour must come out as an invalid QColor, not as some default colour.
    doc.ports[2].color = QString();
    return doc;
}

// A chain of levels: lvl0 holds two resistors, every higher level ten of the one below.
QList<QPair<QString, QByteArray>> levels(int top)
{
    // The nested total grows about tenfold per level, and each nested subcircuit counts as an
    // element too. lvl0 holds 2, lvl1 10 x (1 + 2) = 30, lvl2 10 x (1 + 30) = 310, lvl3 3,110,
    // lvl4 31,110 and lvl5 311,110. elementLimit() relies on the figures for lvl2 and lvl5.
    QList<QPair<QString, QByteArray>> files;
    for (int level = 0; level <= top; ++level) {
        Document doc;
        const int count = level == 0 ? 2 : 10;
        const QString type = level == 0 ? QStringLiteral("resistor.ece") : QStringLiteral("lvl%1.subckt").arg(level - 1);
        for (int i = 0; i < count; ++i)
            doc.elements << Element(type, i, QStringLiteral("E%1").arg(i));
        // No XML service is passed, because these files are built before a Library, and with it
        // any session, exists.
        files << qMakePair(QStringLiteral("lvl%1.subckt").arg(level), doc.toXml(nullptr));
    }
    return files;
}

// The process's resident memory, in kB (0 where /proc is not there).
qint64 residentKb()
{
    // A line such as "VmRSS:   5120 kB" loses its six-character label, is trimmed and split at the
    // space, which gives 5120.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Time and peak memory of one refusal: the peak is reset first, so the figure is
// what the refusal itself took above the memory held before it.
class RefusalCost
{
public:
    RefusalCost()
    {
        // Linux takes "5" written here as a request to set the peak resident size back to the
        // current one. The write is flushed at the latest when this QFile goes out of scope at the
        // end of the constructor, before the measured action. Where the file cannot be opened,
        // peakKb() still includes earlier peaks of the process.
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
        // The base is the memory held now (VmRSS), while peakKb() later reads the high-water mark
        // (VmHWM). With a base of 50,000 kB and a peak of 58,000 kB the action is charged 8,000
        // kB.
        m_base = ZefTest::statusKb("VmRSS:");
        m_timer.start();
    }
    // The timer is never stopped, so each call gives the time since construction. Read it right
    // after the action to get the cost of that action alone.
    qint64 ms() const { return m_timer.elapsed(); }
    qint64 peakKb() const { return ZefTest::statusKb("VmHWM:") - m_base; }
    void print(const char* what, const QString& kind) const
    {
        std::printf("%s %-24s refused in %5lld ms, peak memory %+7lld kB\n", what, qPrintable(kind), ms(), peakKb());
        // stdout may be buffered; flushing puts the figures out before a later check ends the
        // test.
        std::fflush(stdout);
    }

private:
    QElapsedTimer m_timer;
    qint64 m_base = 0;
};

// Names keep the dictionary's index order, so comparing the result with a list checks the order as
// well as the content.
QStringList subcircuitNames(IElementDescDict* dict)
{
    QStringList names;
    for (int i = 0; i < dict->descCount(); ++i)
        if (dict->desc(i)->type() == 5)
            names << dict->desc(i)->name();
    return names;
}
} // namespace

// Each test function builds its own Library, and so its own root folder and session; nothing in a
// library folder carries over. A failed QVERIFY or QCOMPARE returns from the function it stands
// in, and the Library destructor still shuts the session down.
class TestSubCircuitComponent : public QObject
{
    Q_OBJECT

private slots:
    void startUpRegistersLibraryInNameOrder()
    {
        // The files are listed out of order, so the expected order cannot come from the order of
        // creation. Only the lower-case ".subckt" ending counts: "C.SUBCKT" gives no type although
        // its content is valid.
        Library lib({{QStringLiteral("b.subckt"), threePorts().toXml(nullptr)},
                     {QStringLiteral("A.subckt"), threePorts().toXml(nullptr)},
                     {QStringLiteral("C.SUBCKT"), threePorts().toXml(nullptr)},
                     {QStringLiteral("readme.txt"), "text"}});
        QCOMPARE(subcircuitNames(lib.dict()), (QStringList{"A.subckt", "b.subckt"}));
        QVERIFY(lib.component()->descOfFile(lib.folder() + QStringLiteral("/A.subckt")));
        QCOMPARE(lib.component()->descOfFile(lib.folder() + QStringLiteral("/A.subckt"))->name(),
                 QStringLiteral("A.subckt"));
    }

    // A file whose name is not valid UTF-8 is never silently missing: it is a type the
    // program can read (a locale that takes every byte) or a log line names it.
    void oddFileNameIsNamed()
    {
        // Collecting starts before the Library is built, because the line about the name is logged
        // during start-up.
        ZefTest::WarningCollector log(true);
        Library lib({}, [](const QString& folder) {
            // The bytes 0xff and 0xfe occur in no valid UTF-8 text. The name is put together as
            // raw bytes and opened with fopen(), since passing it through a QString could change
            // those bytes.
            const QByteArray raw = QFile::encodeName(folder) + "/bad\xff\xfe.subckt";
            const QByteArray bytes = threePorts().toXml(nullptr);
            FILE* f = std::fopen(raw.constData(), "wb");
            // On failure QVERIFY leaves only the lambda, with a plain return, which is why the
            // prepare callbacks return nothing.
            QVERIFY(f);
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
            std::fclose(f);
        });
        const QStringList types = subcircuitNames(lib.dict());
        // The log shows the unreadable bytes in percent form, so the line itself stays valid text.
        const QStringList lines = log.matching({QStringLiteral("bad%FF%FE.subckt"), QStringLiteral("not valid UTF-8")});
        if (types.isEmpty()) {
            QCOMPARE(lines.size(), 1);
        } else {
            QCOMPARE(types.size(), 1);
            QVERIFY(lines.isEmpty());
            // Making an element proves that the name in the dictionary leads back to the file on
            // disk. The container object owns the whole element, so holding it in a unique_ptr is
            // enough to free it.
            std::unique_ptr<QObject> made(lib.solver()->createElement(types.first())->containerObject());
            QCOMPARE(CSubCircuit::fromElement(qobject_cast<ICircuitElement*>(made.get()))->portCount(), 3);
        }
    }

    void fetchObjectAndColourAndFolder()
    {
        Library lib;
        CSubCircuitComponent* c = lib.component();
        QVERIFY(c);
        QCOMPARE(CSubCircuitComponent::instance(), c);
        QCOMPARE(c->fetchObject(QStringLiteral("CSubCircuitComponent.controller")), static_cast<QObject*>(c));
        QCOMPARE(c->fetchObject(QStringLiteral("controller")), static_cast<QObject*>(c));
        // A name that goes on after "controller" matches nothing, so the lookup takes the whole
        // name and not a prefix.
        QCOMPARE(c->fetchObject(QStringLiteral("controller.x")), static_cast<QObject*>(nullptr));
        QCOMPARE(c->fetchWidget(QStringLiteral("controller")), static_cast<QWidget*>(nullptr));

        QCOMPARE(c->subCircuitItemColor(), QColor(Qt::cyan));
        // Set by name through the property system and read back in normalised form: "red" becomes
        // "#ff0000". The free function subCircuitItemColor() has to follow the component's value.
        QVERIFY(c->setProperty("SubCircuitItemColorName", QStringLiteral("red")));
        QCOMPARE(c->subCircuitItemColorName(), QStringLiteral("#ff0000"));
        QCOMPARE(subCircuitItemColor(), QColor(Qt::red));
        // Back to the default that the first colour check expects.
        c->setSubCircuitItemColorName(QStringLiteral("cyan"));

        QVERIFY(QDir(lib.folder()).removeRecursively());
        // Asking for the directory creates it again if it is gone, so this call has to come before
        // the check that the folder exists.
        QCOMPARE(c->subCircuitsDirectory(), lib.folder());
        QVERIFY(QDir(lib.folder()).exists());
    }

    void createElementPorts()
    {
        Library lib;
        lib.add(threePorts(), QStringLiteral("amp.subckt"));
        ICircuitElement* made = lib.solver()->createElement(QStringLiteral("amp.subckt"));
        QVERIFY(made);
        // The new element has no parent, so the caller owns it and must free it through its
        // container object.
        std::unique_ptr<QObject> owner(made->containerObject());
        QCOMPARE(owner->parent(), static_cast<QObject*>(nullptr));
        CSubCircuit* e = CSubCircuit::fromElement(made);
        QVERIFY(e);
        QCOMPARE(e->portCount(), 3);
        QCOMPARE((QStringList{e->port(0)->name, e->port(1)->name, e->port(2)->name}), (QStringList{"in", "out", "gnd"}));
        QCOMPARE(e->port(0)->position, QPointF(12.5, -7));
        // A freshly made element is not flipped, so both positions agree with the one in the file.
        QCOMPARE(e->port(0)->unflippedPosition, QPointF(12.5, -7));
        QCOMPARE(e->port(1)->color, QColor(Qt::red));
        QVERIFY(!e->port(2)->color.isValid());
        QVERIFY(e->port(0)->isBound());
        QVERIFY(e->port(1)->isBound());
        // "gnd" names an element the file does not hold.
        QVERIFY(!e->port(2)->internalElement);
        // An unbound port has a null internal element and the property index -1. The element is
        // still made, so one port that leads nowhere does not make a file unusable.
        QCOMPARE(e->port(2)->nodesPropertyIndex, -1);
        QCOMPARE(e->elementFactory(), static_cast<ICircuitElementFactory*>(lib.component()));

        // The component declines to delete the element and leaves it whole; owner still frees it
        // at the end of the test.
        QVERIFY(!lib.component()->deleteElement(made));
        QCOMPARE(e->portCount(), 3);
        QVERIFY(!lib.component()->createElement(QStringLiteral("none.subckt")));
    }


    // Every kind of library entry: a usable one is placed; one that cannot be used keeps
    // its row, logs one line with the reason, says it in the row's tool tip, refuses
    // placing and editing with it.
    void libraryFileCases_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem"); // empty: usable
        QTest::newRow("good") << "good" << "";
        // Finite positions are accepted however large they are, and the port is moved to the edge
        // of the box. Only nan and infinity make a file unusable.
        QTest::newRow("far ports") << "far" << "";
        QTest::newRow("port at nan") << "nan" << "not a finite position";
        QTest::newRow("port at inf") << "inf" << "not a finite position";
        QTest::newRow("truncated") << "truncated" << "not a readable subcircuit file";
        QTest::newRow("empty") << "empty" << "the file is empty";
        QTest::newRow("100,000 levels") << "deep" << "not a readable subcircuit file";
        QTest::newRow("huge picture") << "picture" << "its picture is 100000 x 4 pixels";
        QTest::newRow("other document") << "other" << "no subcircuit in it";
        // A link that leads out of the library folder is allowed as long as its target is a
        // regular, readable subcircuit file.
        QTest::newRow("link to an outside file") << "linkOut" << "";
        QTest::newRow("link to a text file") << "linkText" << "not a readable subcircuit file";
        QTest::newRow("link to a device") << "linkDevice" << "not a regular file";
        QTest::newRow("dangling link") << "linkDangling" << "a link to nothing";
        QTest::newRow("folder") << "folder" << "not a regular file";
        QTest::newRow("pipe") << "pipe" << "not a regular file";
    }

    void libraryFileCases()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        const QString entry = QStringLiteral("case.subckt");
        QTemporaryDir outside;
        Document doc = threePorts();
        // Stays empty for "empty", and for the kinds whose entry is not made from these bytes: the
        // folder, the pipe and the links other than "linkOut".
        QByteArray bytes;
        if (kind == QLatin1String("good") || kind == QLatin1String("linkOut"))
            bytes = doc.toXml(nullptr);
        else if (kind == QLatin1String("far")) {
            // Still finite, but so near the largest double (about 1.8e308) that doubling it
            // overflows. Arithmetic done on the position before it is limited to the box would
            // show up here.
            doc.ports[0].x = 1e308;
            doc.ports[0].y = -1e308;
            doc.ports[1].x = -1e9;
            bytes = doc.toXml(nullptr);
        } else if (kind == QLatin1String("nan")) {
            // The nan goes into an x and the infinity below into a y of another port, so both
            // coordinates and more than the first port are checked.
            doc.ports[1].x = std::numeric_limits<double>::quiet_NaN();
            bytes = doc.toXml(nullptr);
        } else if (kind == QLatin1String("inf")) {
            doc.ports[2].y = std::numeric_limits<double>::infinity();
            bytes = doc.toXml(nullptr);
        } else if (kind == QLatin1String("truncated"))
            bytes = doc.toXml(nullptr).left(200);
        else if (kind == QLatin1String("deep"))
            bytes = "<SubCircuit>" + QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000)
                    + "</SubCircuit>";
        else if (kind == QLatin1String("picture")) {
            doc.pixmap = true;
            doc.pixmapWidth = 100000;
            doc.pixmapHeight = 4;
            bytes = doc.toXml(nullptr);
        } else if (kind == QLatin1String("other"))
            bytes = "<TarvelGUIProject/>";
        const bool link = kind.startsWith(QLatin1String("link"));
        // The last branch serves "linkOut"; kinds that are not links never use the target.
        // "gone.subckt" is never written, which makes the dangling link, and /dev/zero has no end,
        // so reading it to the end would never finish.
        const QString target = kind == QLatin1String("linkDevice")     ? QStringLiteral("/dev/zero")
                               : kind == QLatin1String("linkText")     ? outside.path() + QStringLiteral("/notes.txt")
                               : kind == QLatin1String("linkDangling") ? outside.path() + QStringLiteral("/gone.subckt")
                                                                       : outside.path() + QStringLiteral("/secret.subckt");
        ZefTest::writeFile(outside.path(), QStringLiteral("secret.subckt"), bytes);
        ZefTest::writeFile(outside.path(), QStringLiteral("notes.txt"), "plain text\n");

        // Collecting starts before the components do, so the count of one line further down covers
        // start-up as well as the attempt to place the entry.
        ZefTest::WarningCollector log(true);
        // The entry is made before start-up, so every kind, including the pipe and the device,
        // meets the scan of the folder as well as the later actions.
        Library lib({}, [&](const QString& folder) {
            const QString path = folder + QLatin1Char('/') + entry;
            if (link)
                QVERIFY(QFile::link(target, path));
            else if (kind == QLatin1String("folder"))
                QVERIFY(QDir().mkpath(path));
            else if (kind == QLatin1String("pipe"))
                QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            else
                ZefTest::writeFile(folder, entry, bytes);
        });
        // Named after the entry, never after what a link points to.
        QCOMPARE(subcircuitNames(lib.dict()), QStringList{entry});
        IElementDesc* desc = lib.dict()->desc(entry);
        QVERIFY(desc);
        // Has to exist before createElement(), because a refusal raises a message that would
        // otherwise find no scripted answer.
        ZefTest::ScriptedResponder answers;
        ICircuitElement* made = lib.solver()->createElement(entry);
        // A refused entry gives a null element, so the container object is asked for only when
        // there is one.
        std::unique_ptr<QObject> owner(made ? made->containerObject() : nullptr);
        // Lets queued work run, so that a message delivered through the event loop is counted by
        // the checks below.
        QCoreApplication::processEvents();
        const QStringList lines = log.matching({entry, QStringLiteral("cannot be used")});

        if (problem.isEmpty()) {
            QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
            QVERIFY(!desc->dataStore().hasKey(QStringLiteral("ToolTip")));
            QVERIFY(made);
            CSubCircuit* e = CSubCircuit::fromElement(made);
            QCOMPARE(e->portCount(), 3);
            // Ports beyond the drawn box (50 x 50 around the centre, inside the 60 x 60
            // picture's blank margin) sit on its edge.
            const QPointF expected0 = kind == QLatin1String("far") ? QPointF(25, -25) : QPointF(12.5, -7);
            // Each axis is limited to -25..25 by itself. For "far", (1e308, -1e308) becomes (25,
            // -25) and (-1e9, 0) becomes (-25, 0). In an ordinary file the second port's 30
            // becomes 25, while (12.5, -7) is inside and stays.
            const QPointF expected1 = kind == QLatin1String("far") ? QPointF(-25, 0) : QPointF(25, 0);
            QCOMPARE(e->port(0)->position, expected0);
            QCOMPARE(e->port(1)->position, expected1);
            QVERIFY(answers.shown.isEmpty());
            return;
        }
        // Exactly one line, although the entry was met at start-up and again when placing was
        // tried.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(problem), qPrintable(lines.first()));
        QVERIFY(desc->dataStore().value(QStringLiteral("ToolTip")).toString().contains(problem));
        QVERIFY(!made);
        QCOMPARE(answers.titles(), QStringList{"Subcircuit Refused"});
        QVERIFY(answers.shown.first().text.startsWith(entry + QStringLiteral(" cannot be used: ")));
        QVERIFY(answers.shown.first().text.contains(problem));

        // Edit says why and opens nothing.
        QMenu menu;
        lib.menuOver(entry, menu);
        // trigger() runs the action to its end, so the message is already recorded on the next
        // line. The titles pile up in answers, which is why each check lists the earlier ones too.
        lib.entry(menu, QStringLiteral("Edit"))->trigger();
        QCOMPARE(answers.titles(), (QStringList{"Subcircuit Refused", "Edit Subcircuit"}));
        QVERIFY(answers.shown.last().text.contains(problem));

        // Open says why too, before anything waits on or reads a pipe or a device.
        const RefusalCost cost;
        lib.entry(menu, QStringLiteral("Open"))->trigger();
        cost.print("Open internal circuit:", kind);
        QCOMPARE(answers.titles(), (QStringList{"Subcircuit Refused", "Edit Subcircuit", "Open Internal Circuit"}));
        QVERIFY2(answers.shown.last().text.startsWith(entry + QStringLiteral(" cannot be opened: "))
                     && answers.shown.last().text.contains(problem),
                 qPrintable(answers.shown.last().text));
        // An empty name means that no project file was loaded: the refusal came before the current
        // project was touched.
        QCOMPARE(lib.project()->currentProjectFileName(), QString());
        QVERIFY(cost.ms() < 2000);
        // The limit is 32 MiB above the base, far less than an unbounded read of /dev/zero would
        // take within the time allowed.
        QVERIFY(cost.peakKb() < 32 * 1024);
    }

    // A file whose internal circuit cannot be uncompressed: Edit and Open say so and
    // stop; no empty dialog opens, the project stays as it is.
    void unopenableInternalCircuit_data()
    {
        // Data from qCompress() starts with the uncompressed length as four bytes, highest first,
        // followed by the zlib stream. The rows cut the true length off with mid(4) and put
        // another in its place.
        QTest::addColumn<QByteArray>("stored");
        // Declares 4 GiB; 16 MiB of zeros behind it.
        QTest::newRow("bomb") << QByteArray("\xff\xff\xff\xff", 4) + qCompress(QByteArray(16 << 20, '\0')).mid(4);
        // The prefix says 16 bytes while the stream unpacks to 4096, so the declared length is too
        // small instead of too large.
        QTest::newRow("lying length") << QByteArray("\0\0\0\x10", 4) + qCompress(QByteArray(4096, 'x')).mid(4);
        // The explicit size of 28, four length bytes and 24 of text, is needed because the zero
        // bytes would otherwise end the literal early. The prefix declares 4096 bytes.
        QTest::newRow("broken zlib") << QByteArray("\0\0\x10\0not a zlib stream at all", 28);
    }
    void unopenableInternalCircuit()
    {
        QFETCH(QByteArray, stored);
        Library lib;
        Document doc = threePorts();
        doc.project = stored;
        // The bytes already carry their own length prefix and must reach the file unchanged;
        // packing them again would give a valid stream.
        doc.projectStoredAsIs = true;
        const QString entry = QStringLiteral("packed.subckt");
        lib.add(doc, entry);
        ZefTest::ScriptedResponder answers;
        QMenu menu;
        lib.menuOver(entry, menu);

        const RefusalCost edit;
        lib.entry(menu, QStringLiteral("Edit"))->trigger();
        edit.print("Edit:", QString::fromLatin1(QTest::currentDataTag()));
        QCOMPARE(answers.shown.size(), 1);
        QCOMPARE(answers.shown.first().kind, Zef::PromptRecord::Message);
        // Spelled with a capital C, unlike the "Edit Subcircuit" title in libraryFileCases().
        // There the whole file is refused, while here the file is usable and only its internal
        // circuit is not.
        QCOMPARE(answers.shown.first().title, QStringLiteral("Edit SubCircuit"));
        QVERIFY(answers.shown.first().text.contains(QStringLiteral("internal circuit of packed.subckt cannot be opened")));

        const RefusalCost open;
        lib.entry(menu, QStringLiteral("Open"))->trigger();
        open.print("Open internal circuit:", QString::fromLatin1(QTest::currentDataTag()));
        QCOMPARE(answers.titles(), (QStringList{"Edit SubCircuit", "Open Internal Circuit"}));
        QVERIFY(answers.shown.last().text.contains(QStringLiteral("holds no internal circuit")));
        QCOMPARE(lib.project()->currentProjectFileName(), QString());
        QVERIFY(!lib.project()->isModified());
        // The timer in edit has been running since before Edit was triggered, so its figure here
        // covers Edit and Open together; the printed figure above is for Edit alone.
        QVERIFY(edit.ms() < 2000 && open.ms() < 2000);
    }

    // Entries that are one file give one type; a link never takes another entry's name;
    // Remove deletes the entry it lists and nothing else.
    void linkedEntries()
    {
        QTemporaryDir outside;
        Document one = threePorts();
        // One port here against three in the library's own file of the same name: the port count
        // tells which of the two files a type was loaded from.
        one.ports = {one.ports.first()};
        ZefTest::writeFile(outside.path(), QStringLiteral("leg.subckt"), one.toXml(nullptr));
        ZefTest::WarningCollector log(true);
        Library lib({{QStringLiteral("leg.subckt"), threePorts().toXml(nullptr)}}, [&](const QString& folder) {
            QVERIFY(QFile::link(outside.path() + QStringLiteral("/leg.subckt"), folder + QStringLiteral("/other.subckt")));
            QVERIFY(QFile::link(folder + QStringLiteral("/leg.subckt"), folder + QStringLiteral("/alias.subckt")));
            QVERIFY(QFile::link(folder + QStringLiteral("/leg.subckt"), folder + QStringLiteral("/Zlast.subckt")));
        });
        // "alias.subckt" comes before "leg.subckt" by name, yet the regular file keeps the type
        // and both links to it are dropped. "other.subckt" leads to a different file, so it gets a
        // type under its own name and not under the name of its target.
        QCOMPARE(subcircuitNames(lib.dict()), (QStringList{"leg.subckt", "other.subckt"}));
        QCOMPARE(log.matching({QStringLiteral("alias.subckt"), QStringLiteral("same file as leg.subckt")}).size(), 1);
        QCOMPARE(log.matching({QStringLiteral("Zlast.subckt"), QStringLiteral("same file as leg.subckt")}).size(), 1);
        auto ports = [&](const QString& type) {
            std::unique_ptr<QObject> o(lib.solver()->createElement(type)->containerObject());
            return CSubCircuit::fromElement(qobject_cast<ICircuitElement*>(o.get()))->portCount();
        };
        QCOMPARE(ports(QStringLiteral("leg.subckt")), 3);
        QCOMPARE(ports(QStringLiteral("other.subckt")), 1);

        ZefTest::ScriptedResponder answers;
        answers.buttons = {QMessageBox::Yes};
        QMenu menu;
        lib.menuOver(QStringLiteral("other.subckt"), menu);
        lib.entry(menu, QStringLiteral("Remove"))->trigger();
        // isSymLink() looks at the entry itself, whereas exists() follows a link and would also be
        // false if the target had been deleted instead.
        QVERIFY(!QFileInfo(lib.folder() + QStringLiteral("/other.subckt")).isSymLink());
        // Removing a link must not reach the file behind it, nor the library file that shares the
        // target's name.
        QVERIFY(QFile::exists(outside.path() + QStringLiteral("/leg.subckt")));
        QVERIFY(QFile::exists(lib.folder() + QStringLiteral("/leg.subckt")));
        QCOMPARE(subcircuitNames(lib.dict()), QStringList{"leg.subckt"});
    }

    // A file that would build more internal elements than allowed is refused from its
    // documents before anything is built; one below the limit is placed.
    void elementLimit()
    {
        Library lib(levels(5));
        ZefTest::ScriptedResponder answers;
        // Refused at the first question: the files are read then.
        const qint64 before = residentKb();
        QElapsedTimer timer;
        timer.start();
        // The first attempt is the one that is timed, since later ones can use what was read here.
        QVERIFY(!lib.solver()->createElement(QStringLiteral("lvl5.subckt")));
        const qint64 ms = timer.elapsed();
        qInfo("lvl5 (311,110 internal elements) refused in %lld ms, resident memory %+lld kB", ms,
              residentKb() - before);
        QVERIFY(ms < 5000);
        // The message from this attempt is delivered and then thrown away, so the checks after the
        // second attempt see only that one.
        QCoreApplication::processEvents();
        answers.shown.clear();

        std::unique_ptr<QObject> small(lib.solver()->createElement(QStringLiteral("lvl2.subckt"))->containerObject());
        // elementCount() gives the ten elements directly inside, while internalElementCount() goes
        // down all levels: 10 x (1 + 10 x (1 + 2)) = 310.
        QCOMPARE(CSubCircuit::fromElement(qobject_cast<ICircuitElement*>(small.get()))->elementCount(), 10);
        QCOMPARE(lib.component()->descOfFile(lib.folder() + QStringLiteral("/lvl2.subckt"))->internalElementCount(),
                 qint64(310));

        // Collecting starts after the first refusal, so the single line expected below belongs to
        // the second attempt.
        ZefTest::WarningCollector log(true);
        QVERIFY(!lib.solver()->createElement(QStringLiteral("lvl5.subckt")));
        QCoreApplication::processEvents();
        QCOMPARE(answers.titles(), QStringList{"Subcircuit Refused"});
        QVERIFY2(answers.shown.first().text.contains(
                     QStringLiteral("lvl5.subckt cannot be used: it expands to 311,110 internal elements; at most "
                                    "100,000 are allowed")),
                 qPrintable(answers.shown.first().text));
        QCOMPARE(log.matching({QStringLiteral("lvl5.subckt"), QStringLiteral("311,110")}).size(), 1);
    }

    void symbolIsANewObject()
    {
        Library lib;
        Document doc = threePorts();
        // A plain blue picture set by the test makes the comparison below depend on the file's own
        // picture.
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
        // The symbol belongs to the caller and is destroyed separately; the description it was
        // made from has to stay in the dictionary.
        QVERIFY(sym->destroySelf());
        QVERIFY(lib.dict()->desc(QStringLiteral("amp.subckt")));
        // Descriptions of other element types, and a null one, give no symbol instead of an error.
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
        // Removing and saving again puts a new file at the same path, so a watch tied to the old
        // file would end here. The same is done twice, to show that the watch is set up again
        // after the first replacement.
        QFile::remove(path);
        two.save(lib.folder(), QStringLiteral("amp.subckt"), lib.xml());
        // The reload arrives through the event loop, so the check is repeated until it holds or
        // the time runs out.
        QTRY_COMPARE(desc->requiredNodeNames().size(), 2);
        // The description is updated in place: the pointer in the dictionary stays the same, and
        // whoever holds it sees the new content.
        QCOMPARE(lib.dict()->desc(QStringLiteral("amp.subckt")), static_cast<IElementDesc*>(desc));
        // Still watched after the replacement.
        two.ports.removeLast();
        QFile::remove(path);
        two.save(lib.folder(), QStringLiteral("amp.subckt"), lib.xml());
        QTRY_COMPARE(desc->requiredNodeNames().size(), 1);
    }

    // An entry that was a link and is a regular file again is watched as that file: a
    // later edit is followed.
    void linkThenFileIsWatched()
    {
        QTemporaryDir outside;
        Document doc = threePorts();
        doc.save(outside.path(), QStringLiteral("amp.subckt"), nullptr);
        Library lib({}, [&](const QString& folder) {
            QVERIFY(QFile::link(outside.path() + QStringLiteral("/amp.subckt"), folder + QStringLiteral("/amp.subckt")));
        });
        const QString path = lib.folder() + QStringLiteral("/amp.subckt");
        CSubCircuitDesc* desc = lib.component()->descOfFile(path);
        QVERIFY(desc);
        QCOMPARE(desc->requiredNodeNames().size(), 3);
        // The link replaced by a file of its own, with one port.
        Document one = threePorts();
        one.ports = {one.ports.first()};
        one.save(outside.path(), QStringLiteral("new.subckt"), lib.xml());
        // rename() replaces the link itself and not the file it leads to. It works only within one
        // file system, which holds here because both folders are temporary ones.
        QVERIFY(::rename(QFile::encodeName(outside.path() + QStringLiteral("/new.subckt")).constData(),
                         QFile::encodeName(path).constData()) == 0);
        QTRY_COMPARE(desc->requiredNodeNames().size(), 1);
        // The file edited in place: a port added.
        Document two = threePorts();
        two.ports.removeLast();
        QFile file(path);
        // Truncating and rewriting keeps the same file, unlike the rename above, so this tests a
        // watch on the file's content.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.write(two.toXml(lib.xml())) > 0);
        file.close();
        QTRY_COMPARE(desc->requiredNodeNames().size(), 2);
        // The target outside is no longer followed.
        QFile::remove(outside.path() + QStringLiteral("/amp.subckt"));
        doc.save(outside.path(), QStringLiteral("amp.subckt"), nullptr);
        // A reload that must not happen cannot be waited for by a condition, so a fixed time
        // passes. A count of 3 afterwards would mean that the old target is still followed.
        QTest::qWait(200);
        QCOMPARE(desc->requiredNodeNames().size(), 2);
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
        // A name with "&" is shown as it is, not as a shortcut.
        lib.add(threePorts(), QStringLiteral("r&d.subckt"));
        QMenu named;
        lib.menuOver(QStringLiteral("r&d.subckt"), named);
        QStringList shown;
        // iconText() is derived from the text with the shortcut marks taken out and "&&" turned
        // into "&", so it gives what the user sees.
        for (QAction* a : named.actions())
            shown << a->iconText();
        QCOMPARE(shown, (QStringList{"Edit r&d.subckt", "Open r&d.subckt - internal circuit", "Remove r&d.subckt"}));

        // A plain resistor is enough: Remove is disabled as soon as the circuit holds an element,
        // even one that has nothing to do with amp.subckt.
        std::unique_ptr<QObject> r(lib.solver()->createElement(QStringLiteral("resistor.ece"))->containerObject());
        lib.solver()->circuit()->addElement(qobject_cast<ICircuitElement*>(r.release()));
        // A new menu is filled, because the enabled state is settled when the entries are added.
        // The first menu keeps the state it was given.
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
        // Kept to show that the placed element still uses this very description after the
        // dictionary has dropped it.
        IElementDesc* old = lib.dict()->desc(QStringLiteral("amp.subckt"));
        QSignalSpy gone(lib.dict(), SIGNAL(descUnregistered(IElementDesc*)));
        answers.buttons = {QMessageBox::Yes};
        lib.entry(menu, QStringLiteral("Remove"))->trigger();
        QVERIFY(!QFile::exists(path));
        QCOMPARE(gone.count(), 1);
        QVERIFY(!lib.dict()->desc(QStringLiteral("amp.subckt")));
        QVERIFY(!lib.component()->descOfFile(path));
        // The description has to live as long as an element refers to it, so unregistering it must
        // not delete it while the element is there.
        QCOMPARE(placed->elementDesc(), old);
        QCOMPARE(placed->elementDesc()->name(), QStringLiteral("amp.subckt"));
        // The circuit takes the element over, and clearing the circuit then frees it.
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
        // The lambda hands its findings back as one string, and the comparison is made outside it.
        const QString result = ZefTest::inChild([&]() {
            // Deleting a file needs write permission on its folder, not on the file, so this makes
            // the removal fail while the file stays readable.
            QFile::setPermissions(lib.folder(), QFile::ReadOwner | QFile::ExeOwner);
            lib.entry(menu, QStringLiteral("Remove"))->trigger();
            // Restored so that the temporary folder can be cleaned up afterwards.
            QFile::setPermissions(lib.folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            return QStringLiteral("%1 %2 %3 %4")
                .arg(QFile::exists(path))
                .arg(lib.dict()->desc(QStringLiteral("amp.subckt")) != nullptr)
                .arg(lib.component()->descOfFile(path) != nullptr)
                .arg(answers.titles().join(QLatin1Char('|')));
        });
        // The three ones stand for the file, the dictionary entry and the component's description,
        // all still there. The second prompt with the same title comes after the user has said Yes
        // and the deletion has failed.
        QCOMPARE(result, QStringLiteral("1 1 1 Remove confirmation|Remove confirmation"));
    }

    void openInternalCircuit()
    {
        Library lib;
        // The internal project: the current project saved to a file.
        const QString saved = lib.root.path() + QStringLiteral("/inner.trvproj");
        // Saving the empty current project gives real project content to embed, so Open later
        // loads something valid.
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
        // The unsaved state is what makes Open ask. It also lasts past the Cancel below, so the
        // third attempt asks again and is answered with No.
        QMenu menu;
        lib.menuOver(QStringLiteral("amp.subckt"), menu);
        answers.buttons = {QMessageBox::Cancel};
        lib.entry(menu, QStringLiteral("Open"))->trigger();
        // The count includes the message from bare.subckt above, so only one question was added.
        QCOMPARE(answers.titles().size(), 2);
        QVERIFY(!QFile::exists(lib.folder() + QStringLiteral("/tmp.trvproj")));

        // Names the folder holds already, links among them, are never written through.
        const QString secret = lib.root.path() + QStringLiteral("/secret.txt");
        ZefTest::writeFile(lib.root.path(), QStringLiteral("secret.txt"), "mine");
        // The link takes the plain temporary name and leads to a file outside the library;
        // anything written through it would change secret.txt.
        QVERIFY(QFile::link(secret, lib.folder() + QStringLiteral("/tmp.trvproj")));
        answers.buttons = {QMessageBox::No};
        lib.entry(menu, QStringLiteral("Open"))->trigger();
        const QString opened = lib.project()->currentProjectFileName();
        QCOMPARE(QFileInfo(opened).absolutePath(), QFileInfo(lib.folder()).absoluteFilePath());
        QVERIFY2(QFileInfo(opened).fileName().startsWith(QStringLiteral("internal-")), qPrintable(opened));
        QVERIFY(opened.endsWith(QStringLiteral(".trvproj")));
        QCOMPARE(ZefTest::readFile(opened), doc.project);
        // The unpacked project may be read by its owner only, so the mask for group and others has
        // to come out empty.
        QCOMPARE(QFileInfo(opened).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFileDevice::Permissions());
        QCOMPARE(ZefTest::readFile(secret), QByteArray("mine"));
        // Opening replaces the modified project, and the newly loaded one starts out unmodified.
        QVERIFY(!lib.project()->isModified());
        lib.project()->closeProject();
    }
};

// Menus and pixmaps need the application object that this main() creates. The moc output is
// included below because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestSubCircuitComponent)
#include "tst_subcircuitcomponent.moc"
