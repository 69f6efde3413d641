// The mandatory statements file: the statements and settings new blocks start with.
#include "CMandatoryStatements.h"
#include "COutputBlockStatement.h"
#include "CSolveBlockStatementFactory.h"
#include "CSolveBlockStatementFactoryExplorer.h"
#include "SolveBlockFixture.h"

#include <TestSupport.h>

#include <QDomDocument>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace SolveBlockFixture;

namespace
{
// Gives the names in block order. Unlike the written text, this also shows statements that write
// nothing, such as a set parameter statement without settings.
QStringList namesIn(CSolveBlockWidget* block)
{
    QStringList names;
    for (int i = 0; i < block->statementCount(); ++i)
        names << block->statement(i)->statementName();
    return names;
}

QString writtenBlock(CSolveBlockWidget* block)
{
    QString text;
    for (int i = 0; i < block->statementCount(); ++i)
        text += written(block->statement(i));
    return text;
}

// Goes through the button because that is the way to a block filled from the mandatory statements;
// a block made by the fixture's addBlock stays empty. The new block is the last in the list.
CSolveBlockWidget* addByButton(CSolveBlockEditor* editor)
{
    editor->findChild<QPushButton*>("cmdAddSolveBlock")->click();
    return editor->blocks().last();
}

// A Qt message handler is a plain function and can't carry state of its own, so the collected
// texts live at namespace level. The test clears them before it installs the handler.
QStringList warnings;
// Keeps warnings and drops all other messages while it is installed.
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        warnings << message;
}

// The root's name is arbitrary. The traps are a second DC element, a type in lower case ahead of
// the real AC element, and a Transient element one level too deep.
const char* const twoTypes = R"(<anything>
  <SolveBlock Type="DC">
    <Statement name="(method) dmp"><Parameter name="Value" value="no"/></Statement>
    <Statement name="output block"><Parameter name="FileName" value="a.dat"/></Statement>
  </SolveBlock>
  <SolveBlock Type="DC"><Statement name="set frequency"/></SolveBlock>
  <SolveBlock Type="ac"><Statement name="set frequency"/></SolveBlock>
  <SolveBlock Type="AC">
    <Statement name="parameter"/>
    <Statement name="set frequency"><Parameter name="Frequency" value="1e3"/></Statement>
  </SolveBlock>
  <Group><SolveBlock Type="Transient"><Statement name="initial sol"/></SolveBlock></Group>
</anything>
)";
} // namespace

// The tests write small XML files, hand their paths to the editor and add blocks with its button,
// then compare statement names and written lines. A block made this way gets the statements listed
// for its type and swaps them when the type changes. One test skips the editor and reads single
// statement elements directly, and the last one uses the shipped file. Expected warnings are
// announced before the call that causes them.
class TestMandatoryStatements : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Overwrites a file of the same name, which one test uses to change a file already read. The
    // content is sure to be on disk when the path is returned, because the QFile closes as it goes
    // out of scope.
    QString file(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
        return path;
    }

