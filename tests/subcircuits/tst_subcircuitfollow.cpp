// Placed subcircuit elements whose library file changed or went, over the real
// project object, canvas, circuit model and subcircuit component: connections to
// ports the file no longer has, elements standing in for files that cannot be used,
// and their coming back when the file does.
#include "SubCircuitSaveFixture.h"

#include <ElementRunRefusal.h>

#include <QRegularExpression>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

using namespace SubCircuitSaveFixture;

namespace
{
// Two resistors in series, the ends ports firstPort and "D3_c".
Document leg(const QString& firstPort = QStringLiteral("D3_a"))
{
    Document doc;
    doc.elements = {Element(QStringLiteral("resistor.ece"), 0, QStringLiteral("R1")),
                    Element(QStringLiteral("resistor.ece"), 1, QStringLiteral("R2"))};
    doc.nodes = {Node{QStringLiteral("mid"), {{0, QStringLiteral("n")}, {1, QStringLiteral("p")}}}};
    doc.ports = {Port(firstPort, QStringLiteral("e"), 0, QStringLiteral("R1_p"), -30, 0),
                 Port(QStringLiteral("D3_c"), QStringLiteral("e"), 1, QStringLiteral("R2_n"), 30, 0)};
    return doc;
}

ICircuitElement* byCaption(ICircuit* circuit, const QString& caption)
{
    for (int i = 0; i < circuit->elementCount(); ++i)
        if (circuit->element(i)->elementCaption() == caption)
            return circuit->element(i);
    return nullptr;
}

// The saved record of the element of that caption, its "ID" left out (every save numbers afresh).
QByteArray savedRecord(const QString& project, const QString& caption)
{
    const QString text = QString::fromUtf8(ZefTest::readFile(project));
    static const QRegularExpression record(QStringLiteral("<CircuitElement .*?</CircuitElement>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    for (auto it = record.globalMatch(text); it.hasNext();) {
        QString r = it.next().captured(0);
        if (r.contains(QStringLiteral("Name=\"Caption\" Value=\"%1\"").arg(caption)))
            return r.remove(QRegularExpression(QStringLiteral(" ID=\"\\d+\""))).toUtf8();
    }
    return QByteArray();
}

// How many nodes join a terminal of each of the two elements.
int joins(ICircuit* circuit, ICircuitElement* a, ICircuitElement* b)
{
    int count = 0;
    for (int i = 0; i < circuit->nodeCount(); ++i) {
        ICircuitNode* n = circuit->node(i);
        bool hasA = false, hasB = false;
        for (int j = 0; j < n->elementNodeCount(); ++j) {
            hasA = hasA || n->elementNode(j)->parentElement() == a;
            hasB = hasB || n->elementNode(j)->parentElement() == b;
        }
        count += hasA && hasB;
    }
    return count;
}
} // namespace

class TestSubCircuitFollow : public QObject
{
    Q_OBJECT

private slots:
    // Saved connections to a port the file renamed: one box naming each element and
    // port, the elements say why in their tool tip and the log, and the run is refused
    // until the element is joined anew or removed; on opening and when the file
    // changes under the open project.
    void lostPortsRefuseTheRun_data()
    {
        QTest::addColumn<bool>("whileOpen");
        QTest::newRow("opened") << false;
        QTest::newRow("file changes while open") << true;
    }
    void lostPortsRefuseTheRun()
    {
        QFETCH(bool, whileOpen);
        Workbench w;
        const QString legPath = leg().save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        w.component()->registerDescFromFile(legPath);
        ICircuitElement* x1 = w.place(QStringLiteral("leg.subckt"), QStringLiteral("X1"));
        ICircuitElement* x2 = w.place(QStringLiteral("leg.subckt"), QStringLiteral("X2"), QPointF(300, 0));
        ICircuitElement* r9 = w.place(QStringLiteral("resistor.ece"), QStringLiteral("R9"), QPointF(150, 200));
        QVERIFY(x1 && x2 && r9);
        w.solver()->makeConnection(x1->elementNode(QStringLiteral("D3_a")), r9->elementNode(QStringLiteral("p")));
        w.solver()->makeConnection(x2->elementNode(QStringLiteral("D3_a")), r9->elementNode(QStringLiteral("n")));
        w.solver()->makeConnection(x1->elementNode(QStringLiteral("D3_c")), x2->elementNode(QStringLiteral("D3_c")));
        const QString project = w.root.path() + QStringLiteral("/legs.trvproj");
        QVERIFY(w.project()->saveProjectAs(project));
        QVERIFY(circuitRunRefusals(w.circuit()).isEmpty());

        ZefTest::WarningCollector log(true);
        ZefTest::ScriptedResponder answers;
        if (!whileOpen)
            w.project()->newProject();
        leg(QStringLiteral("bot")).save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        if (!whileOpen) {
            // As the program finds the library when it starts.
            w.component()->registerDescFromFile(legPath);
            QVERIFY(w.project()->openProject(project));
        }
        QTRY_COMPARE(answers.titles(), QStringList{"Subcircuit Connections Lost"});
        const QString text = answers.shown.first().text;
        QVERIFY2(text.contains(QStringLiteral("X1 (leg.subckt): D3_a")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("X2 (leg.subckt): D3_a")), qPrintable(text));

        x1 = byCaption(w.circuit(), QStringLiteral("X1"));
        x2 = byCaption(w.circuit(), QStringLiteral("X2"));
        r9 = byCaption(w.circuit(), QStringLiteral("R9"));
        QVERIFY(x1 && x2 && r9);
        QVERIFY(x1->elementNode(QStringLiteral("bot")));
        QCOMPARE(joins(w.circuit(), x1, x2), 1); // D3_c is still there
        QCOMPARE(joins(w.circuit(), x1, r9), 0);
        QCOMPARE(log.matching({QStringLiteral("X1"), QStringLiteral("saved connections to D3_a are lost")}).size(), 1);
        QVERIFY(w.canvas->elementItem(x1)->toolTipText().contains(QStringLiteral("Cannot be run")));
        const QStringList refusals = circuitRunRefusals(w.circuit());
        QCOMPARE(refusals.size(), 2);
        QVERIFY2(refusals.first().startsWith(QStringLiteral("X1 (leg.subckt): its saved connections to D3_a")),
                 qPrintable(refusals.first()));

        // Joined anew: X1 may run; X2 goes away with its removal.
        w.solver()->makeConnection(x1->elementNode(QStringLiteral("bot")), r9->elementNode(QStringLiteral("p")));
        QVERIFY(elementRunRefusal(x1).isEmpty());
        QVERIFY(!w.canvas->elementItem(x1)->toolTipText().contains(QStringLiteral("Cannot be run")));
        QCOMPARE(circuitRunRefusals(w.circuit()).size(), 1);
        w.circuit()->removeElement(x2);
        delete x2->containerObject();
        QVERIFY(circuitRunRefusals(w.circuit()).isEmpty());
        QCOMPARE(answers.shown.size(), 1);
    }

