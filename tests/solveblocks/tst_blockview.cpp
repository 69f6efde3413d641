// The solve block panel: close box, moving statements, drops from the palette and
// the context menu.
#include "CSolveBlockStatementFactoryExplorer.h"
#include "SolveBlockFixture.h"

#include <IConfigurable.h>
#include <IPropertyEditor.h>
#include <TestSupport.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using namespace SolveBlockFixture;

namespace
{
// Drives solve block panels with synthetic events and checks what reaches the statement order, the
// property editor and the editor's projectPartModified() signal. Mouse events go straight to the
// widget, so no real pointer is involved; MenuRecorder answers popup menus, and
// ConfigurableStatement logs the configuration calls made on it. The test slots start their own
// Session, get a painted block from shownBlock() and turn statement indexes into click points with
// rowCentre(). Where a slot checks that an object is gone, it first flushes the deferred deletions
// by hand.
void mouse(QWidget* w, QEvent::Type type, const QPoint& p, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, p, w->mapToGlobal(p), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void press(QWidget* w, const QPoint& p, Qt::MouseButton b = Qt::LeftButton)
{
    // Qt counts the button that caused a press among those held, so b is passed twice.
    mouse(w, QEvent::MouseButtonPress, p, b, b);
}
void moveTo(QWidget* w, const QPoint& p, Qt::MouseButtons held = Qt::LeftButton)
{
    // A move has no causing button. The held ones are a separate argument, which lets a test hover
    // with none.
    mouse(w, QEvent::MouseMove, p, Qt::NoButton, held);
}
void release(QWidget* w, const QPoint& p, Qt::MouseButton b = Qt::LeftButton)
{
    // The released button is named as the cause but no longer counts as held.
    mouse(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
}

// Records the entries of each popup menu (separators as empty texts) and chooses as scripted.
class MenuRecorder : public ZefTest::ScriptedResponder
{
public:
    QStringList entries;
    QAction* menu(const Zef::PromptRecord& rec, QMenu* menu) override
    {
        // Cleared for each menu, so the list describes the latest one only.
        entries.clear();
        for (QAction* a : menu->actions())
            entries << (a->isSeparator() ? QString() : a->text());
        return ScriptedResponder::menu(rec, menu);
    }
};

// A statement with named configurations.
class ConfigurableStatement : public QObject, virtual public ISolveBlockStatement, virtual public IConfigurable
{
    Q_OBJECT
    Q_INTERFACES(ISolveBlockStatement IConfigurable)
public:
    // While this is empty the menu offers a single Configure entry; otherwise it offers one entry
    // per name.
    QStringList names;
    // Calls in the order they came: the name passed to setConfiguration(), or the text
    // "configure()".
    QStringList calls;
    QObject* containerObject() override { return this; }
    QString statementName() override { return QStringLiteral("configurable"); }
    void write(QTextStream&) override {}
    QString toHtml() override { return QStringLiteral("configurable"); }
    QString description() override { return QString(); }
    QStringList configurationNames() override { return names; }
    void setConfiguration(const QString& name) override { calls << name; }
    void configure() override { calls << QStringLiteral("configure()"); }
signals:
    // Declared under signals so that moc generates the body overriding the interface's virtual
    // function.
    void modified() override;
};

// Joins the full names, so two statements read "(method) dmp,(method) t_end" and one comparison
// covers both order and count.
QString order(CSolveBlockWidget* block)
{
    QStringList names;
    for (int i = 0; i < block->statementCount(); ++i)
        names << block->statement(i)->statementName();
    return names.join(",");
}
} // namespace

class TestBlockView : public QObject
{
    Q_OBJECT

    // A shown editor with one block of three statements, painted once.
    CSolveBlockWidget* shownBlock(Session& session, const QStringList& names)
    {
        CSolveBlockEditor* editor = session.editor();
        editor->resize(500, 600);
        CSolveBlockWidget* block = session.addBlock(ISolveBlock::Transient);
        for (const QString& name : names)
            block->addStatement(session.create(name));
        block->show();
        editor->show();
        // Null tells the caller that the window was not exposed in time.
        if (!QTest::qWaitForWindowExposed(editor))
            return nullptr;
        QCoreApplication::processEvents();
        // repaint() draws at once where update() would only queue it, so the block has been
        // painted before a test asks for its rows.
        block->repaint();
        return block;
    }
    // Scans down the vertical middle line for the first y at which statementAt() yields the
    // statement, then goes 3 pixels further in. The point therefore lies near the top of the row;
    // a y of -1 means that no row was found.
    QPoint rowCentre(CSolveBlockWidget* block, int index)
    {
        QPoint p(block->width() / 2, -1);
        for (int y = 0; y < block->height(); ++y)
            if (block->statementAt(QPoint(p.x(), y)) == block->statement(index))
                return QPoint(p.x(), y + 3);
        return p;
    }

private slots:
    void emptyBlockAndCloseBox()
    {
        Session session;
        CSolveBlockWidget* block = shownBlock(session, {});
        QVERIFY(block);
        QCOMPARE(block->height(), 100);
        const QRect box = block->closeBoxRect();
        QVERIFY(!box.isEmpty() && block->headerRect().contains(box.center()));
        // QRect::right() is the last column inside the box. In a block 300 wide it is 295, which
        // leaves columns 296 to 299 free, a margin of 4 pixels.
        QCOMPARE(box.right(), block->width() - 5);
        QCOMPARE(box.width(), box.height());
        IPropertyEditor* pe = session.editor()->propertyEditor();
        QSignalSpy modified(session.editor(), SIGNAL(projectPartModified()));

        // Releasing outside the box keeps the block; a press elsewhere then a release on it too.
        QPointer<CSolveBlockWidget> guard(block);
        press(block, box.center());
        // Pressing in the close box still selects the block for the property editor; closing waits
        // for the release.
        QCOMPARE(pe->object(), static_cast<QObject*>(block));
        release(block, QPoint(5, 60));
        press(block, QPoint(5, 60));
        release(block, box.center());
        // deleteLater() only posts an event. Without handling it here, guard would still be set
        // even if one of the aborted clicks had scheduled the deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard);

        press(block, box.center());
        release(block, box.center());
        QVERIFY(block->isHidden());
        QVERIFY(!pe->object());
        // Closing hides the block at once, but the object lives until this event is handled; only
        // then does guard turn null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
        // The spy has counted since before the two aborted clicks, so this also shows that they
        // sent nothing.
        QCOMPARE(modified.count(), 1);
        QVERIFY(session.editor()->blocks().isEmpty());
    }

    void movingStatements_data()
    {
        // Each row drags the middle statement b of a,b,c. The letters in the expected order stand
        // for full statement names, which named() fills in.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected");
        QTest::newRow("header") << "header" << "b,a,c";
        QTest::newRow("below last") << "below" << "a,c,b";
        QTest::newRow("onto first") << "row0" << "b,a,c";
        // A statement dropped on a row goes in front of it. In front of c is where b already
        // stands, so nothing changes, while dropping on a gives b,a,c.
        QTest::newRow("onto next") << "row2" << "a,b,c";
        QTest::newRow("own row") << "row1" << "a,b,c";
        QTest::newRow("side margin") << "margin" << "a,b,c";
        // The target is one pixel right and one down, a Manhattan length of 2 against Qt's default
        // drag distance of 10.
        QTest::newRow("under drag distance") << "near" << "a,b,c";
    }
    void movingStatements()
    {
        QFETCH(QString, target);
        QFETCH(QString, expected);
        Session session;
        const QString a = "(method) dmp", b = "(method) t_end", c = "(method) gear2";
        CSolveBlockWidget* block = shownBlock(session, {a, b, c});
        QVERIFY(block);
        const QString start = order(block);
        auto named = [&](QString text) {
            // The letters are replaced one after another over the whole text, so a name put in
            // earlier must not contain a later letter: "(method) dmp" has neither b nor c, and
            // "(method) t_end" has no c. Keep to this when choosing other statements.
            return text.replace("a", a).replace("b", b).replace("c", c);
        };
        const QPoint from = rowCentre(block, 1);
        QPoint to;
        if (target == "header")
            to = QPoint(from.x(), 5);
        else if (target == "below")
            to = QPoint(from.x(), block->height() - 2);
        else if (target.startsWith("row"))
            to = rowCentre(block, target.mid(3).toInt());
        else if (target == "margin")
            to = QPoint(1, rowCentre(block, 0).y());
        else
            to = from + QPoint(1, 1);
        // Keeps the "below last" case meaningful: the point 2 pixels above the bottom edge has to
        // be well clear of the last row, or the drop would hit c itself.
        QVERIFY(block->height() - 2 > rowCentre(block, 2).y() + 10);
        QSignalSpy modified(session.editor(), SIGNAL(projectPartModified()));
        press(block, from);
        QCOMPARE(block->activeStatementIndex(), 1);
        moveTo(block, to);
        // Moving tells nobody; the release does, once.
        QCOMPARE(order(block), named(expected));
        QCOMPARE(modified.count(), 0);
        release(block, to);
        // A drag that ends in the starting order, such as "onto next", sends no signal.
        QCOMPARE(modified.count(), order(block) == start ? 0 : 1);
        // The active mark follows the statement, not the index: in the "header" case b goes from
        // index 1 to 0 and is still active.
        QCOMPARE(block->activeSolveBlockStatement()->statementName(), b);
        QCOMPARE(block->cursor().shape(), Qt::ArrowCursor);
    }

    void movesNeedTheLeftButtonHeld()
    {
        Session session;
        CSolveBlockWidget* block = shownBlock(session, {"(method) dmp", "(method) t_end"});
        QVERIFY(block);
        const QString start = order(block);
        const QPoint header(block->width() / 2, 5);
        // After a right click whose release went to the context menu, hovering moves nothing.
        MenuRecorder responder;
        press(block, rowCentre(block, 1), Qt::RightButton);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, rowCentre(block, 1));
        QApplication::sendEvent(block, &menu);
        moveTo(block, header, Qt::NoButton);
        // This move reports the left button as held although the block saw only a right press, so
        // the held state alone must not start a drag.
        moveTo(block, header, Qt::LeftButton);
        QCOMPARE(order(block), start);
        // A press whose button was let go outside the block, then a leave.
        press(block, rowCentre(block, 1));
        // The leave cancels the drag prepared by the press, so the next move is ignored even with
        // the left button held.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(block, &leave);
        moveTo(block, header);
        QCOMPARE(order(block), start);

        // A block of one statement moves nothing.
        Session other;
        CSolveBlockWidget* single = shownBlock(other, {"(method) dmp"});
        press(single, rowCentre(single, 0));
        // The same spot below the last row moves a statement in the three-statement block of
        // movingStatements().
        moveTo(single, QPoint(single->width() / 2, single->height() - 2));
        release(single, QPoint(single->width() / 2, single->height() - 2));
        QCOMPARE(single->statementCount(), 1);
    }

    void dropsFromThePalette_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("taken");
        QTest::newRow("statement row") << "tree" << "t_end" << true;
        QTest::newRow("palette itself") << "palette" << "t_end" << true;
        // Entering is judged by the source alone and is accepted here; the drop is refused because
        // a group row stands for no statement.
        QTest::newRow("group row") << "tree" << "method" << false;
        QTest::newRow("no current row") << "tree" << "" << false;
        QTest::newRow("other source") << "other" << "t_end" << false;
        QTest::newRow("no source") << "" << "t_end" << false;
    }
    void dropsFromThePalette()
    {
        QFETCH(QString, source);
        QFETCH(QString, row);
        QFETCH(bool, taken);
        Session session;
        CSolveBlockWidget* block = shownBlock(session, {});
        QVERIFY(block);
        // A block that follows the mandatory statements until something is dropped.
        auto* following = new CSolveBlockWidget(session.editor()->widget(), true);
        following->addStatement(session.create("(method) dmp"));
        following->setActiveStatementIndex(0);
        // Counted rather than assumed to be 1, since mandatory statements may have filled the
        // block already. It is also the index at which a dropped statement lands.
        const int before = following->statementCount();
        CSolveBlockStatementFactoryExplorer* palette = session.component()->palette();
        QTreeWidget* tree = palette->tree();
        if (!row.isEmpty())
            tree->setCurrentItem(tree->findItems(row, Qt::MatchExactly | Qt::MatchRecursive).value(0));
        QObject other;
        QMap<QString, QObject*> sources{{"tree", tree}, {"palette", palette}, {"other", &other}, {"", nullptr}};
        // Counts the rows at all levels of the tree. The same count at the end shows that a drop
        // leaves the palette's own rows in place.
        const int rowsBefore = int(tree->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive).size());
        QSignalSpy modified(session.editor(), SIGNAL(projectPartModified()));

