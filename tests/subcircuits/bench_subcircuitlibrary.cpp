// Benchmarks of the subcircuit library over the real components: (1) 1,000 library
// files (RC low-pass, embedded project and 64 x 64 picture) registered at start with
// the explorer listening; (2) a project of 100 elements of a 100-resistor subcircuit
// opened through the project manager. Each prints its time and target.
#include "CCircuitEditorComponent.h"
#include "CElementExplorerComponent.h"
#include "SubcircuitFixtures.h"

#include <IElementExplorer.h>
#include <IProject.h>

#include <QElapsedTimer>
#include <QTreeWidget>

using namespace SubcircuitFixtures;

namespace
{
// Times the real components by starting them inside the test process. Two stopwatch components are
// registered on either side of the subcircuit component, and the difference between their marks is
// the time that component took to announce its files. Both tests work in two sessions over one
// Installation: the first writes the files and ends with its scope, the second is the measured
// one. The component types have to be registered before the first session, and s_clock has to run
// before the measured one starts.
QElapsedTimer s_clock;
// Nanoseconds since s_clock.start(): index 0 from the stopwatch before the subcircuit component,
// index 1 from the one after. A later session overwrites them, so read them straight after the
// session they belong to.
qint64 s_marks[2] = {0, 0};

// Notes the time of its creationAnnounced: one just before the subcircuit
// component, one just after.
class Stopwatch : public Zef::AbstractComponent
{
    Q_OBJECT

public:
    // The factory is given a plain creator function, which leaves no room for an argument, so each
    // mark index gets a creator of its own.
    static Zef::AbstractComponent* Before() { return new Stopwatch(0); }
    static Zef::AbstractComponent* After() { return new Stopwatch(1); }
    void creationAnnounced() override { s_marks[m_mark] = s_clock.nsecsElapsed(); }

private:
    explicit Stopwatch(int mark) : m_mark(mark) {}
    int m_mark;
};

// The order of registration carries the measurement: the explorer comes before the subcircuit
// component so that it is there to listen, and the stopwatches stand directly around that
// component. Anything registered between them would be counted in the result.
void registerOnce()
{
    static bool done = false;
    if (done)
        return;
    // The factory is a single instance shared by the whole process, so a second call must not
    // register the types again.
    done = true;
    Zef::ComponentFactory* f = Zef::ComponentFactory::instance();
    f->registerComponentInfo(QStringLiteral("CProjectManagerComponent"), &CProjectManagerComponent::CreateInstance,
                             &CProjectManagerComponent::staticMetaObject);
    registerComponents();
    f->registerComponentInfo(QStringLiteral("CElementExplorerComponent"), &CElementExplorerComponent::CreateInstance,
                             &CElementExplorerComponent::staticMetaObject);
    f->registerComponentInfo(QStringLiteral("StopwatchBefore"), &Stopwatch::Before, &Stopwatch::staticMetaObject);
    f->registerComponentInfo(QStringLiteral("CSubCircuitComponent"), &CSubCircuitComponent::CreateInstance,
                             &CSubCircuitComponent::staticMetaObject);
    f->registerComponentInfo(QStringLiteral("StopwatchAfter"), &Stopwatch::After, &Stopwatch::staticMetaObject);
    f->registerComponentInfo(QStringLiteral("CCircuitEditorComponent"), &CCircuitEditorComponent::CreateInstance,
                             &CCircuitEditorComponent::staticMetaObject);
}

// An installation root (the shipped data linked in) whose library holds files.
struct Installation
{
    // The directory is deleted with this object, so an Installation has to be declared before the
    // sessions that use it and outlive them.
    QTemporaryDir root;
    QString library() const { return root.path() + QStringLiteral("/SubCircuits"); }
    Installation() { QFile::link(QStringLiteral(TARVEL_SOURCE_DIR "/data"), root.path() + QStringLiteral("/data")); }
};

// What the save wizard writes for the RC low-pass demo: every section, the demo
// project embedded and a 64 x 64 picture.
Document rcLowPass()
{
    Document doc;
    doc.elements = {Element(QStringLiteral("resistor.ece"), 0, QStringLiteral("R1")),
                    Element(QStringLiteral("capacitor.ece"), 1, QStringLiteral("C1"))};
    // Joins terminal n of element 0 to terminal p of element 1, the same point that the port "out"
    // below names as R1_n.
    doc.nodes = {Node{QStringLiteral("out"), {{0, QStringLiteral("n")}, {1, QStringLiteral("p")}}}};
    doc.globals = {{QStringLiteral("tstep"), QStringLiteral("real"), QStringLiteral("10u")}};
    // Three ports for each file: registerThousandFiles() counts on this when it expects 300 names
    // from 100 descriptions.
    doc.ports = {Port(QStringLiteral("in"), QStringLiteral("e"), 0, QStringLiteral("R1_p"), -30, 0),
                 Port(QStringLiteral("out"), QStringLiteral("e"), 0, QStringLiteral("R1_n"), 30, 0),
                 Port(QStringLiteral("gnd"), QStringLiteral("e"), 1, QStringLiteral("C1_n"), 0, 30)};
    doc.parameters = {Parameter(0, QStringLiteral("rparams"), QStringLiteral("r"), QStringLiteral("r"), QStringLiteral("1k")),
                      Parameter(1, QStringLiteral("rparams"), QStringLiteral("c"), QStringLiteral("c"), QStringLiteral("1u"))};
    doc.outputVariables = {{1, QStringLiteral("vout"), QStringLiteral("OutVarAC"), QStringLiteral("v")}};
    QImage picture(64, 64, QImage::Format_ARGB32);
    // A QImage made from a size holds uninitialised pixels, so it is filled before use to keep the
    // file's bytes the same on each run.
    picture.fill(QColor(0x40, 0x80, 0xc0));
    doc.setPicture(picture);
    doc.dimensions = true;
    doc.gridWidth = doc.gridHeight = QStringLiteral("5");
    doc.alignment = QStringLiteral("ZoomFit");
    doc.project = ZefTest::readFile(QStringLiteral(TARVEL_SOURCE_DIR "/data/examples/rc_lowpass.trvproj"));
    return doc;
}

// Counts the children of the explorer's top-level "subckt" row. A missing explorer, a widget that
// is no tree or a missing row all give 0, so the caller's comparison fails with a number instead
// of crashing.
int subcircuitRows()
{
    auto* explorer = Zef::findFirstObject<IElementExplorer>("com.halvorix.IElementExplorer/1.0");
    auto* tree = explorer ? qobject_cast<QTreeWidget*>(explorer->explorerWidget()) : nullptr;
    const QList<QTreeWidgetItem*> type = tree ? tree->findItems(QStringLiteral("subckt"), Qt::MatchExactly) : QList<QTreeWidgetItem*>();
    return type.isEmpty() ? 0 : type.first()->childCount();
}
} // namespace

