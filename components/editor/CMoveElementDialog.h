#pragma once
// The form that moves an element or a group by a number of grid points along X and
// Y, and the dialog built on it.
#include <QDialog>

class QDialogButtonBox;
class QFormLayout;
class QFrame;
class QGridLayout;
class QLabel;
class QSpinBox;

class Ui_CMoveElementDialog
{
public:
    QGridLayout* gridLayout;
    QLabel* label;
    QFormLayout* formLayout;
    QLabel* label_2;
    QSpinBox* txtXDistance;
    QLabel* label_3;
    QSpinBox* txtYDistance;
    QFrame* line;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* dialog);
};

class CMoveElementDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CMoveElementDialog(QWidget* parent = nullptr);
    // Distances in grid points.
    int xDistance() const;
    int yDistance() const;

private:
    Ui_CMoveElementDialog m_ui;
};