        // Entering and dropping offer a move; a taken drop is a copy.
        QMimeData data;
        // The mime data stays empty, because the statement to add is taken from the palette's
        // current row and not from the payload.
        QDragEnterEvent enter(QPoint(10, 60), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        enter.setDropAction(Qt::MoveAction);
        // The source is passed separately because an event built by hand has no running drag
        // behind it, so its own source() would be null.
        following->answerDrag(&enter, sources.value(source));
        QCOMPARE(enter.isAccepted(), source == "tree" || source == "palette");
        QDropEvent drop(QPointF(10, 60), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        drop.setDropAction(Qt::MoveAction);
        following->answerDrag(&drop, sources.value(source));
        QCOMPARE(drop.isAccepted(), taken);
        QCOMPARE(following->isActive(), true);
        if (!taken) {
            QCOMPARE(following->statementCount(), before);
            // A refused drop must not detach the block from the mandatory statements; only a taken
            // one does.
            QVERIFY(following->followsMandatoryStatements());
            QCOMPARE(modified.count(), 0);
            return;
        }
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
        QCOMPARE(following->statementCount(), before + 1);
        QObject* dropped = following->statement(before)->containerObject();
        // The palette row reads just t_end, while the identifier also carries its group, "(method)
        // t_end".
        QCOMPARE(dropped->property("_StatementID_").toString(), QStringLiteral("(method) t_end"));
        // Appended, neither active nor shown in the property editor.
        QCOMPARE(following->activeStatementIndex(), 0);
        QVERIFY(session.editor()->propertyEditor()->object() != dropped);
        QVERIFY(!following->followsMandatoryStatements());
        // The number of signals per drop is left open, unlike for a move or a deletion, which must
        // send exactly one.
        QVERIFY(modified.count() >= 1);
        QCOMPARE(int(tree->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive).size()), rowsBefore);
    }