    // An inner element whose file is gone leaves the element incomplete: it says why and
    // is not run.
    void missingInnerTypeRefusesTheRun()
    {
        Workbench w;
        Document outer;
        outer.elements = {Element(QStringLiteral("resistor.ece"), 0, QStringLiteral("R1")),
                          Element(QStringLiteral("gone.subckt"), 1, QStringLiteral("X9"))};
        outer.ports = {Port(QStringLiteral("a"), QStringLiteral("e"), 0, QStringLiteral("R1_p"), -30, 0)};
        w.component()->registerDescFromFile(outer.save(w.folder(), QStringLiteral("outer.subckt"), w.xml()));
        ICircuitElement* x1 = w.place(QStringLiteral("outer.subckt"), QStringLiteral("X1"));
        QVERIFY(x1);
        QCOMPARE(circuitRunRefusals(w.circuit()).size(), 1);
        QVERIFY2(elementRunRefusal(x1).contains(QStringLiteral("gone.subckt")), qPrintable(elementRunRefusal(x1)));
    }

    // A library file that cannot be used: its element stands in for it (one box names
    // the file and the element), keeps its wires, saves back its record unchanged and
    // refuses the run; when the file is back the element is built from it.
    void standInKeepsTheElement_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing" << "the file is missing";
        QTest::newRow("unreadable") << "unreadable" << "";
        QTest::newRow("folder") << "folder" << "not a regular file";
        QTest::newRow("truncated") << "truncated" << "not a readable subcircuit file";
        QTest::newRow("empty") << "empty" << "the file is empty";
        QTest::newRow("too deep") << "deep" << "not a readable subcircuit file";
    }
    void standInKeepsTheElement()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        if (kind != QLatin1String("unreadable")) {
            standIn(kind, reason);
            return;
        }
        // In a child that cannot pass over file permissions, so that root meets an
        // unreadable file as a user does.
        const QString result = ZefTest::inChild([&] {
            standIn(kind, reason);
            std::fflush(stdout);
            return QTest::currentTestFailed() ? QStringLiteral("failed in the child (see above)") : QStringLiteral("passed");
        });
        QCOMPARE(result, QStringLiteral("passed"));
    }

