// The solver input file envelope: part writer order, section lines, indentation,
// line breaking, errors and writing to disk.
#include "CCircuitFile.h"
#include "TestSupport.h"
#include "WriterFakes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

using namespace WriterFakes;

// A part writer that writes a given text and may report an error.
class ScriptWriter : public QObject, virtual public ICircuitFilePartWriter
{
    Q_OBJECT
    Q_INTERFACES(ICircuitFilePartWriter)
public:
    // The text goes out exactly as given, and error starts empty, so a writer built this way
    // succeeds until a test sets error.
    ScriptWriter(int priority, const QString& name, const QString& text = QString())
        : m_priority(priority), m_name(name), m_text(text) {}
    QObject* containerObject() override { return this; }
    // Logs true when a file is handed over and false when it is taken away, so fileLog shows both
    // how often and in which order the calls came.
    void setCircuitFile(ICircuitFile* file) override
    {
        m_file = file;
        fileLog.append(file != nullptr);
    }
    int priority() override { return m_priority; }
    QString partName() override { return m_name; }
    // Notes whether a file was set before writing, then reports the error after the text. The
    // section therefore has content even when the writer fails, which lets a test prove that an
    // error discards text already written. With a non-empty error, m_file must be set, as it is
    // dereferenced.
    void writePart(QTextStream& out) override
    {
        sawFile = m_file != nullptr;
        out << m_text;
        if (!error.isEmpty())
            m_file->notifyError(error);
    }
    int m_priority;
    QString m_name, m_text, error;
    ICircuitFile* m_file = nullptr;
    QList<bool> fileLog;
    bool sawFile = false;
};

// Checks CCircuitFile with ScriptWriters whose output is known to the letter, so the expected text
// differs from theirs just by what the file adds: the "# name" line, the indentation, the line
// breaks and the closing end_cf. One FakeCircuit is shared by the tests because assembly yields
// nothing without a circuit. The line breaking tests go through assemble(), while the others use a
// CCircuitFile of their own to look at order, errors and disk contents.
class TestCircuitFile : public QObject
{
    Q_OBJECT

    FakeCircuit m_circuit;

    // Reads the order back through the index accessors, so it shows the order in which the file
    // holds its writers and needs no circuit.
    static QStringList order(CCircuitFile& file)
    {
        QStringList names;
        for (int i = 0; i < file.partWriterCount(); ++i)
            names << file.partWriter(i)->partName();
        return names;
    }

    // Joins continuation lines as the solver's reader does: drops the line feed and "+".
    static QString joined(const QString& text) { return QString(text).replace(QLatin1String("\n+"), QString()); }

    // Collapses runs of blanks. Continuation lines in a block repeat the indentation, so a
    // rejoined line can hold more blanks than the original, and only its words can be compared.
    static QString words(const QString& text) { return text.simplified(); }

