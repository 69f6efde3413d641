// The dictionary component: the snapshot index of library files, loading by byte
// range, lookup and registration, node colours, the framework hooks, the snapshot
// tree view and the shipped element library.
#include "CElementDescDictComponent.h"
#include "TestSupport.h"
#include "CElementDescSnapshotTreeWidget.h"

#include <TestSupport.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <memory>

namespace
{
QString fixture(const QString& name)
{
    return QStringLiteral(TARVEL_TEST_DATA_DIR "/fixtures/") + name;
}

// Puts an index entry in one line that the data rows can spell out, such as
// "R3.ece|others.ece|0|19". The file name is left out and compared separately in index().
QString snapshotText(const SElementDescSnapshot& s)
{
    return QStringLiteral("%1|%2|%3|%4").arg(s.name, s.group).arg(s.startPos).arg(s.endPos);
}

template <class I> I* face(IElementDesc* d, const char* name)
{
    void* out = nullptr;
    return d && d->queryInterface(QLatin1String(name), &out) ? static_cast<I*>(out) : nullptr;
}

// A description made outside the dictionary, as another component registers one.
IElementDesc* outsideDesc(CElementDescDictComponent& dict, const QString& type, const QString& text)
{
    // The result comes straight from the parser and is not entered in the dictionary, so it
    // belongs to the caller until registerDesc() takes it. A type without a parser gives null.
    for (int i = 0; i < dict.parserCount(); ++i) {
        if (dict.parser(i)->parserType() == type)
            return dict.parser(i)->parse(text);
    }
    return nullptr;
}
} // namespace

class TestElemDict : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Made anew for each test function and each data row, so counts start at zero. The folder
    // above is shared by all of them, and rows that use the same file name write over it.
    std::unique_ptr<CElementDescDictComponent> m_dict;

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        return ZefTest::writeFile(m_dir.path(), name, bytes);
    }