class BenchSubCircuitLibrary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips the whole test case, so no test runs without the
        // registrations below.
        if (qEnvironmentVariableIsSet("TARVEL_SANITIZED"))
            QSKIP("times mean nothing under the sanitizers");
        registerOnce();
    }

    void registerThousandFiles()
    {
        // Declared first so that its directory outlives both sessions below.
        Installation inst;
        QByteArray bytes;
        {
            // The file written once with the real XML utilities, then copied.
            ZefTest::ComponentSession writer(inst.root.path());
            // The XML utilities are an object of a running component, so the bytes are made while
            // the writer session lives and kept in a variable outside its scope.
            bytes = rcLowPass().toXml(Zef::findFirstObject<IXmlUtils>("com.halvorix.IXmlUtils/1.0"));
        }
        Session::flush();
        // Guards the size of the workload: without the embedded project or the picture the files
        // would be smaller and the times too good.
        QVERIFY(bytes.contains("TarvelProjectFile") && bytes.contains("<Pixmap"));
        for (int i = 0; i < 1000; ++i)
            ZefTest::writeFile(inst.library(), QStringLiteral("rc%1.subckt").arg(i, 4, 10, QLatin1Char('0')), bytes);

        // Has to come before the session, because the stopwatches read the clock while the session
        // starts its components.
        s_clock.start();
        ZefTest::ComponentSession session(inst.root.path());
        // The time before the first mark cancels out: marks of 5,000,000 and 125,000,000 ns would
        // give 120 ms.
        const double ms = (s_marks[1] - s_marks[0]) / 1e6;
        QCOMPARE(subcircuitRows(), 1000);
        // Files are read at the first question: the time of that question, on 100 of them.
        QList<CSubCircuitDesc*> asked;
        for (int i = 0; i < 100; ++i)
            asked << CSubCircuitComponent::instance()->descOfFile(
                inst.library() + QStringLiteral("/rc%1.subckt").arg(i, 4, 10, QLatin1Char('0')));
        QVERIFY(!asked.contains(nullptr));
        // Started only after the 100 descriptions are collected, so that looking them up is not
        // part of the time per file.
        QElapsedTimer timer;
        timer.start();
        int ports = 0;
        for (CSubCircuitDesc* desc : asked)
            ports += desc->requiredNodeNames().size();
        const double firstAsk = timer.nsecsElapsed() / 1e6 / asked.size();
        // 100 files with the three ports in, out and gnd each; a file that failed to parse would
        // leave the sum short.
        QCOMPARE(ports, 300);
        QVERIFY(!asked.first()->pixmap().isNull());
        qInfo("1,000 subcircuit files registered with the explorer listening: %.1f ms (target under 300 ms)", ms);
        qInfo("first question to a description (file read and parsed): %.2f ms per file of %d bytes", firstAsk,
              int(bytes.size()));
        QVERIFY2(ms < 10 * 300, "registering takes ten times its target of 300 ms");
        Session::flush();
    }

    void openProjectOfHundred()
    {
        Installation inst;
        const Document chain = resistorChain();
        const QString file = inst.root.path() + QStringLiteral("/hundred.trvproj");
        {
            ZefTest::ComponentSession writer(inst.root.path());
            // save() writes the file and its result is passed on as the file to register, so
            // createElement() below can find the type "chain.subckt" in this running session.
            CSubCircuitComponent::instance()->registerDescFromFile(
                chain.save(inst.library(), QStringLiteral("chain.subckt"), Zef::findFirstObject<IXmlUtils>("com.halvorix.IXmlUtils/1.0")));
            CCircuitSolver* solver = CCircuitSolverComponent::instance()->circuitSolver();
            ICircuit* circuit = solver->circuit();
            ICircuitElement* source = solver->createElement(QStringLiteral("vsrc_dc.ece"));
            ICircuitElement* ground = solver->createElement(QStringLiteral("ground.ece"));
            circuit->addElement(source);
            circuit->addElement(ground);
            QVERIFY(solver->makeConnection(source->elementNode("n"), ground->elementNode("ground")));
            ICircuitElementNode* previous = source->elementNode("p");
            for (int i = 0; i < 100; ++i) {
                ICircuitElement* x = solver->createElement(QStringLiteral("chain.subckt"));
                // Only the ports "in" and "out" show on the outside; the 100 resistors stay behind
                // them.
                QVERIFY(x && x->elementNodeNames().size() == 2);
                circuit->addElement(x);
                QVERIFY(solver->makeConnection(previous, x->elementNode(QStringLiteral("in"))));
                previous = x->elementNode(QStringLiteral("out"));
            }
            // Closes the loop: the last "out" goes back to node 0, as the source's n terminal was
            // joined to the ground element first.
            QVERIFY(solver->makeConnection(previous, circuit->node(0)));
            auto* project = Zef::findFirstObject<IProject>("com.halvorix.IProject/1.0");
            QVERIFY(project && project->saveProjectAs(file));
            // Saved and closed within the writer session, so the measured session starts with no
            // project open and has to read everything from disk.
            QVERIFY(project->closeProject());
        }
        Session::flush();

        // Starts over the same root, where chain.subckt already lies in the library for the
        // project's elements to refer to.
        ZefTest::ComponentSession session(inst.root.path());
        auto* project = Zef::findFirstObject<IProject>("com.halvorix.IProject/1.0");
        QVERIFY(project);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(project->openProject(file));
        const qint64 ms = timer.elapsed();
        ICircuit* circuit = CCircuitSolverComponent::instance()->circuitSolver()->circuit();
        // The 100 subcircuit elements, the source and the ground.
        QCOMPARE(circuit->elementCount(), 102);
        // fromElement() gives null for the source and the ground, so only the subcircuits add to
        // the sum: 100 x 100.
        int inner = 0;
        for (int i = 0; i < circuit->elementCount(); ++i)
            if (CSubCircuit* x = CSubCircuit::fromElement(circuit->element(i)))
                inner += x->elementCount();
        QCOMPARE(inner, 10000);
        qInfo("project of 100 subcircuit elements (10,000 internal elements) opened: %lld ms (target under 1 s)", ms);
        qInfo("peak memory: %lld kB", ZefTest::statusKb("VmHWM:"));
        QVERIFY2(ms < 10 * 1000, "opening takes ten times its target of 1 s");
        QVERIFY(project->closeProject());
        Session::flush();
    }
};

ZEFTEST_MAIN(BenchSubCircuitLibrary)
#include "bench_subcircuitlibrary.moc"