private slots:
    void fillsNewBlocksAndFollowsTypeChanges()
    {
        Session session;
        CSolveBlockEditor* editor = session.editor();
        const QString path = file("two.xml", twoTypes);
        editor->setMandatoryStatementsXml(path);
        QCOMPARE(editor->mandatoryStatementsXml(), path);
        QSignalSpy modified(editor, SIGNAL(projectPartModified()));
        CSolveBlockWidget* block = addByButton(editor);
        QVERIFY(modified.count() >= 1);
        // The first DC element counts, in file order, with its settings.
        QCOMPARE(namesIn(block), QStringList({"(method) dmp", "output block"}));
        // Compares the beginning only, since the output block writes further settings after its
        // file name.
        QVERIFY(writtenBlock(block).startsWith("method: dmp=no\nbegin_output\n  filename=a.dat "));
        // "ac" is not AC; "parameter" makes a set parameter statement.
        block->setSolveBlockType(CSolveBlockWidget::AC);
        QCOMPARE(namesIn(block), QStringList({"set parameter", "set frequency"}));
        // The set parameter statement has no settings and writes nothing, so the frequency line is
        // all there is. Its value stays the text 1e3 and isn't reformatted.
        QCOMPARE(writtenBlock(block), QStringLiteral("set_freq 1e3\n"));
        // A block nested deeper is not found: the transient block is left empty.
        block->setSolveBlockType(CSolveBlockWidget::Transient);
        QCOMPARE(block->statementCount(), 0);
        // A loaded block follows nothing.
        CSolveBlockWidget* loaded = session.addBlock(0);
        QCOMPARE(loaded->statementCount(), 0);
    }

    // One statement element read by the reader, then its line.
    void settings_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("line");
        // The placeholder takes the value of a yes or no setting. The rows show the rule: no,
        // false and 0 in any case, and an empty or absent value, give no; any other text gives
        // yes, even "on".
        const QString yesNo = R"(<Statement name="(method) dmp"><Parameter name="Value" value="%1"/></Statement>)";
        QTest::newRow("true") << yesNo.arg("true") << "method: dmp=yes\n";
        QTest::newRow("no") << yesNo.arg("no") << "method: dmp=no\n";
        QTest::newRow("NO") << yesNo.arg("NO") << "method: dmp=no\n";
        QTest::newRow("Yes") << yesNo.arg("Yes") << "method: dmp=yes\n";
        QTest::newRow("FALSE") << yesNo.arg("FALSE") << "method: dmp=no\n";
        QTest::newRow("0") << yesNo.arg("0") << "method: dmp=no\n";
        QTest::newRow("empty") << yesNo.arg("") << "method: dmp=no\n";
        QTest::newRow("other text") << yesNo.arg("on") << "method: dmp=yes\n";
        QTest::newRow("no value") << R"(<Statement name="(method) dmp"><Parameter name="Value"/></Statement>)"
                                  << "method: dmp=no\n";
        // An unknown setting is ignored, so the line shows the statement's default, yes, and not
        // the 0 given here.
        QTest::newRow("unknown setting") << R"(<Statement name="(method) dmp"><Parameter name="Nope" value="0"/></Statement>)"
                                         << "method: dmp=yes\n";
        // The value is a name, not a number, and must reach the line as it stands.
        QTest::newRow("global variable")
            << R"(<Statement name="(method) itmax_newton"><Parameter name="itmax_newton" value="itmax"/></Statement>)"
            << "method: itmax_newton=itmax\n";
        QTest::newRow("enumeration by number")
            << R"(<Statement name="initial sol"><Parameter name="InitialSolveType" value="1"/></Statement>)"
            << "initial_sol previous\n";
        // Enumerations are read by number. The text Previous is none, so the setting ends up as
        // the file variant and not the one it names.
        QTest::newRow("enumeration, no number")
            << R"(<Statement name="initial sol"><Parameter name="InitialSolveType" value="Previous"/></Statement>)"
            << "initial_sol file filename=\n";
        // Settings are applied in file order and a repeated one overrides the earlier: 1, 2 gives
        // way to 5, 6, 7. The linear sweep then writes the first and last value, from 5 to 7. The
        // count "many" is no number and becomes 0.
        QTest::newRow("settings in order")
            << R"(<Statement name="vary frequency"><Parameter name="NPoints" value="many"/>
                  <Parameter name="Values" value="1, 2"/><Parameter name="Values" value="5, 6, 7"/></Statement>)"
            << "vary_freq from 5 to 7 type=linear n_points=0\n";
        QTest::newRow("editable properties by name")
            << R"(<Statement name="vary parameter global"><Parameter name="Parameter" value="g"/>
                  <Parameter name="Values" value="1, 2"/></Statement>)"
            << "vary_parm g_of_glbl from 1 to 2 type=linear n_points=10\n";
    }
    void settings()
    {
        QFETCH(QString, statement);
        QFETCH(QString, line);
        // The factory is declared before the palette that refers to it, so it is destroyed after
        // it.
        CSolveBlockStatementFactory factory;
        CSolveBlockStatementFactoryExplorer palette;
        palette.addFactory(&factory);
        QDomDocument doc;
        QVERIFY(doc.setContent(statement));
        // The caller owns the statement that createStatement returns, hence the unique_ptr.
        std::unique_ptr<ISolveBlockStatement> s(CMandatoryStatements::createStatement(doc.documentElement(), &palette));
        QVERIFY(s);
        QCOMPARE(written(s.get()), line);
    }

    void malformedOrMissingFileKeepsThePrevious()
    {
        Session session;
        CSolveBlockEditor* editor = session.editor();
        const QString good = file("good.xml", twoTypes);
        editor->setMandatoryStatementsXml(good);
        // An announced message that never arrives fails the test, so this both silences the
        // warning and requires it. Row 3 is where the closing root tag meets the still open
        // SolveBlock.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Error processing mandatory statements: .+ at row 3 and column \\d+$"));
        editor->setMandatoryStatementsXml(file("bad.xml", "<root>\n<SolveBlock Type=\"DC\">\n</root>\n"));
        QCOMPARE(editor->mandatoryStatementsXml(), good);
        // The XML declaration takes up row 1, so the nested elements begin in row 2. The reader
        // stops past 256 levels, long before the 100000 in the file.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error processing mandatory statements: the elements are "
                                                              "nested more than 256 levels deep at row 2 and column \\d+$"));
        editor->setMandatoryStatementsXml(file("deep.xml", ZefTest::deepXml(100000, "root", "<?xml version=\"1.0\"?>\n", "SolveBlock")));
        QCOMPARE(editor->mandatoryStatementsXml(), good);
        // No warning is announced for a missing file; the previous path simply stays in force.
        editor->setMandatoryStatementsXml(m_dir.filePath("missing.xml"));
        QCOMPARE(editor->mandatoryStatementsXml(), good);
        // The path alone could be kept while the statements were lost, so a new block shows that
        // the content of the good file still applies.
        QCOMPARE(namesIn(addByButton(editor)), QStringList({"(method) dmp", "output block"}));
        // The same path again is not read again.
        file("good.xml", "<root/>");
        editor->setMandatoryStatementsXml(good);
        // The file on disk is now empty of blocks, but the new block still gets the two statements
        // from the first reading. A changed file therefore has no effect while its path stays the
        // same.
        QCOMPARE(addByButton(editor)->statementCount(), 2);
    }

    void unknownNamesAreSkipped()
    {
        Session session;
        CSolveBlockEditor* editor = session.editor();
        editor->setMandatoryStatementsXml(file("unknown.xml", R"(<root><SolveBlock Type="DC">
            <Statement name="output block"/><Statement name="no such"/><Statement/>
            <Statement name="Set Frequency"/><Statement name="(method) dmp"/></SolveBlock></root>)"));
        // Announced after the file is set and before the block is added, because the warnings come
        // when the statements are created, not when the file is read.
        QTest::ignoreMessage(QtWarningMsg, "Cannot create statement no such");
        QTest::ignoreMessage(QtWarningMsg, "Cannot create statement ");
        // Names are matched with their case, so this one is unknown although "set frequency"
        // exists.
        QTest::ignoreMessage(QtWarningMsg, "Cannot create statement Set Frequency");
        QCOMPARE(namesIn(addByButton(editor)), QStringList({"output block", "(method) dmp"}));
    }

    // A new block's output file is one that no other block writes; a block that changes
    // its type takes the new type's file on the same terms.
    void newBlocksTakeFreeFileNames()
    {
        Session session;
        CSolveBlockEditor* editor = session.editor();
        // Returns the file name of the first output block in the block, or an empty string if it
        // has none.
        auto fileOf = [](CSolveBlockWidget* block) {
            for (int i = 0; i < block->statementCount(); ++i)
                if (auto* out = qobject_cast<COutputBlockStatement*>(block->statement(i)->containerObject()))
                    return out->fileName();
            return QString();
        };
        CSolveBlockWidget* first = addByButton(editor);
        CSolveBlockWidget* second = addByButton(editor);
        CSolveBlockWidget* third = addByButton(editor);
        QCOMPARE(QStringList({fileOf(first), fileOf(second), fileOf(third)}),
                 QStringList({"dc.dat", "dc_2.dat", "dc_3.dat"}));
        // Moving both blocks away from DC frees dc_2.dat and dc_3.dat. The first to arrive gets
        // trns.dat, the next one trns_2.dat.
        second->setSolveBlockType(CSolveBlockWidget::Transient);
        third->setSolveBlockType(CSolveBlockWidget::Transient);
        QCOMPARE(QStringList({fileOf(first), fileOf(second), fileOf(third)}),
                 QStringList({"dc.dat", "trns.dat", "trns_2.dat"}));
        third->setSolveBlockType(CSolveBlockWidget::DC);
        // The lowest free name is taken: dc.dat still belongs to the first block, while dc_2.dat
        // was given up by the second.
        QCOMPARE(fileOf(third), QStringLiteral("dc_2.dat"));
        QStringList errors;
        // Writing the whole part without an error confirms that no two output files clash.
        writePart(editor, &errors);
        QCOMPARE(errors, QStringList());
    }

    // The shipped file gives every type its presets without a warning; the editor reads
    // it as the component's description says.
    void shippedPresets_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("part");
        QTest::newRow("DC") << 0 << "filename=dc.dat ";
        QTest::newRow("AC") << 1 << "vary_freq from 10 to 1e6 type=log n_points=50\n";
        QTest::newRow("Start_Up") << 2 << "filename=startup.dat ";
        QTest::newRow("Transient") << 3 << "method: t_end=1m\n";
        QTest::newRow("SSW") << 4 << "method: ssw_period=1m\n";
    }
    void shippedPresets()
    {
        QFETCH(int, type);
        QFETCH(QString, part);
        Session session;
        CSolveBlockEditor* editor = session.editor();
        // No path is set in this test, so the file is the one the editor starts with.
        QVERIFY(editor->mandatoryStatementsXml().endsWith("/solveblocks/MandatoryStatements.xml"));
        warnings.clear();
        QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
        // The button creates a DC block, whose presets are made first in each row; a warning about
        // them would be caught as well.
        CSolveBlockWidget* block = addByButton(editor);
        block->setSolveBlockType(CSolveBlockWidget::SolveBlockType(type));
        // The old handler goes back before the first comparison, because a failing QCOMPARE leaves
        // the function and would otherwise leave the collector installed for the rest of the run.
        qInstallMessageHandler(previous);
        QCOMPARE(warnings, QStringList());
        // Looks for one telling line or setting per type, so other presets in the shipped file can
        // change without touching this test. On failure the whole written block is printed.
        QVERIFY2(writtenBlock(block).contains(part), qPrintable(writtenBlock(block)));
        QStringList errors;
        writePart(editor, &errors);
        QCOMPARE(errors, QStringList());
    }
};

QTEST_MAIN(TestMandatoryStatements)
#include "tst_mandatorystatements.moc"