    // Runs one section through a file and cuts off the envelope, leaving the indented and broken
    // lines. With the section "x\n" the file gives "# P\nx\n\nend_cf\n\n", 15 characters; less the
    // head of 4 and the tail of 9, "x\n" remains.
    QString assemble(const QString& section, int* depthLines = nullptr)
    {
        CCircuitFile file;
        file.setCircuit(&m_circuit);
        ScriptWriter w(0, QStringLiteral("P"), section);
        file.addPartWriter(&w);
        const QString text = file.circuitFileContents();
        Q_UNUSED(depthLines);
        const QString head = QStringLiteral("# P\n");
        const QString tail = QStringLiteral("\nend_cf\n\n");
        // A wrong envelope comes back marked and with its full text, so the caller's comparison
        // fails and prints what was assembled instead of a wrongly cut piece.
        if (!text.startsWith(head) || !text.endsWith(tail))
            return QStringLiteral("<bad envelope>") + text;
        return text.mid(head.size(), text.size() - head.size() - tail.size());
    }

private slots:
    // Registers writers out of order: lower priorities come first, negative ones included, and a
    // writer goes behind those of equal priority already present. Block and late both have 1, and
    // block was added first.
    void registrationKeepsPriorityOrder()
    {
        CCircuitFile file;
        ScriptWriter solve(3, "Solve Blocks"), header(0, "Header"), block(1, "CircuitBlock"), late(1, "Late"),
            early(-5, "Early");
        // Has to precede the registration. It also demands the message: the test fails if the text
        // is not logged before the test function ends.
        QTest::ignoreMessage(QtDebugMsg, "Registering Circuit File Part Writer \"Solve Blocks\"");
        file.addPartWriter(&solve);
        for (ScriptWriter* w : {&header, &block, &late, &early})
            file.addPartWriter(w);
        // Neither the second registration nor the null pointer may add an entry, so five names are
        // expected below.
        file.addPartWriter(&block); // a repeat
        file.addPartWriter(nullptr);
        QCOMPARE(order(file), (QStringList{"Early", "Header", "CircuitBlock", "Late", "Solve Blocks"}));
        // Indexes on both sides of the valid range 0 to 4 give null.
        QCOMPARE(file.partWriter(-1), nullptr);
        QCOMPARE(file.partWriter(5), nullptr);

        // the order is fixed at insertion
        header.m_priority = 9;
        // Header stays at index 1 although its new priority 9 is above the 3 of Solve Blocks,
        // because the file does not sort again.
        QCOMPARE(order(file).at(1), QStringLiteral("Header"));

        // Removing a writer that was not registered leaves the list alone but still takes the file
        // away from that writer, hence the single false.
        ScriptWriter stranger(2, "Stranger");
        file.removePartWriter(&stranger);
        QCOMPARE(stranger.fileLog, QList<bool>{false});
        file.removePartWriter(&late);
        QCOMPARE(order(file), (QStringList{"Early", "Header", "CircuitBlock", "Solve Blocks"}));
        // A lone false also proves that registering did not hand the file over; otherwise a true
        // would stand before it.
        QCOMPARE(late.fileLog, QList<bool>{false});
    }

    // A writer gets the file just before it writes and loses it afterwards, so it must not rely on
    // the file between two assemblies.
    void writersHoldTheFileOnlyDuringTheirTurn()
    {
        CCircuitFile file;
        ScriptWriter a(0, "A", "a\n"), b(1, "B", "b\n");
        file.addPartWriter(&a);
        file.addPartWriter(&b);
        // The null string is the sign of failure here; an assembly with no writers gives text, as
        // the "no writers" row of envelope_data shows.
        QVERIFY(file.circuitFileContents().isNull()); // no circuit: nothing asked
        QVERIFY(a.fileLog.isEmpty());
        file.setCircuit(&m_circuit);
        QCOMPARE(file.circuitFileContents(), QStringLiteral("# A\na\n\n# B\nb\n\nend_cf\n\n"));
        QVERIFY(a.sawFile && b.sawFile);
        // One true and one false per writer: the attempt without a circuit left no trace, and the
        // real assembly ran each writer once.
        QCOMPARE(a.fileLog, (QList<bool>{true, false}));
        QCOMPARE(b.fileLog, (QList<bool>{true, false}));
    }

