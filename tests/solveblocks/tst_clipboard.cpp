// Cut, copy and paste of solve blocks and statements through the system clipboard.
#include "SolveBlockFixture.h"

#include <IPropertyEditor.h>
#include <TestSupport.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDomDocument>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using namespace SolveBlockFixture;

namespace
{
// The clipboard belongs to the application, not to a Session, so its text outlives the test that
// put it there. For that reason the tests here set or copy a text of their own before they read or
// paste.
QString clipboard() { return QApplication::clipboard()->text(); }
void setClipboard(const QString& text) { QApplication::clipboard()->setText(text); }

// The cast gives null if the editor's widget is of another class. The callers use the result
// unchecked, so a change of the editor's widget class shows up as a crash in them.
CSolveBlockWidgetContainer* containerOf(Session& session)
{
    return qobject_cast<CSolveBlockWidgetContainer*>(session.editor()->widget());
}

// A transient block of three statements with settings, made active.
CSolveBlockWidget* transientBlock(Session& session)
{
    // The second argument is the block's comment. The copy must not contain it, and a pasted block
    // must come back with an empty one.
    CSolveBlockWidget* block = session.addBlock(ISolveBlock::Transient, "kept out");
    block->addStatement(session.create("(method) t_end"));
    block->addStatement(session.create("(method) gear2"));
    ISolveBlockStatement* output = session.create("output block");
    // The name is set through the Qt property of the container object, the same way the pasted
    // statements are read back, so its survival proves that settings travel along with the
    // statement name.
    output->containerObject()->setProperty("FileName", "tr.dat");
    block->addStatement(output);
    // An active block with no active statement makes copy and cut take the whole block. Tests that
    // want a single statement set the active statement index afterwards: 0 is t_end, 1 is gear2
    // and 2 is the output block.
    block->makeMeActive();
    return block;
}

// Joins name and written line of the statements in order. With the name included, two blocks
// compare as different even where statements of different kinds write the same text.
QString blockWritten(CSolveBlockWidget* block)
{
    QString text;
    for (int i = 0; i < block->statementCount(); ++i)
        text += block->statement(i)->statementName() + ":" + written(block->statement(i));
    return text;
}
} // namespace

// Each test builds its own Session, puts a text on the clipboard by copy, cut or setClipboard, and
// then checks the editor's blocks and the clipboard. The document type at the start of the text
// decides between the two paths: a SolveBlock text becomes a new block, while other text is tried
// as a statement for the active block. The data-driven tests feed hand-written texts to those
// paths, and a refused text must leave blocks and statements as they were.
class TestClipboard : public QObject
{
    Q_OBJECT

private slots:
    void copyChoosesStatementOrBlock()
    {
        Session session;
        CSolveBlockEditor* editor = session.editor();
        setClipboard("untouched");
        editor->copy();
        // With no block in the session there is nothing to copy, and the old clipboard text must
        // survive instead of being replaced by an empty one.
        QCOMPARE(clipboard(), QStringLiteral("untouched"));

        CSolveBlockWidget* block = transientBlock(session);
        editor->copy();
        // The exact first line matters because paste recognises a block by it; a single blank
        // before it is enough to have the text refused as a block.
        QVERIFY(clipboard().startsWith("<!DOCTYPE SolveBlock>\n"));
        QDomDocument doc;
        QVERIFY(doc.setContent(clipboard()));
        const QDomElement root = doc.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("SolveBlock"));
        // The type is stored as the number of its enumerator, so renumbering the types would
        // change the meaning of copied texts. Here 3 stands for Transient.
        QCOMPARE(root.attribute("Type"), QStringLiteral("3"));
        QStringList names;
        // Walks all child elements, whatever their tag, so an extra element of another kind would
        // also break the comparison below.
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            names << e.tagName() + "=" + e.attribute("Name");
        QCOMPARE(names, QStringList({"Statement=(method) t_end", "Statement=(method) gear2", "Statement=output block"}));
        QVERIFY(!clipboard().contains("kept out"));

