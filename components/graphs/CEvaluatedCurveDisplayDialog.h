#pragma once
// The result dialog of the curve evaluators: a plot of the curves it owns, with
// legend, zoomer, panner and grid, over an optional rich-text description.
#include <QDialog>

class CEvaluatedCurveDisplayDialogData;
class QwtPlot;
class QwtPlotCurve;
class QTextEdit;

class CEvaluatedCurveDisplayDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CEvaluatedCurveDisplayDialog(QWidget* parent = nullptr);
    ~CEvaluatedCurveDisplayDialog() override;

    // Takes the curve over; null or already shown curves are ignored.
    void addCurve(QwtPlotCurve* curve);
    // Hands the curve back to the caller; null or unknown curves are ignored.
    void removeCurve(QwtPlotCurve* curve);
    int curveCount() const;
    QwtPlotCurve* curve(int index) const;
    void setDescription(const QString& html);
    QString description() const;
    void updatePlot();

    QwtPlot* plot() const;
    QTextEdit* textEdit() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    CEvaluatedCurveDisplayDialogData* d;
};
