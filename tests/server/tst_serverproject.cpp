// Saved projects opened for server clients: sharing, loading, solve blocks, solver
// input and the HTML summaries, called by name as the application server calls them.
#include "CircuitFile.h"
#include "CircuitFileWSComponent.h"
#include "ServerProjectPlugins.h"
#include "TestSupport.h"
#include "OddFiles.h"

#include <ICircuit.h>
#include <ICircuitEditor.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <Zef/XmlScan.h>
#include <ICircuitOutputVariable.h>
#include <ICircuitFile.h>
#include <IComponentPlugin.h>
#include <IEditableProperties.h>
#include <IProject.h>
#include <Zef/ApplicationServer.h>
#include <Zef/Application.h>
#include <Zef/ObjectIterator.h>

#include <QElapsedTimer>
#include <QGraphicsItem>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using Zef::ApplicationServer;

namespace
{
const QByteArray head = "<?xml version=\"1.0\"?>\n<!DOCTYPE TarvelGUIProject>\n<TarvelGUIProject>\n";
const QByteArray tail = "</TarvelGUIProject>\n";

// Builds one element record. The arguments are pasted in unescaped, and extra lands inside the
// start tag, so it has to begin with a space, as in " ModelName=\"dmod\"".
QByteArray element(int id, const char* type, const char* caption, const QByteArray& extra = QByteArray())
{
    return "<CircuitElement ElementType=\"" + QByteArray(type) + "\" ID=\"" + QByteArray::number(id) +
           "\" X=\"0\" Y=\"0\"" + extra + "><Property Name=\"Caption\" Value=\"" + caption + "\"/></CircuitElement>\n";
}

// Builds a node from pairs of element ID and terminal name. The same ID may come twice, as {5,
// "p"} and {5, "n"}, to join both terminals of one element; inner, such as a Shape, goes before
// the terminals.
QByteArray node(const char* name, const QList<QPair<int, const char*>>& terms, const QByteArray& inner = QByteArray())
{
    QByteArray n = "<CircuitNode Name=\"" + QByteArray(name) + "\">" + inner;
    for (const auto& t : terms)
        n += "<ElementNode ElementID=\"" + QByteArray::number(t.first) + "\" Name=\"" + t.second + "\"/>";
    return n + "</CircuitNode>\n";
}

// A resistor from a to ground and a source: the smallest circuit with two nodes.
QByteArray circuit(const QByteArray& title = "T", const QByteArray& more = QByteArray())
{
    // The order fixes the indexes used by the tests: V1 is element 0, R1 is 1 and GND is 2, under
    // the IDs 1, 2 and 3. The title must already be escaped for XML, and more goes after the nodes
    // but inside the same part.
    return "<ProjectPart ID=\"TarvelCircuit\" Title=\"" + title + "\">\n" + element(1, "vsrc_dc.ece", "V1") +
           element(2, "resistor.ece", "R1") + element(3, "ground.ece", "GND") + node("a", {{1, "p"}, {2, "p"}}) +
           node("0", {{1, "n"}, {2, "n"}, {3, "ground"}}) + more + "</ProjectPart>\n";
}

// Type 0 is written as a dc block and type 3 as a transient one. The statement "(method) t_end"
// comes out as "method: t_end=1m", while the unknown statement leaves no line and does not stop
// the load.
const QByteArray twoBlocks = "<ProjectPart ID=\"SolveBlockSet\">"
                             "<SolveBlock><Property Name=\"SolveBlockType\" Value=\"0\"/></SolveBlock>"
                             "<SolveBlock><Property Name=\"SolveBlockType\" Value=\"3\"/>"
                             "<Statement ID=\"(method) t_end\"><Property Name=\"t_end\" Value=\"1m\"/></Statement>"
                             "<Statement ID=\"no such statement\"/></SolveBlock></ProjectPart>\n";
} // namespace

