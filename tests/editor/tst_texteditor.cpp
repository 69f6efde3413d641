// The text editor dialog of the text boxes and its symbol table.
#include "CTextEditorDialog.h"
#include "SymbolWidget.h"
#include "TextBoxMarkup.h"

#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QTextBlock>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

namespace
{
// The size is set in pixels, so a format made here has no point size. Tests that read a point size
// later see one that the dialog set.
QTextCharFormat normal()
{
    QTextCharFormat f;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    f.setFont(font);
    return f;
}

// Family of each character: "S" for the Symbol family, "." for others, "|" for a break.
QString families(const QTextDocument* doc, const QString& other)
{
    // One letter stands for one document character, so an index in the result equals a document
    // position. The family passed as the second argument gives ".", a family that is neither this
    // nor Symbol gives "?".
    QString s;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        // The separator between two blocks belongs to no fragment, so it is added by hand before
        // each block but the first.
        if (b != doc->begin())
            s += '|';
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QString fam = f.charFormat().fontFamily();
            s += QString(f.length(), fam == QLatin1String("Symbol") ? 'S' : fam == other ? '.' : '?');
        }
    }
    return s;
}
} // namespace

// The tests fill a QTextDocument, hand it to the dialog and work the dialog's widgets from code.
// The results are read from the same document, which the dialog changes in place, so the document
// is declared before the dialog and outlives it.
class TestTextEditor : public QObject
{
    Q_OBJECT

private slots:
    void familyWalkSkipsSymbolGroups()
    {
        QTextDocument doc;
        // Seen by character: a, b, the three of group W, c, the break, the three each of groups a
        // and b, d. After the change of family that must read "..", "?S?", ".", "|", "?S?", "?S?",
        // ".".
        TextBoxMarkup::read(&doc, QStringLiteral("ab{|W|}c{|?|}{|a|}{|b|}d"), normal(), 10);
        CTextEditorDialog dialog;
        dialog.setTextDocument(&doc);
        // Picks the first installed family that differs from the document's, since choosing the
        // same one would change nothing. With no other font installed the check after the loop
        // fails.
        for (int i = 0; i < dialog.fontComboBox->count(); ++i)
            if (dialog.fontComboBox->itemText(i) != QLatin1String("DejaVu Sans")) {
                dialog.fontComboBox->setCurrentIndex(i);
                break;
            }
        const QString fam = dialog.fontComboBox->currentFont().family();
        QVERIFY(fam != QLatin1String("DejaVu Sans"));
        // Each group (marker, symbol, closing character) keeps its formats.
        QCOMPARE(families(&doc, fam), QStringLiteral("..?S?.|?S??S?."));
    }

    // Unlike the family, the size also applies to the characters of a symbol group.
    void sizeAppliesToEverything()
    {
        QTextDocument doc;
        TextBoxMarkup::read(&doc, QStringLiteral("ab{|W|}c"), normal(), 10);
        CTextEditorDialog dialog;
        dialog.setTextDocument(&doc);
        dialog.fontSize->setValue(20);
        // A cursor reads the format of the character before it, hence the start at 1. "ab", the
        // group and "c" are 6 characters and characterCount() adds the last separator, so
        // positions 1 to 6 cover them all.
        for (int pos = 1; pos < doc.characterCount(); ++pos) {
            QTextCursor c(&doc);
            c.setPosition(pos);
            QCOMPARE(c.charFormat().fontPointSize(), 20.0);
        }
        const QTextCursor selection = dialog.textEdit->textCursor();
        QCOMPARE(selection.selectionStart(), 0);
        // The whole text is left selected, here from 0 to 6.
        QCOMPARE(selection.selectionEnd(), doc.characterCount() - 1);
    }

