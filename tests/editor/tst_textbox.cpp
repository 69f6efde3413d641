// Canvas text boxes: the text form, the corner grip, keys, colour menus, the default
// font, the text editor dialog on a box, and what marks the project modified.
#include "BoxTestSupport.h"
#include "EditorFixture.h"

#include "CCircuitEditorTextBox.h"
#include "CTextEditorDialog.h"
#include "ColorAction.h"
#include "TextBoxColors.h"
#include "TextBoxMarkup.h"

#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QSpinBox>
#include <QTextEdit>

using namespace EditorFixture;
using BoxTestSupport::sendKey;
using BoxTestSupport::sendMouse;

namespace
{
// A zero width space between "{" and "|" keeps plain text from being read as a group: typed "{|"
// is written as "{", this character, "|".
const QString ZWSP = QString(QChar(0x200B));
// QTextDocument's own mark between two paragraphs. The text form reads it as a break, and text()
// writes it in place of "{|?|}" when the break ends the text.
const QString PS = QString(QChar(QChar::ParagraphSeparator));

// The symbol groups of a document: their symbol characters in order.
QString symbols(const QTextDocument* doc)
{
    QString s;
    // A group takes three characters in the document: marker, symbol, closing character. The
    // symbol is therefore the one after the marker, and the closing character is passed over
    // because it is no marker: "{|a|}{|b|}c" gives "ab".
    for (int i = 0; i < doc->characterCount(); ++i)
        if (TextBoxMarkup::isMarker(doc, i))
            s += doc->characterAt(i + 1);
    return s;
}
} // namespace

// Each test builds its own Bench and makes its box through the canvas, so the canvas's count,
// layer and modified signal are tested along with the box. Menus and dialogs are answered by a
// Responder whose answers are queued before the call that opens them. Boxes that may delete
// themselves are held in a QPointer, which turns null when the box is destroyed.
class TestTextBox : public QObject
{
    Q_OBJECT

private slots:
    // The colour table is static and outlives a test, so it is emptied after every test function
    // and data row, also when a check failed half way. Otherwise the default colours of one test
    // would show up on the boxes of the next.
    void cleanup() { TextBoxColors::setTable(QVariantMap()); }

