// The element explorer's tree over stand-in services: grouping and order, search and
// clear, subcircuit rows, icons made when shown, row signals and the context menu.
#include "CElementExplorer.h"
#include "ExplorerFixtures.h"

#include <TestSupport.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace ExplorerFixtures;

namespace
{
// An explorer wired to the stand-ins as its component wires it: dictionary and
// loader first, the snapshot reader last.
struct Rig
{
    // Members are destroyed in reverse order, so the explorer goes first and the services it
    // points to outlive it. Keep it declared last.
    FakeDict dict;
    FakeLoader loader;
    CElementExplorer explorer;

    // Snapshots "name:group" separated by ';'; subcircuits registered before the tree is built.
    explicit Rig(const QString& snapshots, const QStringList& subcircuits = {})
    {
        // Each entry is cut at its first colon: "resistor.ece:passive.ece" gives the name
        // "resistor.ece" and the group "passive.ece". Empty entries are skipped, so a trailing
        // semicolon adds nothing.
        for (const QString& entry : snapshots.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            dict.addSnapshot(entry.section(QLatin1Char(':'), 0, 0), entry.section(QLatin1Char(':'), 1));
        // These registrations happen before the explorer has the dictionary, so it gets no signal
        // for them and must find them in the dictionary when the tree is built.
        for (const QString& name : subcircuits)
            dict.registerDesc(dict.makeSubcircuit(name));
        explorer.setElementDescDict(&dict);
        explorer.setSymbolLoader(&loader);
    }
    // Kept out of the constructor so that a test can register more descriptions, change the loader
    // or check the empty tree before any row exists.
    void build() { explorer.setSnapshotReader(&dict); }
    QTreeWidget* tree() { return static_cast<QTreeWidget*>(explorer.explorerWidget()); }
    QTreeWidgetItem* row(const QString& text) { return findRow(tree(), text); }
    QString dump() { return dumpTree(tree()); }
    void show()
    {
        explorer.resize(325, 700);
        explorer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&explorer));
    }
    // Press, release, double click, release: what the window system delivers.
    void doubleClick(const QString& text)
    {
        const QPoint pos = centreOf(text);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, pos);
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, pos);
        QTest::mouseRelease(tree()->viewport(), Qt::LeftButton, {}, pos);
    }
    QPoint centreOf(const QString& text)
    {
        // Scrolling comes first because it expands collapsed parents and brings the row into the
        // viewport; without it the rectangle could be empty or lie outside the visible part, and a
        // click there would miss.
        tree()->scrollToItem(row(text));
        return tree()->visualItemRect(row(text)).center();
    }
};

// "heat.tce:tce" has a one-part group, so its type row and its group row both read "tce". A lookup
// by that text would be ambiguous; the other header texts here are unique.
const QString Library = QStringLiteral("resistor.ece:passive.ece;capacitor.ece:passive.ece;vsource.ece:sources.ece;"
                                       "opamp.ece:others.ece;and2.dce:gates.dce;heat.tce:tce");
const QStringList Subcircuits {QStringLiteral("amp"), QStringLiteral("filter")};
// The dump of Library and Subcircuits with no search active. No text carries a "+", so reaching
// this state also requires every shown row to be collapsed again.
const QString Cleared = QStringLiteral("ece[passive[resistor.ece,capacitor.ece],sources[vsource.ece],others[opamp.ece]] "
                                       "dce[gates[and2.dce]] tce[tce[heat.tce]] subckt[amp.subckt,filter.subckt]");
} // namespace

