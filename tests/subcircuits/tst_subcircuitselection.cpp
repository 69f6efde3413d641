// The subcircuit selection dialog: which files of a folder it lists, under which
// names, and which path each way of choosing gives.
#include "CSubCircuitSelectionDialog.h"

#include <TestSupport.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Checks the dialog against real files in one temporary folder that initTestCase fills before the
// other tests run. The tests build their own dialogs, point them at the folder with
// setParentDirectory, and reach the list and the buttons through the static helpers. These find
// child widgets by object name, so "filesList" and "buttonBox" must keep those names in the
// dialog. The folder and its empty subfolder are shared, so a test that adds a file has to remove
// it again.
class TestSubCircuitSelection : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_empty;

    static QListView* list(CSubCircuitSelectionDialog& d) { return d.findChild<QListView*>("filesList"); }
    static QPushButton* button(CSubCircuitSelectionDialog& d, QDialogButtonBox::StandardButton which)
    {
        return d.findChild<QDialogButtonBox*>("buttonBox")->button(which);
    }
    static QStringList rows(CSubCircuitSelectionDialog& d)
    {
        QStringList texts;
        QAbstractItemModel* model = list(d)->model();
        for (int i = 0; i < model->rowCount(); ++i)
            texts << model->index(i, 0).data().toString();
        return texts;
    }
    // An exact match is needed because the default flags also accept a prefix. Without a match the
    // result is an invalid index, not an error.
    static QModelIndex row(CSubCircuitSelectionDialog& d, const QString& text)
    {
        QAbstractItemModel* model = list(d)->model();
        const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
        return found.value(0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Four of the six names should be listed; notes.txt and the hidden file should not.
        for (const char* name : {"b.subckt", "A.subckt", "notes.txt", "x.y.subckt", "C.SUBCKT", ".hidden.subckt"})
            ZefTest::writeFile(m_dir.path(), name, "<SubCircuit/>");
        // A folder with the right suffix shows that the suffix alone does not earn a row.
        QVERIFY(QDir(m_dir.path()).mkdir("folder.subckt"));
        m_empty = m_dir.filePath("empty");
        QVERIFY(QDir().mkdir(m_empty));
    }

    void form()
    {
        CSubCircuitSelectionDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("CSubCircuitSelectionDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("SubCircuit selection"));
        QCOMPARE(dialog.size(), QSize(580, 357));
        QVERIFY(dialog.isModal());
        // An edit trigger could make a double-click open an editor on the row instead of choosing
        // it.
        QCOMPARE(list(dialog)->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(rows(dialog).isEmpty());
        QVERIFY(!button(dialog, QDialogButtonBox::Ok)->isEnabled());
    }

    // Rows are the files' names less ".subckt" of any case; each row gives back the
    // path of its own file.
    void okGivesTheRowsFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("file");
        QTest::newRow("A") << "A" << "A.subckt";
        // Only the last suffix goes: cutting at the first dot would give "x".
        QTest::newRow("further dot") << "x.y" << "x.y.subckt";
        // The path cannot be rebuilt as row text plus ".subckt", which would give "C.subckt".
        QTest::newRow("upper-case suffix") << "C" << "C.SUBCKT";
    }
    void okGivesTheRowsFile()
    {
        QFETCH(QString, text);
        QFETCH(QString, file);
        CSubCircuitSelectionDialog dialog;
        dialog.setParentDirectory(m_dir.path());
        QCOMPARE(dialog.parentDirectory(), m_dir.path());
        // The order ignores case; a case-sensitive sort would give A, C, b, x.y. The extra
        // parentheses keep the macro from splitting the list at its commas.
        QCOMPARE(rows(dialog), (QStringList{"A", "b", "C", "x.y"}));
        dialog.show();
        list(dialog)->setCurrentIndex(row(dialog, text));
        QVERIFY(button(dialog, QDialogButtonBox::Ok)->isEnabled());
        button(dialog, QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.fileName(), m_dir.path() + "/" + file);
    }

    void doubleClickTakesTheRow()
    {
        CSubCircuitSelectionDialog dialog;
        dialog.setParentDirectory(m_dir.path());
        dialog.show();
        // The row's rectangle is used as a click position, so the window has to be shown and laid
        // out first.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QWidget* viewport = list(dialog)->viewport();
        const QPoint at = list(dialog)->visualRect(row(dialog, "b")).center();
        // The view accepts a double-click only on the index it last saw pressed, so a plain click
        // goes first. visualRect is in viewport coordinates, hence the viewport as target.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.fileName(), m_dir.path() + "/b.subckt");
    }

    // No row, no choice: OK stays disabled and an accept does nothing; Cancel
    // rejects and leaves the name empty.
    void noChoiceWithoutARow()
    {
        CSubCircuitSelectionDialog dialog;
        dialog.setParentDirectory(m_dir.path());
        // The list was just filled, so this shows that a missing folder clears the old rows.
        dialog.setParentDirectory(m_dir.filePath("missing"));
        QVERIFY(rows(dialog).isEmpty());
        dialog.setParentDirectory(m_empty);
        QVERIFY(rows(dialog).isEmpty());
        dialog.show();
        QVERIFY(!button(dialog, QDialogButtonBox::Ok)->isEnabled());
        // Called by name because a click on the disabled OK button would never reach accept.
        QMetaObject::invokeMethod(&dialog, "accept");
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.fileName().isEmpty());
        button(dialog, QDialogButtonBox::Cancel)->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.fileName().isEmpty());
    }

    void laterDirectoryReplacesTheList()
    {
        CSubCircuitSelectionDialog dialog;
        dialog.setParentDirectory(m_dir.path());
        // Choosing a row first means the dialog must drop that choice with the old list: OK has to
        // be disabled below although the new list has a row.
        list(dialog)->setCurrentIndex(row(dialog, "A"));
        ZefTest::writeFile(m_empty, "only.subckt", "<SubCircuit/>");
        dialog.setParentDirectory(m_empty);
        QCOMPARE(rows(dialog), QStringList{"only"});
        QVERIFY(!button(dialog, QDialogButtonBox::Ok)->isEnabled());
        // Leaves the shared folder empty again, as noChoiceWithoutARow expects it.
        QVERIFY(QFile::remove(m_empty + "/only.subckt"));
    }
};

QTEST_MAIN(TestSubCircuitSelection)
#include "tst_subcircuitselection.moc"
