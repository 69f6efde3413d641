#pragma once
// The axis limits dialog of a graph window: shows the bounds of the X, left Y and
// right Y axes, and applies the limits typed in to the window's plot.
#include <QList>

class QwtScaleDiv;

class CGraphDisplayWidget;
class QDialog;
class QDialogButtonBox;
class QGridLayout;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;

class Ui_CAxisLimitsDialog
{
public:
    QGridLayout* gridLayout = nullptr;
    QLabel* label = nullptr;
    QFormLayout* formLayout = nullptr;
    QLabel* lblXAxisLimits = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLineEdit* txtXMin = nullptr;
    QLabel* label_2 = nullptr;
    QLineEdit* txtXMax = nullptr;
    QLabel* lblYLeftAxisLimits = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLineEdit* txtYLeftMin = nullptr;
    QLabel* label_3 = nullptr;
    QLineEdit* txtYLeftMax = nullptr;
    QLabel* lblYRightAxisLimits = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QLineEdit* txtYRightMin = nullptr;
    QLabel* label_4 = nullptr;
    QLineEdit* txtYRightMax = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace AxisLimits
{
// Most ticks a list may reach by extension; past it the range is divided again.
constexpr int MaxTicks = 1000;
// Extends an ascending tick list by its step (the distance of its first two
// ticks) until it reaches down to min and up to max. A list of fewer than two
// ticks, or with step 0, stays. False, with the list unchanged, when more than
// MaxTicks ticks would be needed.
bool extendTicks(QList<double>& ticks, double min, double max);
// The division with the bounds [min, max] and only the ticks between them. Qwt draws
// no tick outside the bounds, but lays out the axis for the outermost ticks' labels:
// with ticks beyond the bounds the labels drawn at the ends were cut off.
QwtScaleDiv bounded(const QwtScaleDiv& div, double min, double max);
// Shows the dialog for the window and applies what was accepted.
void run(CGraphDisplayWidget* window);
}