    // The names and sections are parallel lists, and the index doubles as the priority, so the
    // sections appear in list order.
    void envelope_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QString>("expected");
        // The closing line has no empty line before it when no section precedes it.
        QTest::newRow("no writers") << QStringList() << QStringList() << "end_cf\n\n";
        // Lines between begin_ and end_ move in by two blanks, while the two keyword lines stay at
        // the outer depth. A line feed after each section makes the empty line.
        QTest::newRow("header and block")
            << QStringList{"Header", "CircuitBlock"}
            << QStringList{"title: T\ngreal R=1\n", "begin_circuit\neelement type=res name=r1\nend_circuit\n"}
            << "# Header\ntitle: T\ngreal R=1\n\n# CircuitBlock\nbegin_circuit\n  eelement type=res name=r1\n"
               "end_circuit\n\nend_cf\n\n";
        // Depth counts per nested block, so filename gets four blanks. A comment line stays at the
        // left edge at any depth, but an empty line receives the indentation of its block and
        // becomes two blanks.
        QTest::newRow("nested blocks, comments and empty lines")
            << QStringList{"Solve Blocks"}
            << QStringList{"begin_solve\n# note\n\nbegin_output\nfilename=a.dat\nend_output\nend_solve\n"}
            << "# Solve Blocks\nbegin_solve\n# note\n  \n  begin_output\n    filename=a.dat\n  end_output\n"
               "end_solve\n\nend_cf\n\n";
        // The file adds one line feed to a section whether or not it ends in one. After "x" it
        // merely ends the line; after "y\n" it makes an empty line.
        QTest::newRow("section without a last line feed, empty name")
            << QStringList{"", "B"} << QStringList{"x", "y\n"} << "# \nx\n# B\ny\n\nend_cf\n\n";
    }
    void envelope()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, sections);
        QFETCH(QString, expected);
        CCircuitFile file;
        file.setCircuit(&m_circuit);
        // The file keeps plain pointers to the writers, so they live on the heap, where their
        // addresses survive the growth of the vector.
        std::vector<std::unique_ptr<ScriptWriter>> writers;
        for (int i = 0; i < names.size(); ++i) {
            writers.emplace_back(new ScriptWriter(i, names.at(i), sections.at(i)));
            file.addPartWriter(writers.back().get());
        }
        QCOMPARE(file.circuitFileContents(), expected);
        QVERIFY(file.errors().isEmpty());
    }

    // The lines column is the section split at line feeds, so the last empty entry stands for the
    // final line feed.
    void lineBreaking_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("lines");

        QString hundred; // blanks at 9, 19, ..., 89
        for (int i = 0; i < 100; ++i)
            hundred += (i % 10 == 9) ? QLatin1Char(' ') : QLatin1Char('a' + i / 10);
        // The line breaks at the blank at index 69, not at the one at 79, and that blank opens the
        // continuation. Dropping "\n+" therefore restores the line exactly.
        QTest::newRow("depth 0") << hundred + "\n" << QStringList{hundred.left(69), "+" + hundred.mid(69), ""};
        // The indentation counts towards the width: the same blank now sits at column 71. The
        // continuation repeats the two blanks after its "+".
        QTest::newRow("depth 1") << "begin_circuit\n" + hundred + "\nend_circuit\n"
                                 << QStringList{"begin_circuit", "  " + hundred.left(69), "+  " + hundred.mid(69),
                                                "end_circuit", ""};
        const QString eighty = QString(79, 'x') + "y";
        // 80 characters is the longest line shown to stay unbroken.
        QTest::newRow("80 stays") << eighty + "\n" << QStringList{eighty, ""};
        const QString comment = "# " + hundred;
        // A broken comment continues with "# " instead of "+", so the second piece is again a
        // comment. Neither piece is indented.
        QTest::newRow("comment in a block")
            << "begin_circuit\n" + comment + "\nend_circuit\n"
            << QStringList{"begin_circuit", comment.left(71), "# " + comment.mid(71), "end_circuit", ""};
        const QString word = QString(120, 'w');
        QTest::newRow("one long word stays whole") << word + "\n" << QStringList{word, ""};
        // The first break falls at index 2. What is left has its next usable blank behind 120
        // letters, so it is written whole although it is far too long.
        QTest::newRow("no blank in the window: the rest goes whole")
            << "ab " + word + " cd\n" << QStringList{"ab", "+ " + word + " cd", ""};
        // Breaking at the indentation would leave a line of blanks and gain nothing, so those
        // blanks do not count as a place to break.
        QTest::newRow("only the indentation is blank")
            << "begin_x\n" + word + "\nend_x\n" << QStringList{"begin_x", "  " + word, "end_x", ""};
    }
    void lineBreaking()
    {
        QFETCH(QString, section);
        QFETCH(QStringList, lines);
        QCOMPARE(assemble(section).split('\n'), lines);
    }

    void breakingNeverCutsAWordAtAnyDepth()
    {
        // words of many lengths, nested up to 45 levels: the pieces join back to the line
        QString words1;
        // Word lengths run from 1 to 23 (1, 8, 15, 22, 6, ...), and every fifth word is followed
        // by two blanks, so breaks meet single and double blanks at shifting columns.
        for (int i = 0; i < 60; ++i)
            words1 += QString(1 + (i * 7) % 23, QChar('a' + i % 26)) + (i % 5 == 0 ? "  " : " ");
        // At two blanks a level, depths 37 and 38 indent by 74 and 76 columns, close to the line
        // width, and depth 45 by 90, beyond it. There the indentation alone leaves no room for a
        // word.
        for (int depth : {0, 1, 5, 37, 38, 45}) {
            QString section;
            for (int i = 0; i < depth; ++i)
                section += "begin_b\n";
            section += words1 + "\n";
            for (int i = 0; i < depth; ++i)
                section += "end_b\n";
            const QString text = assemble(section);
            const QStringList out = joined(text).split('\n');
            // The begin_b lines take the indexes 0 to depth - 1 once continuations are joined, so
            // the long line is found at index depth.
            QCOMPARE(words(out.at(depth)), words(words1));
            for (const QString& line : text.split('\n')) {
                // A continuation must carry text: a "+" with nothing but blanks behind it would
                // mean the breaking made no progress.
                QVERIFY2(!line.startsWith('+') || line.trimmed().size() > 1, qPrintable(line));
            }
        }
    }

    // A single failing writer voids the whole text, but the writers after it still run, so one
    // assembly collects the errors of all of them in writer order.
    void oneErrorEmptiesEverything()
    {
        CCircuitFile file;
        file.setCircuit(&m_circuit);
        ScriptWriter a(0, "A", "a\n"), b(1, "B", "b\n"), c(2, "C", "c\n");
        b.error = "first";
        c.error = "second";
        for (ScriptWriter* w : {&a, &b, &c})
            file.addPartWriter(w);
        QVERIFY(file.circuitFileContents().isNull());
        QCOMPARE(file.errors(), (QStringList{"first", "second"}));
        QVERIFY(c.sawFile); // the walk goes on after an error
        // The same file object recovers once its writers succeed: errors belong to one assembly
        // and do not pile up.
        b.error.clear();
        c.error.clear();
        QVERIFY(!file.circuitFileContents().isNull());
        QVERIFY(file.errors().isEmpty());
    }

    void writingFiles()
    {
        QTemporaryDir dir;
        const QString run = dir.filePath("tmp.in"), saved = dir.filePath("mine.in");
        CCircuitFile file;
        // Holds one letter outside Latin-1 (omega) and one inside it (e with acute), to show what
        // the conversion does to each.
        ScriptWriter w(0, "P", QString::fromUtf8("title: \xce\xa9 filter \xc3\xa9\n"));
        file.addPartWriter(&w);

        // no circuit: reported, the file left alone
        ZefTest::writeFile(dir.path(), "tmp.in", "old");
        file.writeCircuitFile(run);
        QCOMPARE(file.errors().size(), 1);
        QCOMPARE(readAll(run), QByteArray("old"));

        file.setCircuit(&m_circuit);
        file.writeCircuitFile(run);
        QVERIFY(file.errors().isEmpty());
        // The file on disk is Latin-1: omega has no code there and becomes "?", while the accented
        // e becomes the single byte e9.
        QCOMPARE(readAll(run), QByteArray("# P\ntitle: ? filter \xe9\n\nend_cf\n\n"));

        // an assembly with errors: the run's file is emptied, a chosen file kept
        ZefTest::writeFile(dir.path(), "mine.in", "keep me");
        w.error = "bad";
        // Emptying the run's file keeps a solver from reading the input of an earlier run.
        // saveCircuitFile instead returns false and leaves the user's file as it was.
        file.writeCircuitFile(run);
        QCOMPARE(readAll(run), QByteArray());
        QVERIFY(!file.saveCircuitFile(saved));
        QCOMPARE(file.errors(), QStringList{"bad"});
        QCOMPARE(readAll(saved), QByteArray("keep me"));
        w.error.clear();
        QVERIFY(file.saveCircuitFile(saved));
        QVERIFY(readAll(saved).startsWith("# P\n"));

        // a file that cannot be written is reported, and the earlier errors are gone
        w.error = "bad";
        // Leaves "bad" in the error list on purpose, so that the single error expected below
        // proves the next write starts a fresh list.
        file.circuitFileContents();
        w.error.clear();
        file.writeCircuitFile(dir.path()); // a folder
        QCOMPARE(file.errors().size(), 1);
        QVERIFY2(file.errors().first().startsWith("The circuit file"), qPrintable(file.errors().first()));
        // Missing parent folders are not created; the save fails with one error of its own.
        QVERIFY(!file.saveCircuitFile(dir.filePath("no/such/folder/x.in")));
        QCOMPARE(file.errors().size(), 1);
    }

private:
    // A file that cannot be opened gives "<missing>", which keeps it apart from one that exists
    // but is empty.
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

ZEFTEST_MAIN(TestCircuitFile)
#include "tst_circuitfile.moc"
