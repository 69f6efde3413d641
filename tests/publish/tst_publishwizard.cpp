// The wizard's size for a screen, the rule for the published folder's name, and the
// pure pieces of a publish run: packing, the picture's size, the key file, the
// solver's log lines and the property list of the mobile description.
#include "CircuitSolverProcessListener.h"
#include "PublishPackage.h"
#include "PublishWizard.h"
#include "PublishedPackage.h"

#include <IEditableProperties.h>
#include <TestSupport.h>

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

namespace publishwizard_test // named: Q_ENUM in an unnamed namespace leaves functions unused
{
// An object with two Qt properties of its own and four editable ones.
class Fixture : public QObject, public IEditableProperties
{
    Q_OBJECT
    Q_INTERFACES(IEditableProperties)
    Q_PROPERTY(QString Caption READ caption)
    Q_PROPERTY(Mode Flip READ flip)

public:
    // Horizontal has the value 2, which propertyList expects as the text "2" and not as the
    // enumerator's name.
    enum Mode { None, Vertical, Horizontal };
    Q_ENUM(Mode)

    QObject* containerObject() override { return this; }
    QString caption() const { return QStringLiteral("R1"); }
    Mode flip() const { return Horizontal; }

    // Has to agree with the four names below and with the cases of propertyValue; index 3 is the
    // odd one, with a group and a display text of its own.
    int propertyCount() override { return 4; }
    QString propertyName(int i) override { return QStringList {"r", "n", "label", "ECE_Element"}.value(i); }
    QString propertyGroup(int i) override { return i == 3 ? QStringLiteral("Assign Power") : QStringLiteral("rparams"); }
    // One value each of double, int, string and object pointer, to show which types the dump
    // keeps. The first three come out unchanged, while the object is replaced by its text from
    // propertyValueString.
    QVariant propertyValue(int i) override
    {
        switch (i) {
        case 0: return 1.5;
        case 1: return 3;
        case 2: return QStringLiteral("in");
        default: return QVariant::fromValue(static_cast<QObject*>(this));
        }
    }
    void setPropertyValue(int, const QVariant&) override {}
    bool hasEditor(int) override { return false; }
    QWidget* createEditor(int) override { return nullptr; }
    void setEditorValue(int, QWidget*, const QVariant&) override {}
    QVariant editorValue(int, QWidget*) override { return QVariant(); }
    void connectEditor(int, QWidget*, QObject*, const char*) override {}
    // A variant holding an object pointer converts to an empty string, so index 3 needs its text
    // given here.
    QString propertyValueString(int i) override { return i == 3 ? QStringLiteral("R1") : propertyValue(i).toString(); }
    QVariant propertyValueFromString(int, const QString& text) override { return text; }

signals:
    void propertyConfigurationChanged() override;
};

// Builds the expected bytes of one packed file independently of the packer. QDataStream writes
// big-endian: the name's length in bytes, the name as UTF-16, the data's length, the data. For
// "a.txt" with "abc" that is 4 + 10 + 4 + 3 = 21 bytes.
QByteArray record(const QString& name, const QByteArray& data)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << name;
    // Tests for null and not for empty: a null array gets the length ffffffff and no bytes,
    // whereas an empty but non-null one would be written with length 0. Callers must pass a null
    // array for an empty file.
    if (data.isNull())
        s << quint32(0xFFFFFFFF);
    else
        s.writeBytes(data.constData(), uint(data.size()));
    return out;
}
} // namespace publishwizard_test
using namespace publishwizard_test;