    void textForm_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<QString>("symbols");
        // "{|?|}" is a paragraph break and no symbol: the document gets a second block and no
        // marker.
        QTest::newRow("two paragraphs") << "ab{|?|}cd" << "ab{|?|}cd" << 2 << "";
        QTest::newRow("symbol first") << "{|W|}x" << "{|W|}x" << 1 << "W";
        QTest::newRow("symbol opens a paragraph") << "a{|?|}{|W|}b" << "a{|?|}{|W|}b" << 2 << "W";
        QTest::newRow("groups side by side") << "{|a|}{|b|}c" << "{|a|}{|b|}c" << 1 << "ab";
        // A break with nothing after it still opens an empty second block, but it is written back
        // as the bare separator.
        QTest::newRow("empty last paragraph") << "a{|?|}" << QString("a" + PS) << 2 << "";
        QTest::newRow("break alone") << "{|?|}" << PS << 2 << "";
        // Between two texts the separator is normalised to the group form, unlike at the end of
        // the text.
        QTest::newRow("separator reads as break") << QString("a" + PS + "b") << "a{|?|}b" << 2 << "";
        // After the opener and the symbol the next two characters are skipped without a look at
        // them: in "{|ab}x" the symbol is "a", "b}" is taken for the closing, and "x" is plain
        // text. Writing gives the proper closing back.
        QTest::newRow("closing not checked") << "{|ab}x" << "{|a|}x" << 1 << "a";
        QTest::newRow("line feed is a break") << "a\nb" << "a{|?|}b" << 2 << "";
        // The zero width space parts the brace from the bar, so no group is read and the text
        // comes back unchanged.
        QTest::newRow("escaped plain braces") << QString("x{" + ZWSP + "|y") << QString("x{" + ZWSP + "|y") << 1 << "";
    }
    // Reads the given form, checks the written form and the document behind it, then feeds the
    // written form back in. A form such as "a\nb" changes on the first pass to "a{|?|}b" and must
    // stay so on the second.
    void textForm()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QFETCH(int, blocks);
        QFETCH(QString, symbols);
        Bench b;
        CCircuitEditorTextBox* box = b.canvas->addTextBox(QRectF(0, 0, 100, 50));
        box->setText(in);
        QCOMPARE(box->text(), out);
        QCOMPARE(box->document()->blockCount(), blocks);
        // The leading :: reaches the helper function, which the fetched local of the same name
        // hides here.
        QCOMPARE(::symbols(box->document()), symbols);
        // What text() writes reads back the same.
        box->setText(box->text());
        QCOMPARE(box->text(), out);
    }

    // Text that a user types can look like a group. It must come back from the text form as the
    // same plain characters, not as a break or a symbol.
    void plainTextHoldingGroupOpenerSurvives()
    {
        Bench b;
        CCircuitEditorTextBox* box = b.canvas->addTextBox(QRectF(0, 0, 100, 50));
        // Inserting through a cursor goes past setText(), so the braces land in the document as
        // ordinary characters.
        QTextCursor(box->document()).insertText(QStringLiteral("a{|?|}b{|W"));
        const QString written = box->text();
        QCOMPARE(written, QString("a{" + ZWSP + "|?|}b{" + ZWSP + "|W"));
        box->setText(written);
        // One block and no symbols show that "{|?|}" and "{|W" were not read as groups.
        QCOMPARE(box->document()->blockCount(), 1);
        QCOMPARE(::symbols(box->document()), QString());
        // Writing again adds no second zero width space, since "{" is no longer followed directly
        // by "|".
        QCOMPARE(box->text(), written);
    }

    // The text ends before the group is closed. A symbol still becomes a group and "?" still
    // breaks the paragraph; an opener with nothing after it leaves one marker.
    void incompleteGroupAtTheEnd_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("markers");
        QTest::newRow("symbol") << "ab{|W" << 1 << 1;
        QTest::newRow("break") << "ab{|?" << 2 << 0;
        QTest::newRow("nothing after it") << "ab{|" << 1 << 1;
    }
    void incompleteGroupAtTheEnd()
    {
        QFETCH(QString, in);
        QFETCH(int, blocks);
        QFETCH(int, markers);
        Bench b;
        QPointer<CCircuitEditorTextBox> box = b.canvas->addTextBox(QRectF(0, 0, 100, 50));
        box->setText(in);
        int found = 0;
        for (int i = 0; i < box->document()->characterCount(); ++i)
            found += TextBoxMarkup::isMarker(box->document(), i);
        QCOMPARE(box->document()->blockCount(), blocks);
        QCOMPARE(found, markers);
        Bench::settle();
        // None of these texts counts as empty, so no deletion was waiting in the event loop and
        // the box is still there.
        QVERIFY(box);
    }

    // Setting an empty text removes the box in two stages: the project is marked modified during
    // the call, while the object itself goes later, once pending events have run. Code that calls
    // setText() must not count on the box surviving the return to the event loop.
    void emptyTextDeletesTheBox()
    {
        Bench b;
        QPointer<CCircuitEditorTextBox> box = b.canvas->addTextBox(QRectF(0, 0, 100, 50));
        QSignalSpy modified(b.canvas.get(), SIGNAL(projectPartModified()));
        box->setText(QString());
        QCOMPARE(modified.count(), 1); // at once, not queued
        Bench::settle();
        QVERIFY(!box);
        QCOMPARE(b.canvas->textBoxCount(), 0);
    }

    // A side below 21 is raised to 21 on its own: 5 x 300 becomes 21 x 300, and the position
    // stays.
    void rectangleHasMinimumSides()
    {
        Bench b;
        CCircuitEditorTextBox* box = b.canvas->addTextBox(QRectF(7, 8, 5, 300));
        QCOMPARE(box->rect(), QRectF(7, 8, 21, 300));
        // The text wraps at the full width of the box, so the document width has to follow the
        // raised side and not the 5 that was asked for.
        QCOMPARE(box->document()->textWidth(), 21.0);
        box->setRect(QRectF(0, 0, 100, 60));
        // Dragging the grip far to the top left stops at 21 x 21.
        const QPointF grip = box->mapToScene(QPointF(97, 57));
        // The grip is pressed 3 units inside the corner of the 100 x 60 box. That offset is kept
        // while dragging: the pointer goes to (127, 67) and the corner to (130, 70), so the corner
        // does not jump to the pointer.
        sendMouse(box, QEvent::GraphicsSceneMousePress, grip);
        sendMouse(box, QEvent::GraphicsSceneMouseMove, grip + QPointF(30, 10));
        QCOMPARE(box->rect(), QRectF(0, 0, 130, 70));
        sendMouse(box, QEvent::GraphicsSceneMouseMove, grip - QPointF(500, 500));
        sendMouse(box, QEvent::GraphicsSceneMouseRelease, grip - QPointF(500, 500));
        QCOMPARE(box->rect(), QRectF(0, 0, 21, 21));
        // The top left corner stays put even when the pointer is dragged far past it.
        QCOMPARE(box->pos(), QPointF(0, 0));
    }

    // An arrow key moves a selected box by 10 units, with Control by 1; an unselected box ignores
    // the key.
    void arrowKeys_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QPointF>("moved");
        QTest::newRow("grid step") << true << int(Qt::NoModifier) << QPointF(10, 0);
        QTest::newRow("control: one unit") << true << int(Qt::ControlModifier) << QPointF(1, 0);
        QTest::newRow("unselected") << false << int(Qt::NoModifier) << QPointF(0, 0);
    }
    void arrowKeys()
    {
        QFETCH(bool, selected);
        QFETCH(int, modifiers);
        QFETCH(QPointF, moved);
        Bench b;
        CCircuitEditorTextBox* box = b.canvas->addTextBox(QRectF(50, 50, 40, 40));
        box->setText(QStringLiteral("x"));
        box->setSelected(selected);
        sendKey(box, Qt::Key_Right, Qt::KeyboardModifiers(modifiers));
        // The box starts at (50, 50), so the plain step to the right ends at (60, 50).
        QCOMPARE(box->pos(), QPointF(50, 50) + moved);
    }

    void colourSubmenu()
    {
        QVariantMap border;
        border[QStringLiteral("Red")] = QStringLiteral("#ff0000");
        border[QStringLiteral("Default")] = QStringLiteral("#00ff00");
        // The table is set before the box is made, and the box then shows the "Default" entry of
        // its kind. "Fill" is not in the table, so the fill colour stays invalid.
        TextBoxColors::setTable({{QStringLiteral("Border"), border}});
        Bench b;
        CCircuitEditorTextBox* box = b.canvas->addTextBox(QRectF(0, 0, 40, 40));
        QCOMPARE(box->borderColor(), QColor(0, 255, 0));
        QVERIFY(!box->fillColor().isValid());

        QMenu menu;
        createColorOptionsMenu(&menu, QStringLiteral("Border"), border, box, SLOT(setBorderColor(QColor)));
        // A kind without colours adds no submenu, which is why the menu ends up with one action
        // after two calls.
        createColorOptionsMenu(&menu, QStringLiteral("Fill"), QVariantMap(), box, SLOT(setFillColor(QColor)));
        QCOMPARE(menu.actions().size(), 1);
        QMenu* sub = menu.actions().first()->menu();
        QVERIFY(sub);
        QCOMPARE(sub->title(), QStringLiteral("Border"));
        QStringList labels;
        for (QAction* a : sub->actions())
            labels << a->text();
        // QVariantMap is ordered by key, so "Default" stands before "Red" although "Red" was put
        // in first.
        QCOMPARE(labels, QStringList({"Default", "Red"}));
        const QImage swatch = sub->actions().at(1)->icon().pixmap(64, 64).toImage();
        QCOMPARE(swatch.size(), QSize(64, 64));
        QCOMPARE(swatch.pixelColor(10, 10), QColor(255, 0, 0));
        // Triggering the entry calls the slot given by name, with the colour of that entry: the
        // border goes from green to red.
        sub->actions().at(1)->trigger();
        QCOMPARE(box->borderColor(), QColor(255, 0, 0));
    }

    // The table holds just "Fill", so the context menu has that one colour submenu between the
    // edit and delete entries and no "Border".
    void contextMenuOffersConfiguredKinds()
    {
        QVariantMap fill;
        fill[QStringLiteral("Default")] = QStringLiteral("white");
        fill[QStringLiteral("Yellow")] = QStringLiteral("yellow");
        TextBoxColors::setTable({{QStringLiteral("Fill"), fill}});
        Bench b;
        CCircuitEditorTextBox* box = b.canvas->addTextBox(QRectF(0, 0, 40, 40));
        box->setText(QStringLiteral("x"));
        BoxTestSupport::Responder answers;
        QStringList entries;
        // The answer runs while the menu is open: it notes the top level entries, then returns the
        // action to be chosen. "Yellow" is not among those entries; it sits in the "Fill" submenu.
        answers.menus << [&](QMenu* m) {
            for (QAction* a : m->actions())
                entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
            return BoxTestSupport::entry(m, QStringLiteral("Yellow"));
        };
        QGraphicsSceneContextMenuEvent e(QEvent::GraphicsSceneContextMenu);
        b.canvas->scene()->sendEvent(box, &e);
        QCOMPARE(entries, QStringList({"Edit Text", "-", "Fill", "-", "Delete"}));
        QCOMPARE(box->fillColor(), QColor(Qt::yellow));
    }

    // The box reports the size in points as it was given, but its text is laid out with the same
    // number in pixels: 12 points become 12 pixels.
    void defaultFontIsHeldInPixels()
    {
        Bench b;
        CCircuitEditorTextBox* box = b.canvas->addTextBox(QRectF(0, 0, 40, 40));
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSize(12);
        box->setDefaultFont(f);
        QCOMPARE(box->defaultFont().pointSize(), 12);
        box->setText(QStringLiteral("x"));
        QTextCursor c(box->document());
        // A cursor's charFormat() is that of the character before it, so position 1 reads the "x".
        c.setPosition(1);
        QCOMPARE(c.charFormat().font().pixelSize(), 12);
    }

    // Colour changes, text edits and deletion by the user mark the project modified.
    void userChangesMarkModified_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("border colour") << "border";
        QTest::newRow("text colour") << "text";
        QTest::newRow("delete key") << "delete";
        QTest::newRow("edited text") << "edit";
    }
    void userChangesMarkModified()
    {
        QFETCH(QString, change);
        Bench b;
        QPointer<CCircuitEditorTextBox> box = b.canvas->addTextBox(QRectF(0, 0, 40, 40));
        box->setText(QStringLiteral("x"));
        // The text set above marks the project too, so its pending work is run off before the spy
        // starts to count.
        Bench::settle();
        QSignalSpy modified(b.canvas.get(), SIGNAL(projectPartModified()));
        BoxTestSupport::Responder answers;
        if (change == "border") {
            box->setBorderColor(Qt::blue);
        } else if (change == "text") {
            box->setTextColor(Qt::blue);
        } else if (change == "delete") {
            box->setSelected(true);
            sendKey(box, Qt::Key_Delete);
        } else {
            // The answer edits in the open dialog and returns the result with which the dialog
            // closes.
            answers.dialogs << [](QDialog* d) {
                QTextEdit* edit = static_cast<CTextEditorDialog*>(d)->textEdit;
                edit->selectAll();
                edit->insertPlainText(QStringLiteral("yz"));
                return int(QDialog::Accepted);
            };
            box->editText();
        }
        // The deletion is finished in the event loop; without this the box would still exist at
        // the check below.
        Bench::settle();
        QVERIFY(modified.count() > 0);
        if (change == "delete")
            QVERIFY(!box);
        if (change == "edit")
            QCOMPARE(box->text(), QStringLiteral("yz"));
    }

    // The dialog works on the box's own document. Afterwards the groups must still be written as
    // groups, and the size chosen in the dialog must be the default font of the box.
    void editTextKeepsSymbolsAndTakesTheDialogFont()
    {
        Bench b;
        CCircuitEditorTextBox* box = b.canvas->addTextBox(QRectF(0, 0, 200, 40));
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSize(10);
        box->setDefaultFont(f);
        box->setText(QStringLiteral("a{|W|}b{|?|}c"));
        BoxTestSupport::Responder answers;
        QString shown;
        bool sameDocument = false;
        answers.dialogs << [&](QDialog* d) {
            CTextEditorDialog* dialog = static_cast<CTextEditorDialog*>(d);
            // The dialog shows the box's own document, rebuilt with its groups.
            shown = ::symbols(dialog->textDocument());
            sameDocument = dialog->textDocument() == box->document();
            dialog->fontSize->setValue(14);
            // The font is taken over even when the dialog is rejected: the checks below expect 14
            // after this result.
            return int(QDialog::Rejected);
        };
        box->editText();
        QVERIFY(sameDocument);
        QCOMPARE(shown, QStringLiteral("W"));
        QCOMPARE(box->text(), QStringLiteral("a{|W|}b{|?|}c"));
        QCOMPARE(box->defaultFont().pointSize(), 14);
        QCOMPARE(box->font().pixelSize(), 14);
    }

    void editedBoxGrowsToItsText_data()
    {
        QTest::addColumn<QSizeF>("given");
        QTest::addColumn<bool>("grows");
        // A size of 0 x 0 is raised to the smallest box, 21 x 21, which is too narrow for the
        // text, so accepting the dialog has to widen it.
        QTest::newRow("new box at the smallest size") << QSizeF(0, 0) << true;
        QTest::newRow("box wider than the text") << QSizeF(400, 200) << false;
    }

    void editedBoxGrowsToItsText()
    {
        QFETCH(QSizeF, given);
        QFETCH(bool, grows);
        Bench b;
        CCircuitEditorTextBox* box = b.canvas->addTextBox(QRectF(QPointF(10, 20), given));
        BoxTestSupport::Responder answers;
        answers.dialogs << [](QDialog* d) {
            static_cast<CTextEditorDialog*>(d)->textEdit->setPlainText(QStringLiteral("Design notes"));
            return int(QDialog::Accepted);
        };
        box->editText();
        QCOMPARE(box->text(), QStringLiteral("Design notes"));
        // Growth goes to the right and downwards; the place where the user put the box does not
        // change.
        QCOMPARE(box->rect().topLeft(), QPointF(10, 20));
        // the text fits on one line, not broken inside its words
        const QFontMetricsF metrics(box->document()->defaultFont());
        QVERIFY2(metrics.horizontalAdvance(QStringLiteral("Design notes")) <= box->rect().width(),
                 qPrintable(QStringLiteral("box %1 wide").arg(box->rect().width())));
        QVERIFY(metrics.height() <= box->rect().height());
        // A box that has room enough is not shrunk to the text: 400 x 200 stays as it is.
        if (!grows)
            QCOMPARE(box->rect().size(), given);
    }

    // Accepting an emptied dialog ends like setText() with an empty string: the box is gone after
    // the event loop has run.
    void editedToNothingDeletesTheBox()
    {
        Bench b;
        QPointer<CCircuitEditorTextBox> box = b.canvas->addTextBox(QRectF(0, 0, 40, 40));
        box->setText(QStringLiteral("abc"));
        BoxTestSupport::Responder answers;
        answers.dialogs << [](QDialog* d) {
            static_cast<CTextEditorDialog*>(d)->textEdit->clear();
            return int(QDialog::Accepted);
        };
        box->editText();
        Bench::settle();
        QVERIFY(!box);
    }

    void registryAndLayer()
    {
        Bench b;
        CCircuitEditorTextBox* box = b.canvas->addTextBox(QRectF(0, 0, 40, 40));
        // Adding a box that the canvas already holds changes nothing; it is not counted twice.
        b.canvas->addTextBox(box);
        QCOMPARE(b.canvas->textBoxCount(), 1);
        QCOMPARE(box->parent(), b.canvas.get());
        b.canvas->setTextBoxLayerVisible(false);
        QVERIFY(!box->isVisible());
        // The hidden layer also applies to boxes added later, not just to those present when it
        // was switched off.
        CCircuitEditorTextBox* hidden = b.canvas->addTextBox(QRectF(50, 0, 40, 40));
        QVERIFY(!hidden->isVisible());
        b.canvas->removeTextBox(hidden);
        QCOMPARE(b.canvas->textBoxCount(), 1);
        QVERIFY(!hidden->scene());
        // A removed box has left both the count and the scene, and the test deletes it itself.
        delete hidden;
        // Clearing the canvas takes the text boxes with it.
        b.canvas->clearEditor();
        QCOMPARE(b.canvas->textBoxCount(), 0);
    }
};

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// below, after the class.
QTEST_MAIN(TestTextBox)
#include "tst_textbox.moc"
