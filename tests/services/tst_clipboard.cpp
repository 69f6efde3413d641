/*
 * Checks the clipboard's entries, which are kept per named context, and the widget that shows the
 * entries of the active one. The first test works on the clipboard alone: where an entry goes, in
 * which order entries are read and when old ones are dropped. The second adds entries, clicks on
 * items and changes the context, and follows what the widget shows and which signal it sends.
 */
#include "CClipboard.h"

#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

class TestClipboard : public QObject
{
    Q_OBJECT

    static ClipboardData entry(const QString& text)
    {
        // The icon needs real pixels, because a later check wants the widget's item to show one.
        QPixmap pm(16, 16);
        pm.fill(Qt::blue);
        return ClipboardData(QIcon(pm), QVariant("<data>" + text + "</data>"), text);
    }

private slots:
    void contextsAndEntries()
    {
        CClipboard clipboard;
        clipboard.addData(entry("early")); // no active context yet: the default one keeps it
        QCOMPARE(clipboard.dataCount(), 1);
        // Adding to a context that was never added drops the entry and does not create the
        // context.
        clipboard.addData("Unknown", entry("nowhere"));
        QCOMPARE(clipboard.dataCount("Unknown"), 0);
        clipboard.addContext("CircuitEditor");
        // Adding a name again changes nothing, as the list of names below shows.
        clipboard.addContext("CircuitEditor");
        clipboard.addContext("SolveBlocks");
        QCOMPARE(clipboard.contextNames(), QStringList({"CircuitEditor", "SolveBlocks"}));
        clipboard.setActiveContext("CircuitEditor");
        clipboard.addData(entry("one"));
        clipboard.addData(entry("two"));
        QCOMPARE(clipboard.dataCount(), 2);
        QCOMPARE(clipboard.data(0).description, QStringLiteral("two")); // newest first
        QCOMPARE(clipboard.data(1).data.toString(), QStringLiteral("<data>one</data>"));
        // An index past either end answers a null entry.
        QVERIFY(clipboard.data(2).isNull());
        QVERIFY(clipboard.data(-1).isNull());
        clipboard.setActiveContext("SolveBlocks");
        QCOMPARE(clipboard.dataCount(), 0);
        QCOMPARE(clipboard.dataCount("CircuitEditor"), 2);
        // Lowering the maximum trims at once and in contexts that are not active too. The oldest
        // entry goes: of "two" and "one" only "two" stays.
        clipboard.setMaximumDataCount(1);
        QCOMPARE(clipboard.dataCount("CircuitEditor"), 1);
        QCOMPARE(clipboard.data("CircuitEditor", 0).text(), QStringLiteral("two"));
        // The other field order builds the same entry.
        const ClipboardData other(QVariant(5), QIcon(), QStringLiteral("d"));
        QCOMPARE(other.data.toInt(), 5);
    }

    void clickEmitsDataClicked()
    {
        CClipboard clipboard;
        clipboard.addContext("CircuitEditor");
        clipboard.setActiveContext("CircuitEditor");
        for (const char* t : {"first", "second", "third"})
            clipboard.addData(entry(t));
        clipboard.addContext("Other");
        // Goes to a context that is not shown, so the widget must still count three items.
        clipboard.addData("Other", entry("elsewhere"));

        CClipboardWidget widget(&clipboard);
        widget.resize(200, 300);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QCOMPARE(widget.count(), 3);
        QCOMPARE(widget.shownContext(), QStringLiteral("CircuitEditor"));
        QVERIFY(!widget.item(0)->icon().isNull());

        QSignalSpy spy(&widget, &CClipboardWidget::dataClicked);
        // The item's rectangle is in viewport coordinates, so the click goes to the viewport. The
        // newest entry comes first, which makes item 1 "second".
        QTest::mouseClick(widget.viewport(), Qt::LeftButton, {}, widget.visualItemRect(widget.item(1)).center());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("CircuitEditor"));
        QCOMPARE(spy.at(0).at(1).value<ClipboardData>().description, QStringLiteral("second"));
        QCOMPARE(spy.at(0).at(2).toInt(), 1);

        // The open widget follows the clipboard without being told, and the new entry takes the
        // top place.
        clipboard.addData(entry("fourth"));
        QCOMPARE(widget.count(), 4);
        QCOMPARE(widget.item(0)->text(), QStringLiteral("fourth"));
        clipboard.setActiveContext("Other");
        QCOMPARE(widget.count(), 1);
        QTest::mouseClick(widget.viewport(), Qt::LeftButton, {}, widget.visualItemRect(widget.item(0)).center());
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("Other"));
        QCOMPARE(spy.at(1).at(2).toInt(), 0);
    }
};

QTEST_MAIN(TestClipboard)
#include "tst_clipboard.moc"
