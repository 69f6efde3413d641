// What the record limits let a project cost: projects that hold a twentieth of the
// limit of one kind (element properties; records of kinds the reader does not know,
// in the circuit part and in a part nobody claims; elements; wire points), and of the
// limit of all records together (elements of ten properties each with their nodes),
// are opened as the project manager opens them (read, counted, the circuit streamed
// to the canvas, a part nobody claims kept as a document) and the time and the peak
// memory scaled to the limit. Each line gives the figure at the
// limit against the target of opening any project the limits allow (30 s, 1 GB);
// fails only at ten times that. With TARVEL_BENCH_FRACTION=1 each project is made at
// the limit itself (element properties also with values of 200 characters and beside
// unknown records), each in a child process whose address space may grow by 1 GB only
// (RLIMIT_AS), and a peak past 1 GB fails.
#include "EditorFixture.h"

#include <ProjectRecordLimits.h>
#include <BenchSupport.h>
#include <TestSupport.h>
#include <Zef/Memory.h>
#include <Zef/XmlScan.h>

#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>

#include <sys/resource.h>

using namespace EditorFixture;

namespace
{
// TARVEL_BENCH_FRACTION=1 measures at the limits themselves.
const int Fraction = qEnvironmentVariableIsSet("TARVEL_BENCH_FRACTION") ? qMax(1, qEnvironmentVariableIntValue("TARVEL_BENCH_FRACTION")) : 20;
const double TargetSeconds = 30, TargetMb = 1024;

qint64 limitOf(const char* part, const char* path)
{
    int count = 0;
    const ProjectRecordLimits::Kind* kinds = ProjectRecordLimits::kinds(&count);
    for (int i = 0; i < count; ++i)
        if (qstrcmp(kinds[i].part, part) == 0 && qstrcmp(kinds[i].path, path) == 0)
            return kinds[i].limit;
    return -1;
}

QByteArray resistor(int id, int properties, int valueLength = 1)
{
    QByteArray e = "<CircuitElement ElementType=\"resistor.ece\" ID=\"" + QByteArray::number(id)
                   + "\" Y=\"0.00\" X=\"" + QByteArray::number(id * 150) + ".00\" ModelName=\"\">"
                   + "<Property Value=\"R" + QByteArray::number(id) + "\" Name=\"Caption\"/>"
                   + "<Property Value=\"1k\" Name=\"r\" Group=\"rparams\"/>";
    for (int p = 2; p < properties; ++p)
        e += "<Property Value=\"" + QByteArray(valueLength, '1') + "\" Name=\"x" + QByteArray::number(p) + "\"/>";
    return e + "</CircuitElement>";
}

QByteArray project(const QByteArray& circuit, const QByteArray& other = QByteArray())
{
    return "<!DOCTYPE TarvelGUIProject>\n<TarvelGUIProject><ProjectPart ID=\"TarvelCircuit\">" + circuit
           + "</ProjectPart>" + (other.isEmpty() ? QByteArray() : "<ProjectPart ID=\"Other\">" + other + "</ProjectPart>")
           + "</TarvelGUIProject>";
}

// Opens text as the project manager does; false when it was refused or failed.
bool open(const QByteArray& text, QString* refusal)
{
    if (const ProjectRecordLimits::Excess excess = ProjectRecordLimits::checkProject(text)) {
        *refusal = excess.text();
        return false;
    }
    if (text.contains("<ProjectPart ID=\"Other\">")) {
        QDomDocument kept; // what the manager keeps of a part nobody claims
        return kept.setContent(text);
    }
    Bench b;
    b.canvas->setEditorSize(40000);
    QXmlStreamReader xml(text);
    if (!xml.readNextStartElement() || !xml.readNextStartElement() || !b.canvas->readProjectPart(xml))
        return false;
    const bool ok = b.canvas->initializeProjectPart();
    Bench::settle();
    return ok;
}
} // namespace