// Tests the explorer mostly through the text dump of its tree, which covers order, nesting,
// expansion and hidden rows in one comparison. Each test makes its own explorer and services, so
// none depends on what another left behind; only the application's window icon is shared, and the
// test that sets it resets it.
class TestExplorer : public QObject
{
    Q_OBJECT

private slots:
    void grouping_data()
    {
        QTest::addColumn<QString>("snapshots");
        QTest::addColumn<QStringList>("subcircuits");
        QTest::addColumn<QString>("tree");
        QTest::newRow("types and groups in first-seen order, elements in snapshot order")
            << "x.dce:g.dce;r.ece:p.ece;y.dce:g.dce;z.dce:h.dce" << QStringList()
            << "dce[g[x.dce,y.dce],h[z.dce]] ece[p[r.ece]]";
        // Group B arrives after "others" and is still listed before it, and d.ece joins the
        // existing group A instead of opening a second one.
        QTest::newRow("a group after others goes before it")
            << "a.ece:A.ece;b.ece:others.ece;c.ece:B.ece;d.ece:A.ece" << QStringList()
            << "ece[A[a.ece,d.ece],B[c.ece],others[b.ece]]";
        QTest::newRow("others first") << "b.ece:others.ece;a.ece:A.ece" << QStringList() << "ece[A[a.ece],others[b.ece]]";
        QTest::newRow("one-part group names type and group") << "h.tce:tce" << QStringList() << "tce[tce[h.tce]]";
        // The type is the last part of the group text and the group is the first: "a.b.ece" gives
        // type ece and group a, with b dropped. In ".x..ece" only x and ece are left once the
        // empty parts are skipped.
        QTest::newRow("first and last part, empty parts skipped")
            << "e.ece:a.b.ece;f.ece:.x..ece" << QStringList() << "ece[a[e.ece],x[f.ece]]";
        QTest::newRow("subcircuits after library rows, in dictionary order")
            << "r.ece:p.ece" << QStringList {"b", "a"} << "ece[p[r.ece]] subckt[b.subckt,a.subckt]";
        // The library already made a type row "subckt", so the subcircuit goes into that one,
        // directly beside the group row "lib", and no second row of the same text appears.
        QTest::newRow("library type named like the subcircuit row")
            << "l.subckt:lib.subckt" << QStringList {"amp"} << "subckt[lib[l.subckt],amp.subckt]";
    }

    void grouping()
    {
        QFETCH(QString, snapshots);
        QFETCH(QStringList, subcircuits);
        QFETCH(QString, tree);
        Rig rig(snapshots, subcircuits);
        // Without the snapshot reader nothing is listed, subcircuits included.
        QCOMPARE(rig.tree()->topLevelItemCount(), 0);
        rig.build();
        QCOMPARE(rig.dump(), tree);
        // Every text contains the empty string, so this search returns all rows at all depths.
        for (QTreeWidgetItem* row : rig.tree()->findItems(QString(), Qt::MatchContains | Qt::MatchRecursive)) {
            // The kind follows from the shape alone because these trees have no empty headers: a
            // row without children is an element, one with children and a parent is a group, and
            // one with children at the top is a type. A subcircuit row on the second level
            // therefore counts as an element.
            const int expected = row->childCount() == 0 ? CElementExplorer::ElementRow
                : row->parent()                         ? CElementExplorer::GroupRow
                                                        : CElementExplorer::TypeRow;
            QCOMPARE(row->type(), expected);
            if (expected == CElementExplorer::ElementRow)
                QCOMPARE(row->sizeHint(0), QSize(20, 20));
        }
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tree");
        // Library type rows stay shown and expanded even when nothing below them matches, whereas
        // the subckt row disappears, so it is missing here. Dropping the first five characters,
        // "ece+ ", leaves "dce+ tce+" for the cases where only ece has matches.
        const QString none = QStringLiteral("ece+ dce+ tce+");
        QTest::newRow("capitals find small letters") << "RES" << "ece+[passive+[resistor.ece]] " + none.mid(5);
        QTest::newRow("middle of a name") << "sist" << "ece+[passive+[resistor.ece]] " + none.mid(5);
        QTest::newRow("library type in the name")
            << ".ECE" << "ece+[passive+[resistor.ece,capacitor.ece],sources+[vsource.ece],others+[opamp.ece]] dce+ tce+";
        // Only and2.dce lies in this group and its name does not contain "gates", so the group
        // goes although its own text matches.
        QTest::newRow("group name alone hides the group") << "gates" << none;
        QTest::newRow("nothing matches") << "zzz" << none;
        QTest::newRow("subcircuit") << "FILT" << none + " subckt+[filter.subckt]";
        QTest::newRow("empty text is the cleared state") << "" << Cleared;
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(QString, tree);
        Rig rig(Library, Subcircuits);
        rig.build();
        // A first search hides most rows, so the second has to bring rows back as well as hide
        // them: "RES" after "cap" must show resistor.ece again.
        rig.explorer.setCurrentElementName(QStringLiteral("cap"));
        rig.explorer.setCurrentElementName(text);
        QCOMPARE(rig.dump(), tree);

        // Typing into the search line does the same; the clear button undoes it.
        Rig typed(Library, Subcircuits);
        typed.build();
        auto* line = typed.explorer.findChild<QLineEdit*>(QStringLiteral("txtLookFor"));
        QVERIFY(line);
        // Typing nothing would change nothing in the line, so for the empty case one character is
        // typed and then deleted, which makes the line go from a search back to empty.
        QTest::keyClicks(line, text.isEmpty() ? QStringLiteral("x") : text);
        if (text.isEmpty())
            QTest::keyClick(line, Qt::Key_Backspace);
        QCOMPARE(typed.dump(), tree);
        // Clearing has to restore the collapsed tree and also empty the line; the two checks below
        // look at both.
        QTest::mouseClick(typed.explorer.findChild<QToolButton*>(QStringLiteral("tbClear")), Qt::LeftButton);
        QCOMPARE(typed.dump(), Cleared);
        QVERIFY(line->text().isEmpty());
    }

