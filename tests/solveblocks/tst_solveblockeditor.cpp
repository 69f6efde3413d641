// The component, the solve blocks and the editor with its two parts.
#include "CSolveBlockStatementFactory.h"
#include "COutputBlockStatement.h"
#include "CMethodStatements.h"
#include "CSolveBlockStatementFactoryExplorer.h"
#include "SolveBlockFixture.h"

#include <IPropertyEditor.h>
#include <TestSupport.h>
#include <Zef/ObjectIterator.h>

#include <QPointer>
#include <QSignalSpy>
#include <QScrollBar>
#include <QtTest>

using namespace SolveBlockFixture;

// Drives the solve block editor through a test session and compares what comes out: the text
// written for the solver, the saved XML, the change signal and the objects left alive. A test
// makes a Session, adds blocks through it, creates statements by name and hands them to a block,
// then reads the result back through writePart or the editor. Some effects are queued by Qt, such
// as deferred deletes, comment announcements and layout, so the points where a test lets events
// run are part of what it tests.
static const char* const emptyDcBlock = "\n# Solve Block 1\n# \nbegin_solve\nsolve_type=dc\nend_solve\n";

// Each test makes its own Session as a local, so no test builds on blocks left by another. Block
// types are often passed as plain numbers: 0 is dc, 1 ac, 2 startup, 3 trns and 4 ssw.
class TestSolveBlockEditor : public QObject
{
    Q_OBJECT

private slots:
    // The object and widget columns hold keys of the map built in the test. An empty key is not in
    // that map, so it stands for a null answer.
    void componentAnswersItsNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("widget");
        QTest::newRow("controller") << "CSolveBlockEditorComponent.controller" << "component" << "";
        QTest::newRow("factory") << "solveBlockStatementFactory" << "factory" << "";
        QTest::newRow("editor bare") << "solveBlockEditor" << "" << "editor";
        QTest::newRow("editor full") << "CSolveBlockEditorComponent.solveBlockEditor" << "" << "editor";
        // What counts is the part after the last dot, however many parts lead up to it. The two
        // rows below show the limits: the match is case sensitive, and a name that ends in a dot
        // finds nothing.
        QTest::newRow("two leading parts") << "a.b.statementFactoryExplorer" << "" << "palette";
        QTest::newRow("other case") << "SolveBlockEditor" << "" << "";
        QTest::newRow("trailing dot") << "solveBlockStatementFactory." << "" << "";
    }
    void componentAnswersItsNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, object);
        QFETCH(QString, widget);
        Session session;
        CSolveBlockEditorComponent* c = session.component();
        // CreateInstance must hand back the component the session already holds, not a second one.
        // The cast is needed because QCOMPARE wants both sides to have the same type.
        QCOMPARE(CSolveBlockEditorComponent::CreateInstance(), static_cast<Zef::AbstractComponent*>(c));
        QMap<QString, QObject*> objects;
        objects["component"] = c;
        objects["factory"] = c->factory();
        objects["editor"] = c->editor();
        objects["palette"] = c->palette();
        // Every name is asked of both functions. An object name must give no widget and a widget
        // name no object, so a row with one key filled also proves that the other function answers
        // null.
        QCOMPARE(c->fetchObject(name), objects.value(object));
        QCOMPARE(static_cast<QObject*>(c->fetchWidget(name)), objects.value(widget));
    }

    // Follows the services through their life: found when the session starts, used on activation,
    // and dropped by the editor and the component when their owners are destroyed.
    void componentFindsAndForgetsServices()
    {
        Session session;
        CSolveBlockEditorComponent* c = session.component();
        CSolveBlockEditor* editor = session.editor();
        QVERIFY(c->circuit());
        QVERIFY(editor->propertyEditor() && editor->xmlUtils() && editor->qobjectLoadSave());
        QCOMPARE(c->productName(), QStringLiteral("Solve Block Editor"));
        QCOMPARE(c->bugAddress(), c->homepage());
        Zef::AbstractComponent* services = Zef::AbstractComponent::findComponent("CPropertyEditorComponent");
        QVERIFY(c->dependencies().contains(services));

        // Only the editor activates the component, and the property editor's component with it.
        QSignalSpy reactivated(services, SIGNAL(activated()));
        // The slot is called by name through the meta-object, which works whatever its access
        // level. A null widget must leave the component inactive.
        QMetaObject::invokeMethod(c, "on_workspaceWidgetActivated", Q_ARG(QWidget*, nullptr));
        QVERIFY(!c->isActive());
        QMetaObject::invokeMethod(c, "on_workspaceWidgetActivated", Q_ARG(QWidget*, editor));
        QVERIFY(c->isActive());
        QCOMPARE(reactivated.count(), 1);

        // The three services come from this component, so the editor has to clear its pointers
        // when it goes, or they would dangle. The activation that follows must then get by without
        // the property editor's component.
        Zef::ComponentFactory::instance()->destroyComponent("CPropertyEditorComponent");
        QVERIFY(!editor->propertyEditor() && !editor->xmlUtils() && !editor->qobjectLoadSave());
        QMetaObject::invokeMethod(c, "on_workspaceWidgetActivated", Q_ARG(QWidget*, editor));
        Zef::ComponentFactory::instance()->destroyComponent("CCircuitSolverComponent");
        QVERIFY(!c->circuit());
        // Statements made now see no circuit and still work.
        std::unique_ptr<ISolveBlockStatement> s(session.create("output block"));
        QVERIFY(s);
    }

    void instanceKeepsNoNullAnswer()
    {
        // Registered but gone: asking does not bring the component back.
        QVERIFY(!CSolveBlockEditorComponent::instance());
        Session session;
        QVERIFY(CSolveBlockEditorComponent::instance());
    }

    // A block made with the second argument true follows its type: a type change swaps its
    // statements for the presets of the new type. A block from addBlock does not follow and keeps
    // what it has.
    void blockTypeChangeReplacesAndDeletesFollowedStatements()
    {
        Session session;
        auto* following = new CSolveBlockWidget(session.editor()->widget(), true);
        CSolveBlockWidget* loaded = session.addBlock();
        QPointer<QObject> taken[2];
        for (int i = 0; i < 2; ++i) {
            ISolveBlockStatement* a = session.create("(method) dmp");
            following->addStatement(a);
            // The container object is watched through a QPointer, which turns null on deletion.
            // The statement pointer itself could not be tested after that.
            taken[i] = a->containerObject();
            loaded->addStatement(session.create("(method) dmp"));
        }
        following->setSolveBlockType(CSolveBlockWidget::AC);
        // Only the shipped presets of AC stand in the block now.
        QCOMPARE(following->statementCount(), 2);
        QCOMPARE(following->statement(0)->statementName(), QStringLiteral("vary frequency"));
        // Deferred deletes are not carried out while the test function is still running unless
        // they are sent explicitly. Without this line the replaced statements would still be alive
        // at the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!taken[0] && !taken[1]);

        loaded->setSolveBlockType(CSolveBlockWidget::AC);
        QCOMPARE(loaded->statementCount(), 2);
        // The property records the type the block had when the statement was added. It stays 0
        // here although the block is now AC, because a type change does not touch statements that
        // are kept.
        QCOMPARE(loaded->statement(0)->containerObject()->property("_SolveBlockType_").toInt(), 0);

        // A dropped statement ends the following.
        following->addStatement(session.create("(method) dmp"));
        following->setStatementDropped();
        following->setSolveBlockType(CSolveBlockWidget::SSW);
        // Two AC presets and the added statement make three. The change to SSW leaves them alone,
        // and the third still carries 1, the type at the time it was added.
        QCOMPARE(following->statementCount(), 3);
        QCOMPARE(following->statement(2)->statementName(), QStringLiteral("(method) dmp"));
        QCOMPARE(following->statement(2)->containerObject()->property("_SolveBlockType_").toInt(), 1);
        // A type outside the five is ignored.
        following->setSolveBlockType(CSolveBlockWidget::SolveBlockType(7));
        QCOMPARE(int(following->type()), int(CSolveBlockWidget::SSW));
    }

    // Counts the change signal step by step, so each expected number builds on the ones before.
    // The spy is made after the block, so adding the block itself is not counted.
    void blockStatementsAndSignals()
    {
        Session session;
        CSolveBlockWidget* block = session.addBlock(3);
        QSignalSpy modified(session.editor(), SIGNAL(projectPartModified()));
        QCOMPARE(block->height(), 100);
        ISolveBlockStatement* s[3];
        for (auto& x : s) {
            x = session.create("output block");
            block->addStatement(x);
        }
        QCOMPARE(modified.count(), 3);
        // Adding a statement the block already holds, or null, is ignored: the count stays at
        // three and no signal is raised.
        block->addStatement(s[1]);
        block->addStatement(nullptr);
        QCOMPARE(block->statementCount(), 3);
        QCOMPARE(modified.count(), 3);
        // The block becomes the QObject parent of an added statement and so deletes it along with
        // itself. The two properties tag the statement with its registered name and the block's
        // type.
        QCOMPARE(s[0]->containerObject()->parent(), static_cast<QObject*>(block));
        QCOMPARE(s[0]->containerObject()->property("_StatementID_").toString(), QStringLiteral("output block"));
        QCOMPARE(s[0]->containerObject()->property("_SolveBlockType_").toInt(), 3);

        // A statement's change marks the part at once and relays the height later.
        qobject_cast<COutputBlockStatement*>(s[0]->containerObject())->setAppend(true);
        QCOMPARE(modified.count(), 4);

        // The last statement is active when it is removed, so its index would point past the end.
        // The first statement becomes the active one instead.
        block->setActiveStatementIndex(2);
        block->removeStatement(s[2]);
        QCOMPARE(block->activeSolveBlockStatement(), s[0]);
        QCOMPARE(modified.count(), 5);
        // After the removal index 2 is out of range. Both it and a negative index give null rather
        // than reading outside the list.
        QVERIFY(!block->statement(2) && !block->statement(-1));

        // The comment is announced when control returns to the event loop, once per change.
        modified.clear();
        // Setting the text the block already has queues nothing. With the real change after it,
        // one signal arrives once events run, not two.
        block->setComment(block->comment());
        block->setComment("new");
        QCOMPARE(modified.count(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(modified.count(), 1);
        // Deleting a block directly also counts as a change of the part, so the block needs no
        // explicit removal from the editor first.
        delete block;
        QCOMPARE(modified.count(), 2);
    }

    void writesTheSolveBlocks()
    {
        Session session;
        CSolveBlockEditor* editor = session.editor();
        // With no blocks the part is an empty string, without so much as a heading.
        QCOMPARE(writePart(editor), QString());
        QCOMPARE(editor->priority(), 3);
        QCOMPARE(editor->partName(), QStringLiteral("Solve Blocks"));
        CSolveBlockWidget* gone = session.addBlock();
        session.addBlock();
        // The digit 1 occurs once in the expected text, in the block number, so the replacement
        // yields the text of block 2 and alters nothing else.
        QCOMPARE(writePart(editor), QString(emptyDcBlock) + QString(emptyDcBlock).replace("1", "2"));
        // Numbers are given on writing and not stored in the block: once the first is deleted, the
        // former block 2 is written as block 1.
        delete gone;
        QCOMPARE(writePart(editor), QString(emptyDcBlock));

        // Indexed by block type, so the order must match the type numbers. One dc block is already
        // there, which makes the block of type t number t + 1: type 3, for example, is block 4 and
        // writes trns.
        const char* const keywords[] = {"dc", "ac", "startup", "trns", "ssw"};
        for (int t = 1; t < 5; ++t)
            session.addBlock(t);
        // A comment must stay within comment lines of the solver file. Each line break, \r\n
        // counting as one, starts a new line with its own # and the tab turns into a blank, so
        // this text gives three lines.
        CSolveBlockWidget* last = session.addBlock(3, "two\nlines\r\nand a\ttab");
        last->addStatement(session.create("(method) dmp"));
        last->addStatement(session.create("output block"));
        QStringList errors;
        const QString text = writePart(editor, &errors);
        QVERIFY(errors.isEmpty());
        for (int t = 1; t < 5; ++t)
            QVERIFY(text.contains(QStringLiteral("# Solve Block %1\n# \nbegin_solve\nsolve_type=%2\nend_solve\n")
                                      .arg(t + 1)
                                      .arg(keywords[t])));
        QVERIFY(text.contains("\n# Solve Block 6\n# two\n# lines\n# and a tab\nbegin_solve\nsolve_type=trns\n"
                              "method: dmp=yes\nbegin_output\n"));
        QVERIFY(text.endsWith("end_output\nend_solve\n"));
        // One block left from above, four from the loop and the last one make six, listed in the
        // order they were added.
        QCOMPARE(editor->solveBlocks().size(), 6);
        QCOMPARE(editor->solveBlocks().last(), static_cast<ISolveBlock*>(last));
    }

    // An empty property name means the value is set through the editable properties at index 0,
    // for statements whose value is not reached as a named property here.
    void refusesValuesThatWouldInjectLines_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("refused");
        QTest::newRow("path") << "output block" << QByteArray("FileName") << "../out.dat" << true;
        QTest::newRow("backslash") << "output block" << QByteArray("FileName") << "a\\b" << true;
        QTest::newRow("dot dot") << "output block" << QByteArray("FileName") << ".." << true;
        QTest::newRow("dot") << "output block" << QByteArray("FileName") << "." << true;
        // A blank is refused in a file name but accepted in a method variable further down, so the
        // rule depends on the field and not just on the characters.
        QTest::newRow("blank") << "output block" << QByteArray("FileName") << "a b" << true;
        QTest::newRow("empty becomes output.dat") << "output block" << QByteArray("FileName") << "" << false;
        QTest::newRow("bare") << "output block" << QByteArray("FileName") << "out.v2.dat" << false;
        QTest::newRow("control value") << "output block" << QByteArray("OutTEnd") << "1\nend_solve" << true;
        QTest::newRow("control char") << "output block" << QByteArray("NFourier") << QString("3") + QChar(7) << true;
        QTest::newRow("plain control") << "output block" << QByteArray("OutTEnd") << "1e-3" << false;
        QTest::newRow("method variable") << "(method) t_end" << QByteArray() << "t\nmethod: dmp=no" << true;
        QTest::newRow("method variable with blanks") << "(method) t_end" << QByteArray() << "a b" << false;
        QTest::newRow("frequency") << "set frequency" << QByteArray("Frequency") << "1e3\nend_solve" << true;
        QTest::newRow("plain frequency") << "set frequency" << QByteArray("Frequency") << "1e3" << false;
        QTest::newRow("frequency values") << "vary frequency" << QByteArray() << QString("10, 1") + QChar(1) << true;
        QTest::newRow("division") << "vary parameter (Div)" << QByteArray("Div") << "0.1\nend_solve" << true;
        QTest::newRow("parameter value") << "set parameter" << QByteArray("Value") << QString("1") + QChar(27) << true;
    }
    void refusesValuesThatWouldInjectLines()
    {
        QFETCH(QString, statement);
        QFETCH(QByteArray, property);
        QFETCH(QString, value);
        QFETCH(bool, refused);
        Session session;
        CSolveBlockWidget* block = session.addBlock();
        ISolveBlockStatement* s = session.create(statement);
        // Both ways in are covered, and the refusal happens on writing, not on setting.
        // setProperty returns false for a property the class does not declare, so the check also
        // catches a misspelt name in the table.
        if (property.isEmpty())
            qobject_cast<IEditableProperties*>(s->containerObject())->setPropertyValue(0, value);
        else
            QVERIFY(s->containerObject()->setProperty(property.constData(), value));
        block->addStatement(s);
        QStringList errors;
        const QString text = writePart(session.editor(), &errors);
        QCOMPARE(errors.size(), refused ? 1 : 0);
        // An empty block is six line ends: the leading blank line, two comment lines, begin_solve,
        // solve_type and end_solve. A refused statement adds none, so the block is still written
        // whole around it; an accepted one adds exactly its own lines.
        QCOMPARE(text.count('\n'), refused ? 6 : 6 + written(s).count('\n'));
        if (refused)
            QVERIFY2(errors.first().startsWith("Solve Block 1, line 1: "), qPrintable(errors.first()));
    }

    // Saves two blocks to XML, clears the editor, loads them again and compares the solver text
    // before and after. Any setting that shows up in that text and is lost on the way makes the
    // two differ.
    void projectPartRoundTrip()
    {
        Session session;
        CSolveBlockEditor* editor = session.editor();
        session.addVariable("ia");
        session.addVariable("vb", true);
        CSolveBlockWidget* a = session.addBlock(1, "first");
        session.addBlock(4);
        auto* t_end = session.create("(method) t_end");
        qobject_cast<IEditableProperties*>(t_end->containerObject())->setPropertyValue(0, "tend");
        auto* dmp = session.create("(method) dmp");
        // The value is set away from what a new statement writes, dmp=yes, so that losing it in
        // the round trip would change the text.
        dmp->containerObject()->setProperty("Value", false);
        auto* out = session.create("output block");
        auto* o = qobject_cast<COutputBlockStatement*>(out->containerObject());
        o->setFileName("res.dat");
        o->setOutTEnd("5");
        o->setPropertyValue(0, QStringList({"ia", "mag_of_vb"}));
        a->addStatement(t_end);
        a->addStatement(dmp);
        a->addStatement(out);
        const QString before = writePart(editor);

        QDomDocument doc;
        QDomElement part = doc.createElement("ProjectPart");
        doc.appendChild(part);
        QVERIFY(editor->saveProjectPart(doc, part));
        QDomElement first = part.firstChildElement("SolveBlock");
        // Pins the type as the first property of a saved block. Statements are tagged with the
        // block's type when they are added, so on loading the type has to be known before them.
        QCOMPARE(first.firstChildElement("Property").attribute("Name"), QStringLiteral("SolveBlockType"));
        QCOMPARE(first.firstChildElement("Property").attribute("Value"), QStringLiteral("1"));
        // An unregistered statement between two valid ones is skipped.
        QDomElement bogus = doc.createElement("Statement");
        bogus.setAttribute("ID", "no such statement");
        // Goes in right after the first saved statement, between t_end and dmp. If loading stopped
        // at the unknown name, dmp and the output block would be missing from the text compared
        // below.
        first.insertAfter(bogus, first.firstChildElement("Statement"));

        QVERIFY(editor->newProjectPart());
        QCOMPARE(editor->solveBlocks().size(), 0);
        // Lets anything queued by the clearing run before the spy exists, so that it is not
        // counted as an effect of loading.
        QCoreApplication::processEvents();
        QSignalSpy modified(editor, SIGNAL(projectPartModified()));
        QVERIFY(editor->loadProjectPart(doc, part));
        QCOMPARE(writePart(editor), before);
        // The first block gets three statements and each one added raises the signal, which gives
        // the lower bound. The number is kept to show below that nothing more arrives once queued
        // events have run.
        const int raised = modified.count();
        QVERIFY(raised >= 3);
        CSolveBlockWidget* b = editor->blocks().first();
        QCOMPARE(b->comment(), QStringLiteral("first"));
        QCOMPARE(b->statement(2)->containerObject()->property("_SolveBlockType_").toInt(), 1);
        // Loading the comments marks nothing later.
        QCoreApplication::processEvents();
        QCOMPARE(modified.count(), raised);
    }

    void loadRefusesWithoutServicesAndIgnoresBadTypes()
    {
        Session session;
        CSolveBlockEditor* editor = session.editor();
        QDomDocument doc;
        // Type 9 is outside the known range, so the block stays dc. The statement without an ID is
        // skipped, while the comment and the dmp statement beside them still load.
        QVERIFY(doc.setContent(QStringLiteral(
            "<ProjectPart><SolveBlock><Property Name=\"SolveBlockType\" Value=\"9\"/>"
            "<Property Name=\"Comment\" Value=\"c\"/><Statement/><Statement ID=\"(method) dmp\"/></SolveBlock>"
            "</ProjectPart>")));
        QVERIFY(editor->loadProjectPart(doc, doc.documentElement()));
        QStringList errors;
        QCOMPARE(writePart(editor, &errors), QStringLiteral("\n# Solve Block 1\n# c\nbegin_solve\nsolve_type=dc\n"
                                                            "method: dmp=yes\nend_solve\n"));
        QVERIFY(errors.isEmpty());

        IXmlUtils* xml = editor->xmlUtils();
        // Loading without the XML helper returns false before it changes anything: the block from
        // the first load is still there, and no second one has been added.
        editor->setXmlUtils(nullptr);
        QVERIFY(!editor->loadProjectPart(doc, doc.documentElement()));
        editor->setXmlUtils(xml);
        QCOMPARE(editor->blocks().size(), 1);
    }

    void closeClearsThePropertyEditorOfItsOwnObjectsOnly()
    {
        Session session;
        CSolveBlockEditor* editor = session.editor();
        IPropertyEditor* pe = editor->propertyEditor();
        CSolveBlockWidget* block = session.addBlock();
        block->addStatement(session.create("(method) dmp"));
        QObject foreign;
        // An object that belongs to no block must stay in the property editor when the part is
        // closed, even though the part's own blocks are deleted.
        pe->setObject(&foreign, false);
        QVERIFY(editor->closeProjectPart());
        QCOMPARE(pe->object(), &foreign);
        block = session.addBlock();
        ISolveBlockStatement* s = session.create("(method) dmp");
        block->addStatement(s);
        // The statement is a child of its block and dies with it. The property editor has to let
        // go of it, or it would keep pointing at a deleted object.
        pe->setObject(s->containerObject(), false);
        QVERIFY(editor->newProjectPart());
        QVERIFY(!pe->object());
        QVERIFY(editor->blocks().isEmpty());
    }

    void propertyChangesOfTheActiveBlockMarkThePart()
    {
        Session session;
        CSolveBlockEditor* editor = session.editor();
        CSolveBlockWidget* block = session.addBlock();
        ISolveBlockStatement* s = session.create("(method) dmp");
        block->addStatement(s);
        QSignalSpy modified(editor, SIGNAL(projectPartModified()));
        // The signal is raised by name on the property editor's own object, which reaches the
        // solve block editor just as an edit by the user would.
        QObject* pe = editor->propertyEditor()->containerObject();
        auto report = [&](QObject* o) {
            QMetaObject::invokeMethod(pe, "propertyValueChanged", Q_ARG(QObject*, o), Q_ARG(QString, "x"),
                                      Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()));
        };
        // The block is not active yet, so a change reported for it is ignored. Once it is active
        // with its first statement selected, the reports for the block and for that statement
        // count, while the unrelated object adds nothing, which makes two.
        report(block);
        QCOMPARE(modified.count(), 0);
        block->makeMeActive();
        block->setActiveStatementIndex(0);
        report(block);
        report(s->containerObject());
        QObject other;
        report(&other);
        QCOMPARE(modified.count(), 2);
    }

    void blocksGoneBeforeLayoutLeaveNothingWaiting()
    {
        Session session;
        auto* container = qobject_cast<CSolveBlockWidgetContainer*>(session.editor()->widget());
        // The block is deleted before events run, so the container has not laid it out yet. It
        // must drop out of the waiting list, or the next layout would touch a deleted widget.
        delete session.addBlock();
        QMetaObject::invokeMethod(session.editor(), "on_cmdAddSolveBlock_clicked");
        QCoreApplication::processEvents();
        QCOMPARE(container->waitingCount(), 0);
        QCOMPARE(session.editor()->blocks().size(), 1);
        QVERIFY(session.editor()->blocks().first()->isVisibleTo(container));
    }

    // A block added to a list longer than the view is scrolled into sight.
    void addedBlockIsScrolledIntoView()
    {
        Session session;
        CSolveBlockEditor* editor = session.editor();
        // An empty block is 100 pixels high, so four of them need at least 400 and overflow a view
        // 300 high. The fifth is then added below the visible part.
        editor->resize(400, 300);
        editor->show();
        for (int i = 0; i < 4; ++i)
            session.addBlock();
        QCoreApplication::processEvents();
        QVERIFY(QMetaObject::invokeMethod(editor, "on_cmdAddSolveBlock_clicked"));
        QTRY_COMPARE(editor->blocks().size(), 5);
        auto* added = qobject_cast<QWidget*>(editor->blocks().last()->containerObject());
        QVERIFY(added);
        // Scrolling can happen no earlier than the layout that gives the new block its place, so
        // the check is retried while events run.
        QTRY_VERIFY(editor->verticalScrollBar()->value() > 0);
        // The block's rectangle is taken in viewport coordinates, which already include the scroll
        // offset. It is enough that part of the block is in view.
        const QRect shown(added->mapTo(editor->viewport(), QPoint()), added->size());
        QVERIFY2(editor->viewport()->rect().intersects(shown), "the new block is out of sight");
    }
};

ZEFTEST_MAIN(TestSolveBlockEditor)
#include "tst_solveblockeditor.moc"
