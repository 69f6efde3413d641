// The statement palette: its tree, filter, help menu and factories.
#include "CSolveBlockStatementFactory.h"
#include "CSolveBlockStatementFactoryExplorer.h"

#include <ISolveBlockStatement.h>
#include <TestSupport.h>

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QItemDelegate>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

namespace
{
// A factory of fixed names and paths that counts what it is asked to create.
class TableFactory : public QObject, virtual public ISolveBlockStatementFactory
{
public:
    // One statement as the palette sees it. The path lists its groups from the top down, parted by
    // slashes; an empty path puts the statement at the top level, and an empty help means it names
    // no help file.
    struct Entry
    {
        QString name, path, help;
    };
    explicit TableFactory(QList<Entry> entries) : entries(std::move(entries)) {}
    QList<Entry> entries;
    // The names asked for, in order. As createStatement() returns null here, this list is the only
    // proof of which factory the palette called.
    QStringList created;
    QObject* containerObject() override { return this; }
    QStringList statementNames() override
    {
        // Names come in table order, unsorted, so tests can tell the tree's order of adding from
        // the sorted order of the palette's own statementNames().
        QStringList names;
        for (const Entry& e : qAsConst(entries))
            names << e.name;
        return names;
    }
    ISolveBlockStatement* createStatement(QString name) override
    {
        created << name;
        return nullptr;
    }
    // An unknown name gives an empty path, because find() falls back to an empty Entry.
    QString statementPath(QString name) override { return find(name).path; }
    QString statementHelpFile(QString name) override { return find(name).help; }
    Entry find(const QString& name) const
    {
        for (const Entry& e : entries)
            if (e.name == name)
                return e;
        return {};
    }
};

// The tree as text: group rows with their children in brackets.
QString dump(QTreeWidgetItem* row)
{
    // A row without children gives its bare text, so an empty group looks like a statement. In
    // "g[shared,own,h]" the h is a group with nothing in it.
    QString text = row->text(0);
    if (row->childCount() == 0)
        return text;
    QStringList children;
    for (int i = 0; i < row->childCount(); ++i)
        children << dump(row->child(i));
    return text + "[" + children.join(",") + "]";
}

QString dump(QTreeWidget* tree)
{
    QStringList rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        rows << dump(tree->topLevelItem(i));
    return rows.join(",");
}

QList<QTreeWidgetItem*> allRows(QTreeWidget* tree)
{
    // The iterator has no filter flags, so it visits hidden rows too, each parent before its
    // children. The filter tests depend on seeing the hidden ones.
    QList<QTreeWidgetItem*> rows;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        rows << *it;
    return rows;
}

// Tells whether any statement below the group is visible, at any depth. It looks at the hidden
// state of leaf rows and never at that of a group, so it can serve as the expected value for the
// group's own state.
bool hasShownStatement(QTreeWidgetItem* group)
{
    for (int i = 0; i < group->childCount(); ++i) {
        QTreeWidgetItem* child = group->child(i);
        if (child->childCount() ? hasShownStatement(child) : !child->isHidden())
            return true;
    }
    return false;
}

QTreeWidgetItem* findRow(QTreeWidget* tree, const QString& text)
{
    // Searches all levels by exact text. value(0) yields null when nothing matches, which helpMenu
    // uses to aim at an empty spot.
    const QList<QTreeWidgetItem*> rows = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return rows.value(0);
}
} // namespace