    // Element rows beside group rows are filtered as element rows, and come back on clear.
    void mixedTypeRow()
    {
        // The one type row holds the group "lib" and, next to it, two element rows, so a filter
        // that expects only groups on the second level would go wrong here.
        Rig rig(QStringLiteral("l.subckt:lib.subckt"), {QStringLiteral("amp"), QStringLiteral("filter")});
        rig.build();
        rig.explorer.setCurrentElementName(QStringLiteral("AMP"));
        QCOMPARE(rig.dump(), QStringLiteral("subckt+[amp.subckt]"));
        // "l.sub" is found in "l.subckt" only: "amp.subckt" has "p.sub" and "filter.subckt" has
        // "r.sub" at that place.
        rig.explorer.setCurrentElementName(QStringLiteral("l.sub"));
        QCOMPARE(rig.dump(), QStringLiteral("subckt+[lib+[l.subckt]]"));
        rig.explorer.setCurrentElementName(QString());
        QCOMPARE(rig.dump(), QStringLiteral("subckt[lib[l.subckt],amp.subckt,filter.subckt]"));
    }

    void subcircuitRows()
    {
        // The tree is built without subcircuits, so each subcircuit row below comes from a
        // registration signal rather than from the build.
        Rig rig(Library);
        rig.build();
        FakeDesc* amp = rig.dict.makeSubcircuit(QStringLiteral("amp"), QPixmap(QStringLiteral(":/ElementExplorer/icons/clear.png")));
        FakeDesc* filter = rig.dict.makeSubcircuit(QStringLiteral("filter"));
        FakeDesc loose(QStringLiteral("loose.subckt"), 5);
        const QString library = Cleared.left(Cleared.indexOf(QLatin1String(" subckt")));
        const QString searched = QStringLiteral("ece+ dce+ tce+");

        // Unknown descriptions: nothing changes and no empty row appears.
        emit rig.dict.descUnregistered(&loose);
        emit rig.dict.descUnregistered(nullptr);
        // Its type is 0, not the 5 of a subcircuit, so registering it adds no row and the count
        // stays at the three library types.
        FakeDesc plainDesc(QStringLiteral("r2.ece"), 0);
        rig.dict.registerDesc(&plainDesc);
        QCOMPARE(rig.tree()->topLevelItemCount(), 3);

        // Registered while a search is active: shown whatever the text.
        rig.explorer.setCurrentElementName(QStringLiteral("zzz"));
        rig.dict.registerDesc(amp);
        QCOMPARE(rig.dump(), searched + " subckt[amp.subckt]");
        // Setting the same text again filters anew: amp.subckt, shown until now, gets hidden and
        // the subckt row is left expanded, hence the "+". The next registration must show that
        // parent row again along with its new child.
        rig.explorer.setCurrentElementName(QStringLiteral("zzz"));
        rig.dict.registerDesc(filter);
        QCOMPARE(rig.dump(), searched + " subckt+[filter.subckt]");

        QTreeWidgetItem* row = rig.row(QStringLiteral("amp.subckt"));
        QCOMPARE(row->type(), int(CElementExplorer::ElementRow));
        // The stored type has to be exactly IElementDesc*; a value held as a pointer to a derived
        // class would not come back through value<IElementDesc*>().
        QCOMPARE(row->data(0, Qt::UserRole).userType(), QMetaType::type("IElementDesc*"));
        QCOMPARE(row->data(0, Qt::UserRole).value<IElementDesc*>(), static_cast<IElementDesc*>(amp));
        // The description's own picture, as it is.
        const QList<QSize> sizes = row->icon(0).availableSizes();
        QCOMPARE(sizes, QList<QSize>() << QSize(48, 48));
        // QImage equality can fail on differing pixel formats alone, so both sides are converted
        // to one format before their pixels are compared.
        QCOMPARE(row->icon(0).pixmap(sizes.first()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 QImage(QStringLiteral(":/ElementExplorer/icons/clear.png")).convertToFormat(QImage::Format_ARGB32_Premultiplied));
        QVERIFY(rig.row(QStringLiteral("filter.subckt"))->icon(0).isNull());
        // A description that cannot be used says why over its row.
        QVERIFY(!row->data(0, Qt::ToolTipRole).isValid());
        // The text is stored after the row was made, so the row has to read the description's data
        // when the tool tip is asked for, not keep a copy from its creation.
        filter->m_store.setValue(QStringLiteral("ToolTip"), QStringLiteral("filter.subckt cannot be used: the file is empty"));
        QCOMPARE(rig.row(QStringLiteral("filter.subckt"))->toolTip(0),
                 QStringLiteral("filter.subckt cannot be used: the file is empty"));

        rig.explorer.setCurrentElementName(QString());
        emit rig.dict.descUnregistered(&loose);
        QCOMPARE(rig.dump(), library + " subckt[amp.subckt,filter.subckt]");
        rig.dict.unregisterDesc(amp);
        QCOMPARE(rig.dump(), library + " subckt[filter.subckt]");
        // The last subcircuit takes the subckt row with it. The dump leaves out hidden rows but
        // the count includes them, so three top-level rows prove that it was removed and not
        // merely hidden.
        rig.dict.unregisterDesc(filter);
        QCOMPARE(rig.dump(), library);
        QCOMPARE(rig.tree()->topLevelItemCount(), 3);
    }

    // A subcircuit row's icon is its description's picture of the moment the row is
    // painted: none is made while rows are added, and a new picture gives a new icon.
    void subcircuitIconFollowsPicture()
    {
        auto filled = [](const QColor& color) {
            QPixmap p(40, 30);
            p.fill(color);
            return p;
        };
        // Samples the middle of the 40 by 30 picture. An icon that is null gives an invalid
        // colour, which equals none of the expected ones.
        auto colourOf = [](QTreeWidgetItem* row) {
            const QIcon icon = row->icon(0);
            return icon.isNull() ? QColor() : icon.pixmap(QSize(40, 30)).toImage().pixelColor(20, 15);
        };
        Rig rig(Library);
        FakeDesc* amp = rig.dict.makeSubcircuit(QStringLiteral("amp"), filled(Qt::red));
        // One subcircuit is registered before the build and the other after it, so both ways of
        // making a row are checked for not asking for the picture early.
        rig.dict.registerDesc(amp);
        rig.build();
        rig.dict.registerDesc(rig.dict.makeSubcircuit(QStringLiteral("filter"), filled(Qt::green)));
        rig.show();
        QCOMPARE(amp->ownSymbol()->pictureAsks, 0);

        rig.row(QStringLiteral("subckt"))->setExpanded(true);
        rig.explorer.grab();
        QVERIFY(amp->ownSymbol()->pictureAsks > 0);
        QTreeWidgetItem* row = rig.row(QStringLiteral("amp.subckt"));
        QCOMPARE(colourOf(row), QColor(Qt::red));
        // The cache key identifies the icon's content. An equal key after another paint shows that
        // an unchanged picture does not lead to a new icon.
        const qint64 made = row->icon(0).cacheKey();
        rig.explorer.grab();
        QCOMPARE(row->icon(0).cacheKey(), made);

        // No signal tells the explorer about the new picture; it can notice the change only by
        // asking the symbol again at the next paint.
        amp->ownSymbol()->setPicture(filled(Qt::blue));
        rig.explorer.grab();
        QCOMPARE(colourOf(row), QColor(Qt::blue));
        QCOMPARE(colourOf(rig.row(QStringLiteral("filter.subckt"))), QColor(Qt::green));
        amp->ownSymbol()->setPicture(QPixmap());
        QVERIFY(row->icon(0).isNull());
    }

    // Icons come from the symbols when a row is first painted and are kept.
    void iconsWhenShown()
    {
        Rig rig(Library, Subcircuits);
        rig.build();
        rig.show();
        // The window is visible but its type rows are collapsed, so no element row has been
        // painted, and neither the loader nor the dictionary's lookup by name may have been used.
        QCOMPARE(rig.loader.calls, 0);
        QCOMPARE(rig.dict.lookups, 0);

        rig.row(QStringLiteral("ece"))->setExpanded(true);
        rig.row(QStringLiteral("passive"))->setExpanded(true);
        rig.explorer.grab();
        // Two calls for the two rows of "passive"; the elements in "sources" and "others" are
        // still under collapsed groups. The live count of zero then shows that each symbol was
        // released after its icon was made.
        QCOMPARE(rig.loader.calls, 2);
        QCOMPARE(rig.loader.live, 0);
        QVERIFY(!rig.row(QStringLiteral("resistor.ece"))->icon(0).isNull());

        // Rebuilt tree, same services: drawn from what was made.
        QMetaObject::invokeMethod(&rig.explorer, "refresh");
        rig.row(QStringLiteral("ece"))->setExpanded(true);
        rig.row(QStringLiteral("passive"))->setExpanded(true);
        rig.explorer.grab();
        QCOMPARE(rig.loader.calls, 2);
        QVERIFY(!rig.row(QStringLiteral("capacitor.ece"))->icon(0).isNull());

        // Another loader: asked anew.
        FakeLoader other;
        rig.explorer.setSymbolLoader(&other);
        // Reading the icon is enough to have it made, without a paint. Only this row is asked, so
        // the new loader gets one call and the old one none.
        QVERIFY(!rig.row(QStringLiteral("resistor.ece"))->icon(0).isNull());
        QCOMPARE(other.calls, 1);
        QCOMPARE(rig.loader.calls, 2);
    }

    void iconKinds_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("symbol"); // drawing, picture, none, no description, no loader
        QTest::addColumn<bool>("windowIcon");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("centre"); // invalid: no icon
        QTest::addColumn<QColor>("corner");
        // The drawing is 40 by 20, so fitting it into 50 by 50 gives 50 by 25. Its black rectangle
        // covers the centre but not the corner, where the white background must show.
        QTest::newRow("drawing on white") << 0 << "drawing" << false << QSize(50, 25) << QColor(Qt::black) << QColor(Qt::white);
        // The loader's 16 by 8 picture has the same proportions and also ends at 50 by 25. QIcon
        // does not enlarge pixmaps, so the scaling must have been done when the icon was made.
        QTest::newRow("picture") << 1 << "picture" << false << QSize(50, 25) << QColor(Qt::red) << QColor(Qt::red);
        QTest::newRow("no symbol") << 0 << "none" << false << QSize() << QColor() << QColor();
        QTest::newRow("no description") << 0 << "no description" << false << QSize() << QColor() << QColor();
        QTest::newRow("no loader") << 0 << "no loader" << false << QSize() << QColor() << QColor();
        QTest::newRow("type 5: window icon") << 5 << "drawing" << true << QSize(50, 50) << QColor(Qt::green) << QColor(Qt::green);
        QTest::newRow("type 6: window icon") << 6 << "drawing" << true << QSize(50, 50) << QColor(Qt::green) << QColor(Qt::green);
        // The loader could supply a drawing here, yet the row stays without an icon: types 5 and 6
        // do not fall back to the symbol.
        QTest::newRow("type 5 without window icon") << 5 << "drawing" << false << QSize() << QColor() << QColor();
    }