    // A size outside 4 to 72 is moved to the nearer end, and the dialog's default font then
    // reports that value, not the one given.
    void defaultFontKeepsSizeInRange_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("shown");
        QTest::newRow("inside") << 12 << 12;
        QTest::newRow("too small") << 2 << 4;
        QTest::newRow("too large") << 90 << 72;
    }
    void defaultFontKeepsSizeInRange()
    {
        QFETCH(int, given);
        QFETCH(int, shown);
        CTextEditorDialog dialog;
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSize(given);
        dialog.setDefaultFont(f);
        QCOMPARE(dialog.fontSize->value(), shown);
        QCOMPARE(dialog.defaultFont().pointSize(), shown);
        // Compared with the combo box and not with the name asked for, so the check does not
        // depend on that font being installed.
        QCOMPARE(dialog.defaultFont().family(), dialog.fontComboBox->currentFont().family());
    }

    void doubleClickedSymbolInsertsAGroup()
    {
        QTextDocument doc;
        TextBoxMarkup::read(&doc, QStringLiteral("abcd"), normal(), 10);
        CTextEditorDialog dialog;
        dialog.setTextDocument(&doc);
        QTextCursor c(&doc);
        c.setPosition(2);
        // The editor accepts this cursor because it shows the same document; the cursor stands
        // between "b" and "c", where the group must go.
        dialog.textEdit->setTextCursor(c);
        emit dialog.symbolWidget->symbolDoubleClicked(QLatin1Char('W'));
        QCOMPARE(TextBoxMarkup::write(&doc), QStringLiteral("ab{|W|}cd"));
        // A pixel-sized format gives the symbol 12 points.
        QTextCursor s(&doc);
        // The marker is now at 2, the symbol at 3 and the closing character at 4, so position 4
        // reads the symbol.
        s.setPosition(4);
        QCOMPARE(s.charFormat().fontFamily(), QStringLiteral("Symbol"));
        QCOMPARE(s.charFormat().font().pointSize(), 12);
    }

    void scriptButtonsFollowTheCursor()
    {
        QTextDocument doc;
        QTextCursor c(&doc);
        c.insertText(QStringLiteral("ab"));
        QTextCharFormat sup;
        sup.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        c.insertText(QStringLiteral("cd"), sup);
        CTextEditorDialog dialog;
        dialog.setTextDocument(&doc);
        QTextCursor at(&doc);
        at.setPosition(4);
        dialog.textEdit->setTextCursor(at);
        QVERIFY(dialog.superScriptButton->isChecked());
        at.setPosition(1);
        // The cursor is a copy: moving it has no effect on the editor, or on the buttons, until it
        // is set again.
        dialog.textEdit->setTextCursor(at);
        QVERIFY(dialog.normalScriptButton->isChecked());
        QVERIFY(!dialog.superScriptButton->isChecked());
        // Checking "Sub" with a selection gives the selection subscript.
        at.setPosition(0);
        at.setPosition(2, QTextCursor::KeepAnchor);
        dialog.textEdit->setTextCursor(at);
        // setChecked() emits toggled() but not clicked(), so the dialog has to react to the change
        // of state.
        dialog.subScriptButton->setChecked(true);
        QTextCursor probe(&doc);
        probe.setPosition(1);
        QCOMPARE(probe.charFormat().verticalAlignment(), QTextCharFormat::AlignSubScript);
    }

    // A script applied to a selection changes only the alignment: groups survive.
    void scriptKeepsSymbolGroups()
    {
        QTextDocument doc;
        TextBoxMarkup::read(&doc, QStringLiteral("a{|W|}b"), normal(), 10);
        CTextEditorDialog dialog;
        dialog.setTextDocument(&doc);
        dialog.superScriptButton->setChecked(true);
        // The group is still written as a group, so its marker survived the change of format.
        QCOMPARE(TextBoxMarkup::write(&doc), QStringLiteral("a{|W|}b"));
        QTextCursor s(&doc);
        // "a" is at 0, the marker at 1 and "W" at 2; position 3 reads "W".
        s.setPosition(3);
        QCOMPARE(s.charFormat().fontFamily(), QStringLiteral("Symbol"));
        QCOMPARE(s.charFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);
    }

    void form()
    {
        CTextEditorDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Text"));
        QCOMPARE(dialog.fontSize->minimum(), 4);
        QCOMPARE(dialog.fontSize->maximum(), 72);
        QCOMPARE(dialog.symbolWidget->size(), QSize(390, 80));
        QCOMPARE(dialog.buttonBox->buttons().size(), 1);
        // The buttons exclude one another, yet a new dialog starts with none of them checked.
        for (QToolButton* b : {dialog.superScriptButton, dialog.subScriptButton, dialog.normalScriptButton})
            QVERIFY(b->isCheckable() && b->autoExclusive() && !b->isChecked());
    }

    void symbolTable()
    {
        SymbolWidget w;
        QTableWidget* t = w.table();
        QCOMPARE(t->rowCount(), 2);
        QCOMPARE(t->columnCount(), 13);
        QString letters;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 13; ++c)
                letters += t->item(r, c)->text();
        // The 26 cells run row by row. There is no "v": "W" stands in its place, at index 21,
        // which is row 1, column 8 (21 - 13).
        QCOMPARE(letters, QStringLiteral("abcdefghijklmnopqrstuWwxyz"));
        // The cells are not editable, so a double click cannot open a cell editor.
        QCOMPARE(t->item(0, 0)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        QCOMPARE(t->font().family(), QStringLiteral("Symbol"));
        QCOMPARE(t->font().pointSize(), 20);

        QSignalSpy current(&w, SIGNAL(currentSymbolChanged(QChar,QChar)));
        QSignalSpy doubled(&w, SIGNAL(symbolDoubleClicked(QChar)));
        w.setCurrentSymbol(QLatin1Char('b'));
        // Setting the symbol from code sends no signal; moving the table's current cell does.
        QCOMPARE(current.count(), 0);
        t->setCurrentCell(1, 8);
        QCOMPARE(current.count(), 1);
        QCOMPARE(current.first().at(0).value<QChar>(), QLatin1Char('W'));
        // The second argument is the previous symbol. The "b" set from code does not show up
        // there: it is a null character.
        QCOMPARE(current.first().at(1).value<QChar>(), QChar(0));
        emit t->itemDoubleClicked(t->item(0, 1));
        QCOMPARE(doubled.first().at(0).value<QChar>(), QLatin1Char('b'));
    }

    void cellsFillTheViewport()
    {
        SymbolWidget w;
        QTableWidget* t = w.table();
        const int frame = 2 * t->frameWidth();
        // The frame is added on both sides so that the viewport is exactly 389 wide. 389 / 13
        // gives 29 with 12 left over, and the last column takes the rest: 29 + 12 = 41.
        w.resize(389 + frame, 80);
        w.show();
        // The sizes are read once the window is really shown, when the layout has been done.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(t->viewport()->width(), 389);
        for (int c = 0; c < 12; ++c)
            QCOMPARE(t->columnWidth(c), 29);
        QCOMPARE(t->columnWidth(12), 41);
        const int h = t->viewport()->height();
        QCOMPARE(t->rowHeight(0) + t->rowHeight(1), h);
    }
};

QTEST_MAIN(TestTextEditor)
#include "tst_texteditor.moc"
