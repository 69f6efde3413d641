#pragma once
// The form that moves an element by a number of grid points along X and Y.
#include <QDialog>

class QSpinBox;

class CMoveElementDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CMoveElementDialog(QWidget* parent = nullptr);
    int xDistance() const;
    int yDistance() const;

private:
    QSpinBox* m_x;
    QSpinBox* m_y;
};