private:
    void standIn(const QString& kind, const QString& reason)
    {
        Workbench w;
        const QByteArray good = leg().toXml(w.xml());
        const QString legPath = ZefTest::writeFile(w.folder(), QStringLiteral("leg.subckt"), good);
        w.component()->registerDescFromFile(legPath);
        ICircuitElement* x1 = w.place(QStringLiteral("leg.subckt"), QStringLiteral("X1"), QPointF(40, 20));
        ICircuitElement* r9 = w.place(QStringLiteral("resistor.ece"), QStringLiteral("R9"), QPointF(150, 200));
        QVERIFY(x1 && r9);
        w.solver()->makeConnection(x1->elementNode(QStringLiteral("D3_a")), r9->elementNode(QStringLiteral("p")));
        w.solver()->makeConnection(x1->elementNode(QStringLiteral("D3_c")), r9->elementNode(QStringLiteral("n")));
        const QString project = w.root.path() + QStringLiteral("/leg.trvproj");
        QVERIFY(w.project()->saveProjectAs(project));
        const QByteArray original = savedRecord(project, QStringLiteral("X1"));
        QVERIFY(original.contains("leg.subckt"));
        w.project()->newProject();

        if (kind == QLatin1String("missing"))
            QVERIFY(QFile::remove(legPath));
        else if (kind == QLatin1String("unreadable"))
            QCOMPARE(::chmod(QFile::encodeName(legPath).constData(), 0), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QFile::remove(legPath) && QDir().mkpath(legPath));
        else if (kind == QLatin1String("truncated"))
            ZefTest::writeFile(w.folder(), QStringLiteral("leg.subckt"), good.left(200));
        else if (kind == QLatin1String("empty"))
            ZefTest::writeFile(w.folder(), QStringLiteral("leg.subckt"), QByteArray());
        else
            ZefTest::writeFile(w.folder(), QStringLiteral("leg.subckt"),
                               "<SubCircuit>" + QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000)
                                   + "</SubCircuit>");
        w.component()->registerDescFromFile(legPath); // as the program finds it at start

        ZefTest::WarningCollector log(true);
        ZefTest::ScriptedResponder answers;
        QVERIFY(w.project()->openProject(project));
        QTRY_COMPARE(answers.titles(), QStringList{"Subcircuit Files Missing"});
        const QString text = answers.shown.first().text;
        QVERIFY2(text.contains(QStringLiteral("leg.subckt (")) && text.contains(QStringLiteral("): X1")), qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));

        x1 = byCaption(w.circuit(), QStringLiteral("X1"));
        r9 = byCaption(w.circuit(), QStringLiteral("R9"));
        QVERIFY(x1 && r9);
        QVERIFY(CSubCircuit::fromElement(x1)->isStandIn());
        QCOMPARE(joins(w.circuit(), x1, r9), 2);
        QCOMPARE(w.canvas->elementItem(x1)->pos(), QPointF(40, 20));
        QVERIFY(!CSubCircuit::fromElement(x1)->pixmap().isNull());
        QCOMPARE(circuitRunRefusals(w.circuit()).size(), 1);
        QVERIFY(elementRunRefusal(x1).contains(reason));

        const QString copy = w.root.path() + QStringLiteral("/copy.trvproj");
        QVERIFY(w.project()->saveProjectAs(copy));
        QCOMPARE(savedRecord(copy, QStringLiteral("X1")), original);

        // The file comes back.
        if (kind == QLatin1String("unreadable"))
            QCOMPARE(::chmod(QFile::encodeName(legPath).constData(), 0644), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir(legPath).removeRecursively());
        if (kind != QLatin1String("unreadable"))
            ZefTest::writeFile(w.folder(), QStringLiteral("leg.subckt"), good);
        QTRY_VERIFY(byCaption(w.circuit(), QStringLiteral("X1"))
                    && !CSubCircuit::fromElement(byCaption(w.circuit(), QStringLiteral("X1")))->isStandIn());
        x1 = byCaption(w.circuit(), QStringLiteral("X1"));
        r9 = byCaption(w.circuit(), QStringLiteral("R9"));
        QVERIFY(CSubCircuit::fromElement(x1)->port(0)->isBound());
        QCOMPARE(joins(w.circuit(), x1, r9), 2);
        QVERIFY(circuitRunRefusals(w.circuit()).isEmpty());
        QCOMPARE(w.project()->currentProjectFileName(), copy);
        QVERIFY(!w.project()->isModified());
    }
};

QTEST_MAIN(TestSubCircuitFollow)
#include "tst_subcircuitfollow.moc"
