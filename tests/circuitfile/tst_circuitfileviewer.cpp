// The circuit file viewer (generate, save names, ground checks) and the colours of
// the syntax highlighter.
#include "CCircuitFile.h"
#include "CCircuitFileIOComponent.h"
#include "CCircuitFileSyntaxHighlighter.h"
#include "CCircuitFileViewer.h"
#include "RunFixtures.h"

#include <TestSupport.h>
#include <Zef/Application.h>

#include <QTemporaryDir>
#include <QTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QtTest>

using namespace WriterFakes;
using namespace RunFixtures;

namespace
{
// "name|colour|bold|italic" for every run of formatted characters of one line.
QStringList formats(const QString& line)
{
    // Only the first block is read, so the line must not contain a line break. Characters without
    // a format produce no run.
    QTextDocument document;
    document.setPlainText(line);
    (new CCircuitFileSyntaxHighlighter(&document))->rehighlight();
    QStringList runs;
    for (const QTextLayout::FormatRange& r : document.firstBlock().layout()->formats()) {
        const QTextCharFormat& f = r.format;
        // A weight of 75 is reported as "b" and any other as nothing. A format that sets no
        // foreground reads as #000000, because that is the colour of a default brush.
        runs << QStringLiteral("%1|%2|%3%4")
                    .arg(line.mid(r.start, r.length), f.foreground().color().name(),
                         f.fontWeight() == 75 ? QStringLiteral("b") : QString(),
                         f.fontItalic() ? QStringLiteral("i") : QString());
    }
    return runs;
}
} // namespace

// Drives the viewer as a user would, by clicking its buttons, found by object name, while a
// scripted responder answers the prompts. The scene, file, writer and folder are shared by all
// test functions, which Qt Test runs in the order of declaration, so a test that adds grounds or
// writer errors has to take them away again.
class TestCircuitFileViewer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    Scene m_scene;
    CCircuitFile m_file;
    // The number in the title goes up with each generation, which lets tests see whether a click
    // generated anew. generate() expects t1 and so has to be the first test that generates.
    TestPartWriter m_writer{0, QStringLiteral("Body"), QStringLiteral("title: t%1\n")};
    FakeProject m_project;

