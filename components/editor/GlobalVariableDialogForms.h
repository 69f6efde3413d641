/*
 * Plain sets of widget pointers that a dialog fills by calling setupUi() on itself. The pointers
 * are uninitialised until then, and the widgets belong to the dialog through Qt's parent links, so
 * they must not be used after it is gone.
 */
#pragma once
// The forms of the global-parameter dialogs and of the circuit output-variables dialog.
class QButtonGroup;
class QDialog;
class QDialogButtonBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeView;
class QTreeWidget;
class QVBoxLayout;

class Ui_CAddGlobalVariableDialog
{
public:
    QGridLayout* gridLayout;
    QLabel* label;
    QLineEdit* txtVariableName;
    QGroupBox* groupBox;
    QHBoxLayout* hboxLayout;
    QRadioButton* rbString;
    QRadioButton* rbInteger;
    QRadioButton* rbReal;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* dialog);
};

class Ui_CRemoveGlobalVariableDialog
{
public:
    QVBoxLayout* vboxLayout;
    QLabel* label;
    QLabel* label_2;
    QTreeView* lstGlobalVariables;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* dialog);
};

class Ui_CType23OutputVariablesDialog
{
public:
    QVBoxLayout* vboxLayout;
    QTreeWidget* nodeTree;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* dialog);
    // Can be called again to renew the texts, but only after setupUi() has made the tree.
    void retranslateUi(QDialog* dialog);
};