    void iconKinds()
    {
        QFETCH(int, type);
        QFETCH(QString, symbol);
        QFETCH(bool, windowIcon);
        QFETCH(QSize, size);
        QFETCH(QColor, centre);
        QFETCH(QColor, corner);
        const QString name = QStringLiteral("e.ece");
        Rig rig(name + QStringLiteral(":g.ece"));
        rig.dict.setType(name, type);
        if (symbol == QLatin1String("picture"))
            rig.loader.plain << name;
        if (symbol == QLatin1String("none"))
            rig.loader.missing << name;
        if (symbol == QLatin1String("no description"))
            rig.dict.setMissing(name);
        if (symbol == QLatin1String("no loader"))
            rig.explorer.setSymbolLoader(nullptr);
        QPixmap green(64, 64);
        green.fill(Qt::green);
        QApplication::setWindowIcon(windowIcon ? QIcon(green) : QIcon());
        rig.build();

        // The icon has to be fetched while the window icon is still set, since it is made on
        // request.
        const QIcon icon = rig.row(name)->icon(0);
        // The window icon belongs to the whole application, so it is reset before the first check
        // that could leave the function; otherwise a failure would carry it into later tests.
        QApplication::setWindowIcon(QIcon());
        QCOMPARE(rig.loader.live, 0);
        // An invalid centre colour in the data row stands for "no icon expected".
        QCOMPARE(icon.isNull(), !centre.isValid());
        if (icon.isNull())
            return;
        const QImage image = icon.pixmap(QSize(50, 50)).toImage();
        QCOMPARE(image.size(), size);
        QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2), centre);
        QCOMPARE(image.pixelColor(0, 0), corner);
    }

    void rowSignals()
    {
        Rig rig(Library, Subcircuits);
        rig.build();
        rig.show();
        QSignalSpy current(&rig.explorer, SIGNAL(currentElementChanged(QString)));
        QSignalSpy clicked(&rig.explorer, SIGNAL(elementClicked(QString)));
        QSignalSpy doubled(&rig.explorer, SIGNAL(elementDoubleClicked(QString)));
        QWidget* viewport = rig.tree()->viewport();

        // Header rows toggle and say nothing.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, rig.centreOf(QStringLiteral("ece")));
        QVERIFY(rig.row(QStringLiteral("ece"))->isExpanded());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, rig.centreOf(QStringLiteral("passive")));
        QVERIFY(rig.row(QStringLiteral("passive"))->isExpanded());
        QCOMPARE(rig.explorer.currentElementName(), QString());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, rig.centreOf(QStringLiteral("ece")));
        QVERIFY(!rig.row(QStringLiteral("ece"))->isExpanded());
        // Opens the type row again so that the element rows clicked next can be seen; "passive"
        // has kept its own expansion meanwhile.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, rig.centreOf(QStringLiteral("ece")));
        QCOMPARE(clicked.count() + current.count(), 0);

        QTest::mouseClick(viewport, Qt::LeftButton, {}, rig.centreOf(QStringLiteral("resistor.ece")));
        QCOMPARE(clicked.count(), 1);
        // takeFirst also empties the spy, so each later count starts from zero.
        QCOMPARE(clicked.takeFirst().first().toString(), QStringLiteral("resistor.ece"));
        QCOMPARE(current.count(), 1);
        QCOMPARE(current.takeFirst().first().toString(), QStringLiteral("resistor.ece"));
        QCOMPARE(rig.explorer.currentElementName(), QStringLiteral("resistor.ece"));
        // A click on an element row must not toggle the group it lies in.
        QVERIFY(rig.row(QStringLiteral("passive"))->isExpanded());

        rig.doubleClick(QStringLiteral("capacitor.ece"));
        QCOMPARE(doubled.count(), 1);
        QCOMPARE(doubled.takeFirst().first().toString(), QStringLiteral("capacitor.ece"));

        // Subcircuit rows answer with their name.
        rig.row(QStringLiteral("subckt"))->setExpanded(true);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, rig.centreOf(QStringLiteral("amp.subckt")));
        QCOMPARE(rig.explorer.currentElementName(), QStringLiteral("amp.subckt"));

        // A search that keeps the current row shown keeps it current; one that hides it
        // leaves no row current, so nothing unseen is placed. The search line stays.
        rig.explorer.setCurrentElementName(QStringLiteral("amp"));
        QCOMPARE(rig.explorer.currentElementName(), QStringLiteral("amp.subckt"));
        rig.explorer.setCurrentElementName(QStringLiteral("cap"));
        QCOMPARE(rig.explorer.currentElementName(), QString());
        QVERIFY(!rig.tree()->currentItem());
        QVERIFY(rig.explorer.findChild<QLineEdit*>(QStringLiteral("txtLookFor"))->text().isEmpty());
        // The search for "cap" has hidden the group "gates", which is needed for the double click
        // below.
        rig.explorer.setCurrentElementName(QString());

        // Clicks on capacitor.ece and amp.subckt have left entries in this spy; the doubled spy
        // was already emptied by takeFirst.
        current.clear();
        rig.doubleClick(QStringLiteral("gates"));
        rig.tree()->setCurrentItem(rig.row(QStringLiteral("dce")));
        QCOMPARE(rig.explorer.currentElementName(), QString());
        QCOMPARE(current.count() + doubled.count(), 0);
    }

    void contextMenu_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("signalled");
        QTest::addColumn<bool>("menuShown");
        QTest::newRow("element row with an entry added") << "resistor.ece" << true << true;
        // The handler adds no action for this element, so its signal is sent but the menu stays
        // empty and is not shown.
        QTest::newRow("element row, nothing added") << "capacitor.ece" << true << false;
        QTest::newRow("subcircuit row") << "amp.subckt" << true << true;
        QTest::newRow("group row") << "passive" << false << false;
        QTest::newRow("type row") << "ece" << false << false;
    }

    void contextMenu()
    {
        QFETCH(QString, row);
        QFETCH(bool, signalled);
        QFETCH(bool, menuShown);
        Rig rig(Library, Subcircuits);
        rig.build();
        rig.show();
        for (const char* text : {"ece", "passive", "subckt"})
            rig.row(QLatin1String(text))->setExpanded(true);

        QStringList names;
        int triggered = 0;
        // A QPointer becomes null when its object is deleted, which lets the end of the test tell
        // that the menu is gone without touching it.
        QPointer<QMenu> seen;
        connect(&rig.explorer, &CElementExplorer::elementRightClicked, this, [&](const QString& name, QMenu* menu) {
            names << name;
            seen = menu;
            // The menu arrives empty, so its entries come only from whoever handles the signal.
            QVERIFY(menu && menu->actions().isEmpty());
            if (name != QLatin1String("capacitor.ece"))
                connect(menu->addAction(QStringLiteral("Help")), &QAction::triggered, [&] { ++triggered; });
        });
        // Has to exist before the event is sent, because the menu is shown and answered while
        // sendEvent is still running.
        ZefTest::ScriptedResponder responder;
        responder.menuChoices << QStringLiteral("Help");

        QWidget* viewport = rig.tree()->viewport();
        const QPoint pos = rig.centreOf(row);
        // The position is given both in viewport and in screen coordinates: the first finds the
        // row, the second is where a menu belongs.
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
        QApplication::sendEvent(viewport, &event);

        QCOMPARE(names, signalled ? QStringList {row} : QStringList());
        QCOMPARE(responder.shown.count(), menuShown ? 1 : 0);
        QCOMPARE(triggered, menuShown ? 1 : 0);
        QVERIFY(!seen); // the menu lives only while it is built and shown
        // Holds for header rows too: although they show no menu, the event is used up and does not
        // travel on to a parent widget.
        QVERIFY(event.isAccepted());
    }

    void interface()
    {
        CElementExplorer explorer;
        QCOMPARE(explorer.qt_metacast("CElementExplorer"), static_cast<void*>(&explorer));
        IElementExplorer* iface = &explorer;
        // With several base classes the interface part can lie at another address than the object
        // itself, so the result is compared with iface and not with &explorer.
        QCOMPARE(explorer.qt_metacast("IElementExplorer"), static_cast<void*>(iface));
        QCOMPARE(explorer.qt_metacast("com.halvorix.IElementExplorer/1.0"), static_cast<void*>(iface));
        QCOMPARE(iface->containerObject(), static_cast<QObject*>(&explorer));
        QCOMPARE(iface->explorerWidget(), static_cast<QWidget*>(explorer.findChild<QTreeWidget*>("elementTree")));
        QCOMPARE(iface->elementMimeType(), QStringLiteral("TarvelGUI/Element"));
        QCOMPARE(iface->currentElementName(), QString());
        QCOMPARE(explorer.windowTitle(), QStringLiteral("Element Explorer"));
        QCOMPARE(explorer.findChild<QToolButton*>("tbClear")->icon().availableSizes(), QList<QSize>() << QSize(48, 48));
    }

    // A dictionary that goes away takes its rows' icons with it, not the program.
    void servicesThatGoAway()
    {
        // Made on the heap so that it can be destroyed while the explorer and its rows still
        // exist.
        auto* dict = new FakeDict;
        FakeLoader loader;
        dict->addSnapshot(QStringLiteral("r.ece"), QStringLiteral("p.ece"));
        CElementExplorer explorer;
        explorer.setElementDescDict(dict);
        explorer.setSymbolLoader(&loader);
        explorer.setSnapshotReader(dict);
        delete dict;
        // The one object served as dictionary and as snapshot reader, so both pointers must read
        // as null after its deletion.
        QVERIFY(!explorer.elementDescDict() && !explorer.snapshotReader());
        // The row outlives the dictionary. Asking for its icon now finds no description, so the
        // result is null and the loader, though still there, is not called.
        QVERIFY(findRow(explorer.findChild<QTreeWidget*>(), QStringLiteral("r.ece"))->icon(0).isNull());
        QCOMPARE(loader.calls, 0);
    }
};

ZEFTEST_MAIN(TestExplorer)
#include "tst_explorer.moc"