private slots:
    void initTestCase()
    {
        m_file.setCircuit(m_scene.circuit);
        m_file.addPartWriter(&m_writer);
        auto* comp = qobject_cast<CCircuitFileIOComponent*>(CCircuitFileIOComponent::CreateInstance());
        // saveProposalAndGeneration() expects the proposed file names in this folder.
        comp->setCircuitFilePath(m_dir.path());
    }

    void generate()
    {
        CCircuitFileViewer viewer;
        viewer.setCircuitFile(&m_file);
        auto* button = viewer.findChild<QToolButton*>("cmdGenerateCF");
        QCOMPARE(button->text(), QStringLiteral("Generate CF"));
        button->click();
        // The writer's part comes under its heading, followed by an empty line and the closing
        // lines.
        QCOMPARE(viewer.textEdit()->toPlainText(), QStringLiteral("# Body\ntitle: t1\n\nend_cf\n\n"));

        // two grounds: the box, and the text stays
        ZefTest::ScriptedResponder prompts;
        FakeElement* g1 = m_scene.element(QStringLiteral("ground"), QStringLiteral("g1"));
        FakeElement* g2 = m_scene.element(QStringLiteral("ground"), QStringLiteral("g2"));
        button->click();
        QCOMPARE(prompts.titles(), QStringList{"Invalid circuit"});
        QVERIFY(prompts.shown.at(0).text.startsWith("There are 2 ground elements"));
        // Still the number of the first click, so the ground check kept the earlier text.
        QVERIFY(viewer.textEdit()->toPlainText().contains("t1"));
        // The scene is shared, and two grounds left in it would stop generation in the later
        // tests.
        m_scene.circuit->elements.removeAll(g1);
        m_scene.circuit->elements.removeAll(g2);

        // errors replace the text, one paragraph each, as plain text
        m_writer.errors = QStringList{"a <b>bad</b> name", "second"};
        button->click();
        QCOMPARE(viewer.textEdit()->document()->blockCount(), 2);
        // The tags come back literally; had the message been taken as markup, they would be
        // missing here.
        QCOMPARE(viewer.textEdit()->toPlainText(), QStringLiteral("a <b>bad</b> name\nsecond"));
        // Left set, the errors would make the later tests refuse too.
        m_writer.errors.clear();

        CCircuitFileViewer empty;
        empty.findChild<QToolButton*>("cmdGenerateCF")->click(); // no file: nothing
        QVERIFY(empty.textEdit()->toPlainText().isEmpty());
    }

    // The fixed-pitch font is set when the text is first shown or used, not at set-up
    // (start-up shows another page first); a zoom before that is kept.
    void fontWhenFirstUsed()
    {
        CCircuitFileViewer shown;
        // Looked up by object name and not through textEdit(), so that the check before show()
        // does not depend on what that accessor does.
        auto* text = shown.findChild<QTextEdit*>(QStringLiteral("textEdit"));
        QVERIFY(text);
        QVERIFY(text->font().styleHint() != QFont::TypeWriter);
        shown.show();
        // The font is expected only once the window is shown, so the test waits for that first.
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        QCOMPARE(text->font().styleHint(), QFont::TypeWriter);
        QCOMPARE(text->font().pointSize(), 10);

        CCircuitFileViewer zoomed;
        zoomed.zoomIn();
        zoomed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&zoomed));
        QCOMPARE(zoomed.textEdit()->font().styleHint(), QFont::TypeWriter);
        // The usual 10 points plus the one step of zoomIn() made before the text was shown.
        QCOMPARE(zoomed.textEdit()->font().pointSize(), 11);
    }

    // The suffix test is case-sensitive: "result.IN" does not count as having one and gets ".in"
    // appended.
    void saveNames_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("saved");
        QTest::newRow("no suffix") << "result" << "result.in";
        QTest::newRow("suffix") << "result.in" << "result.in";
        QTest::newRow("suffix of another case") << "result.IN" << "result.IN.in";
    }
    void saveNames()
    {
        QFETCH(QString, answer);
        QFETCH(QString, saved);
        CCircuitFileViewer viewer;
        viewer.setCircuitFile(&m_file);
        ZefTest::ScriptedResponder prompts;
        // This path is the scripted answer to the file dialog.
        prompts.fileNames = QStringList{m_dir.filePath(answer)};
        // The viewer is new and its text empty, so this click generates before it saves.
        viewer.findChild<QToolButton*>("cmdSaveCF")->click();
        QCOMPARE(prompts.shown.at(0).title, QStringLiteral("Save Tarvel Circuit File"));
        QFile file(m_dir.filePath(saved));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The number after "t" depends on how many generations ran before, so only the start is
        // compared.
        QVERIFY(file.readAll().startsWith("# Body\ntitle: t"));
        // Two rows save to result.in; without the removal the second could pass on the file left
        // by the first.
        file.remove();
    }

    // The proposed name, and when Save CF generates first.
    void saveProposalAndGeneration()
    {
        // Notes the proposed path and filter of each dialog and then answers as the base class
        // does. With no file name scripted, the dialog counts as cancelled, so the first four
        // clicks write nothing.
        struct Dialog : ZefTest::ScriptedResponder
        {
            QStringList dirs;
            QString fileName(const Zef::PromptRecord& rec, const QString& dir, const QString& filter) override
            {
                dirs << dir + " " + filter;
                return ZefTest::ScriptedResponder::fileName(rec, dir, filter);
            }
        } prompts;
        CCircuitFileViewer viewer;
        viewer.setCircuitFile(&m_file);
        auto* save = viewer.findChild<QToolButton*>("cmdSaveCF");
        // Earlier tests have already raised the counter, so the checks below count from here.
        const int turns = m_writer.turns;
        save->click(); // empty text: generated first, then cancelled
        QCOMPARE(m_writer.turns, turns + 1);
        save->click(); // text shown, no project: not generated again
        QCOMPARE(m_writer.turns, turns + 1);
        // The same fake serves both project interfaces.
        viewer.setProject(&m_project);
        viewer.setProjectExt(&m_project);
        m_project.modified = true;
        // The proposal keeps the name up to its first dot, so my.project.trvproj becomes my.in.
        m_project.fileName = "/p/my.project.trvproj";
        save->click(); // the project's query answers yes: generated
        QCOMPARE(m_writer.turns, turns + 2);
        // Without a project file name the proposal falls back to circuit.in.
        m_project.fileName.clear();
        save->click();
        // One entry for each of the four clicks, in order.
        QCOMPARE(prompts.dirs, (QStringList{m_dir.path() + "/circuit.in *.in", m_dir.path() + "/circuit.in *.in",
                                            m_dir.path() + "/my.in *.in", m_dir.path() + "/circuit.in *.in"}));

        // a refused assembly keeps an existing file and shows why
        const QString kept = ZefTest::writeFile(m_dir.path(), "kept.in", "old text");
        prompts.fileNames = QStringList{kept};
        m_writer.errors = QStringList{"refused"};
        save->click();
        // Cleared before the checks, because a failing one returns at once and would leave the
        // errors set for later tests.
        m_writer.errors.clear();
        QFile file(kept);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("old text"));
        QCOMPARE(viewer.textEdit()->toPlainText(), QStringLiteral("refused"));
    }

    // A full disk or a read-only folder: the chosen file keeps its old text and the
    // viewer shows why.
    void hinderedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<ZefTest::Hindrance>("hindrance");
        QTest::newRow("size limit") << ZefTest::Hindrance::SizeLimit;
        QTest::newRow("read-only folder") << ZefTest::Hindrance::ReadOnlyFolder;
    }
    void hinderedSaveKeepsTheOldFile()
    {
        QFETCH(ZefTest::Hindrance, hindrance);
        // The hindrance gets a folder of its own, so that the shared one stays usable.
        const QString folder = m_dir.filePath("hindered");
        const QString kept = ZefTest::writeFile(folder, "x.in", "old text");
        CCircuitFileViewer viewer;
        viewer.setCircuitFile(&m_file);
        // The click runs under the hindrance and only the shown text is handed out. The checks
        // come afterwards, since the test macros contain a plain return, which a lambda returning
        // a string cannot hold.
        const QString shown = ZefTest::hindered(hindrance, folder, [&] {
            ZefTest::ScriptedResponder prompts;
            prompts.fileNames = QStringList{kept};
            viewer.findChild<QToolButton*>("cmdSaveCF")->click();
            return viewer.textEdit()->toPlainText();
        });
        // Only the start is compared, as the reason after the colon differs with the hindrance.
        QVERIFY2(shown.startsWith(QStringLiteral("The circuit file %1 could not be written: ").arg(kept)), qPrintable(shown));
        QCOMPARE(ZefTest::readFile(kept), QByteArray("old text"));
        // Hidden entries are listed too, so a leftover temporary file would fail the check.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"x.in"});
        // The next row starts again with a folder that does not exist yet.
        QVERIFY(QDir(folder).removeRecursively());
    }

    void highlighting_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("runs");
        // Keywords are blue, names dark red and italic, values purple and bold, comments green and
        // italic. Delimiters and words of no known role have no run, so they are missing from the
        // expected lists.
        const QString blue = "#0000ff", name = "#800000", value = "#800080", green = "#008000";
        QTest::newRow("element line") << "eelement type=res name=r1 r=4700"
                                      << QStringList{"eelement|" + blue + "|", "type|" + name + "|i",
                                                     "res|" + value + "|b", "name|" + name + "|i",
                                                     "r1|" + value + "|b", "r|" + name + "|i", "4700|" + value + "|b"};
        QTest::newRow("output variable") << "  outvar: vout=nodev_of_nb"
                                         << QStringList{"outvar|" + blue + "|", "vout|" + name + "|i",
                                                        "nodev_of_nb|" + value + "|b"};
        // A title is one run with its blanks, unlike other lines, which are cut into words; with
        // nothing but a blank after the colon there is no second run.
        QTest::newRow("title") << "title: Amp test" << QStringList{"title|" + blue + "|", "Amp test|#000000|b"};
        QTest::newRow("empty title") << "title:" << QStringList{"title|" + blue + "|"};
        QTest::newRow("title, one blank") << "title: " << QStringList{"title|" + blue + "|"};
        QTest::newRow("comment") << "# CircuitBlock" << QStringList{"# CircuitBlock|" + green + "|i"};
        // Only a "#" in the first column makes a comment; after a blank the rest is read as a name
        // and value.
        QTest::newRow("not a comment") << " # a=b" << QStringList{"a|" + name + "|i", "b|" + value + "|b"};
        // The equals sign decides: a keyword directly before it is coloured as a name.
        QTest::newRow("keyword before =") << "refnode=n1" << QStringList{"refnode|" + name + "|i", "n1|" + value + "|b"};
        QTest::newRow("block keyword") << "begin_circuit realtime" << QStringList{"begin_circuit|" + blue + "|"};
        QTest::newRow("continuation") << "+  x=1" << QStringList{"x|" + name + "|i", "1|" + value + "|b"};
        // The tab stays inside the word, so "a\tb" is a single name; words() checks the same rule
        // directly.
        QTest::newRow("tab is no delimiter") << "a\tb=c" << QStringList{"a\tb|" + name + "|i", "c|" + value + "|b"};
        QTest::newRow("empty") << "" << QStringList();
    }
    void highlighting()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, runs);
        // Order and number of runs count as well, so an extra coloured piece fails.
        QCOMPARE(formats(line), runs);
    }

    void words()
    {
        QByteArray word;
        int start = -1, end = -1;
        // The search skips the three delimiters at 0 to 2 and finds "ab" at 3 and 4; the end is
        // the position after the word, here that of the equals sign.
        QVERIFY(CCircuitFileSyntaxHighlighter::findNextWord(":+ ab=c", 0, word, start, end));
        QCOMPARE(word, QByteArray("ab"));
        QCOMPARE(start, 3);
        QCOMPARE(end, 5);
        // From position 2 on there are only delimiters, so no word is found.
        QVERIFY(!CCircuitFileSyntaxHighlighter::findNextWord("ab: +=", 2, word, start, end));
        for (char c : {':', ' ', '+', '='})
            QVERIFY(CCircuitFileSyntaxHighlighter::isDelimiter(c));
        QVERIFY(!CCircuitFileSyntaxHighlighter::isDelimiter('\t'));
    }
};

ZEFTEST_MAIN(TestCircuitFileViewer)
#include "tst_circuitfileviewer.moc"
