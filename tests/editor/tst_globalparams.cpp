// Global parameters from the canvas: the add, edit/remove and insert dialogs, and the
// global-parameter boxes that follow their parameter.
#include "BoxTestSupport.h"
#include "EditorFixture.h"

#include "CCircuitEditorGlobaParamTextBox.h"
#include "GlobalVariableDialogForms.h"

#include <QAbstractItemModel>
#include <QDialogButtonBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTreeView>
#include <QTreeWidget>

using namespace EditorFixture;

namespace
{
// Walks the indexes from 0 up, so the list keeps the circuit's own order. Tests compare it whole,
// which pins names, count and order at once: {"a", "gain"} holds only if the new variable stands
// after "a".
QStringList globalNames(ICircuit* c)
{
    QStringList names;
    for (int i = 0; i < c->globalVariableCount(); ++i)
        names << c->globalVariableName(i);
    return names;
}

// Finds the list by its object name in the form. findChild gives null when no child has that name
// and type, and the callers use the result unchecked, so a renamed widget needs this string
// changed with it.
QTreeView* listOf(QDialog* d)
{
    return d->findChild<QTreeView*>(QStringLiteral("lstGlobalVariables"));
}

// Selects the given rows of the dialog's list.
void selectRows(QDialog* d, const QList<int>& rows)
{
    // The Select flag adds to what is already selected, so the rows of the loop add up instead of
    // replacing each other. An empty row list leaves the selection as the dialog set it up.
    QTreeView* list = listOf(d);
    for (int row : rows)
        list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select);
}

// Calls the slot by name through the meta-object, as a menu or toolbar would without a
// compile-time link. A misspelt or renamed slot still compiles and shows up as a failed
// invokeMethod at run time.
void invoke(CCircuitEditor* canvas, const char* slot)
{
    QVERIFY(QMetaObject::invokeMethod(canvas, slot));
}

// Answers the insert dialog with the given rows selected and accepted. The answer is queued before
// the slot is invoked because the dialog runs inside that call, and the rows are selected before
// Accepted is returned, so the slot reads them as the user's choice.
void insertBoxes(CCircuitEditor* canvas, const QList<int>& rows, const QPointF& at)
{
    BoxTestSupport::Responder answers;
    answers.dialogs << [rows](QDialog* d) {
        selectRows(d, rows);
        return int(QDialog::Accepted);
    };
    QVERIFY(QMetaObject::invokeMethod(canvas, "on_insertGlobalVarTextBox", Q_ARG(QPointF, at)));
}
} // namespace