    void contextMenuEntries_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("calls");
        // The empty text is the separator, as MenuRecorder notes it.
        const QStringList plain = {"Cut", "Copy", "Paste", "", "Delete Statement"};
        QTest::newRow("statement") << "plain" << QStringList() << plain << "" << QStringList();
        // No statement lies under the header, so the separator and the delete entry are missing.
        QTest::newRow("header") << "header" << QStringList() << QStringList({"Cut", "Copy", "Paste"}) << ""
                                << QStringList();
        QTest::newRow("configure") << "configurable" << QStringList()
                                   << QStringList({"Configure", ""}) + plain << "Configure"
                                   << QStringList({"configure()"});
        // Named configurations replace the plain Configure entry, and the chosen text is handed to
        // setConfiguration() unchanged.
        QTest::newRow("named") << "configurable" << QStringList({"fast", "exact"})
                               << QStringList({"fast", "exact", ""}) + plain << "exact" << QStringList({"exact"});
    }
    void contextMenuEntries()
    {
        QFETCH(QString, where);
        QFETCH(QStringList, names);
        QFETCH(QStringList, entries);
        QFETCH(QString, choice);
        QFETCH(QStringList, calls);
        Session session;
        CSolveBlockWidget* block = shownBlock(session, {"(method) dmp"});
        QVERIFY(block);
        auto* configurable = new ConfigurableStatement;
        configurable->names = names;
        block->addStatement(configurable);
        // Draws the added row before rowCentre() looks for it.
        block->repaint();
        // Row 0 is the plain statement and row 1 the configurable one appended after it.
        const QPoint pos = where == "header" ? QPoint(10, 5) : rowCentre(block, where == "plain" ? 0 : 1);
        MenuRecorder responder;
        if (!choice.isEmpty())
            responder.menuChoices << choice;
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos);
        QApplication::sendEvent(block, &event);
        QCOMPARE(responder.entries, entries);
        QCOMPARE(configurable->calls, calls);
        QVERIFY(block->isActive());
    }

    void deleteStatementFromTheMenu()
    {
        Session session;
        CSolveBlockWidget* block = shownBlock(session, {"(method) dmp", "(method) t_end"});
        QVERIFY(block);
        const QPoint pos = rowCentre(block, 1);
        // The right press puts the statement into the property editor first, so that the deletion
        // has a reference there to clear.
        press(block, pos, Qt::RightButton);
        IPropertyEditor* pe = session.editor()->propertyEditor();
        QPointer<QObject> shown = block->statement(1)->containerObject();
        QCOMPARE(pe->object(), shown.data());
        MenuRecorder responder;
        responder.menuChoices << "Delete Statement";
        QSignalSpy modified(session.editor(), SIGNAL(projectPartModified()));
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos);
        QApplication::sendEvent(block, &event);
        QCOMPARE(order(block), QStringLiteral("(method) dmp"));
        // The property editor must let go at once, while the statement object still awaits its
        // deferred deletion; otherwise it would be left with an object about to vanish.
        QVERIFY(!pe->object());
        QCOMPARE(modified.count(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!shown);
    }
};

QTEST_MAIN(TestBlockView)
#include "tst_blockview.moc"
