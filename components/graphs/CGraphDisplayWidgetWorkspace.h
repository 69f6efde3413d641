#pragma once
// The area of graph windows: opens a window per graph, arranges the windows and
// keeps the view toggles and grid colours that apply to all of them.
#include <IGraphWindow.h>

#include <QMdiArea>
#include <QProxyStyle>

class CGraphDisplayWidget;
class CGraphDisplayWidgetWorkspaceData;

// Sub-window frames with a taller title bar.
class MdiWindowFrameStyle : public QProxyStyle
{
public:
    MdiWindowFrameStyle();
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

class CGraphDisplayWidgetWorkspace : public QMdiArea
{
    Q_OBJECT

public:
    explicit CGraphDisplayWidgetWorkspace(QWidget* parent = nullptr);
    ~CGraphDisplayWidgetWorkspace() override;

    CGraphDisplayWidget* graph(const QString& fileName, AxisInfo x, const QString& xTitle,
                               const QList<AxisInfo>& yLeft, const QStringList& yLeftNames,
                               const QList<AxisInfo>& yRight, const QStringList& yRightNames);
    CGraphDisplayWidget* activeGraphDisplay() const;
    void setGraphDisplayActive(CGraphDisplayWidget* widget);
    QList<CGraphDisplayWidget*> graphDisplayWidgetList() const;

    bool isHGridVisible() const;
    bool isVGridVisible() const;
    bool isChartTitleVisible() const;
    bool isAxisTitleVisible() const;
    bool isLegendVisible() const;
    QColor majorGridColor() const;
    QColor minorGridColor() const;

    Q_INVOKABLE void setMajorGridColorRGB(int red, int green, int blue);
    Q_INVOKABLE void setMinorGridColorRGB(int red, int green, int blue);

    // The window flags of a graph sub-window.
    static Qt::WindowFlags subWindowFlags();

public slots:
    void cascade();
    void tile();
    void tileVertical();
    void tileHorizontal();
    void setHGridVisible(bool val);
    void setVGridVisible(bool val);
    void setChartTitleVisible(bool val);
    void setAxisTitleVisible(bool val);
    void setLegendVisible(bool val);

private:
    void forEachWindow(void (CGraphDisplayWidget::*setter)(bool), bool val);
    CGraphDisplayWidgetWorkspaceData* d;
};