class BenchRecordLimits : public QObject
{
    Q_OBJECT

private slots:
    void atTheLimits_data()
    {
        QTest::addColumn<QString>("kind"); // the limit's records
        QTest::addColumn<qint64>("limit");
        QTest::newRow("element properties") << "element properties" << limitOf("TarvelCircuit", "CircuitElement/Property");
        QTest::newRow("element properties of 200 characters")
            << "long element properties" << limitOf("TarvelCircuit", "CircuitElement/Property");
        QTest::newRow("element properties beside unknown records")
            << "properties and unknown" << limitOf("TarvelCircuit", "CircuitElement/Property");
        QTest::newRow("unknown records in the circuit") << "unknown circuit records" << limitOf("TarvelCircuit", "*");
        QTest::newRow("records of an unclaimed part") << "unclaimed part records" << limitOf("*", "*");
        QTest::newRow("elements") << "elements" << limitOf("TarvelCircuit", "CircuitElement");
        QTest::newRow("wire points") << "wire points" << limitOf("TarvelCircuit", "CircuitNode/Shape/ShapeElement");
        QTest::newRow("all records") << "all records" << ProjectRecordLimits::allRecords().limit;
    }
    void atTheLimits()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, limit);
        QVERIFY(limit > 0);
        if (Fraction == 1 && !qEnvironmentVariableIsSet("TARVEL_BENCH_CHILD")) {
            // At the limit itself each project opens in a process of its own, whose
            // address space may grow by the stated figure only.
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("TARVEL_BENCH_CHILD"), QStringLiteral("1"));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("atTheLimits:") + QString::fromUtf8(QTest::currentDataTag())});
            QVERIFY(child.waitForStarted(10000));
            QVERIFY(child.waitForFinished(240000));
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
            return;
        }
        const qint64 n = limit / Fraction;
        // The records of a twentieth of the limit, and one more than the limit.
        const auto text = [&](qint64 count) {
            QByteArray circuit, other;
            if (kind == "element properties" || kind == "long element properties" || kind == "properties and unknown") {
                const int perElement = 20;
                const int valueLength = kind == "long element properties" ? 200 : 1;
                for (qint64 id = 0; id * perElement < count; ++id)
                    circuit += resistor(int(id), int(qMax<qint64>(2, qMin<qint64>(perElement, count - id * perElement))), valueLength);
                if (kind == "properties and unknown") // with their elements, nearly all records together
                    circuit += QByteArray("<x/>").repeated(int(count * 949 / 1000));
            } else if (kind == "unknown circuit records") {
                circuit = QByteArray("<x/>").repeated(int(count));
            } else if (kind == "unclaimed part records") {
                other = QByteArray("<x/>").repeated(int(count));
            } else if (kind == "all records") {
                // Elements of ten properties, each with a node of its two terminals,
                // its name and two wire points: 18 records an element.
                const qint64 elements = qMin(count / 18, limitOf("TarvelCircuit", "CircuitElement") - 1);
                circuit = QByteArray("<x/>").repeated(int(qMax<qint64>(0, count - elements * 18 - 1000)));
                for (qint64 id = 0; id < elements; ++id) {
                    const QByteArray n = QByteArray::number(id), next = n;
                    circuit += resistor(int(id), 10) + "<CircuitNode Name=\"n" + n + "\"><ElementNode Name=\"n\" ElementID=\""
                               + n + "\"/><ElementNode Name=\"p\" ElementID=\"" + next
                               + "\"/><Property Value=\"n" + n + "\" Name=\"NodeName\"/><Shape>"
                               "<ShapeElement Type=\"0\" X=\"0\" Y=\"0\"/><ShapeElement Type=\"1\" X=\"40\" Y=\"0\"/>"
                               "</Shape></CircuitNode>";
                }
            } else if (kind == "elements") {
                for (qint64 id = 0; id < count; ++id)
                    circuit += resistor(int(id), 2);
            } else {
                circuit = "<CircuitNode Name=\"a\"><ElementNode Name=\"p\" ElementID=\"0\"/>"
                          "<ElementNode Name=\"n\" ElementID=\"0\"/><Shape>"
                          + QByteArray("<ShapeElement Type=\"1\" X=\"1\" Y=\"1\"/>").repeated(int(count))
                          + "</Shape></CircuitNode>" + resistor(0, 2);
            }
            return project(circuit, other);
        };
        QString refusal;
        const QByteArray bytes = text(n);
        bool opened = false;
        Zef::releaseFreeMemory();
#if !defined(__SANITIZE_ADDRESS__) && !(defined(__has_feature) && __has_feature(address_sanitizer))
        if (qEnvironmentVariableIsSet("TARVEL_BENCH_CHILD")) {
            // More than the stated figure beside what the process holds now fails the
            // open (and the child).
            const qint64 sizeKb = ZefTest::statusKb("VmSize:");
            QVERIFY(sizeKb > 0);
            const struct rlimit space = {rlim_t((sizeKb + qint64(TargetMb) * 1024) * 1024), RLIM_INFINITY};
            QCOMPARE(setrlimit(RLIMIT_AS, &space), 0);
        }
#endif
        const ZefTest::Cost cost = ZefTest::costOf([&] { opened = open(bytes, &refusal); });
        QVERIFY2(opened, qPrintable(refusal));
        const double seconds = cost.ms / 1000.0 * Fraction, mb = cost.peakKb / 1024.0 * Fraction;
        std::printf("%-24s 1/%d of %9lld: %6lld ms, peak %+7.1f MB; at the limit about %5.1f s, %6.0f MB "
                    "(target %.0f s, %.0f MB; load %s)\n",
                    qPrintable(kind), Fraction, limit, cost.ms, cost.peakKb / 1024.0, seconds, mb, TargetSeconds,
                    TargetMb, ZefTest::loadAverage().constData());
        std::fflush(stdout);
        QVERIFY(seconds < 10 * TargetSeconds);
        // Measured at the limit itself, the peak holds to the stated figure.
        QVERIFY(cost.peakKb < 0 || mb < (Fraction == 1 ? 1 : 10) * TargetMb);
    }
};

QTEST_MAIN(BenchRecordLimits)
#include "bench_recordlimits.moc"
