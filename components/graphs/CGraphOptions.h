#pragma once
// A panel of five check boxes that switch grid lines, titles and the legend of
// every graph window of a graph workspace at once.
#include <QWidget>

class CGraphDisplayWidgetWorkspace;
class CGraphOptionsData;

class CGraphOptions : public QWidget
{
    Q_OBJECT

public:
    CGraphOptions(CGraphDisplayWidgetWorkspace* workspace, QWidget* parent = nullptr);
    ~CGraphOptions() override;

protected slots:
    void on_chkShowVerticalGridLines_toggled(bool val);
    void on_chkShowHorizontalGridLines_toggled(bool val);
    void on_chkShowChartTitle_toggled(bool val);
    void on_chkShowAxisTitle_toggled(bool val);
    void on_chkShowLegend_toggled(bool val);

protected:
    void showEvent(QShowEvent* event) override;

private:
    CGraphOptionsData* d;
};
