/*
 * Builds the widgets of three dialogs in code and stores pointers to them in the form objects.
 * Each setupUi() names the dialog, creates the widgets as its descendants, lays them out and
 * finally connects slots by name, which works only once the object names are set. The
 * output-variables form leaves its texts to retranslateUi(), which needs the tree and its rows to
 * exist; the other two set theirs while building.
 */
#include "GlobalVariableDialogForms.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{
// Accepting or rejecting the box closes the dialog through its own accept() and reject(), so an
// override of those in a subclass is reached as well. The caller still has to put the box into a
// layout.
QDialogButtonBox* okCancel(QDialog* dialog)
{
    QDialogButtonBox* b = new QDialogButtonBox(dialog);
    b->setObjectName(QStringLiteral("buttonBox"));
    b->setOrientation(Qt::Horizontal);
    b->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(b, SIGNAL(accepted()), dialog, SLOT(accept()));
    QObject::connect(b, SIGNAL(rejected()), dialog, SLOT(reject()));
    return b;
}

void name(QDialog* dialog, const char* objectName)
{
    // A name the caller gave the dialog beforehand is kept.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QLatin1String(objectName));
}
} // namespace

void Ui_CAddGlobalVariableDialog::setupUi(QDialog* dialog)
{
    // The context given here is the key under which translations are looked up, so it has to match
    // the one in the translation files.
    auto tr = [](const char* s) { return QCoreApplication::translate("CAddGlobalVariableDialog", s); };
    name(dialog, "CAddGlobalVariableDialog");
    dialog->resize(400, 148);
    dialog->setWindowTitle(tr("Add Global Parameter"));
    gridLayout = new QGridLayout(dialog);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    label = new QLabel(tr("Variable &Name"), dialog);
    label->setObjectName(QStringLiteral("label"));
    gridLayout->addWidget(label, 0, 0);
    txtVariableName = new QLineEdit(dialog);
    txtVariableName->setObjectName(QStringLiteral("txtVariableName"));
    gridLayout->addWidget(txtVariableName, 0, 1);
    // The buddy makes the label's mnemonic, Alt+N in the untranslated text, move the focus to the
    // edit field.
    label->setBuddy(txtVariableName);
    groupBox = new QGroupBox(tr("Data Type"), dialog);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    hboxLayout = new QHBoxLayout(groupBox);
    hboxLayout->setObjectName(QStringLiteral("hboxLayout"));
    // The three buttons share the group box as parent, which makes them mutually exclusive without
    // a button group; checking Real below sets the initial choice.
    rbString = new QRadioButton(tr("&String"), groupBox);
    rbString->setObjectName(QStringLiteral("rbString"));
    rbInteger = new QRadioButton(tr("&Integer"), groupBox);
    rbInteger->setObjectName(QStringLiteral("rbInteger"));
    rbReal = new QRadioButton(tr("&Real"), groupBox);
    rbReal->setObjectName(QStringLiteral("rbReal"));
    rbReal->setChecked(true);
    hboxLayout->addWidget(rbString);
    hboxLayout->addWidget(rbInteger);
    hboxLayout->addWidget(rbReal);
    gridLayout->addWidget(groupBox, 1, 0, 1, 2);
    buttonBox = okCancel(dialog);
    gridLayout->addWidget(buttonBox, 2, 0, 1, 2);
    QWidget::setTabOrder(txtVariableName, rbInteger);
    QWidget::setTabOrder(rbInteger, rbReal);
    QWidget::setTabOrder(rbReal, buttonBox);
    // Looks for slots of the dialog named on_<object name>_<signal>, so renaming a widget silently
    // drops such a connection.
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_CRemoveGlobalVariableDialog::setupUi(QDialog* dialog)
{
    auto tr = [](const char* s) { return QCoreApplication::translate("CRemoveGlobalVariableDialog", s); };
    name(dialog, "CRemoveGlobalVariableDialog");
    dialog->resize(400, 300);
    dialog->setWindowTitle(tr("Edit/Remove Gloable Parameters"));
    vboxLayout = new QVBoxLayout(dialog);
    vboxLayout->setObjectName(QStringLiteral("vboxLayout"));
    label = new QLabel(tr("Select one or more variables and click on 'Remove Selected' to remove them."), dialog);
    label->setObjectName(QStringLiteral("label"));
    label->setWordWrap(true);
    label_2 = new QLabel(tr("Select any element and hit the F2 key to edit the variable name. Click 'Save Changes' "
                            "button to save the changes."),
                         dialog);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setWordWrap(true);
    lstGlobalVariables = new QTreeView(dialog);
    lstGlobalVariables->setObjectName(QStringLiteral("lstGlobalVariables"));
    // In this mode a click toggles one row and leaves the others selected, so several variables
    // can be marked without a modifier key.
    lstGlobalVariables->setSelectionMode(QAbstractItemView::MultiSelection);
    lstGlobalVariables->setRootIsDecorated(false);
    buttonBox = okCancel(dialog);
    vboxLayout->addWidget(label);
    vboxLayout->addWidget(label_2);
    vboxLayout->addWidget(lstGlobalVariables);
    vboxLayout->addWidget(buttonBox);
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_CType23OutputVariablesDialog::setupUi(QDialog* dialog)
{
    name(dialog, "CType23OutputVariablesDialog");
    dialog->resize(459, 368);
    vboxLayout = new QVBoxLayout(dialog);
    vboxLayout->setObjectName(QStringLiteral("vboxLayout"));
    nodeTree = new QTreeWidget(dialog);
    nodeTree->setObjectName(QStringLiteral("nodeTree"));
    nodeTree->setColumnCount(1);
    // The rows are made empty, owned by the tree, and get their texts from retranslateUi() below;
    // their number has to agree with the table there.
    for (int i = 0; i < 9; ++i)
        new QTreeWidgetItem(nodeTree);
    buttonBox = okCancel(dialog);
    vboxLayout->addWidget(nodeTree);
    vboxLayout->addWidget(buttonBox);
    retranslateUi(dialog);
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_CType23OutputVariablesDialog::retranslateUi(QDialog* dialog)
{
    auto tr = [](const char* s) { return QCoreApplication::translate("CType23OutputVariablesDialog", s); };
    dialog->setWindowTitle(tr("Circuit Output Variables"));
    nodeTree->headerItem()->setText(0, tr("1"));
    // Position links a text to its row: index 3, for instance, labels the fourth row "General
    // Nodes". Reordering this list relabels the rows without moving anything attached to them.
    const char* rows[] = {"Digital Nodes",    "Electrical Nodes", "Electrical Nodes (AC)",
                          "General Nodes",    "General Nodes (AC)", "Temperature Nodes",
                          "Power Nodes",      "Electrical Power", "Electrical Power (AC)"};
    // The second bound guards against a tree with fewer than nine rows, where topLevelItem() would
    // return null. Rows past the ninth keep their text.
    for (int i = 0; i < 9 && i < nodeTree->topLevelItemCount(); ++i)
        nodeTree->topLevelItem(i)->setText(0, tr(rows[i]));
}