// One server and one private projects folder serve the whole class, and files put there stay for
// later tests; many use plain.trvproj from initTestCase. What must not carry over is an open
// project, so cleanup closes the clients after each test. Most tests go through call() under a
// client name, and look at the shared CircuitFile directly where the answer alone does not show
// enough.
class TestServerProject : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    // Known only after the plug-ins are loaded with m_root as their installation; put() and the
    // link tests depend on it.
    QString m_projects;
    ApplicationServer* m_server = nullptr;

    // The client name decides whose project the method works on. A call that is not Ok is only
    // warned about, and the test sees the value that came with it.
    QVariant call(const QString& client, const QString& method, const QVariantList& args = {})
    {
        const ApplicationServer::Result r = m_server->call(client, QStringLiteral("CircuitFileWS"), method, args);
        if (r.status != ApplicationServer::Ok)
            qWarning("%s: %s", qPrintable(method), qPrintable(r.message));
        return r.value;
    }
    // An invalid value also turns into an empty string, so a refused call and an empty answer look
    // the same here; the warning from call() tells them apart.
    QString text(const QString& client, const QString& method, const QVariantList& args = {})
    {
        return call(client, method, args).toString();
    }
    void put(const QString& name, const QByteArray& bytes) { ZefTest::writeFile(m_projects, name, bytes); }

    // A loaded circuit as both loaders must agree on: each element's caption and place,
    // each node's name and terminal count.
    static QStringList summary(ICircuit* c, const std::function<QPointF(ICircuitElement*)>& placeOf)
    {
        // Gives lines such as "C7 at 12.5,-40" and "node b of 2", in the circuit's own order, so
        // two circuits agree only if their order agrees too. A null circuit gives an empty list.
        // The place comes through placeOf because the desktop keeps it in a canvas item and the
        // server in properties.
        QStringList lines;
        for (int i = 0; c && i < c->elementCount(); ++i) {
            const QPointF at = placeOf(c->element(i));
            lines << QStringLiteral("%1 at %2,%3").arg(c->element(i)->elementCaption()).arg(at.x()).arg(at.y());
        }
        for (int i = 0; c && i < c->nodeCount(); ++i)
            lines << QStringLiteral("node %1 of %2").arg(c->node(i)->nodeName()).arg(c->node(i)->elementNodeCount());
        return lines;
    }
    // Static because a Qt message handler is a plain function without a context pointer; whoever
    // reads the list has to clear it first.
    static QStringList& skipped()
    {
        static QStringList list;
        return list;
    }
    // Takes the desktop loader's skip messages out of the log and keeps the reason alone: from
    // "Circuit: x skipped: y" it stores "y". Every other message goes on to Qt's normal output, so
    // real warnings stay visible.
    static void noteSkips(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        static const QString mark = QStringLiteral(" skipped: ");
        if (text.startsWith(QLatin1String("Circuit: ")) && text.contains(mark))
            skipped() << text.mid(text.indexOf(mark) + mark.size());
        else
            qt_message_output(type, context, text);
    }
    // Delivers the pending deleteLater requests now. Until this runs, a released project still
    // exists, which several tests use to look at it in that state.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private slots:
    // The order matters: the plug-ins are loaded with m_root as installation, then the projects
    // folder is asked for and made, and only then can files be put there.
    void initTestCase()
    {
        QString missing;
        // The schematic canvas is loaded on top of the standard set because oneTableOfRecords
        // compares the server with the desktop editor's item positions.
        if (!loadServerProjectPlugins(m_root.path(), {"libschemcanvas.so"}, &missing))
            QFAIL(qPrintable(missing + " is not built"));
        m_projects = CircuitFile::projectsFolder();
        QVERIFY(QDir().mkpath(m_projects));
        m_server = new ApplicationServer({QStringLiteral("CircuitFileWS")}, this);
        QVERIFY(m_server->core(QStringLiteral("CircuitFileWS")));
        // Copies the examples so that tests name them like any client's project, and so that the
        // desktop and the server read the same files.
        for (const QString& demo : QDir(QStringLiteral(TARVEL_SOURCE_DIR "/data/examples")).entryList({"*.trvproj"}))
            QVERIFY(QFile::copy(QStringLiteral(TARVEL_SOURCE_DIR "/data/examples/") + demo, m_projects + "/" + demo));
        put("plain.trvproj", head + circuit() + twoBlocks + tail);
    }

    // Closes for both named clients and for the one without an identifier, whatever the test
    // opened, since closing with nothing open has no effect. The settling comes last because
    // closing merely schedules the deletion.
    void cleanup()
    {
        for (const char* c : {"A", "B", ""})
            call(c, "closeFile");
        settle();
    }

    void theComponent()
    {
        auto* core = CircuitFileWSComponent::instance();
        QVERIFY(core);
        QCOMPARE(core->componentName(), QStringLiteral("CircuitFileWS"));
        // The object is found with or without the component's name in front, and the case of
        // "Core" counts.
        QCOMPARE(core->fetchObject("Core"), core);
        QCOMPARE(core->fetchObject("CircuitFileWS.Core"), core);
        QVERIFY(!core->fetchObject("CircuitFileWS.core"));
        QCOMPARE(core->version(), QStringLiteral("1.0"));
        // Pins the methods clients can call by name, with their order and parameter names; adding,
        // renaming or moving one in the component means changing this list.
        QStringList names;
        for (const QMetaMethod& m : m_server->methods(QStringLiteral("CircuitFileWS")))
            names << QString::fromLatin1(m.name()) + "(" + QString::fromLatin1(m.parameterNames().join(',')) + ")";
        QCOMPARE(names, QStringList({"loadFile(circuitFile)", "circuitDiagramWidth()", "circuitDiagramHeight()",
                                     "circuitDiagram()", "circuitDiagramMap()", "solveBlocks()", "nativeCircuitFile()",
                                     "elementProperties(index)", "circuitProperties()", "closeFile()",
                                     "outputVariables()", "solverOutput()",
                                     "plotGraph(fileName,yAxisColumnName,xAxisColumnName,backgroundColor)",
                                     "loadError()"}));
    }

    void withoutAProjectEverythingIsEmpty()
    {
        // Client A has no project here, as cleanup closes whatever an earlier test opened. Each
        // query then answers with the empty value of its type instead of failing.
        QCOMPARE(call("A", "circuitDiagramWidth").toInt(), 0);
        QCOMPARE(call("A", "circuitDiagramHeight").toInt(), 0);
        QVERIFY(call("A", "circuitDiagram").value<QPixmap>().isNull());
        QVERIFY(call("A", "circuitDiagramMap").toMap().isEmpty());
        QVERIFY(call("A", "outputVariables").toMap().isEmpty());
        // The method name is passed as the message, so a failure in the loop says which query gave
        // text.
        for (const char* m : {"solveBlocks", "nativeCircuitFile", "circuitProperties"})
            QVERIFY2(text("A", m).isEmpty(), m);
        QVERIFY(text("A", "elementProperties", {0}).isEmpty());
        call("A", "closeFile"); // nothing happens
    }

    // Clients that name the same project share it until the last lets go; a project
    // whose holders are gone is not handed out again while it waits for deletion.
    void sharingAndCounting()
    {
        // Loading the same project twice must leave A with one reference, not two; otherwise the
        // single closeFile of A and B below would not bring the project to its end.
        QVERIFY(call("A", "loadFile", {"plain.trvproj"}).toBool());
        QVERIFY(call("A", "loadFile", {"plain.trvproj"}).toBool());
        // A QPointer turns null when the object is deleted, which lets the test tell a project
        // waiting for deletion from one that is gone.
        QPointer<CircuitFile> p = CircuitFile::GetCircuitFile("plain.trvproj");
        QVERIFY(p);
        QVERIFY(call("B", "loadFile", {"plain.trvproj"}).toBool());
        QCOMPARE(CircuitFile::GetCircuitFile("plain.trvproj"), p.data());
        // Settling after A's close gives a wrong deletion the chance to happen before p is
        // checked.
        call("A", "closeFile");
        settle();
        QVERIFY(p); // A held one reference only: B still holds it
        QVERIFY(!text("B", "solveBlocks").isEmpty());
        QVERIFY(text("A", "solveBlocks").isEmpty());
        call("B", "closeFile");
        // Nothing has been settled since B let go, so the object is still there but marked as
        // dying.
        QVERIFY(p && p->isDying());
        // Reopened while dying: a new project, which outlives the old one's deletion.
        QVERIFY(call("A", "loadFile", {"plain.trvproj"}).toBool());
        // Deletes the old project while A already has the new one. Had the load handed out the
        // dying object, A would now be left without a project.
        settle();
        QVERIFY(!p);
        QVERIFY(!text("A", "solveBlocks").isEmpty());
        QVERIFY(!CircuitFile::IsValid(nullptr));
    }

    void aFailedLoadReleasesTheOldProject()
    {
        QVERIFY(call("A", "loadFile", {"plain.trvproj"}).toBool());
        QPointer<CircuitFile> p = CircuitFile::GetCircuitFile("plain.trvproj");
        // The load fails, yet A's former project is given up all the same: the client ends with no
        // project instead of silently keeping the old one.
        QVERIFY(!call("A", "loadFile", {"missing.trvproj"}).toBool());
        QVERIFY(text("A", "solveBlocks").isEmpty());
        settle();
        QVERIFY(!p);
    }

    void callersWithoutAnIdentifierShareOneEntry()
    {
        QVERIFY(call("", "loadFile", {"plain.trvproj"}).toBool());
        auto* core = CircuitFileWSComponent::instance();
        // With the property cleared, a direct call on the component has no client identifier; it
        // must find the project that was loaded under the empty name.
        core->setProperty("CurrentClientGUID", QVariant());
        QVERIFY(!core->solveBlocks().isEmpty());
        QVERIFY(text("", "solveBlocks") == core->solveBlocks());
    }

    void aboutToFinalizeEndsEveryProject()
    {
        QVERIFY(call("A", "loadFile", {"plain.trvproj"}).toBool());
        QVERIFY(call("B", "loadFile", {"rc_lowpass.trvproj"}).toBool());
        QPointer<CircuitFile> p = CircuitFile::GetCircuitFile("plain.trvproj");
        // Deletes the projects at once: p is checked next with no settle() in between, unlike
        // after closeFile.
        CircuitFileWSComponent::instance()->aboutToFinalize();
        // By now p is null, so IsValid is asked about a null pointer here.
        QVERIFY(!p && !CircuitFile::IsValid(p));
        QVERIFY(text("A", "solveBlocks").isEmpty());
        QVERIFY(text("B", "circuitProperties").isEmpty());
        // A new project may sit at a freed address: the stale entry is not taken for it.
        QVERIFY(call("B", "loadFile", {"plain.trvproj"}).toBool());
        QVERIFY(text("A", "solveBlocks").isEmpty());
    }

    // Each row is a name, the bytes to store under it and a part of the expected reason; with no
    // bytes nothing is written, and the name alone must be refused. In the entity row each
    // reference stands for 4096 characters: 16 of them make exactly 65536, so the 17th passes the
    // limit, long before the 300,000 that would make over 1.2 billion characters.
    void refusedAndBrokenProjects_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // written under name when not empty
        QTest::addColumn<QString>("reason");
        const QByteArray none;
        QTest::newRow("parent") << "../x" << none << "leaves the projects folder";
        QTest::newRow("absolute") << "/abs/x.trvproj" << none << "absolute path";
        // Climbs out although it starts inside: "a/.." cancels out and "../b" is left.
        QTest::newRow("inner parent") << "a/../../b" << none << "leaves the projects folder";
        // The NUL is added as a QChar, since one inside a plain literal would end the string
        // there.
        QTest::newRow("NUL") << QString("a") + QChar(0) + "b" << none << "NUL";
        QTest::newRow("backslash") << "a\\..\\b" << none << "backslash";
        QTest::newRow("missing") << "missing.trvproj" << none << "no project \"missing.trvproj\"";
        QTest::newRow("empty name") << "" << none << "is not a file";
        // The test itself makes the folder "sub" before the load.
        QTest::newRow("folder") << "sub" << none << "is not a file";
        // The expected text stops before the column number, as the check only looks for this part
        // within the message.
        QTest::newRow("not XML") << "bad.trvproj" << QByteArray("<TarvelGUIProject><a></TarvelGUIProject>")
                                 << "not a TarvelGUI project file: Opening and ending tag mismatch. at line 1, column";
        QTest::newRow("plain text") << "notes.trvproj" << QByteArray("hello\n")
                                    << "not a TarvelGUI project file: Start tag expected. at line 1, column";
        QTest::newRow("deep") << "deep.trvproj" << ZefTest::deepXml(5000, "TarvelGUIProject", "<!DOCTYPE TarvelGUIProject>")
                              << "not a TarvelGUI project file: the elements are nested more than 256 levels deep at line 1";
        // The root element is right here and the document type is missing; the next row has it the
        // other way round. Both get the same reason.
        QTest::newRow("no doctype") << "nodoc.trvproj" << QByteArray("<TarvelGUIProject/>")
                                    << "not a TarvelGUI project file: no \"TarvelGUIProject\" document";
        QTest::newRow("other root") << "root.trvproj" << QByteArray("<!DOCTYPE TarvelGUIProject><Other/>")
                                    << "not a TarvelGUI project file: no \"TarvelGUIProject\" document";
        QTest::newRow("unknown type") << "type.trvproj"
                                      << head + "<ProjectPart ID=\"TarvelCircuit\">" + element(1, "nothing.ece", "X") +
                                             "</ProjectPart>" + tail
                                      << "element type \"nothing.ece\" cannot be made";
        // No subcircuit of this name is in the private installation, so the element's type is
        // accepted but its file cannot be found.
        QTest::newRow("subcircuit") << "sub.trvproj"
                                    << head + "<ProjectPart ID=\"TarvelCircuit\">" + element(1, "amp.subckt", "X") +
                                           "</ProjectPart>" + tail
                                    << "element X (amp.subckt) cannot be run: the file is missing";
        // Node "b" lists two terminals, but circuit() has the IDs 1 to 3 and no element 9, so one
        // is left. The longer reason sets this apart from the next row, where a single terminal is
        // listed.
        QTest::newRow("missing terminal") << "term.trvproj"
                                          << head + circuit("T", node("b", {{2, "p"}, {9, "p"}})) + tail
                                          << "node \"b\" joins fewer than two terminals that are there";
        QTest::newRow("one terminal") << "one.trvproj" << head + circuit("T", node("b", {{2, "p"}})) + tail
                                      << "node \"b\" joins fewer than two terminals";
        // Bad late: the reason and place the scan gives, the parse of it being the check.
        for (const QByteArray& late : {head + circuit("T", node("b", {{1, "p"}, {2, "p"}})) + "</Bad>" + tail,
                                       head + "<ProjectPart ID=\"TarvelCircuit\">" + element(1, "resistor.ece", "R1") +
                                           "\n" + element(2, "resistor.ece", "R2") + "<x>\n</y></ProjectPart>" + tail}) {
            // The expected reason and position come from scanning the same bytes, so the numbers
            // need no update when the fixtures change.
            const Zef::XmlScan scan = Zef::scanXml(late, 1 << 30);
            // The line number makes the names of the two rows differ.
            QTest::newRow(qPrintable("bad late at line " + QString::number(scan.line))) << "late.trvproj" << late
                << QStringLiteral("not a TarvelGUI project file: %1 at line %2, column %3")
                       .arg(scan.error).arg(scan.line).arg(scan.column);
        }
        // One block more than the limit of 10,000, so this checks the edge itself.
        QTest::newRow("10,001 solve blocks")
            << "blocks.trvproj"
            << head + "<ProjectPart ID=\"SolveBlockSet\">" + QByteArray("<SolveBlock/>").repeated(10001) + "</ProjectPart>" + tail
            << "\"blocks.trvproj\" holds 10,001 solve blocks; at most 10,000 are read";
        // What the parse would build beyond the bytes is refused before it is built.
        QTest::newRow("an entity 300,000 times")
            << "entity.trvproj"
            << "<!DOCTYPE TarvelGUIProject [<!ENTITY e \"" + QByteArray(4096, 'v') + "\">]>\n<TarvelGUIProject><ProjectPart ID=\"X\" "
                   "Title=\"" + QByteArray("&e;").repeated(300000) + "\"/></TarvelGUIProject>"
            << "not a TarvelGUI project file: entity references expand to more than 65536 characters in one value at line 2";
        QTest::newRow("40,000 attributes")
            << "attributes.trvproj"
            << "<!DOCTYPE TarvelGUIProject><TarvelGUIProject><ProjectPart ID=\"X\"" + ZefTest::xmlAttributes(40000)
                   + "/></TarvelGUIProject>"
                                           << "an element has more than 256 attributes at line 1";
    }

    // Each refusal gives false and its reason, while another client keeps working.
    void refusedAndBrokenProjects()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        // Needed by the "folder" row; for the others it does no harm, as mkpath also succeeds when
        // the folder exists.
        QDir().mkpath(m_projects + "/sub");
        if (!bytes.isEmpty())
            put(name, bytes);
        // B opens a good project before A's load fails, so that the checks below can show B's
        // error text and its solver input untouched.
        QVERIFY(call("B", "loadFile", {"rc_lowpass.trvproj"}).toBool());
        QVERIFY(!call("A", "loadFile", {name}).toBool());
        QVERIFY2(text("A", "loadError").contains(reason), qPrintable(text("A", "loadError")));
        QVERIFY(text("B", "loadError").isEmpty());
        QVERIFY(text("B", "nativeCircuitFile").contains("begin_circuit"));
        // A refusal must not stick: the same client can load again, and the success clears its
        // error.
        QVERIFY(call("A", "loadFile", {"plain.trvproj"}).toBool());
        QVERIFY(text("A", "loadError").isEmpty());
    }

    // A project that is no regular file, or too large, is refused with an error answer
    // naming it and what it is, at once; the client can open another one then.
    void oddProjectFilesAreRefused_data()
    {
        // The kinds come from the OddFile helper, so a kind added there gets its row here.
        QTest::addColumn<QString>("kind");
        for (const QString& kind : ZefTest::OddFile::kinds())
            QTest::newRow(qPrintable(kind)) << kind;
    }
    void oddProjectFilesAreRefused()
    {
        QFETCH(QString, kind);
        // The helper makes the odd file under this path, with the project size limit as the
        // measure for the kinds that are too large.
        ZefTest::OddFile odd(kind, m_projects + "/odd.trvproj", CircuitFile::MaxProjectSize);
        // Some kinds may not be possible on the machine at hand; the helper then gives its reason,
        // and the row is skipped instead of failing.
        if (!odd.unmade.isEmpty())
            QSKIP(qPrintable(odd.unmade));
        QElapsedTimer timer;
        // The time limit catches a load that waits on the file or reads all of it before refusing.
        timer.start();
        QVERIFY(!call("A", "loadFile", {"odd.trvproj"}).toBool());
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        const QString why = text("A", "loadError");
        // The kinds that are too large are refused for their size, the others for what they are,
        // so the expected words depend on the kind.
        const bool large = kind.endsWith("sparse") || kind == "over the cap";
        QVERIFY2(why.contains("\"odd.trvproj\"") && why.contains(large ? QString("is larger than") : odd.what),
                 qPrintable(why));
        QVERIFY(call("A", "loadFile", {"plain.trvproj"}).toBool());
    }

    void aLinkOutOfTheFolderIsRefused()
    {
        QTemporaryDir outside;
        const QString target = ZefTest::writeFile(outside.path(), "x.trvproj", head + circuit() + tail);
        // One link leads to the file itself and the other to its folder, so in the second case the
        // last part of the name is an ordinary file. Both pass a check of the name alone; only the
        // resolved path shows that they leave the folder.
        QVERIFY(QFile::link(target, m_projects + "/link.trvproj"));
        QVERIFY(QFile::link(outside.path(), m_projects + "/linkdir"));
        QVERIFY(!call("A", "loadFile", {"link.trvproj"}).toBool());
        QVERIFY(text("A", "loadError").contains("lies outside the projects folder"));
        QVERIFY(!call("A", "loadFile", {"linkdir/x.trvproj"}).toBool());
        QVERIFY(text("A", "loadError").contains("lies outside the projects folder"));
        // A link inside the folder is fine.
        QVERIFY(QFile::link(m_projects + "/plain.trvproj", m_projects + "/inner.trvproj"));
        // Shows that links as such are allowed and that the place they lead to decides.
        QVERIFY(call("A", "loadFile", {"inner.trvproj"}).toBool());
    }

    // Every spelling of one file (and a link to it inside the folder) is one project
    // under the file's own name.
    void subFoldersAndSpellings()
    {
        put("dir/p.trvproj", head + circuit() + tail);
        QVERIFY(QFile::link(m_projects + "/dir/p.trvproj", m_projects + "/alias.trvproj"));
        QVERIFY(call("A", "loadFile", {"dir/p.trvproj"}).toBool());
        QPointer<CircuitFile> p = CircuitFile::GetCircuitFile("dir/p.trvproj");
        QVERIFY(p);
        QCOMPARE(p->circuitFileName(), QStringLiteral("dir/p.trvproj"));
        // The fourth spelling is 300 characters of "./" and 13 of the file's path. It must be
        // accepted, as each part between the slashes is short, unlike the 308 characters in one
        // part that failedLoadsAreForgotten tries.
        const QStringList spellings{"./dir/p.trvproj", "dir//p.trvproj", ".//dir/./p.trvproj",
                                    QString("./").repeated(150) + "dir/p.trvproj", "alias.trvproj"};
        // B loads one spelling after another without closing in between, so a spelling taken for
        // another project would show as a different pointer.
        for (const QString& spelling : spellings) {
            QVERIFY2(call("B", "loadFile", {spelling}).toBool(), qPrintable(spelling.left(40)));
            QCOMPARE(CircuitFile::GetCircuitFile(spelling), p.data());
        }
        call("A", "closeFile");
        settle();
        QVERIFY(p);  // B holds it under every spelling as one reference
        // A single close must be enough after five loads; a reference left over from one of the
        // spellings would keep p alive.
        call("B", "closeFile");
        settle();
        QVERIFY(!p);
    }

    // What a failed load leaves is let go when the client ends; a name no path can have
    // is refused before anything is kept of it.
    void failedLoadsAreForgotten()
    {
        QVERIFY(!call("A", "loadFile", {"missing.trvproj"}).toBool());
        QVERIFY(!text("A", "loadError").isEmpty());
        // Closing without a project still has work to do here, since the error text of the failed
        // load is kept for the client until then.
        call("A", "closeFile");
        QVERIFY(text("A", "loadError").isEmpty());
        const QString longName = QString(30000, 'n');
        QVERIFY(!call("A", "loadFile", {longName}).toBool());
        const QString why = text("A", "loadError");
        // The limit on the message's own length shows that the 30,000 characters of the name are
        // not repeated in it.
        QVERIFY2(why.contains("longer than a path can be") && why.size() < 200, qPrintable(why.left(200)));
        // Short enough for a path but too long for one part of it, which has its own reason.
        QVERIFY(!call("A", "loadFile", {QString(300, 'm') + ".trvproj"}).toBool());
        QVERIFY(text("A", "loadError").contains("longer than a file name can be"));
    }

    // Too large a file is refused by its size, before it is read.
    void aHugeProjectIsRefusedUnread()
    {
        QFile huge(m_projects + "/huge.trvproj");
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // Gives a file of 200 MiB that is all hole, so it is made quickly and its size is the one
        // thing wrong that the load can notice early.
        QVERIFY(huge.resize(200 * 1024 * 1024));  // sparse: no disk used
        huge.close();
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!call("A", "loadFile", {"huge.trvproj"}).toBool());
        // Half a second leaves room for looking up the size, not for working through the whole
        // file.
        QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
        QVERIFY2(text("A", "loadError").contains("is larger than"), qPrintable(text("A", "loadError")));
        QVERIFY(huge.remove());
    }

    void theCircuitAsLoaded()
    {
        // These records come after circuit()'s own nodes. Node "a" is thus written before C1
        // appears, and the check of its second terminal below shows that IDs are resolved with the
        // later element in place.
        const QByteArray more =
            element(2, "capacitor.ece", "C1") + // replaces R1 under ID 2
            element(5, "resistor.ece", "R2") +
            node("b", {{5, "p"}, {5, "n"}}, "<Shape><ShapeElement Type=\"0\" X=\"0\" Y=\"0\"/><ShapeElement Type=\"1\" X=\"1\" Y=\"0\"/>"
                                              "<ShapeElement Type=\"1\" X=\"1\" Y=\"1\"/><ShapeElement Type=\"0\" X=\"5\" Y=\"5\"/>"
                                              "<ShapeElement Type=\"1\" X=\"6\" Y=\"5\"/></Shape>") +
            "<GlobalVar Name=\"r\" Value=\"2.5\" IsReal=\"1\"/><GlobalVar Name=\"s\" Value=\"x y\" IsString=\"1\" IsReal=\"1\"/>";
        // The part sits inside another element, so it has to be found below the top level as well.
        // The first variable names a node that does not exist; the other two differ in the case of
        // "True" and "true", of which only the second counts as AC.
        const QByteArray outs = "<Wrap><ProjectPart ID=\"OutputVariables\">"
                                "<OutputVar Type=\"0\" Name=\"lost\" Node=\"nowhere\"/>"
                                "<OutputVar Type=\"0\" Name=\"va\" Node=\"a\" ACType=\"True\"/>"
                                "<OutputVar Type=\"1\" Name=\"vt\" Element=\"V1\" ElementNode=\"p\" ACType=\"true\"/>"
                                "</ProjectPart></Wrap>";
        put("loaded.trvproj", head + circuit("", more) + outs + tail);
        QVERIFY2(call("A", "loadFile", {"loaded.trvproj"}).toBool(), qPrintable(text("A", "loadError")));
        ICircuit* c = CircuitFile::GetCircuitFile("loaded.trvproj")->circuit();
        // V1, R1, GND, C1 and R2: the second element with ID 2 takes over the ID, but R1 stays in
        // the circuit and is counted.
        QCOMPARE(c->elementCount(), 5);
        QCOMPARE(c->nodeCount(), 3);
        ICircuitNode* a = c->circuitNodesByName("a").value(0);
        ICircuitNode* b = c->circuitNodesByName("b").value(0);
        QVERIFY(a && b);
        // Terminal 1 of node "a" was written as element 2, which now means C1 and no longer R1.
        QCOMPARE(a->elementNode(1)->parentElement()->elementCaption(), QStringLiteral("C1"));
        QCOMPARE(c->circuitNodesByName("0").value(0)->elementNodeCount(), 3);
        const QPainterPath path = b->containerObject()->property("NodePath").value<QPainterPath>();
        // Type 0 starts a new stretch and type 1 draws a line, so the five shapes give move, line,
        // line, move, line, and element 3 is the second move.
        QCOMPARE(path.elementCount(), 5);
        QVERIFY(path.elementAt(3).isMoveTo());
        QCOMPARE(b->containerObject()->property("X"), QVariant(0.0)); // no place given: the origin, as a number
        QCOMPARE(c->globalVariableValue(QStringLiteral("r")).toString(), QStringLiteral("2.5"));
        // This variable is marked both as string and as real; its text has to come through
        // unchanged.
        QCOMPARE(c->globalVariableValue(QStringLiteral("s")).toString(), QStringLiteral("x y"));
        QCOMPARE(c->outputVariableCount(), 2); // read once, the unmatched one skipped
        QVERIFY(!c->outputVariable(0)->isACType());
        QVERIFY(c->outputVariable(1)->isACType());
        const QString props = text("A", "circuitProperties");
        // An empty title is shown as a non-breaking space so that the table cell is not empty.
        QVERIFY(props.contains("<tr><td width=\"50%\">Title</td><td width=\"50%\">&nbsp;</td></tr>\n"));
        QVERIFY(props.contains("<td width=\"50%\">va</td><td width=\"50%\">nodev_of_a</td>"));
        // The variable names terminal p of V1, not a node. That terminal lies on node "a", so the
        // expression is formed with that node, in its AC form.
        QVERIFY(props.contains("<td width=\"50%\">vt</td><td width=\"50%\">nodev_ac_of_a</td>"));
    }

    void anEmptyCircuit()
    {
        // Both parts are present but have no content, which is not the same as a project without
        // them.
        put("empty.trvproj", head + "<ProjectPart ID=\"TarvelCircuit\"/><ProjectPart ID=\"SolveBlockSet\"/>" + tail);
        QVERIFY(call("A", "loadFile", {"empty.trvproj"}).toBool());
        QCOMPARE(text("A", "solveBlocks"), QStringLiteral("<table style=\"border: 1px; border-style: solid\">\n</table>\n"));
        const QString props = text("A", "circuitProperties");
        QCOMPARE(props.count("<i>None</i>"), 2);
        QVERIFY(props.endsWith("</table>"));
        // Index 0 is already out of range in a circuit without elements.
        QVERIFY(text("A", "elementProperties", {0}).isEmpty());
    }

    void solveBlocksAndSolverInput()
    {
        // A second part with the same ID follows, holding a block of type 1. Only the first part
        // is read, so no AC block may show up in the table or in the solver input.
        put("blocks.trvproj", head + circuit() + twoBlocks +
                                  "<ProjectPart ID=\"SolveBlockSet\"><SolveBlock><Property Name=\"SolveBlockType\" "
                                  "Value=\"1\"/></SolveBlock></ProjectPart>" +
                                  tail);
        QVERIFY(call("A", "loadFile", {"blocks.trvproj"}).toBool());
        const QString html = text("A", "solveBlocks");
        QVERIFY(html.contains(">DC Simulation</td></tr>\n"));
        QVERIFY(html.contains(">Transient Simulation</td></tr>\n"));
        QVERIFY(!html.contains("AC Simulation"));
        QCOMPARE(html.count("<tr><td>\n"), 1);
        const QString plain = CircuitFile::GetCircuitFile("blocks.trvproj")->nativeCircuitFilePlain();
        // Compares one unbroken stretch so that the order, the blank lines and the numbering from
        // 1 are fixed as well. The end_solve right after the method line shows that the unknown
        // statement wrote nothing.
        QVERIFY2(plain.contains("\n# \n\n# Solve Block 1\nbegin_solve\n  solve_type=dc\nend_solve\n\n# Solve Block 2\n"
                                "begin_solve\n  solve_type=trns\n  method: t_end=1m\nend_solve\n\nend_cf\n"),
                 qPrintable(plain));
        QVERIFY(plain.startsWith("# Header\n"));
        QCOMPARE(plain.count("begin_solve"), 2); // the desktop editor's own part is not there
        QVERIFY(text("A", "nativeCircuitFile").contains("<font color=\"#000000\">begin_solve</font><br/>\n"));
    }

    void blocksWithoutAType()
    {
        // The first block has no type at all and the second a number that matches no simulation;
        // neither makes the load fail.
        put("notype.trvproj", head + circuit() +
                                  "<ProjectPart ID=\"SolveBlockSet\"><SolveBlock/><SolveBlock><Property Name=\"SolveBlockType\" "
                                  "Value=\"9\"/></SolveBlock></ProjectPart>" +
                                  tail);
        QVERIFY(call("A", "loadFile", {"notype.trvproj"}).toBool());
        const QString plain = CircuitFile::GetCircuitFile("notype.trvproj")->nativeCircuitFilePlain();
        // Without a type the block counts as dc, the same as type 0.
        QVERIFY(plain.contains("# Solve Block 1\nbegin_solve\n  solve_type=dc\nend_solve\n"));
        QVERIFY(plain.contains("# Solve Block 2\nbegin_solve\n  solve_type=end_solve\n"));
        QVERIFY(text("A", "solveBlocks").contains("color: #ffffff\"></td></tr>\n"));
    }

    void elementTables()
    {
        QVERIFY(call("A", "loadFile", {"plain.trvproj"}).toBool());
        // The circuit has the elements 0 to 2, so these two indexes lie just outside on either
        // side.
        QVERIFY(text("A", "elementProperties", {-1}).isEmpty());
        QVERIFY(text("A", "elementProperties", {3}).isEmpty());
        const QString r = text("A", "elementProperties", {1});
        QVERIFY(r.startsWith("<table width=\"90%\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n"
                             "<tr><td colspan=\"2\" bgcolor=\"#858585\" style=\"color: #ffffff\"><center>Basic Properties"));
        QVERIFY(r.contains("<tr><td width=\"50%\">Caption</td><td width=\"50%\">R1</td></tr>\n"));
        // Every QObject has the property objectName; it is no property of the element and must be
        // left out of the table.
        QVERIFY(!r.contains(">objectName<"));
        QVERIFY(r.contains("<center>Nodes</center></td></tr>\n"));
        // The terminal table names the node that each terminal lies on; terminal p of R1 is on
        // node "a".
        QVERIFY(r.contains("<td width=\"50%\">a</td></tr>\n"));
        QVERIFY(r.endsWith("</table>"));
        // Asking again gives the same text, so building the table leaves the element unchanged.
        QCOMPARE(text("A", "elementProperties", {1}), r);
    }

    // Texts of a project never become markup.
    void projectTextsAreEscaped()
    {
        // Parsing turns these into g<1 and a&b, so the pages are correct only if the text is
        // escaped again on the way out; the bytes of the file are never simply passed through.
        const QByteArray more = "<GlobalVar Name=\"g&lt;1\" Value=\"a&amp;b\" IsString=\"1\"/>";
        // After parsing, the name starts with a quote and a closing bracket, which would end an
        // attribute or a tag if it were written as it is.
        const QByteArray outs = "<ProjectPart ID=\"OutputVariables\"><OutputVar Type=\"0\" Name=\"&quot;&gt;&lt;img\" "
                                "Node=\"a\"/></ProjectPart>";
        put("escape.trvproj", head + circuit("&lt;script&gt;", more) + outs + tail);
        QVERIFY(call("A", "loadFile", {"escape.trvproj"}).toBool());
        // Gathers the output of all the summaries so that one set of checks covers them; the three
        // element indexes are those of circuit().
        QString all;
        for (const char* m : {"circuitProperties", "nativeCircuitFile", "solveBlocks"})
            all += text("A", m);
        for (int i = 0; i < 3; ++i)
            all += text("A", "elementProperties", {i});
        // These come first because the checks for absence below would also hold if the texts did
        // not appear at all.
        QVERIFY(all.contains("&lt;script&gt;"));
        QVERIFY(all.contains("a&amp;b"));
        QVERIFY(all.contains("&quot;&gt;&lt;img"));
        QVERIFY(all.contains("g&lt;1"));
        QVERIFY(!all.contains("<script"));
        QVERIFY(!all.contains("<img"));
        QVERIFY(!all.contains("a&b"));
        QVERIFY(!all.contains("g<1"));
    }

    void theTextToHtmlForm()
    {
        // Two blanks in the title, which HTML would draw as one. Each space of "title: a  b"
        // becomes a non-breaking one: one after the colon and two between the letters.
        put("blank.trvproj", head + circuit("a  b") + tail);
        QVERIFY(call("A", "loadFile", {"blank.trvproj"}).toBool());
        QVERIFY(text("A", "nativeCircuitFile").contains("<font color=\"#000000\">title:&nbsp;a&nbsp;&nbsp;b</font><br/>\n"));
        QVERIFY(text("A", "nativeCircuitFile").startsWith("<code>"));
    }

    void theThermalDemoKeepsItsHeatCoupling()
    {
        QVERIFY(call("A", "loadFile", {"power_resistor_thermal.trvproj"}).toBool());
        // The coupling shows in the solver input as this assignment, which ties the heat source to
        // the power of Rload.
        QVERIFY(CircuitFile::GetCircuitFile("power_resistor_thermal.trvproj")->nativeCircuitFilePlain().contains(
            "assign_power pw=power_of_Rload"));
    }

    void anAssignedModelIsWritten()
    {
        // The model name is an attribute of the element record, not one of its properties. The
        // circuit has no nodes, which does not stop it from loading.
        put("model.trvproj", head + "<ProjectPart ID=\"TarvelCircuit\">" +
                                 element(1, "diode.ece", "D1", " ModelName=\"dmod\"") +
                                 "</ProjectPart>" + tail);
        QVERIFY2(call("A", "loadFile", {"model.trvproj"}).toBool(), qPrintable(text("A", "loadError")));
        ICircuit* c = CircuitFile::GetCircuitFile("model.trvproj")->circuit();
        // Checks the loaded element first and the written input after it, so a failure tells
        // whether reading or writing lost the name.
        QCOMPARE(c->element(0)->assignedModelName(), QStringLiteral("dmod"));
        QVERIFY2(CircuitFile::GetCircuitFile("model.trvproj")->nativeCircuitFilePlain().contains("dmod"),
                 qPrintable(CircuitFile::GetCircuitFile("model.trvproj")->nativeCircuitFilePlain()));
    }

    // Controlled elements name their control nodes by the nodes themselves once loaded.
    void controlNodesAreResolved()
    {
        // The file gives the control nodes by name, as plain property values in their own group.
        // The record has no place either.
        const QByteArray vcvs = "<CircuitElement ElementType=\"vcvs.ece\" ID=\"7\"><Property Name=\"Caption\" Value=\"E1\"/>"
                                "<Property Name=\"cp\" Value=\"a\" Group=\"Control Nodes/Branches\"/>"
                                "<Property Name=\"cn\" Value=\"0\" Group=\"Control Nodes/Branches\"/></CircuitElement>";
        // Joining both terminals of E1 in node "e" gives that node the two terminals it needs to
        // be accepted.
        put("control.trvproj", head + circuit("T", vcvs + node("e", {{7, "p"}, {7, "n"}})) + tail);
        QVERIFY2(call("A", "loadFile", {"control.trvproj"}).toBool(), qPrintable(text("A", "loadError")));
        ICircuit* c = CircuitFile::GetCircuitFile("control.trvproj")->circuit();
        ICircuitElement* e = nullptr;
        for (int i = 0; i < c->elementCount(); ++i)
            if (c->element(i)->elementCaption() == "E1")
                e = c->element(i);
        QVERIFY(e);
        auto* props = qobject_cast<IEditableProperties*>(e->containerObject());
        QVERIFY(props);
        // Looks the property up by name, since its index among the element's properties is not
        // fixed here; -1 means not found.
        int cp = -1;
        for (int i = 0; i < props->propertyCount(); ++i)
            if (props->propertyName(i) == "cp")
                cp = i;
        QVERIFY(cp >= 0);
        // The value must now hold the node object itself. Were it still the text "a", the
        // conversion would give null and the comparison would fail.
        QCOMPARE(props->propertyValue(cp).value<ICircuitNode*>(), c->circuitNodesByName("a").value(0));
    }

    // One table of circuit records, read by the desktop's project loader and the
    // server's: the same circuit, or the server refuses the project with the reason the
    // desktop logs for the record it skips.
    void oneTableOfRecords_data()
    {
        // An empty reason means that both loaders must accept the records and agree on the
        // circuit; otherwise the reason is what one logs and the other refuses with.
        QTest::addColumn<QByteArray>("records");
        QTest::addColumn<QString>("reason"); // what the desktop skips and the server refuses with
        // Takes the coordinates as text so that rows can also write values that are no numbers.
        const auto placed = [](const char* x, const char* y) {
            return "<CircuitElement ElementType=\"capacitor.ece\" ID=\"7\" X=\"" + QByteArray(x) + "\" Y=\"" +
                   QByteArray(y) + "\"><Property Name=\"Caption\" Value=\"C7\"/></CircuitElement>\n";
        };
        QTest::newRow("plain places") << placed("12.5", "-40") << QString();
        // Neither loader refuses such places. They must bring them to the same value within the
        // bound, which the test checks by comparing the printed summaries.
        QTest::newRow("places beyond the bound") << placed("2e9", "-3e12") << QString();
        QTest::newRow("places that are no finite number") << placed("nan", "inf") << QString();
        QTest::newRow("places that are no number") << placed("left", "") << QString();
        // A node placed as the element is: the same place.
        const auto nodePlaced = [&placed](const char* x, const char* y) {
            // Adds R4 so that node "b" has two terminals of its own, and gives the node the same
            // coordinates as C7, which the test later compares.
            return placed(x, y) + element(4, "resistor.ece", "R4") + "<CircuitNode Name=\"b\" X=\"" + QByteArray(x) +
                   "\" Y=\"" + QByteArray(y) +
                   "\"><ElementNode ElementID=\"4\" Name=\"p\"/><ElementNode ElementID=\"4\" Name=\"n\"/></CircuitNode>\n";
        };
        QTest::newRow("node places") << nodePlaced("12.5", "-40") << QString();
        QTest::newRow("node places beyond the bound") << nodePlaced("2e9", "-3e12") << QString();
        QTest::newRow("node places that are no finite number") << nodePlaced("nan", "inf") << QString();
        QTest::newRow("node places that are no number") << nodePlaced("left", "") << QString();
        QTest::newRow("unknown type") << element(7, "nothing.ece", "X7") << "element type \"nothing.ece\" cannot be made";
        QTest::newRow("a node of one terminal") << node("b", {{2, "p"}}) << "node \"b\" joins fewer than two terminals";
        QTest::newRow("a terminal of no element")
            << node("b", {{2, "p"}, {9, "p"}}) << "node \"b\" joins fewer than two terminals that are there";
        // Node "b" would have enough terminals without the third one. The reason therefore has to
        // name the terminal itself; element 2 is R1, which has no "nope".
        QTest::newRow("a third terminal not there")
            << element(4, "resistor.ece", "R4") + node("b", {{4, "p"}, {4, "n"}, {2, "nope"}})
            << "ElementNode \"nope\" of element 2 is not there";
        // Leaving out the element takes a terminal from node "b" as well, so the desktop may skip
        // more than one record. The first skip is the cause, and it is the one compared.
        QTest::newRow("a node of a skipped element")
            << element(7, "nothing.ece", "X7") + node("b", {{7, "p"}, {2, "p"}})
            << "element type \"nothing.ece\" cannot be made";
    }

    void oneTableOfRecords()
    {
        QFETCH(QByteArray, records);
        QFETCH(QString, reason);
        const QString name = QStringLiteral("table.trvproj");
        // All rows reuse one file name. That works because cleanup has ended the previous row's
        // project, so the server reads the new bytes.
        put(name, head + circuit("T", records) + tail);

        // Three views of the desktop application: one opens the project, one gives the canvas item
        // of an element and one the circuit being edited.
        auto* project = Zef::findFirstObject<IProject>("com.halvorix.IProject/1.0");
        auto* canvas = Zef::findFirstObject<ICircuitEditorExt>("com.halvorix.ICircuitEditorExt/1.0");
        auto* bound = Zef::findFirstObject<ICircuitEditorExt2>("com.halvorix.ICircuitEditorExt2/1.0");
        QVERIFY(project && canvas && bound);
        skipped().clear();
        // The handler is in place for the opening alone and is put back before the first check,
        // because a failing QVERIFY returns at once and would leave it installed.
        const QtMessageHandler before = qInstallMessageHandler(noteSkips);
        const bool opened = project->openProject(m_projects + "/" + name);
        qInstallMessageHandler(before);
        // The desktop opens the project even when it skips records; the server's answer to the
        // same records is to refuse.
        QVERIFY(opened);
        // Has to be taken before closeProject below, while the circuit and its canvas items are
        // there. An element without an item gets NaN as its place, which the check for "nan"
        // further down turns into a failure.
        const QStringList desktop = summary(bound->circuit(), [canvas](ICircuitElement* e) {
            QGraphicsItem* item = canvas->itemFor(e);
            return item ? item->pos() : QPointF(qQNaN(), qQNaN());
        });
        const QStringList desktopSkips = skipped();
        project->closeProject();

        const bool loaded = call("A", "loadFile", {name}).toBool();
        // Read straight after the load, so that it can serve as the message if the load was not
        // expected to fail.
        const QString error = text("A", "loadError");
        if (reason.isEmpty()) {
            QVERIFY2(desktopSkips.isEmpty(), qPrintable(desktopSkips.join('\n')));
            QVERIFY2(loaded, qPrintable(error));
            // On the server's side the place is kept in the X and Y properties of the object, for
            // elements and nodes alike.
            const auto place = [](QObject* o) { return QPointF(o->property("X").toDouble(), o->property("Y").toDouble()); };
            ICircuit* c = CircuitFile::GetCircuitFile(name)->circuit();
            const QStringList server = summary(c, [&](ICircuitElement* e) { return place(e->containerObject()); });
            QCOMPARE(server, desktop);
            // A node's place is read by the rule of element places.
            const QList<ICircuitNode*> b = c->circuitNodesByName(QStringLiteral("b"));
            // Runs for the rows that have a node "b"; for the element rows the list is empty and
            // the loop is passed over.
            for (int i = 0; !b.isEmpty() && i < c->elementCount(); ++i)
                if (c->element(i)->elementCaption() == QLatin1String("C7"))
                    QCOMPARE(place(b.first()->containerObject()), place(c->element(i)->containerObject()));
            // Both sides could agree on a bad place, so the text itself is checked too: an
            // unbounded 2e9 would be printed as 2e+09 and -3e12 as -3e+12.
            for (const QString& line : desktop) // finite places, within the bound
                QVERIFY2(!line.contains("nan") && !line.contains("inf") && !line.contains("e+09") && !line.contains("e+12"),
                         qPrintable(line));
        } else {
            // With nothing skipped, value(0) gives an empty string, so the comparison fails with a
            // clear message instead of reading past the list.
            QCOMPARE(desktopSkips.value(0), reason);
            QVERIFY(!loaded);
            // The server puts its own words in front, so the shared reason is expected at the end,
            // after a colon.
            QVERIFY2(error.endsWith(": " + reason), qPrintable(error));
        }
    }

    // The server writes the same solver input as the desktop, section and block
    // comment lines aside.
    void theDesktopsSolverInput_data()
    {
        QTest::addColumn<QString>("demo");
        // The rows come from the folder itself, so an example added there is compared without any
        // change here.
        for (const QString& demo : QDir(QStringLiteral(TARVEL_SOURCE_DIR "/data/examples")).entryList({"*.trvproj"}))
            QTest::newRow(qPrintable(demo)) << demo;
    }

    void theDesktopsSolverInput()
    {
        QFETCH(QString, demo);
        auto* project = Zef::findFirstObject<IProject>("com.halvorix.IProject/1.0");
        auto* desktopFile = Zef::findFirstObject<ICircuitFile>("com.halvorix.ICircuitFile/1.0");
        QVERIFY(project && desktopFile);
        QVERIFY(project->openProject(m_projects + "/" + demo));
        // Taken before the project is closed, since the text is made from the open one.
        const QString desktop = qobject_cast<ICircuitFileExt*>(desktopFile->containerObject())->circuitFileContents();
        project->closeProject();
        QVERIFY(call("A", "loadFile", {demo}).toBool());
        const QString server = CircuitFile::GetCircuitFile(demo)->nativeCircuitFilePlain();
        // Drops blank lines and those starting with '#', but keeps the others with their
        // indentation, so a difference in leading blanks still counts.
        auto significant = [](const QString& text) {
            QStringList lines;
            for (const QString& l : text.split('\n'))
                if (!l.trimmed().isEmpty() && !l.trimmed().startsWith('#'))
                    lines << l;
            return lines;
        };
        // Without this, two empty texts would compare as equal and the test would pass without
        // having compared anything.
        QVERIFY(!desktop.isEmpty());
        QCOMPARE(significant(server), significant(desktop));
    }
};

ZEFTEST_MAIN(TestServerProject)
#include "tst_serverproject.moc"
