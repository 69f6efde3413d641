// The editor's dialog forms: names, titles, sizes, start values and ranges, and the
// button boxes that close their dialog.
#include "CMoveElementDialog.h"
#include "GlobalVariableDialogForms.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

namespace
{
// Builds on d the form that a data row names by its key. A key other than the first three gets the
// move form, so a mistyped one shows up only when forms() compares the object name. The ui object
// ends with its branch, and the tests find the widgets again through the dialog's children.
void setup(const QString& form, QDialog* d)
{
    if (form == QLatin1String("add")) {
        Ui_CAddGlobalVariableDialog ui;
        ui.setupUi(d);
    } else if (form == QLatin1String("remove")) {
        Ui_CRemoveGlobalVariableDialog ui;
        ui.setupUi(d);
    } else if (form == QLatin1String("outputs")) {
        Ui_CType23OutputVariablesDialog ui;
        ui.setupUi(d);
    } else {
        Ui_CMoveElementDialog ui;
        ui.setupUi(d);
    }
}
} // namespace

class TestDialogForms : public QObject
{
    Q_OBJECT

private slots:
    // The first column is the key for setup(), the others are what the finished dialog must show.
    // The children lists name layouts as well as widgets, and each list must hold buttonBox,
    // because forms() uses that one without a null check.
    void forms_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("children");
        QTest::newRow("add") << "add" << "CAddGlobalVariableDialog" << "Add Global Parameter" << QSize(400, 148)
                             << QStringList({"gridLayout", "label", "txtVariableName", "groupBox", "hboxLayout", "rbString",
                                             "rbInteger", "rbReal", "buttonBox"});
        QTest::newRow("remove") << "remove" << "CRemoveGlobalVariableDialog" << "Edit/Remove Gloable Parameters"
                                << QSize(400, 300)
                                << QStringList({"vboxLayout", "label", "label_2", "lstGlobalVariables", "buttonBox"});
        QTest::newRow("outputs") << "outputs" << "CType23OutputVariablesDialog" << "Circuit Output Variables"
                                 << QSize(459, 368) << QStringList({"vboxLayout", "nodeTree", "buttonBox"});
        QTest::newRow("move") << "move" << "CMoveElementDialog" << "Move Element" << QSize(249, 210)
                              << QStringList({"gridLayout", "label", "formLayout", "label_2", "txtXDistance", "label_3",
                                              "txtYDistance", "line", "buttonBox"});
    }
    void forms()
    {
        QFETCH(QString, form);
        QFETCH(QString, objectName);
        QFETCH(QString, title);
        QFETCH(QSize, size);
        QFETCH(QStringList, children);
        QDialog d;
        setup(form, &d);
        QCOMPARE(d.objectName(), objectName);
        QCOMPARE(d.windowTitle(), title);
        QCOMPARE(d.size(), size);
        // Looked up as QObject, since names such as gridLayout or vboxLayout belong to layouts and
        // a search for widgets would miss them.
        for (const QString& name : children)
            QVERIFY2(d.findChild<QObject*>(name), qPrintable(name));
        auto* box = d.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QCOMPARE(box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(box->orientation(), Qt::Horizontal);
        // OK accepts, Cancel rejects.
        QSignalSpy accepted(&d, &QDialog::accepted), rejected(&d, &QDialog::rejected);
        // Both buttons are clicked on the same dialog, and each signal must come exactly once. A
        // button connected twice, or to the wrong slot, would change one of the counts.
        box->button(QDialogButtonBox::Ok)->click();
        box->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(rejected.count(), 1);

        // A dialog that already has a name keeps it.
        QDialog named;
        // The name must be set before setup(), because the form may give its own name only to a
        // dialog whose name is still empty.
        named.setObjectName(QStringLiteral("mine"));
        setup(form, &named);
        QCOMPARE(named.objectName(), QStringLiteral("mine"));
    }

    void addStartsWithRealAndNoName()
    {
        QDialog d;
        Ui_CAddGlobalVariableDialog ui;
        ui.setupUi(&d);
        QVERIFY(ui.txtVariableName->text().isEmpty());
        QVERIFY(ui.rbReal->isChecked() && !ui.rbString->isChecked() && !ui.rbInteger->isChecked());
        // The buddy is what makes the mnemonic in "Variable &Name" work: Alt+N moves the focus to
        // the text field.
        QCOMPARE(ui.label->buddy(), static_cast<QWidget*>(ui.txtVariableName));
        QCOMPARE(ui.label->text(), QStringLiteral("Variable &Name"));
        // The tab order goes from the name to rbInteger, not to rbString.
        QCOMPARE(ui.txtVariableName->nextInFocusChain(), static_cast<QWidget*>(ui.rbInteger));
    }

    void removeListsManyRows()
    {
        QDialog d;
        Ui_CRemoveGlobalVariableDialog ui;
        ui.setupUi(&d);
        // MultiSelection toggles a row with each click, so several variables can be picked without
        // holding a key.
        QCOMPARE(ui.lstGlobalVariables->selectionMode(), QAbstractItemView::MultiSelection);
        QVERIFY(!ui.lstGlobalVariables->rootIsDecorated());
        QVERIFY(ui.label->wordWrap() && ui.label_2->wordWrap());
    }

    void outputTreeHasNineRows()
    {
        QDialog d;
        Ui_CType23OutputVariablesDialog ui;
        ui.setupUi(&d);
        QCOMPARE(ui.nodeTree->columnCount(), 1);
        QCOMPARE(ui.nodeTree->headerItem()->text(0), QStringLiteral("1"));
        QStringList rows;
        // The texts are gathered in tree order, so the single comparison below checks wording,
        // order and number of rows at once. The rows must have no children when the form is new.
        for (int i = 0; i < ui.nodeTree->topLevelItemCount(); ++i) {
            rows << ui.nodeTree->topLevelItem(i)->text(0);
            QCOMPARE(ui.nodeTree->topLevelItem(i)->childCount(), 0);
        }
        QCOMPARE(rows, QStringList({"Digital Nodes", "Electrical Nodes", "Electrical Nodes (AC)", "General Nodes",
                                    "General Nodes (AC)", "Temperature Nodes", "Power Nodes", "Electrical Power",
                                    "Electrical Power (AC)"}));
    }

    // The limit holds for both signs: X runs from -100 to 100 and Y from -400 to 400.
    void moveRanges_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("limit");
        QTest::newRow("X") << "txtXDistance" << 100;
        QTest::newRow("Y") << "txtYDistance" << 400;
    }
    void moveRanges()
    {
        QFETCH(QString, box);
        QFETCH(int, limit);
        // The dialog class is used here instead of the bare form, because xDistance() and
        // yDistance() are its own.
        CMoveElementDialog d;
        auto* spin = d.findChild<QSpinBox*>(box);
        QVERIFY(spin);
        QCOMPARE(spin->value(), 1);
        QCOMPARE(spin->singleStep(), 1);
        QCOMPARE(spin->suffix(), QStringLiteral(" Grid Point(s)"));
        // A spin box clamps what is out of range. For X, 150 becomes 100 and -150 becomes -100;
        // for Y, 450 becomes 400 and -450 becomes -400.
        spin->setValue(limit + 50);
        QCOMPARE(spin->value(), limit);
        spin->setValue(-limit - 50);
        QCOMPARE(spin->value(), -limit);
        // The other box still holds its start value 1, so a getter that read the wrong box would
        // not return -limit.
        QCOMPARE(box == QLatin1String("txtXDistance") ? d.xDistance() : d.yDistance(), -limit);
        auto* line = d.findChild<QFrame*>(QStringLiteral("line"));
        QCOMPARE(line->frameShape(), QFrame::HLine);
        QCOMPARE(line->frameShadow(), QFrame::Sunken);
        auto* label = d.findChild<QLabel*>(QStringLiteral("label"));
        QCOMPARE(label->minimumHeight(), 50);
        QVERIFY(label->wordWrap());
    }
};

QTEST_MAIN(TestDialogForms)
#include "tst_dialogforms.moc"