// Each test builds its own Bench, so no variable or box carries over from one to the next. A test
// queues a callback that plays the user inside the dialog, invokes the editor's slot by name, and
// then checks the circuit, the boxes and the projectPartModified reports. A slot ending in _data
// supplies the rows for the test of the same name.
class TestGlobalParams : public QObject
{
    Q_OBJECT

private slots:
    // The column "kind" holds the object name of the radio button to check. The names expected
    // start with "a" in each row, because the test adds that variable before the dialog opens; the
    // last row collides with it.
    void addDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("message");
        QTest::newRow("real") << "gain" << "rbReal" << QStringList({"a", "gain"}) << false;
        QTest::newRow("integer") << "n" << "rbInteger" << QStringList({"a", "n"}) << false;
        QTest::newRow("string") << "path" << "rbString" << QStringList({"a", "path"}) << false;
        QTest::newRow("blanks cannot be typed") << " b c" << "rbReal" << QStringList({"a", "bc"}) << false;
        QTest::newRow("empty name refused") << "" << "rbReal" << QStringList({"a"}) << true;
        QTest::newRow("existing name refused") << "a" << "rbInteger" << QStringList({"a"}) << true;
    }
    // Types a name and picks a kind as a user would, accepts, and checks what reached the circuit.
    // A refused name must leave the circuit as it was, with one message and no modified report.
    void addDialog()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kind);
        QFETCH(QStringList, names);
        QFETCH(bool, message);
        Bench b;
        ICircuit* c = b.circuit();
        c->addGlobalVariable(QStringLiteral("a"), 1, true);
        BoxTestSupport::Responder answers;
        // Noted inside the callback and verified after the slot has returned: the dialog can be
        // reached only while it runs, and QVERIFY cannot stand in a lambda that returns int, since
        // it returns without a value.
        bool realAtStart = false;
        answers.dialogs << [&](QDialog* d) {
            realAtStart = d->findChild<QRadioButton*>(QStringLiteral("rbReal"))->isChecked();
            // Key clicks pass through the line edit's own input handling, where setText would go
            // past a validator. That is what turns " b c" into "bc" in the row for blanks.
            QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("txtVariableName")), typed);
            d->findChild<QRadioButton*>(kind)->setChecked(true);
            return int(QDialog::Accepted);
        };
        // Made after "a" was added, so only what the dialog does is counted.
        QSignalSpy modified(b.canvas.get(), SIGNAL(projectPartModified()));
        invoke(b.canvas.get(), "on_addGlobalVariable");
        QVERIFY(realAtStart);
        QCOMPARE(globalNames(c), names);
        QCOMPARE(answers.messages.size(), message ? 1 : 0);
        QCOMPARE(modified.count() > 0, !message);
        // A refused name leaves no variable at index 1, so the kind checks below have nothing to
        // ask about.
        if (message)
            return;
        // The string kind is asked through a separate interface of the container object. An
        // integer is the variable that is neither: for rbInteger both comparisons expect false.
        auto* strings = qobject_cast<ICircuitStringGlobalVariableSupport*>(c->containerObject());
        QCOMPARE(strings->globalVariableIsString(1), kind == "rbString");
        QCOMPARE(c->globalVariableIsReal(1), kind == "rbReal");
    }

    // Checks how the dialog presents the variables: one row each in the circuit's order, with the
    // name in column 0 and the kind in column 1.
    void editDialogLists()
    {
        Bench b;
        ICircuit* c = b.circuit();
        c->addGlobalVariable(QStringLiteral("x"), 1, true);
        c->addGlobalVariable(QStringLiteral("n"), 2, false);
        qobject_cast<ICircuitStringGlobalVariableSupport*>(c->containerObject())
            ->addStringGlobalVariable(QStringLiteral("s"), QStringLiteral("t"));
        BoxTestSupport::Responder answers;
        QStringList cells;
        QString okText, cancelText;
        bool saveIsDefault = false;
        answers.dialogs << [&](QDialog* d) {
            QAbstractItemModel* m = listOf(d)->model();
            for (int row = 0; row < m->rowCount(); ++row) {
                cells << m->index(row, 0).data().toString() + "/" + m->index(row, 1).data().toString();
                // The name has to be editable, because saving reads the edited names, and the kind
                // must not be selectable. A row that breaks either rule adds an extra cell, so the
                // comparison below fails and its output shows it.
                if (!(m->flags(m->index(row, 0)) & Qt::ItemIsEditable) || (m->flags(m->index(row, 1)) & Qt::ItemIsSelectable))
                    cells << QStringLiteral("bad flags");
            }
            QDialogButtonBox* box = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            okText = box->button(QDialogButtonBox::Ok)->text();
            cancelText = box->button(QDialogButtonBox::Cancel)->text();
            // The Cancel button carries the text "Save Changes" and is the default, so Enter keeps
            // the variables and does not remove the selected ones. Code that handles this dialog
            // must therefore read Rejected as "save", as saveChanges does.
            saveIsDefault = box->button(QDialogButtonBox::Cancel)->isDefault();
            return int(QDialog::Rejected);
        };
        invoke(b.canvas.get(), "on_removeGlobalVariable");
        QCOMPARE(cells, QStringList({"x/Real", "n/Integer", "s/String"}));
        QCOMPARE(okText, QStringLiteral("Remove Selected"));
        QCOMPARE(cancelText, QStringLiteral("Save Changes"));
        QVERIFY(saveIsDefault);
    }

    // The row "first two" guards the order of removal. If index 0 goes first, "b" slides to 0 and
    // "c" to 1, so removing index 1 next would take "c" and leave "b" instead of the expected "c".
    void removeSelected_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("first two") << QList<int>({0, 1}) << QStringList({"c"});
        QTest::newRow("last") << QList<int>({2}) << QStringList({"a", "b"});
        QTest::newRow("nothing selected") << QList<int>() << QStringList({"a", "b", "c"});
    }
    void removeSelected()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QStringList, left);
        Bench b;
        ICircuit* c = b.circuit();
        for (const char* n : {"a", "b", "c"})
            c->addGlobalVariable(QLatin1String(n), 1, true);
        BoxTestSupport::Responder answers;
        answers.dialogs << [&](QDialog* d) {
            selectRows(d, rows);
            return int(QDialog::Accepted);
        };
        QSignalSpy modified(b.canvas.get(), SIGNAL(projectPartModified()));
        invoke(b.canvas.get(), "on_removeGlobalVariable");
        QCOMPARE(globalNames(c), left);
        // Accepting with no row selected changes nothing, and so must not mark the project as
        // modified.
        QCOMPARE(modified.count() > 0, !rows.isEmpty());
    }

    // Edits the name in row 0, which is "a"; "b" is there to be collided with. Blanks are taken
    // out before the name is judged: "n e w" becomes "new", while three blanks leave nothing and
    // are refused.
    void saveChanges_data()
    {
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("message");
        QTest::newRow("blanks dropped") << "n e w" << QStringList({"new", "b"}) << false;
        QTest::newRow("blanks only refused") << "   " << QStringList({"a", "b"}) << true;
        QTest::newRow("taken name refused") << "b" << QStringList({"a", "b"}) << true;
        QTest::newRow("unchanged") << "a" << QStringList({"a", "b"}) << false;
    }
    void saveChanges()
    {
        QFETCH(QString, edited);
        QFETCH(QStringList, names);
        QFETCH(bool, message);
        Bench b;
        ICircuit* c = b.circuit();
        c->addGlobalVariable(QStringLiteral("a"), 1, true);
        c->addGlobalVariable(QStringLiteral("b"), 2, true);
        BoxTestSupport::Responder answers;
        answers.dialogs << [&](QDialog* d) {
            QAbstractItemModel* m = listOf(d)->model();
            // Writes the edited text into the model directly, without opening an editor in the
            // cell.
            m->setData(m->index(0, 0), edited);
            // Rejected is the "Save Changes" button, so this return value is the one that stores
            // the edit.
            return int(QDialog::Rejected);
        };
        QSignalSpy modified(b.canvas.get(), SIGNAL(projectPartModified()));
        invoke(b.canvas.get(), "on_removeGlobalVariable");
        QCOMPARE(globalNames(c), names);
        QCOMPARE(answers.messages.size(), message ? 1 : 0);
        // Only the row that ends in "new" is a real rename and gives one report. A refused name
        // and an unchanged one give none.
        QCOMPARE(modified.count(), names.first() == "new" ? 1 : 0);
    }

    void insertedBoxesStackDownwards()
    {
        Bench b;
        ICircuit* c = b.circuit();
        c->addGlobalVariable(QStringLiteral("R1"), QStringLiteral("100"), true);
        c->addGlobalVariable(QStringLiteral("C1"), QStringLiteral("1u"), true);
        QSignalSpy modified(b.canvas.get(), SIGNAL(projectPartModified()));
        insertBoxes(b.canvas.get(), {0, 1}, QPointF(13, 17));
        // One report for the whole insertion, not one for each box.
        QCOMPARE(modified.count(), 1);
        QCOMPARE(b.canvas->globalParamTextBoxCount(), 2);
        CCircuitEditorGlobaParamTextBox* first = b.canvas->globalParamTextBox(0);
        CCircuitEditorGlobaParamTextBox* second = b.canvas->globalParamTextBox(1);
        QCOMPARE(first->globalParameterName(), QStringLiteral("R1"));
        QCOMPARE(first->text(), QStringLiteral("R1 = 100"));
        QCOMPARE(first->pos(), QPointF(13, 17));
        // The second box starts 5 below the bottom edge of the first. Were the first box 20 high,
        // the second would stand at y = 17 + 20 + 5 = 42, with the same x.
        QCOMPARE(second->pos(), QPointF(13, 17 + first->rect().height() + 5.0));
        QCOMPARE(second->text(), QStringLiteral("C1 = 1u"));
        // Fitted to the text.
        const QRect t = QFontMetrics(first->font()).boundingRect(first->text());
        // The width is the text's width plus 15, but at least 21: a text 50 wide gives 65, and one
        // 4 wide gives 21 instead of 19.
        QCOMPARE(first->rect().width(), qMax(21.0, t.width() + 15.0));
        // Nothing selected: no box and no report.
        insertBoxes(b.canvas.get(), {}, QPointF());
        QCOMPARE(b.canvas->globalParamTextBoxCount(), 2);
        QCOMPARE(modified.count(), 1);
    }

    void insertDialogForm()
    {
        Bench b;
        b.circuit()->addGlobalVariable(QStringLiteral("R1"), QStringLiteral("100"), true);
        BoxTestSupport::Responder answers;
        QString title, label, label2, value;
        QStringList buttons;
        answers.dialogs << [&](QDialog* d) {
            title = d->windowTitle();
            label = d->findChild<QLabel*>(QStringLiteral("label"))->text();
            label2 = d->findChild<QLabel*>(QStringLiteral("label_2"))->text();
            for (QAbstractButton* button : d->findChild<QDialogButtonBox*>()->buttons())
                buttons << button->text();
            QAbstractItemModel* m = listOf(d)->model();
            // The value is held twice: in the display text of column 1, and under UserRole + 1 on
            // the name cell. Both have to agree, hence "100|100".
            value = m->index(0, 0).data(Qt::UserRole + 1).toString() + "|" + m->index(0, 1).data().toString();
            return int(QDialog::Rejected);
        };
        QVERIFY(QMetaObject::invokeMethod(b.canvas.get(), "on_insertGlobalVarTextBox", Q_ARG(QPointF, QPointF())));
        QCOMPARE(title, QStringLiteral("Insert global parameter text boxes"));
        QVERIFY(label.startsWith(QStringLiteral("Select one or more global parmaeters")));
        QVERIFY(label2.isEmpty());
        QCOMPARE(buttons, QStringList({"Insert"}));
        QCOMPARE(value, QStringLiteral("100|100"));
        QCOMPARE(b.canvas->globalParamTextBoxCount(), 0);
    }

    // Changes the value and then the name of the parameter, and expects the box to follow both
    // without being inserted again.
    void boxFollowsItsParameter()
    {
        Bench b;
        ICircuit* c = b.circuit();
        c->addGlobalVariable(QStringLiteral("R1"), QStringLiteral("100"), true);
        // This name begins with "R1" on purpose. A box that matched its parameter by prefix would
        // also react to R1x and show its value 7.
        c->addGlobalVariable(QStringLiteral("R1x"), QStringLiteral("5"), true);
        insertBoxes(b.canvas.get(), {0}, QPointF());
        CCircuitEditorGlobaParamTextBox* box = b.canvas->globalParamTextBox(0);
        QCOMPARE(box->text(), QStringLiteral("R1 = 100"));
        c->setGlobalVariable(QStringLiteral("R1"), QStringLiteral("220"));
        QCOMPARE(box->text(), QStringLiteral("R1 = 220"));
        c->setGlobalVariable(QStringLiteral("R1x"), QStringLiteral("7"));
        QCOMPARE(box->text(), QStringLiteral("R1 = 220"));
        auto* renames = qobject_cast<ICircuitGlobalVariableChangeNameSupport*>(c->containerObject());
        QVERIFY(renames->changeGlobalVariableName(0, QStringLiteral("R2")));
        QCOMPARE(box->text(), QStringLiteral("R2 = 220"));
        QCOMPARE(box->globalParameterName(), QStringLiteral("R2"));
    }

    // The text after a rename comes from the circuit, not from replacing the old name.
    void renameRebuildsFromTheCircuit()
    {
        Bench b;
        ICircuit* c = b.circuit();
        qobject_cast<ICircuitStringGlobalVariableSupport*>(c->containerObject())
            ->addStringGlobalVariable(QStringLiteral("f"), QStringLiteral("of.dat"));
        insertBoxes(b.canvas.get(), {0}, QPointF());
        CCircuitEditorGlobaParamTextBox* box = b.canvas->globalParamTextBox(0);
        QCOMPARE(box->text(), QStringLiteral("f = of.dat"));
        qobject_cast<ICircuitGlobalVariableChangeNameSupport*>(c->containerObject())
            ->changeGlobalVariableName(0, QStringLiteral("g"));
        // The old name also occurs in the value. Replacing "f" by "g" throughout "f = of.dat"
        // would give "g = og.dat", which this line would catch.
        QCOMPARE(box->text(), QStringLiteral("g = of.dat"));
    }

    // Removing a parameter does not take its boxes along: the box stays and keeps the last text it
    // showed.
    void removalLeavesBoxes()
    {
        Bench b;
        ICircuit* c = b.circuit();
        c->addGlobalVariable(QStringLiteral("R1"), QStringLiteral("100"), true);
        insertBoxes(b.canvas.get(), {0}, QPointF());
        c->removeGlobalVariable(QStringLiteral("R1"));
        QCOMPARE(b.canvas->globalParamTextBoxCount(), 1);
        QCOMPARE(b.canvas->globalParamTextBox(0)->text(), QStringLiteral("R1 = 100"));
    }

    void outputVariablesDialogMarksModified()
    {
        Bench b;
        BoxTestSupport::Responder answers;
        QStringList rows;
        QString header;
        answers.dialogs << [&](QDialog* d) {
            QTreeWidget* tree = d->findChild<QTreeWidget*>(QStringLiteral("nodeTree"));
            header = tree->headerItem()->text(0);
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                rows << tree->topLevelItem(i)->text(0) + (tree->topLevelItem(i)->childCount() ? "+" : "");
            return int(QDialog::Rejected);
        };
        QSignalSpy modified(b.canvas.get(), SIGNAL(projectPartModified()));
        invoke(b.canvas.get(), "on_editOutputVariables");
        // The report comes although the dialog was rejected: opening the output variables is
        // enough to mark the project as modified.
        QCOMPARE(modified.count(), 1);
        // The same text a QTreeWidget gives its first column when no header label is set.
        QCOMPARE(header, QStringLiteral("1"));
        QCOMPARE(rows.size(), 9);
        // The loop appends "+" to a category that has children, so the bare names here and below
        // also say that, with no element on the canvas, both categories are empty.
        QCOMPARE(rows.first(), QStringLiteral("Digital Nodes"));
        QCOMPARE(rows.last(), QStringLiteral("Electrical Power (AC)"));
    }
};

// The moc include below has to stay after the class, because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_MAIN(TestGlobalParams)
#include "tst_globalparams.moc"