// The tests share no members; each row sets up what it needs, with a temporary folder of its own
// where files are involved. Most tests come as a pair, the _data function supplying the rows that
// QFETCH reads by column name.
class TestPublishWizard : public QObject
{
    Q_OBJECT

private slots:
    void sizeFor_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("size");
        // The rows fit 55% of the width and 65% of the height: 1920 * 0.55 = 1056 and 1080 * 0.65
        // = 702.
        QTest::newRow("full hd") << QSize(1920, 1080) << QSize(1056, 702);
        // 1024 * 0.55 = 563 and 600 * 0.65 = 390 both fall short of the minimum of 600 x 450.
        QTest::newRow("small, both at the minimum") << QSize(1024, 600) << QSize(600, 450);
        // 704.55 and 650.65 lose their fractions; rounding would give 705 and 651.
        QTest::newRow("truncated") << QSize(1281, 1001) << QSize(704, 650);
        // A default QSize is -1 x -1, so a missing screen also ends at the minimum.
        QTest::newRow("no screen") << QSize() << QSize(600, 450);
    }
    void sizeFor()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, size);
        QCOMPARE(PublishWizard::sizeFor(screen), size);
    }

    void projectName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("usable");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        // Put together from pieces because a plain literal would end at the NUL.
        QTest::newRow("nul") << QString("a") + QChar(0) + "b" << false;
        QTest::newRow("tab") << "a\tb" << false;
        QTest::newRow("ok") << "ok" << true;
        QTest::newRow("dots inside") << "amp.v2" << true;
        // Allowed, as only "." and ".." stand for folders in a path.
        QTest::newRow("three dots") << "..." << true;
    }
    void projectName()
    {
        QFETCH(QString, name);
        QFETCH(bool, usable);
        QCOMPARE(PW_OutputPage::nameProblem(name).isEmpty(), usable);
    }

    // name=content pairs ("dir/" a folder, content "-" an empty file) and the payload
    void payload_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QByteArray>("payload");
        // Read as 0000000a for ten bytes of name, five UTF-16 units, 00000003 for the data's
        // length, then 616263 for "abc".
        QTest::newRow("a.txt") << QStringList {"a.txt=abc"}
                               << QByteArray::fromHex("0000000a0061002e00740078007400000003616263");
        QTest::newRow("empty file") << QStringList {"e=-"} << QByteArray::fromHex("000000020065ffffffff");
        // Upper case sorts first by code unit: O is 0x4f and c is 0x63, so Out.dat precedes
        // circuit.in, which a sort that ignores case would turn round.
        QTest::newRow("code unit order, folders and hidden files left out")
            << QStringList {"circuit.in=x", "Out.dat=1", "circuit.jpg=j", "sub/", ".hidden=h"}
            << record("Out.dat", "1") + record("circuit.in", "x") + record("circuit.jpg", "j");
        QTest::newRow("nothing") << QStringList() << QByteArray();
    }
    // Checks the packer in three steps: the raw payload, its compressed form, and the way back
    // through the reader, whose entries are turned into records again and must give the same
    // bytes.
    void payload()
    {
        QFETCH(QStringList, files);
        QFETCH(QByteArray, payload);
        QTemporaryDir dir;
        for (const QString& f : files) {
            const QString name = f.section('=', 0, 0), content = f.section('=', 1);
            if (name.endsWith('/'))
                QVERIFY(QDir(dir.path()).mkdir(name));
            else
                QVERIFY(!ZefTest::writeFile(dir.path(), name, content == "-" ? QByteArray() : content.toLatin1()).isEmpty());
        }
        QString error;
        QCOMPARE(PublishPackage::payload(dir.path(), &error).toHex(), payload.toHex());
        QVERIFY(error.isEmpty());
        const QByteArray packed = PublishPackage::pack(dir.path(), &error);
        QVERIFY(error.isEmpty());
        // qCompress puts the uncompressed size in front as four big-endian bytes. The 21 bytes of
        // the a.txt row give "15" in hex, padded to 00000015; an empty folder gives 00000000,
        // which the reader must accept too.
        QCOMPARE(packed.left(4).toHex(), QByteArray::fromHex(QByteArray::number(payload.size(), 16).rightJustified(8, '0')).toHex());
        QCOMPARE(packed, qCompress(payload, -1));
        // and back through the reader
        QList<PublishedPackage::Entry> entries;
        QVERIFY2(PublishedPackage::read(packed, &entries, &error), qPrintable(error));
        QByteArray again;
        // An empty entry is passed on as a null array, so record() writes ffffffff whichever kind
        // of empty the reader returns.
        for (const auto& e : entries)
            again += record(e.first, e.second.isEmpty() ? QByteArray() : e.second);
        QCOMPARE(again.toHex(), payload.toHex());
    }

    void packageReaderRefuses_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QByteArray good = record("a.txt", "abc");
        // The length is given because the literal consists of NULs.
        QTest::newRow("shorter than its header") << QByteArray("\0\0", 2);
        QTest::newRow("no zlib stream") << QByteArray::fromHex("00000003") + "abc";
        // Takes away part of the checksum that closes a zlib stream.
        QTest::newRow("cut") << qCompress(good, -1).chopped(3);
        // Replaces just the size in front and leaves the stream intact, so the declared 2147483647
        // bytes are the sole reason to refuse.
        QTest::newRow("declares more than the limit") << QByteArray::fromHex("7fffffff") + qCompress(good).mid(4);
        // A name in UTF-16 takes two bytes per unit, so a length of 3 cannot be right.
        QTest::newRow("odd name length") << qCompress(QByteArray::fromHex("000000030061"), -1);
        QTest::newRow("empty name") << qCompress(QByteArray::fromHex("00000000ffffffff"), -1);
        // The record still announces three bytes of data but holds two.
        QTest::newRow("data past the end") << qCompress(good.left(good.size() - 1), -1);
        // 4 bytes of length and 10 of name, so the record stops where the data's length should
        // begin.
        QTest::newRow("no data length") << qCompress(good.left(14), -1);
    }
    void packageReaderRefuses()
    {
        QFETCH(QByteArray, file);
        QList<PublishedPackage::Entry> entries;
        QString error;
        QVERIFY(!PublishedPackage::read(file, &entries, &error));
        QVERIFY(!error.isEmpty());
        // A refused file must not leave half-read entries behind for the caller.
        QVERIFY(entries.isEmpty());
    }

    void pictureSize_data()
    {
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<QSize>("size");
        // The longer side becomes 3960 and the other follows in proportion, 3960 * 100 / 400 =
        // 990. The box's position plays no part.
        QTest::newRow("wide") << QRectF(-40, -20, 400, 100) << QSize(3960, 990);
        QTest::newRow("tall") << QRectF(0, 0, 100, 400) << QSize(990, 3960);
        QTest::newRow("square") << QRectF(5, 5, 30, 30) << QSize(3960, 3960);
        // The sides are rounded to 100 x 49 before scaling, so the height is 3960 * 49 / 100 =
        // 1940; the unrounded sides would give 1964.
        QTest::newRow("rounded first") << QRectF(0, 0, 99.6, 49.4) << QSize(3960, 1940);
        // Without a width there is no proportion to keep, and the picture becomes a square.
        QTest::newRow("no width") << QRectF(0, 0, 0, 50) << QSize(3960, 3960);
        QTest::newRow("empty scene") << QRectF() << QSize(3960, 3960);
    }
    void pictureSize()
    {
        QFETCH(QRectF, box);
        QFETCH(QSize, size);
        QCOMPARE(PublishPackage::pictureSize(box), size);
    }

    // kind: "file" (bytes written, then the mode), "none", "fifo", "folder"
    void readKey_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("exposed");
        QTest::addColumn<bool>("problem");
        // A missing file is no problem, just no key, in contrast to the empty file in the next
        // row.
        QTest::newRow("no file") << "none" << QByteArray() << 0600 << "" << false << false;
        QTest::newRow("empty") << "file" << QByteArray() << 0600 << "" << false << true;
        // Readable by others, yet not reported as exposed because there is no key in it.
        QTest::newRow("blanks") << "file" << QByteArray(" \t\r\n ") << 0644 << "" << false << true;
        QTest::newRow("NUL first") << "file" << QByteArray("\0k3y", 4) << 0600 << "" << false << true;
        // The text ends at the NUL and is then trimmed, so "rest" is dropped without a problem
        // being reported.
        QTest::newRow("NUL inside") << "file" << QByteArray(" k3y \0rest", 10) << 0600 << "k3y" << false << false;
        QTest::newRow("mode 600") << "file" << QByteArray("k3y\n") << 0600 << "k3y" << false << false;
        QTest::newRow("mode 644") << "file" << QByteArray("k3y\n") << 0644 << "k3y" << true << false;
        // Read access for the group alone already counts as exposed.
        QTest::newRow("mode 640") << "file" << QByteArray("k3y") << 0640 << "k3y" << true << false;
        // Opening a FIFO for reading normally waits for a writer, and there is none here, so a
        // careless reader would hang the test.
        QTest::newRow("a FIFO") << "fifo" << QByteArray() << 0600 << "" << false << true;
        QTest::newRow("a folder") << "folder" << QByteArray() << 0700 << "" << false << true;
        QTest::newRow("4 KiB") << "file" << QByteArray(4096, 'k') << 0600 << QString(4096, 'k') << false << false;
        QTest::newRow("1 MB") << "file" << QByteArray(1000000, 'k') << 0600 << "" << false << true;
    }
    void readKey()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(int, mode);
        QFETCH(QString, key);
        QFETCH(bool, exposed);
        QFETCH(bool, problem);
        QTemporaryDir dir;
        const QString path = dir.filePath("key");
        if (kind == "file")
            QVERIFY(!ZefTest::writeFile(dir.path(), "key", bytes).isEmpty());
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == "folder")
            QVERIFY(QDir(dir.path()).mkdir("key"));
        // Set in a separate step because the mode given at creation is narrowed by the umask.
        if (kind != "none")
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        const PublishPackage::Key read = PublishPackage::readKey(path); // never blocks
        QCOMPARE(read.key, key);
        QCOMPARE(read.exposed, exposed);
        QCOMPARE(!read.problem.isEmpty(), problem);
    }

    void solverLogLines_data()
    {
        QTest::addColumn<QString>("chunk");
        QTest::addColumn<QStringList>("lines");
        // Lines are trimmed, empty ones dropped and the rest indented by four spaces, so "  two  "
        // becomes "    two".
        QTest::newRow("two lines around an empty one") << "one\n\n  two  " << QStringList {"    one", "    two"};
        QTest::newRow("blank line, CR LF") << "a\r\n   \nb\r\n" << QStringList {"    a", "    b"};
        QTest::newRow("nothing") << "\n\n" << QStringList();
    }
    void solverLogLines()
    {
        QFETCH(QString, chunk);
        QFETCH(QStringList, lines);
        QCOMPARE(CircuitSolverProcessListener::logLines(chunk), lines);
    }

    // The page's log lets events through while the run starts, so the run's end can
    // reach the listener before it waits: the wait then returns at once.
    void solverEndBeforeTheWait_data()
    {
        QTest::addColumn<bool>("aborted");
        QTest::newRow("finished") << false;
        QTest::newRow("aborted") << true;
    }
    // The listener is itself an event loop, and quitting a loop that is not running has no effect.
    // waitForEnd() therefore has to notice an end that was recorded earlier instead of simply
    // starting the loop.
    void solverEndBeforeTheWait()
    {
        QFETCH(bool, aborted);
        CircuitSolverProcessListener listener;
        if (aborted)
            listener.onSolverAborted();
        else
            listener.onSolverFinished(false, QStringLiteral("bad circuit"));
        // Ends a wait that missed the signal after 5 s, so the test fails on the clock check below
        // instead of hanging.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, &listener, &QEventLoop::quit);
        guard.start(5000);
        QElapsedTimer clock;
        clock.start();
        listener.waitForEnd();
        QVERIFY2(clock.elapsed() < 1000, "the wait missed the end that came before it");
        QVERIFY(listener.hasEnded());
        // Both rows count as errors: the abort by its nature, the finished run because it reports
        // false.
        QVERIFY(listener.hasError());
        QCOMPARE(listener.message(), aborted ? QStringLiteral("Solver was aborted.") : QStringLiteral("bad circuit"));
    }

    void propertyList()
    {
        Fixture fixture;
        QList<QVariant> list;
        dumpProperties(&fixture, list);
        QStringList shown;
        for (const QVariant& p : list) {
            const QVariantMap m = p.toMap();
            // Adds the variant's type name, so a number that was turned into text would show up as
            // a difference. The arg() call with several strings fills the places in one pass, so a
            // % inside a value is left alone.
            shown << QStringLiteral("%1:%2=%3(%4)").arg(m.value("group").toString(), m.value("name").toString(),
                                                        m.value("value").toString(), m.value("value").typeName());
        }
        // The object's Qt properties come first under "Basic", then the editable ones in index
        // order. QObject's own objectName is a Qt property too and must not appear.
        const QStringList expected {"Basic:Caption=R1(QString)", "Basic:Flip=2(QString)", "rparams:r=1.5(double)",
                                    "rparams:n=3(int)", "rparams:label=in(QString)",
                                    "Assign Power:ECE_Element=R1(QString)"};
        QCOMPARE(shown, expected);
    }
};

QTEST_MAIN(TestPublishWizard)
#include "tst_publishwizard.moc"