// Each test builds its own palette. TableFactory is used where paths, calls or help files must be
// controlled, and CSolveBlockStatementFactory where the real catalogue matters. Rows are checked
// through the tree widget itself: role UserRole holds the full statement name and is empty on
// group rows.
class TestPalette : public QObject
{
    Q_OBJECT

private slots:
    // A name that begins with a bracketed prefix is shown without it; other names are shown whole,
    // even with brackets further on.
    void shownTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("method") << "(method) dmp" << "dmp";
        // After the prefix is cut, runs of blanks shrink to one and blanks at the ends go.
        QTest::newRow("blank runs") << "(method)   a    b  " << "a b";
        // With an opening bracket but no closing one, nothing is left to show.
        QTest::newRow("no close") << "(method dmp" << "";
        // The shown part runs from the first closing bracket to the second, so " b" is taken and
        // trimmed to "b".
        QTest::newRow("second close") << "(a) b) c" << "b";
        QTest::newRow("plain") << "set parameter" << "set parameter";
        QTest::newRow("inner brackets") << "vary parameter (NPoints)" << "vary parameter (NPoints)";
    }
    void shownTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        CSolveBlockStatementFactoryExplorer palette;
        // Locals are destroyed in reverse order, so the factory goes while the palette still lists
        // it. The palette must not call its factories while being destroyed.
        TableFactory factory({{name, "g", ""}});
        palette.addFactory(&factory);
        QCOMPARE(palette.tree()->topLevelItem(0)->child(0)->text(0), shown);
        // The full name stays in the row's data, since the shortened text could not be used to
        // create the statement.
        QCOMPARE(palette.tree()->topLevelItem(0)->child(0)->data(0, Qt::UserRole).toString(), name);
    }

    void groupRowsFollowPaths()
    {
        CSolveBlockStatementFactoryExplorer palette;
        // These paths cover the edge cases. "method/" ends in an empty part and makes a group
        // without text, seen as "[x]" in the dump. The empty part in front of "/lead" is skipped,
        // so lead is a top row. An empty path makes no group at all.
        TableFactory factory({{"a", "method/nr", "a.html"},
                              {"b", "method/nr/nr_first", ""},
                              {"c", "method/nr", ""},
                              {"top", "", ""},
                              {"x", "method/", ""},
                              {"y", "/lead", ""}});
        palette.addFactory(&factory);
        // Adding a factory again, or adding null, must change nothing: the dump shows no doubled
        // rows and the count stays 1.
        palette.addFactory(&factory);
        palette.addFactory(nullptr);
        QCOMPARE(dump(palette.tree()), QStringLiteral("method[nr[a,nr_first[b],c],[x]],top,lead[y]"));
        QCOMPARE(palette.factoryCount(), 1);
        QTreeWidgetItem* a = findRow(palette.tree(), "a");
        // The next role after the name holds the help file.
        QCOMPARE(a->data(0, Qt::UserRole + 1).toString(), QStringLiteral("a.html"));
        // Compared as a whole, so an added flag such as editable or drop-enabled would fail too.
        QCOMPARE(a->flags(), Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
        QVERIFY(palette.tree()->isHeaderHidden());
        QCOMPARE(palette.tree()->dragDropMode(), QAbstractItemView::DragOnly);

        // The tree forwards to the palette and names it as its object.
        auto* viaTree = qobject_cast<ISolveBlockStatementFactoryExplorer*>(palette.tree());
        QVERIFY(viaTree);
        QCOMPARE(viaTree->containerObject(), static_cast<QObject*>(&palette));
        QCOMPARE(viaTree->statementNames(), QStringList({"a", "b", "c", "top", "x", "y"}));
        QVERIFY(viaTree->currentStatement().isEmpty());
        // A group row can be the current row but stands for no statement, so the name stays empty.
        palette.tree()->setCurrentItem(findRow(palette.tree(), "nr"));
        QVERIFY(viaTree->currentStatement().isEmpty());
        palette.tree()->setCurrentItem(a);
        QCOMPARE(viaTree->currentStatement(), QStringLiteral("a"));
        // The null comes from TableFactory; the entry in created shows that the call went from the
        // tree through the palette to the factory.
        QVERIFY(!viaTree->createStatement("a"));
        QCOMPARE(factory.created, QStringList({"a"}));
        // An empty name, as currentStatement() gives for a group row, must stop at the palette, so
        // created does not grow.
        QVERIFY(!palette.createStatement(QString()));
        QCOMPARE(factory.created.size(), 1);
        // One factory is registered, so 0 is the only valid index and both neighbours give null.
        QVERIFY(!palette.factory(-1) && !palette.factory(1));
    }

    void systemCatalogueOrder()
    {
        CSolveBlockStatementFactory factory;
        CSolveBlockStatementFactoryExplorer palette;
        palette.addFactory(&factory);
        QTreeWidget* tree = palette.tree();
        QStringList top;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            top << tree->topLevelItem(i)->text(0);
        const QStringList expected = {"method", "output", "initial_solution", "set_parameter", "vary_parameter",
                                      "frequency"};
        // Cutting the expected list to the size found lets later groups be absent, but not out of
        // order. A seventh group would still fail, because mid() cannot return more than six.
        QCOMPARE(top, expected.mid(0, top.size()));
        QVERIFY(top.size() >= 2);
        QStringList method;
        for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
            method << tree->topLevelItem(0)->child(i)->text(0);
        QCOMPARE(method, QStringList({"nr", "transient", "ssw", "digital", "gmin", "XCE"}));
        QTreeWidgetItem* nr = tree->topLevelItem(0)->child(0);
        // Four statements come first, then the groups nr_first and convergence, so the order
        // within a group is pinned as well.
        QCOMPARE(nr->childCount(), 6);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(nr->child(i)->childCount(), 0);
        QCOMPARE(nr->child(4)->text(0), QStringLiteral("nr_first"));
        QCOMPARE(nr->child(5)->text(0), QStringLiteral("convergence"));
        // The palette returns names sorted, whatever order the factory lists them in, so the
        // expected list is sorted here first.
        QCOMPARE(palette.statementNames(), [&] {
            QStringList names = factory.statementNames();
            std::sort(names.begin(), names.end());
            return names;
        }());
    }

    // "method" and "zzz" must both leave no statement visible. The first is the text of a group,
    // which shows that group texts are not searched.
    void filterNarrowsToShownTexts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("upper case") << "DMP";
        QTest::newRow("group text") << "method";
        QTest::newRow("prefix words") << "nr";
        QTest::newRow("parameter") << "parameter";
        QTest::newRow("nothing") << "zzz";
    }
    void filterNarrowsToShownTexts()
    {
        QFETCH(QString, typed);
        CSolveBlockStatementFactory factory;
        CSolveBlockStatementFactoryExplorer palette;
        palette.addFactory(&factory);
        QTreeWidget* tree = palette.tree();
        // A group opened before stays open.
        tree->topLevelItem(1)->setExpanded(true);
        // Typed as key events, because text set by code does not filter, as the end of this test
        // checks.
        QTest::keyClicks(palette.filterLine(), typed);
        int shownRows = 0;
        for (QTreeWidgetItem* row : allRows(tree)) {
            const bool statement = !row->data(0, Qt::UserRole).toString().isEmpty();
            if (!statement) {
                // A group's visibility follows from the statements below it and not from its own
                // text. A group that stays visible is also opened, so that its matches can be
                // seen.
                const bool anyShown = hasShownStatement(row);
                QCOMPARE(!row->isHidden(), anyShown);
                if (anyShown)
                    QVERIFY(row->isExpanded());
                continue;
            }
            // The filter looks at the shown text and ignores case, so a word that occurs only in
            // the cut prefix does not match.
            const bool match = row->text(0).contains(typed, Qt::CaseInsensitive);
            QCOMPARE(!row->isHidden(), match);
            shownRows += match;
        }
        if (typed == "method" || typed == "zzz")
            QCOMPARE(shownRows, 0);
        if (typed == "DMP")
            QVERIFY(shownRows > 0);
        if (typed == "parameter") {
            // Only statement names outside the "(...)" prefix match.
            int expected = 0;
            for (const QString& name : factory.statementNames())
                expected += CSolveBlockStatementFactoryExplorer::shownText(name).contains("parameter");
            QCOMPARE(shownRows, expected);
        }
        // Holds even where the filter hides this group, as "zzz" does: hiding must not collapse
        // it.
        QVERIFY(tree->topLevelItem(1)->isExpanded());

        // Deleting the text by hand is the clear button's work.
        for (int i = 0; i < typed.size(); ++i)
            QTest::keyClick(palette.filterLine(), Qt::Key_Backspace);
        // Clearing shows and collapses every row, including the group that was opened before
        // typing; its earlier state is not restored.
        for (QTreeWidgetItem* row : allRows(tree)) {
            QVERIFY(!row->isHidden());
            QVERIFY(!row->isExpanded());
        }
        // The filter must be active again, or the clear button would have nothing to undo.
        QTest::keyClicks(palette.filterLine(), typed);
        palette.clearButton()->click();
        QVERIFY(palette.filterLine()->text().isEmpty());
        for (QTreeWidgetItem* row : allRows(tree))
            QVERIFY(!row->isHidden() && !row->isExpanded());
        // Text set by code does not filter.
        palette.filterLine()->setText("zzz");
        QVERIFY(!tree->topLevelItem(0)->isHidden());
    }

    void removedFactoryIsNeverCalled()
    {
        CSolveBlockStatementFactoryExplorer palette;
        // Both factories list "shared", under different groups, to show which one answers and what
        // is left when either goes.
        TableFactory first({{"shared", "g", ""}, {"own", "g", ""}});
        TableFactory second({{"shared", "g/h", ""}});
        palette.addFactory(&first);
        palette.addFactory(&second);
        // A name listed by two factories appears once.
        QCOMPARE(palette.statementNames(), QStringList({"own", "shared"}));
        palette.createStatement("shared");
        // The factory added last answers for a shared name.
        QCOMPARE(second.created, QStringList({"shared"}));

        // The name passes back to the factory that still lists it.
        palette.removeFactory(&second);
        palette.createStatement("shared");
        QCOMPARE(second.created.size(), 1);
        QCOMPARE(first.created, QStringList({"shared"}));
        // The row from the second factory is gone, but its group h stays as an empty row.
        QCOMPARE(dump(palette.tree()), QStringLiteral("g[shared,own,h]"));

        palette.removeFactory(&first);
        // Removing a factory that is no longer listed must do nothing.
        palette.removeFactory(&first);
        QCOMPARE(palette.factoryCount(), 0);
        QVERIFY(palette.statementNames().isEmpty());
        palette.createStatement("shared");
        palette.createStatement("own");
        // Still the single call from before, so neither name reached a removed factory.
        QCOMPARE(first.created.size(), 1);
        // Group rows stay, and a later factory reuses them.
        QCOMPARE(dump(palette.tree()), QStringLiteral("g[h]"));
        // The group g matches the typed letter, yet it is hidden because no statement is left
        // below it.
        QTest::keyClicks(palette.filterLine(), "g");
        QVERIFY(palette.tree()->topLevelItem(0)->isHidden());
        palette.clearButton()->click();
        palette.addFactory(&second);
        QCOMPARE(dump(palette.tree()), QStringLiteral("g[h[shared]]"));
    }

    // The clear button shows a picture and says what it does, with or without the
    // element explorer's plug-in that carries the usual picture.
    void clearButtonIsRecognisable()
    {
        CSolveBlockStatementFactoryExplorer palette;
        QVERIFY(!palette.clearButton()->icon().isNull());
        QVERIFY(!palette.clearButton()->toolTip().isEmpty());
    }

    void pressTogglesGroups_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("left") << int(Qt::LeftButton);
        QTest::newRow("right") << int(Qt::RightButton);
    }
    void pressTogglesGroups()
    {
        QFETCH(int, button);
        CSolveBlockStatementFactoryExplorer palette;
        TableFactory factory({{"a", "g", ""}, {"b", "", ""}});
        palette.addFactory(&factory);
        // The tree needs a size and an exposed window before item rectangles and mouse positions
        // mean anything.
        palette.resize(200, 300);
        palette.show();
        QVERIFY(QTest::qWaitForWindowExposed(&palette));
        QTreeWidget* tree = palette.tree();
        QTreeWidgetItem* group = tree->topLevelItem(0);
        // Can be used for both clicks, since the group is the top row and does not move when it
        // opens.
        const QPoint at = tree->visualItemRect(group).center();
        // Records any menu or dialog that appears. That shown stays empty proves a right click on
        // a group only toggles it.
        ZefTest::ScriptedResponder responder;
        // Sent to the viewport, because visualItemRect() gives viewport coordinates.
        QTest::mouseClick(tree->viewport(), Qt::MouseButton(button), {}, at);
        QVERIFY(group->isExpanded());
        QTest::mouseClick(tree->viewport(), Qt::MouseButton(button), {}, at);
        QVERIFY(!group->isExpanded());
        QVERIFY(responder.shown.isEmpty());

        // Group rows are drawn as buttons, 4 pixels larger each way.
        QStyleOptionViewItem option;
        option.initFrom(tree);
        // A plain delegate measures the same row, so the check holds for any font or style.
        QItemDelegate plain;
        const QModelIndex groupIndex = tree->model()->index(0, 0);
        QCOMPARE(tree->itemDelegate()->sizeHint(option, groupIndex), plain.sizeHint(option, groupIndex) + QSize(4, 4));
    }

    void helpMenu()
    {
        const QDir programDir(QCoreApplication::applicationDirPath());
        // Must be read before mkpath() below, which creates the directory and would make the
        // answer true every time.
        const bool hadDocs = programDir.exists("Documentation");
        QVERIFY(programDir.mkpath("Documentation/SolveBlocks"));
        const QString helpPath = CSolveBlockStatementFactoryExplorer::helpDirectory() + "/there.html";
        {
            // The inner braces close the file, so its content is on disk before the palette looks
            // for it.
            QFile file(helpPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<html/>");
        }
        CSolveBlockStatementFactoryExplorer palette;
        // The three cases of help: a file that exists, a file that is named but absent, and no
        // file named.
        TableFactory factory({{"there", "g", "there.html"}, {"missing", "g", "missing.html"}, {"none", "g", ""}});
        palette.addFactory(&factory);
        palette.resize(200, 300);
        palette.show();
        QVERIFY(QTest::qWaitForWindowExposed(&palette));
        QTreeWidget* tree = palette.tree();
        // Rows inside a collapsed group have no rectangle, so menuAt() could not hit them.
        tree->topLevelItem(0)->setExpanded(true);
        // Returns how many menus one context click opens. Each call has its own responder, so
        // counts start at zero. Where no row has the text, it aims at (5, 290), below the few rows
        // of a palette 300 high.
        auto menuAt = [&](const QString& text) {
            ZefTest::ScriptedResponder responder;
            QTreeWidgetItem* row = findRow(tree, text);
            const QPoint pos = row ? tree->visualItemRect(row).center() : QPoint(5, 290);
            QContextMenuEvent event(QContextMenuEvent::Mouse, pos, tree->viewport()->mapToGlobal(pos));
            QApplication::sendEvent(tree->viewport(), &event);
            return responder.shown.size();
        };
        QCOMPARE(palette.helpFileAt(tree->visualItemRect(findRow(tree, "there")).center()),
                 QFileInfo(helpPath).absoluteFilePath());
        QCOMPARE(menuAt("there"), 1);
        QCOMPARE(menuAt("missing"), 0);
        QCOMPARE(menuAt("none"), 0);
        QCOMPARE(menuAt("g"), 0);
        QCOMPARE(menuAt(QString()), 0);
        QFile::remove(helpPath);
        if (hadDocs)
            QDir(CSolveBlockStatementFactoryExplorer::helpDirectory()).removeRecursively();
        else
            QDir(programDir.filePath("Documentation")).removeRecursively();
        // The row and its stored file name are unchanged, but the file is gone. The palette must
        // therefore look for the file at each click and not once when the factory is added.
        QCOMPARE(menuAt("there"), 0);
    }
};

// Makes the QApplication that the widgets need and that applicationDirPath() in helpMenu relies
// on.
QTEST_MAIN(TestPalette)
#include "tst_palette.moc"