private slots:
    void init() { m_dict.reset(new CElementDescDictComponent); }
    void cleanup() { m_dict.reset(); }

    // Each expected string is name|group|start|end, with the type added to both name and group.
    // Offsets are in bytes, and the end lies just past the line break of the closing line.
    void index_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");

        const QByteArray basic = "ece name R1 group=passive\nmainnodes: p n\nendece\n";
        QTest::newRow("basic entry") << "ece.lib" << basic
                                     << QStringList {
                                            QStringLiteral("R1.ece|passive.ece|0|%1").arg(basic.size())};
        // Blanks around the equals sign are skipped, but those before the header still belong to
        // the range: it starts at 0, and 30 bytes of header plus 7 of end line give 37.
        QTest::newRow("equals and blanks")
            << "ece.lib" << QByteArray("  ece   name =  R2   group=x \nendece\n")
            << QStringList {"R2.ece|x.ece|0|37"};
        // An entry without a group, or with an empty one as in the next row, is filed under
        // "others". Its end is 12 bytes of header plus 7 of end line, 19.
        QTest::newRow("no group") << "ece.lib" << QByteArray("ece name=R3\nendece\n")
                                  << QStringList {"R3.ece|others.ece|0|19"};
        QTest::newRow("empty group") << "ece.lib" << QByteArray("ece name=R3 group=\nendece\n")
                                     << QStringList {"R3.ece|others.ece|0|26"};
        // The value is what follows the last equals sign, so "group=b=c" gives c, neither a nor
        // "b=c".
        QTest::newRow("last group word wins")
            << "ece.lib" << QByteArray("ece name=R group=a group=b=c\nendece\n")
            << QStringList {"R.ece|c.ece|0|36"};
        // Only the exact lower-case word alone on its line closes an entry. Here the entry stays
        // open up to the end of the file and is dropped.
        QTest::newRow("end line variants do not close")
            << "ece.lib" << QByteArray("ece name=A\nENDECE\nend ece\nendece extra\n") << QStringList {};
        QTest::newRow("header with nothing after name")
            << "ece.lib" << QByteArray("ece name\nendece\n") << QStringList {};
        // Until an end line comes, a second header is ordinary text, so B gets no entry of its own
        // and A runs over all 11 + 11 + 7 = 29 bytes.
        QTest::newRow("header inside entry belongs to it")
            << "ece.lib" << QByteArray("ece name=A\nece name=B\nendece\n")
            << QStringList {"A.ece|others.ece|0|29"};
        // The unfinished B must not take the finished A with it; A keeps its range of 0 to 18.
        QTest::newRow("entry without end line dropped")
            << "ece.lib" << QByteArray("ece name=A\nendece\nece name=B\nmainnodes: p")
            << QStringList {"A.ece|others.ece|0|18"};
        QTest::newRow("no closing line at all")
            << "ece.lib" << QByteArray("ece name=A\nmainnodes: p n\n") << QStringList {};
        // The comment line takes bytes 0 to 5, so A starts at 6 and ends at 24. The blank line is
        // byte 24, which puts B at 25, and its 19 + 7 bytes end at 51.
        QTest::newRow("offsets of second entry")
            << "dce.lib" << QByteArray("# lib\ndce name=A\nenddce\n\ndce name=B group=g\nenddce\n")
            << QStringList {"A.dce|others.dce|6|24", "B.dce|g.dce|25|51"};
        // The type is the file name up to its first dot. Neither the folder nor the later suffixes
        // count.
        QTest::newRow("type from base name") << "sub/gce.old.txt" << QByteArray("gce name=G\nendgce\n")
                                             << QStringList {"G.gce|others.gce|0|18"};
        QTest::newRow("other type's header ignored")
            << "gce.lib" << QByteArray("ece name=E\nendece\n") << QStringList {};
        // The length is given because a QByteArray made from a plain literal would stop at the
        // NUL. The hidden " group=h" has no effect on the group, yet its bytes still count towards
        // the end offset, 35.
        QTest::newRow("NUL hides rest of line")
            << "ece.lib" << QByteArray("ece name=A group=g\0 group=h\nendece\n", 35)
            << QStringList {"A.ece|g.ece|0|35"};
        // The line is cut to "end" at the NUL, which is no end line, so the entry never closes.
        QTest::newRow("NUL hides end line")
            << "ece.lib" << QByteArray("ece name=A\nend\0ece\n", 19) << QStringList {};
        // The CR is not taken into the name, but it counts in the offsets: 12 + 8 = 20.
        QTest::newRow("CR line ends")
            << "ece.lib" << QByteArray("ece name=A\r\nendece\r\n") << QStringList {"A.ece|others.ece|0|20"};
        // The single byte E9 must come out as one character. Read as UTF-8 it would be invalid and
        // the name would not match.
        QTest::newRow("Latin-1 name") << "ece.lib" << QByteArray("ece name=R\xe9s\nendece\n")
                                      << QStringList {QStringLiteral("R\u00e9s.ece|others.ece|0|20")};
        // A search for the word "name" must not stop at the one inside the value, which would cut
        // the name to "_me".
        QTest::newRow("name holding 'name' kept whole")
            << "ece.lib" << QByteArray("ece name=rename_me\nendece\n")
            << QStringList {"rename_me.ece|others.ece|0|26"};
    }
    void index()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        const QString path = writeFile(fileName, content);
        m_dict->captureSnapshot(path);
        QStringList got;
        for (int i = 0; i < m_dict->snapshotCount(); ++i) {
            got << snapshotText(m_dict->snapshot(i));
            QCOMPARE(m_dict->snapshot(i).fileName, path);
        }
        QCOMPARE(got, expected);
    }

    void snapshotOutOfRange()
    {
        m_dict->captureSnapshot(fixture(QStringLiteral("ece.lib")));
        QCOMPARE(m_dict->snapshotCount(), 3);
        // The valid indexes are 0 to 2, so these two lie just outside on either side. Both must
        // give an empty entry with zero offsets.
        for (int i : {-1, 3}) {
            const SElementDescSnapshot s = m_dict->snapshot(i);
            QVERIFY(s.name.isEmpty() && s.group.isEmpty() && s.fileName.isEmpty());
            QCOMPARE(s.startPos, 0);
            QCOMPARE(s.endPos, 0);
        }
        // Scanning again lists every entry again.
        m_dict->captureSnapshot(fixture(QStringLiteral("ece.lib")));
        QCOMPARE(m_dict->snapshotCount(), 6);
    }

    void unreadableFileWarnsAndOthersLoad()
    {
        ZefTest::WarningCollector warnings;
        const QString missing = m_dir.filePath(QStringLiteral("nothere/ece.lib"));
        m_dict->captureSnapshot(missing);
        // Opening a folder as a file fails, so it takes the same path as a missing file: one
        // warning and no entries.
        m_dict->captureSnapshot(m_dir.path()); // a folder
        m_dict->captureSnapshot(fixture(QStringLiteral("ece.lib")));
        QCOMPARE(warnings.matching({missing}).size(), 1);
        // The closing quote tells the two warnings apart. The missing file lies inside this
        // folder, so its path begins with the same text but goes on with a slash.
        QCOMPARE(warnings.matching({m_dir.path() + QLatin1Char('"')}).size(), 1);
        QCOMPARE(m_dict->snapshotCount(), 3);
        QVERIFY(m_dict->desc(QStringLiteral("R.ece")));
    }

    // The ranges refer to the 38 bytes written in loadDescRanges(): the entry fills 0 to 32, the
    // NUL is byte 33 and "tail" follows. An end of 33 thus covers exactly the entry.
    void loadDescRanges_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("loads");
        QTest::newRow("whole entry") << "A.ece" << 0 << 33 << true;
        QTest::newRow("type in capitals") << "A.ECE" << 0 << 33 << true;
        // The type is what follows the last dot, or the whole name if there is none. The name
        // serves only to pick the parser here: the description is still called A.ece, from its own
        // text.
        QTest::newRow("no dot: whole name is type") << "ece" << 0 << 33 << true;
        QTest::newRow("end beyond file clamped") << "A.ece" << 0 << 100000 << true;
        QTest::newRow("negative start clamped") << "A.ece" << -50 << 33 << true;
        // An empty or reversed range gives null, and so does a start beyond the file. A start
        // below zero or an end past the file is pulled back to the file's bounds instead.
        QTest::newRow("end equals start") << "A.ece" << 10 << 10 << false;
        QTest::newRow("end before start") << "A.ece" << 20 << 10 << false;
        QTest::newRow("start beyond file") << "A.ece" << 5000 << 6000 << false;
        // Text stops at the first NUL. Starting on it leaves nothing to parse, while in the next
        // row the whole entry lies before it and loads.
        QTest::newRow("NUL first") << "A.ece" << 33 << 38 << false;
        QTest::newRow("NUL inside entry") << "A.ece" << 0 << 38 << true;
        QTest::newRow("type without parser") << "A.abc" << 0 << 33 << false;
    }
    void loadDescRanges()
    {
        QFETCH(QString, name);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(bool, loads);
        const QString path = writeFile(
            QStringLiteral("ece.lib"), QByteArray("ece name=A\nmainnodes: p n\nendece\n\0tail", 38));
        // loadDesc() only reads and parses. It does not enter the result in the dictionary, so the
        // test must destroy it, and descCount() is still 0 at the end.
        IElementDesc* d = m_dict->loadDesc(name, path, start, end);
        QCOMPARE(d != nullptr, loads);
        if (d) {
            QCOMPARE(d->completeName(), QStringLiteral("A.ece"));
            QCOMPARE(face<IElectricalCompoundElement>(d, "IElectricalCompoundElement")->mainNodes(),
                QStringList({"p", "n"}));
            d->destroySelf();
        }
        QVERIFY(!m_dict->loadDesc(name, m_dir.filePath(QStringLiteral("missing.lib")), 0, 10));
        QCOMPARE(m_dict->descCount(), 0);
    }

    void lookupLoadsOnce()
    {
        m_dict->captureSnapshot(fixture(QStringLiteral("ece.lib")));
        m_dict->captureSnapshot(fixture(QStringLiteral("second/ece.lib")));
        m_dict->captureSnapshot(fixture(QStringLiteral("abc.lib")));
        QCOMPARE(m_dict->snapshotCount(), 5);

        // The first lookup reads the entry from its file and keeps it. Later ones must return the
        // same pointer and leave the count at 1, since callers hold on to it.
        IElementDesc* r = m_dict->desc(QStringLiteral("R.ece"));
        QVERIFY(r);
        QCOMPARE(m_dict->descCount(), 1);
        QCOMPARE(m_dict->desc(QStringLiteral("R.ece")), r);
        QCOMPARE(m_dict->descCount(), 1);
        QCOMPARE(m_dict->desc(0), r);
        // The first captured of two entries with one name.
        QCOMPARE(face<IElectricalCompoundElement>(r, "IElectricalCompoundElement")->mainNodes(),
            QStringList({"p", "n"}));
        QCOMPARE(r->dataStore().value(QStringLiteral("#display")).toString(), QStringLiteral("r"));

        QVERIFY(!m_dict->desc(QStringLiteral("Q.abc"))); // no parser for its type
        QVERIFY(!m_dict->desc(QStringLiteral("nothing.ece")));
        // Names are compared with their case, unlike the type in loadDesc(), where "A.ECE" still
        // finds the ece parser.
        QVERIFY(!m_dict->desc(QStringLiteral("r.ece"))); // exact case
        QCOMPARE(m_dict->descCount(), 1);
        QVERIFY(!m_dict->desc(-1));
        QVERIFY(!m_dict->desc(1));
    }

    // The index and the parser each read the name from the text. If they disagreed on it, the
    // second lookup would not find the held description and would load the entry again.
    void nameHoldingNameReloads()
    {
        m_dict->captureSnapshot(fixture(QStringLiteral("ece.lib")));
        IElementDesc* d = m_dict->desc(QStringLiteral("rename_me.ece"));
        QVERIFY(d);
        QCOMPARE(d->name(), QStringLiteral("rename_me"));
        QCOMPARE(d->completeName(), QStringLiteral("rename_me.ece"));
        QCOMPARE(m_dict->desc(QStringLiteral("rename_me.ece")), d);
        QCOMPARE(m_dict->descCount(), 1);
    }

    // A library file changed after it was indexed: the range now holds another entry.
    // That description is refused with a warning naming the file, the file is indexed
    // again, and the entry is found where it now is.
    void staleIndexReindexes()
    {
        const QByteArray a = "ece name=A\nmainnodes: p n\nendece\n";
        const QByteArray b = "ece name=B\nmainnodes: p n\nendece\n";
        const QString path = writeFile(QStringLiteral("stale/ece.lib"), a + b);
        m_dict->captureSnapshot(fixture(QStringLiteral("second/ece.lib")));
        m_dict->captureSnapshot(path);
        const int before = m_dict->snapshotCount();
        // Every one-letter entry is 33 bytes long, so the old range of A, 0 to 33, now holds a
        // complete B. It parses without error, and only comparing the names shows that the index
        // is out of date. A itself has moved to 33 + 38 = 71.
        writeFile(QStringLiteral("stale/ece.lib"), b + "ece name=Longer\nmainnodes: p n\nendece\n" + a);
        // The path is escaped because its dots would otherwise match any character. The message
        // names the entry found, B, before the one asked for, A.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(path) +
                                                              ".*changed since it was indexed.*B\\.ece.*A\\.ece"));
        IElementDesc* d = m_dict->desc(QStringLiteral("A.ece"));
        QVERIFY(d);
        QCOMPARE(d->completeName(), QStringLiteral("A.ece"));
        QCOMPARE(m_dict->descCount(), 1);
        // The three new entries of the file replace its two old ones. If they were added to them
        // instead, the count would grow by three.
        QCOMPARE(m_dict->snapshotCount(), before + 1);
        QCOMPARE(m_dict->snapshot(0).fileName, fixture(QStringLiteral("second/ece.lib"))); // other files stay
        // No further warning is expected here, since the new index already has the right range for
        // this entry.
        IElementDesc* longer = m_dict->desc(QStringLiteral("Longer.ece"));
        QVERIFY(longer);
        QCOMPARE(longer->completeName(), QStringLiteral("Longer.ece"));

        // An entry that is gone after the new index gives none.
        writeFile(QStringLiteral("stale/ece.lib"), "ece name=C\nmainnodes: p n\nendece\n" + a);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("changed since it was indexed"));
        QVERIFY(!m_dict->desc(QStringLiteral("B.ece")));
        // A and Longer stay held, although the file has changed under them.
        QCOMPARE(m_dict->descCount(), 2);
    }

    void registration()
    {
        m_dict->captureSnapshot(fixture(QStringLiteral("ece.lib")));
        QSignalSpy registered(m_dict.get(), SIGNAL(descRegistered(IElementDesc*)));
        QSignalSpy unregistered(m_dict.get(), SIGNAL(descUnregistered(IElementDesc*)));

        IElementDesc* fromLibrary = m_dict->desc(QStringLiteral("C.ece"));
        m_dict->registerDesc(fromLibrary); // already held
        m_dict->registerDesc(nullptr);
        // Loading from a library sends no descRegistered signal, and neither does registering null
        // or a description that is already held.
        QCOMPARE(registered.count(), 0);

        // A second description under a held name: the old one leaves the list but
        // stays usable (placed elements may still point at it).
        IElementDesc* mine = outsideDesc(
            *m_dict, QStringLiteral("ece"), QStringLiteral("ece name=C\nmainnodes: a b c\nendece"));
        // From here the dictionary owns this description. The count stays at 1 because it takes
        // the place of the library's C instead of standing beside it.
        m_dict->registerDesc(mine);
        QCOMPARE(registered.count(), 1);
        QCOMPARE(m_dict->descCount(), 1);
        QCOMPARE(m_dict->desc(QStringLiteral("C.ece")), mine);
        QCOMPARE(fromLibrary->completeName(), QStringLiteral("C.ece"));
        QCOMPARE(face<IElementBasicParametersDesc>(fromLibrary, "IElementBasicParametersDesc")
                     ->rparams()
                     .value(QStringLiteral("c"))
                     .toString(),
            QStringLiteral("1u"));

        // Registering first loads a library entry of that name, then replaces it.
        IElementDesc* r = outsideDesc(*m_dict, QStringLiteral("ece"), QStringLiteral("ece name=R\nendece"));
        m_dict->registerDesc(r);
        QCOMPARE(m_dict->descCount(), 2);
        QCOMPARE(m_dict->desc(QStringLiteral("R.ece")), r);
        // Whoever unregisters a replaced description takes it back (no signal: the
        // name is held by the new one).
        IElementDesc* first = outsideDesc(*m_dict, QStringLiteral("ece"), QStringLiteral("ece name=R"));
        // Takes the name from r, and second then takes it from first. The dictionary keeps both
        // replaced descriptions, since it still has to free them.
        m_dict->registerDesc(first);
        IElementDesc* second = outsideDesc(*m_dict, QStringLiteral("ece"), QStringLiteral("ece name=R"));
        m_dict->registerDesc(second);
        registered.clear();
        // Gives the ownership back to the caller. Without this call the dictionary would still
        // free the description at its end, after destroySelf() below had already done so.
        m_dict->unregisterDesc(first);
        QCOMPARE(unregistered.count(), 0);
        first->destroySelf(); // no double free when the dictionary goes
        QCOMPARE(m_dict->desc(QStringLiteral("R.ece")), second);
        QCOMPARE(m_dict->descCount(), 2);
        // A replaced description registered again is freed once when the dictionary goes.
        IElementDesc* third = outsideDesc(*m_dict, QStringLiteral("ece"), QStringLiteral("ece name=R"));
        m_dict->registerDesc(third);
        // At this point second is on the list of replaced descriptions. Registering it must take
        // it off that list, or it would be freed both from there and as the current one. That
        // happens in cleanup(), so a mistake shows as a crash there.
        m_dict->registerDesc(second);
        QCOMPARE(m_dict->desc(QStringLiteral("R.ece")), second);

        // Never registered, so unregistering it must change nothing and send no signal. It stays
        // with the test, which destroys it below.
        IElementDesc* stranger = outsideDesc(*m_dict, QStringLiteral("dce"), QStringLiteral("dce name=S"));
        m_dict->unregisterDesc(stranger);
        QCOMPARE(unregistered.count(), 0);
        m_dict->unregisterDesc(mine);
        QCOMPARE(unregistered.count(), 1);
        QCOMPARE(unregistered.at(0).at(0).value<IElementDesc*>(), mine);
        // Only R is left. The library's C that was replaced earlier does not count as held.
        QCOMPARE(m_dict->descCount(), 1);
        // Unregistered: back to the caller, not destroyed; the name is free again.
        QCOMPARE(mine->name(), QStringLiteral("C"));
        mine->destroySelf();
        stranger->destroySelf();
        IElementDesc* again = m_dict->desc(QStringLiteral("C.ece"));
        QVERIFY(again);
        QCOMPARE(m_dict->descCount(), 2);
    }

    void parserRegistry()
    {
        QCOMPARE(m_dict->parserCount(), 6);
        QStringList types;
        for (int i = 0; i < m_dict->parserCount(); ++i)
            types << m_dict->parser(i)->parserType();
        // The order matters as well: the check below takes index 0 to be the ece parser.
        QCOMPARE(types, QStringList({"ece", "dce", "tce", "gce", "gme", "xce"}));
        QVERIFY(!m_dict->parser(-1));
        QVERIFY(!m_dict->parser(6));

        IElementDescParser* ece = m_dict->parser(0);
        // Registering a parser twice, or a null one, leaves the list as it is.
        m_dict->registerParser(ece);
        m_dict->registerParser(nullptr);
        QCOMPARE(m_dict->parserCount(), 6);
        // The parser is only taken off the list and not destroyed, so the pointer may be
        // registered again below.
        m_dict->unregisterParser(ece);
        QCOMPARE(m_dict->parserCount(), 5);
        m_dict->captureSnapshot(fixture(QStringLiteral("ece.lib")));
        // The entry is indexed, but its type has no parser now. The failure is not remembered: the
        // same lookup works as soon as the parser is back.
        QVERIFY(!m_dict->desc(QStringLiteral("R.ece")));
        m_dict->registerParser(ece);
        QVERIFY(m_dict->desc(QStringLiteral("R.ece")));
    }

    void metaObjectFace()
    {
        // What the GUI description and other components use by name.
        QTemporaryDir libDir;
        QFile::copy(fixture(QStringLiteral("ece.lib")), libDir.filePath(QStringLiteral("ece.lib")));
        QVERIFY(m_dict->setProperty("ComponentsPath", libDir.path()));
        QCOMPARE(m_dict->componentsPath(), libDir.path());
        // Finds the method by its name and argument types at run time, so renaming it or changing
        // its signature breaks such callers without a compile error. The bare file name is
        // resolved against ComponentsPath, whereas captureSnapshot takes a full path.
        QVERIFY(QMetaObject::invokeMethod(m_dict.get(), "captureSnapshot2", Q_ARG(QString, "ece.lib")));
        QCOMPARE(m_dict->snapshotCount(), 3);
        QCOMPARE(m_dict->snapshot(0).fileName, libDir.path() + QStringLiteral("/ece.lib"));
        QVERIFY(QMetaObject::invokeMethod(
            m_dict.get(), "captureSnapshot", Q_ARG(QString, fixture(QStringLiteral("abc.lib")))));
        QCOMPARE(m_dict->snapshotCount(), 4);

        // The colour is static and outlives the dictionary, so it is put back below for the tests
        // that follow.
        const QColor saved = CElementNodeColors::DigNodeColor;
        QVERIFY(QMetaObject::invokeMethod(
            m_dict.get(), "setNodeColor", Q_ARG(QString, "d"), Q_ARG(QString, "blue")));
        QCOMPARE(CElementNodeColors::DigNodeColor, QColor(Qt::blue));
        // An unknown colour name does not keep the earlier colour; it leaves an invalid one.
        m_dict->setNodeColor(QStringLiteral("d"), QStringLiteral("no such colour"));
        QVERIFY(!CElementNodeColors::DigNodeColor.isValid());
        CElementNodeColors::DigNodeColor = saved;

        // qobject_cast on an interface asks for these strings, so one that is missing from the
        // component makes the cast return null at run time.
        for (const char* iid :
            {"com.halvorix.IElementDescDict/1.0", "com.halvorix.IElementDescSnapshotReader/1.0",
                "com.halvorix.IElementDescReader/1.0", "com.halvorix.IAboutData/1.0",
                "com.halvorix.IElementDescDictExt/1.0", "CElementDescDictComponent"})
            QVERIFY2(m_dict->qt_metacast(iid), iid);
        QCOMPARE(qobject_cast<IElementDescDict*>(m_dict.get())->containerObject(), m_dict.get());

        // Only the part after the last dot counts, whatever stands before it. "controller.other"
        // below is refused because its last part is "other".
        for (const char* name : {"controller", "CElementDescDictComponent.controller", "X.elementDescDict",
                 "elementDescSnapshotReader", "a.b.elementReader"})
            QCOMPARE(m_dict->fetchObject(QLatin1String(name)), static_cast<QObject*>(m_dict.get()));
        QVERIFY(!m_dict->fetchObject(QStringLiteral("controller.other")));
        QCOMPARE(m_dict->fetchWidget(QStringLiteral("CElementDescDictComponent.elementSnapshotTree")),
            static_cast<QWidget*>(m_dict->snapshotTree()));
        QVERIFY(!m_dict->fetchWidget(QStringLiteral("controller")));

        QCOMPARE(m_dict->productName(), QStringLiteral("Element Description Dictionary"));
        QCOMPARE(m_dict->version(), QStringLiteral("2.0"));
        QCOMPARE(m_dict->shortDescription(),
            QStringLiteral("Loads and maintains a dictionary of element descriptions"));
        QVERIFY(m_dict->programLogo().isNull());
        QVERIFY(m_dict->credits().isEmpty());
    }

    void snapshotTree()
    {
        CElementDescSnapshotTreeWidget* view = m_dict->snapshotTree();
        QVERIFY(view);
        QCOMPARE(view->windowTitle(), QStringLiteral("Element Desc Snapshot Tree"));
        QCOMPARE(view->treeWidget()->headerItem()->text(0), QStringLiteral("1"));
        QCOMPARE(view->snapshotReader(), static_cast<IElementDescSnapshotReader*>(m_dict.get()));
        // The view already has its reader, but nothing has been indexed yet. Indexing later does
        // not update it by itself, as the checks below show.
        QCOMPARE(view->treeWidget()->topLevelItemCount(), 0);

        m_dict->captureSnapshot(fixture(QStringLiteral("ece.lib")));
        m_dict->captureSnapshot(fixture(QStringLiteral("abc.lib")));
        // The same reader again rebuilds nothing; refresh() does.
        view->setSnapshotReader(m_dict.get());
        QCOMPARE(view->treeWidget()->topLevelItemCount(), 0);
        QVERIFY(QMetaObject::invokeMethod(view, "refresh"));
        QCOMPARE(view->treeWidget()->topLevelItemCount(), 4);
        QTreeWidgetItem* row = view->treeWidget()->topLevelItem(0);
        QCOMPARE(row->text(0), QStringLiteral("R.ece"));
        QCOMPARE(row->childCount(), 3);
        QCOMPARE(row->child(0)->text(0), fixture(QStringLiteral("ece.lib")));
        QCOMPARE(row->child(1)->text(0), QString::number(m_dict->snapshot(0).startPos));
        QCOMPARE(row->child(2)->text(0), QString::number(m_dict->snapshot(0).endPos));

        {
            ZefTest::WarningCollector warnings;
            // A double click on the start-offset row acts on its entry.
            emit view->treeWidget()->itemDoubleClicked(row->child(1), 0);
            QCOMPARE(m_dict->descCount(), 1);
            IElementDesc* loaded = m_dict->desc(0);
            QCOMPARE(loaded->completeName(), QStringLiteral("R.ece"));
            // R.ece is held by now, so the second double click loads nothing new, but it reports
            // the entry again. That makes two messages for one description.
            emit view->treeWidget()->itemDoubleClicked(row, 0);
            QCOMPARE(m_dict->descCount(), 1);
            QCOMPARE(warnings.matching({QStringLiteral("Desc Name = R")}).size(), 2);

            // Row 3 comes after the three entries of ece.lib and is the one from abc.lib, whose
            // type has no parser. It must give a message and leave the count alone.
            emit view->treeWidget()->itemDoubleClicked(view->treeWidget()->topLevelItem(3), 0);
            QCOMPARE(warnings.matching({QStringLiteral("Parser is faulty")}).size(), 1);
            QCOMPARE(m_dict->descCount(), 1);
        }

        // A view without a reader must survive refresh() and stay empty.
        CElementDescSnapshotTreeWidget lone;
        QVERIFY(QMetaObject::invokeMethod(&lone, "refresh"));
        QCOMPARE(lone.treeWidget()->topLevelItemCount(), 0);
    }

    // Every shipped entry loads under its index name and makes sense as an element.
    void shippedLibrary()
    {
        const QString dir = QStringLiteral(TARVEL_SOURCE_DIR "/data/elements/");
        const QStringList types = {"ece", "dce", "tce", "gce", "gme", "xce"};
        for (const QString& t : types)
            m_dict->captureSnapshot(dir + t + QStringLiteral(".lib"));
        // A library that can't be read only warns, and with an empty index the loop below would
        // pass without checking anything. This lower bound prevents that.
        QVERIFY(m_dict->snapshotCount() > 60);

        QSet<QString> names;
        for (int i = 0; i < m_dict->snapshotCount(); ++i) {
            const SElementDescSnapshot s = m_dict->snapshot(i);
            // A lookup returns the first entry of a name, so a second one could never be reached.
            QVERIFY2(!names.contains(s.name), qPrintable(s.name));
            names.insert(s.name);
            // "others" is the group an entry gets when it names none, so this requires each
            // shipped entry to state its group.
            QVERIFY2(!s.group.startsWith(QLatin1String("others.")), qPrintable(s.name));
            IElementDesc* d = m_dict->desc(s.name);
            QVERIFY2(d, qPrintable(s.name));
            QCOMPARE(d->completeName(), s.name);
            auto* info = face<IElementDescNodeInfo>(d, "IElementDescNodeInfo");
            QVERIFY2(!info->requiredNodeNames().isEmpty(), qPrintable(s.name));
            for (const QString& node : info->requiredNodeNames())
                QVERIFY2(info->nodeType(node) != QLatin1String("a"), qPrintable(s.name + ' ' + node));
            // Only what the kind's rules take: the free store holds "#display" and the end line.
            QStringList free = d->dataStore().keys();
            // Sorted so that the comparison doesn't depend on the order of the store. A line the
            // rules don't know would show up as a third key. For an ece entry the expected pair is
            // "#display" and "endece".
            free.sort();
            QCOMPARE(free, QStringList({"#display", "end" + s.name.section('.', -1)}));
            // "#display" names parameters the element has.
            auto* basic = face<IElementBasicParametersDesc>(d, "IElementBasicParametersDesc");
            QStringList params = basic->stparams().keys() + basic->iparams().keys() + basic->rparams().keys()
                + basic->sparams().keys();
            // Other kinds don't offer this interface, and the null result skips them. For this
            // kind the analog and digital start parameters are kept apart from the general ones
            // and must be added.
            if (auto* gme = face<IGeneralMixedElementDesc>(d, "IGeneralMixedElementDesc"))
                params += gme->stparamsAnalog().keys() + gme->stparamsDigital().keys();
            // Skipping empty parts lets an empty "#display" mean no names. Otherwise it would give
            // one empty name, which no element has.
            const QStringList shown = d->dataStore()
                                          .value(QStringLiteral("#display"))
                                          .toString()
                                          .split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString& p : shown)
                QVERIFY2(params.contains(p), qPrintable(s.name + ": " + p));
        }
        // Each entry gave exactly one held description, so no lookup loaded a second copy.
        QCOMPARE(m_dict->descCount(), m_dict->snapshotCount());

        // Names with a fixed meaning elsewhere.
        auto nodesOf = [&](const char* name) {
            IElementDesc* d = m_dict->desc(QLatin1String(name));
            auto* info = face<IElementDescNodeInfo>(d, "IElementDescNodeInfo");
            QStringList typed;
            for (const QString& n : info->requiredNodeNames())
                typed << n + QLatin1Char(':') + info->nodeType(n);
            return typed.join(QLatin1Char(' '));
        };
        QCOMPARE(nodesOf("ground.ece"), QStringLiteral("ground:e"));
        QCOMPARE(nodesOf("e_ground.xce"), QStringLiteral("e_ground:x"));
        QCOMPARE(nodesOf("assign_power.tce"), QStringLiteral("power:p"));
        QCOMPARE(nodesOf("resistor.ece"), QStringLiteral("p:e n:e"));
        // A connector is a junction: one terminal, so every wire drawn to it is one net.
        int connectors = 0;
        for (const QString& n : qAsConst(names)) {
            if (!n.startsWith(QLatin1String("connector_")))
                continue;
            ++connectors;
            // The nodes are joined by blanks, so no blank means a single node; two nodes would
            // give one.
            QCOMPARE(nodesOf(qPrintable(n)).count(QLatin1Char(' ')), 0);
        }
        // Also makes sure that the loop found the connectors at all, since it checks nothing when
        // no name matches.
        QCOMPARE(connectors, 3);
        QCOMPARE(nodesOf("connector_d.dce"), QStringLiteral("a:d"));
        QCOMPARE(nodesOf("comparator.gme"), QStringLiteral("inp:e inn:e out:d"));
        for (const char* required : {"capacitor.ece", "inductor.ece", "vsrc_dc.ece", "vsrc_sin.ece",
                 "vsrc_pulse.ece", "isrc_dc.ece", "isrc_sin.ece", "isrc_pulse.ece", "diode.ece", "switch.ece",
                 "transformer.ece", "and2.dce", "not.dce", "dff.dce", "clock.dce", "thermal_resistance.tce",
                 "thermal_capacitance.tce", "heat_source.tce", "ambient.tce"})
            QVERIFY2(names.contains(QLatin1String(required)), required);
        // The continuation line of the pulse source keeps its parameters apart.
        auto* pulse = face<IElementBasicParametersDesc>(
            m_dict->desc(QStringLiteral("vsrc_pulse.ece")), "IElementBasicParametersDesc");
        // The expected order is not alphabetical (td comes after v2), so the check also requires
        // the keys in this sequence. The values after the continuation sign must stay separate
        // keys and not run into the one before them.
        QCOMPARE(pulse->rparams().keys(), QStringList({"v1", "v2", "td", "tr", "tf", "pw", "per"}));
    }
};

ZEFTEST_MAIN(TestElemDict)
#include "tst_elemdict.moc"