        // An active statement takes precedence over the active block that holds it, so the same
        // call now writes one statement.
        block->setActiveStatementIndex(2);
        editor->copy();
        QVERIFY(clipboard().startsWith("<!DOCTYPE SolveBlockStatement>\n"));
        QVERIFY(doc.setContent(clipboard()));
        QCOMPARE(doc.documentElement().tagName(), QStringLiteral("SolveBlockStatement"));
        QCOMPARE(doc.documentElement().attribute("Name"), QStringLiteral("output block"));
        QVERIFY(clipboard().contains("tr.dat"));
    }

    void blockRoundTrip()
    {
        Session session;
        CSolveBlockEditor* editor = session.editor();
        CSolveBlockWidget* block = transientBlock(session);
        editor->copy();
        // Pasted with no block active, and many times over.
        containerOf(session)->setActiveSolveBlockWidget(nullptr);
        // Two pastes from one copy show that pasting doesn't use up the clipboard. With the
        // original that makes 1 + 2 = 3 blocks.
        editor->paste();
        editor->paste();
        QCoreApplication::processEvents();
        const QList<CSolveBlockWidget*> blocks = editor->blocks();
        QCOMPARE(blocks.size(), 3);
        // The last block comes from the second paste, so the checks below cover a repeated paste
        // and not just the first.
        CSolveBlockWidget* pasted = blocks.last();
        QVERIFY(pasted != block);
        QCOMPARE(pasted->type(), ISolveBlock::Transient);
        QVERIFY(pasted->comment().isEmpty());
        QVERIFY(pasted->isActive());
        // A pasted block brings its own statements. If it followed the mandatory statements, a
        // later change of type could replace them with presets.
        QVERIFY(!pasted->followsMandatoryStatements());
        QCOMPARE(blockWritten(pasted), blockWritten(block));
        QCOMPARE(pasted->statement(2)->containerObject()->property("FileName").toString(), QStringLiteral("tr.dat"));
    }

    // The blocks column is the number of blocks the paste adds. Where it is 0, the type and
    // statements columns are fillers that the test doesn't look at.
    void pastedBlockTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("statements");
        const QString head = "<!DOCTYPE SolveBlock>\n";
        QTest::newRow("no type") << head + "<SolveBlock><Statement Name=\"(method) dmp\"/></SolveBlock>" << 1 << 0
                                 << "(method) dmp";
        // A type that is no number, or a number outside the known types as in the next row, falls
        // back to 0, and the block is still created.
        QTest::newRow("type no number") << head + "<SolveBlock Type=\"x\"/>" << 1 << 0 << "";
        QTest::newRow("type out of range") << head + "<SolveBlock Type=\"9\"/>" << 1 << 0 << "";
        QTest::newRow("empty AC") << head + "<SolveBlock Type=\"1\"/>" << 1 << 1 << "";
        // Three of the four children are dropped: one has an unknown name, one the wrong tag
        // although its name is valid, and one no name. The rest of the block is still pasted with
        // type 4.
        QTest::newRow("unknown skipped")
            << head + "<SolveBlock Type=\"4\"><Statement Name=\"nothing\"/><Other Name=\"(method) dmp\"/>"
                      "<Statement/><Statement Name=\"(method) gear2\"/></SolveBlock>"
            << 1 << 4 << "(method) gear2";
        // The document type promises a block but the root is a statement. The text must not fall
        // through to the statement path either, which the empty active block would reveal.
        QTest::newRow("other root") << head + "<SolveBlockStatement Name=\"(method) dmp\"/>" << 0 << 0 << "";
        QTest::newRow("not xml") << head + "<SolveBlock" << 0 << 0 << "";
        // The text opens exactly like a copied block, so it passes a check of the first line; the
        // second document type with its entity comes after that.
        QTest::newRow("entity")
            << "<!DOCTYPE SolveBlock>\n<!DOCTYPE SolveBlock [<!ENTITY a \"aaaa\">]><SolveBlock Type=\"1\"/>" << 0 << 0
            << "";
        // Here the entity sits in the first document type itself. The whole paste is refused, not
        // just the reference to the entity.
        QTest::newRow("internal subset")
            << "<!DOCTYPE SolveBlock [<!ENTITY a \"aaaa\">]><SolveBlock Type=\"1\">&a;</SolveBlock>" << 0 << 0 << "";
        // The padding alone is 1 << 20 = 1048576 characters, so the text is refused for its length
        // although the XML is well formed and has a valid type.
        QTest::newRow("oversized") << head + "<SolveBlock Type=\"1\">" + QString(1 << 20, ' ') + "</SolveBlock>"
                                   << 0 << 0 << "";
        QString many = head + "<SolveBlock>";
        // 1001 statements of 32 characters make about 32000 characters, far below the oversized
        // row, so it is the number of statements that has this text refused. No shortened block is
        // added.
        for (int i = 0; i < 1001; ++i)
            many += "<Statement Name=\"(method) dmp\"/>";
        QTest::newRow("too many statements") << many + "</SolveBlock>" << 0 << 0 << "";
        QTest::newRow("100000 levels") << QString::fromLatin1(ZefTest::deepXml(100000, "SolveBlock", "<!DOCTYPE SolveBlock>\n", "Statement"))
                                       << 0 << 0 << "";
        // Anything before the document type makes it a statement text: the block gets nothing.
        QTest::newRow("leading blank") << " " + head + "<SolveBlock Type=\"1\"/>" << 0 << 0 << "";
        QTest::newRow("other program") << "just words" << 0 << 0 << "";
    }
    void pastedBlockTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, blocks);
        QFETCH(int, type);
        QFETCH(QString, statements);
        Session session;
        // The active block starts empty, so a block text wrongly taken for a statement would show
        // up as a statement count other than 0.
        CSolveBlockWidget* active = session.addBlock(ISolveBlock::DC);
        active->makeMeActive();
        // The spy is created after the set-up, so the signals it counts come from the paste alone.
        QSignalSpy modified(session.editor(), SIGNAL(projectPartModified()));
        setClipboard(text);
        session.editor()->paste();
        QCoreApplication::processEvents();
        QCOMPARE(session.editor()->blocks().size(), 1 + blocks);
        QCOMPARE(active->statementCount(), 0);
        // A refused text must leave no trace: no modified signal, and the block that was active
        // stays active.
        if (!blocks) {
            QCOMPARE(modified.count(), 0);
            QVERIFY(active->isActive());
            return;
        }
        CSolveBlockWidget* pasted = session.editor()->blocks().last();
        QCOMPARE(int(pasted->type()), type);
        QStringList names;
        for (int i = 0; i < pasted->statementCount(); ++i)
            names << pasted->statement(i)->statementName();
        QCOMPARE(names.join(","), statements);
        // Only added statements mark the project modified.
        QCOMPARE(modified.count(), names.size());
    }

    // The added column counts statements per paste. The test pastes twice, so a row with 1 ends
    // with 1 + 2 * 1 = 3 statements and a row with 0 keeps the one it began with.
    void pastedStatementTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("activeBlock");
        QTest::addColumn<int>("added");
        const QString good = "<!DOCTYPE SolveBlockStatement>\n<SolveBlockStatement Name=\"output block\">"
                             "<Property Name=\"FileName\" Value=\"x.dat\"/></SolveBlockStatement>";
        QTest::newRow("good") << good << true << 1;
        // Unlike a block, a statement needs no document type; its root element is enough.
        QTest::newRow("no doctype") << "<SolveBlockStatement Name=\"(method) dmp\"/>" << true << 1;
        QTest::newRow("no active block") << good << false << 0;
        QTest::newRow("unknown name") << "<SolveBlockStatement Name=\"nothing\"/>" << true << 0;
        QTest::newRow("other root") << "<Statement Name=\"(method) dmp\"/>" << true << 0;
        QTest::newRow("not xml") << "(method) dmp" << true << 0;
        // Expanded, the entity would give the valid name of the dmp statement. The text is refused
        // nevertheless, so entities can't be used to supply names.
        QTest::newRow("entity") << "<!DOCTYPE SolveBlockStatement [<!ENTITY n \"(method) dmp\">]>"
                                   "<SolveBlockStatement Name=\"&n;\"/>"
                                << true << 0;
        QTest::newRow("oversized") << "<SolveBlockStatement Name=\"(method) dmp\">" + QString(1 << 20, ' ')
                                          + "</SolveBlockStatement>"
                                   << true << 0;
        QTest::newRow("100000 levels")
            << QString::fromLatin1(ZefTest::deepXml(100000, "SolveBlockStatement", "<!DOCTYPE SolveBlockStatement>\n", "Property"))
            << true << 0;
    }
    void pastedStatementTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, activeBlock);
        QFETCH(int, added);
        Session session;
        CSolveBlockWidget* block = session.addBlock(ISolveBlock::AC);
        block->addStatement(session.create("(method) dmp"));
        if (activeBlock)
            block->makeMeActive();
        // The index is set even when the block isn't active, so the row without an active block
        // shows that an active statement alone doesn't make a block the target.
        block->setActiveStatementIndex(0);
        setClipboard(text);
        session.editor()->paste();
        session.editor()->paste();
        QCOMPARE(session.editor()->blocks().size(), 1);
        QCOMPARE(block->statementCount(), 1 + 2 * added);
        // Pasted statements go to the end and leave the selection where it was, which is why the
        // second paste lands behind the first.
        QCOMPARE(block->activeStatementIndex(), 0);
        if (added && text.contains("x.dat")) {
            QObject* o = block->statement(2)->containerObject();
            QCOMPARE(o->property("FileName").toString(), QStringLiteral("x.dat"));
            // A pasted statement takes on the type of the block that receives it, here AC; the
            // clipboard text holds no such property.
            QCOMPARE(o->property("_SolveBlockType_").toInt(), int(ISolveBlock::AC));
        }
    }

    void cutRemovesWhatItCopied()
    {
        Session session;
        CSolveBlockEditor* editor = session.editor();
        CSolveBlockWidget* block = transientBlock(session);
        IPropertyEditor* pe = editor->propertyEditor();

        // A cut statement leaves the property editor and goes on the next turn.
        block->setActiveStatementIndex(1);
        // The guarded pointer turns null once the object is destroyed, which lets the test tell a
        // removed statement from a deleted one.
        QPointer<QObject> statement = block->statement(1)->containerObject();
        pe->setObject(statement, false);
        editor->cut();
        QCOMPARE(QDomDocument().setContent(clipboard()), true);
        QVERIFY(clipboard().startsWith("<!DOCTYPE SolveBlockStatement>"));
        // The statement leaves the block at once, 3 down to 2, while its object lives on until the
        // deferred delete is delivered.
        QCOMPARE(block->statementCount(), 2);
        // The property editor has to let go before the deletion, or it would keep showing an
        // object that is about to vanish.
        QVERIFY(!pe->object());
        // Delivers the pending deferred deletes right away, since the test has no running event
        // loop to return to.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!statement);

        // A cut block likewise.
        block->setActiveStatementIndex(-1);
        pe->setObject(block, false);
        QPointer<CSolveBlockWidget> guard(block);
        editor->cut();
        QVERIFY(clipboard().startsWith("<!DOCTYPE SolveBlock>"));
        // The block is still a valid object here; it is hidden at once and destroyed by the
        // deferred delete below. After that the plain pointer must not be used, only the guard.
        QVERIFY(block->isHidden());
        QVERIFY(!pe->object());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
        QVERIFY(editor->blocks().isEmpty());
        // Pasting it back brings both remaining statements.
        editor->paste();
        QCOMPARE(editor->blocks().size(), 1);
        QCOMPARE(editor->blocks().first()->statementCount(), 2);
    }

    void withoutLoadSaveNothingHappens()
    {
        Session session;
        CSolveBlockEditor* editor = session.editor();
        CSolveBlockWidget* block = transientBlock(session);
        // Copied while loading and saving still work, so that the paste at the end has a valid
        // block text and can fail for no reason but the missing load and save object.
        editor->copy();
        const QString copied = clipboard();
        editor->setQObjectLoadSave(nullptr);
        setClipboard("untouched");
        // Tried first for the whole block and then for a single statement. A cut that can't write
        // the clipboard must not remove anything, or the content would be lost.
        editor->copy();
        editor->cut();
        block->setActiveStatementIndex(0);
        editor->copy();
        editor->cut();
        QCOMPARE(clipboard(), QStringLiteral("untouched"));
        QCOMPARE(block->statementCount(), 3);
        // A block that had been scheduled for deletion would go here, before the count is taken.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(editor->blocks().size(), 1);
        setClipboard(copied);
        editor->paste();
        QCOMPARE(editor->blocks().size(), 1);
    }

    void containerMenuPastes()
    {
        Session session;
        transientBlock(session);
        session.editor()->copy();
        ZefTest::ScriptedResponder responder;
        responder.menuChoices << "Paste";
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5));
        // The event is sent straight to the container, not to a block in it, so it is the
        // container's own menu that opens. The responder answers it with Paste, which turns one
        // block into two.
        QApplication::sendEvent(containerOf(session), &event);
        QCOMPARE(responder.shown.size(), 1);
        QCOMPARE(session.editor()->blocks().size(), 2);
    }

    // Paste is offered only for what it pastes: a block anywhere, a statement into the
    // active block; the container's menu follows.
    void pasteOfferedOnlyForWhatPastes_data()
    {
        QTest::addColumn<QString>("copied");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("offered");
        QTest::newRow("block, none active") << "block" << false << true;
        QTest::newRow("statement, block active") << "statement" << true << true;
        QTest::newRow("statement, none active") << "statement" << false << false;
        QTest::newRow("other text") << "other" << true << false;
        QTest::newRow("nothing") << "" << true << false;
        // The document type is right but the root is never closed, so the offer can't rest on the
        // first line alone.
        QTest::newRow("block type, broken") << "broken" << true << false;
        QTest::newRow("block type, 100000 levels") << "deep" << true << false;
    }
    void pasteOfferedOnlyForWhatPastes()
    {
        QFETCH(QString, copied);
        QFETCH(bool, active);
        QFETCH(bool, offered);
        Session session;
        CSolveBlockWidget* block = transientBlock(session);
        if (copied == "statement")
            block->setActiveStatementIndex(0);
        // The copy has to come before the block is deactivated below, because without an active
        // block it would write nothing. The rows named block and statement keep this text; the
        // others replace it.
        session.editor()->copy();
        if (copied == "other")
            setClipboard("<SolveBlockStatement/> and words");
        else if (copied == "broken")
            setClipboard("<!DOCTYPE SolveBlock><SolveBlock>");
        else if (copied == "deep")
            setClipboard(QString::fromLatin1(ZefTest::deepXml(100000, "SolveBlock", "<!DOCTYPE SolveBlock>", "Statement")));
        else if (copied.isEmpty())
            QApplication::clipboard()->clear();
        if (!active)
            containerOf(session)->setActiveSolveBlockWidget(nullptr);
        QCOMPARE(session.editor()->canPaste(), offered);

        // Records the enabled state of the menu's actions while the menu is open, then hands over
        // to the base class for the answer.
        struct : ZefTest::ScriptedResponder
        {
            QList<bool> enabled;
            QAction* menu(const Zef::PromptRecord& rec, QMenu* menu) override
            {
                for (QAction* a : menu->actions())
                    enabled << a->isEnabled();
                return ScriptedResponder::menu(rec, menu);
            }
        } responder;
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5));
        QApplication::sendEvent(containerOf(session), &event);
        // The comparison with a list of one also fixes the size of the menu: a second action in it
        // would fail this test.
        QCOMPARE(responder.enabled, QList<bool>{offered});
    }
};

QTEST_MAIN(TestClipboard)
#include "tst_clipboard.moc"
