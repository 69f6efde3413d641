#pragma once
// A graph window: a Qwt plot of chosen columns of one solver output file under a
// tool bar of view toggles, scales, evaluators and "Reload Graph".
#include <IGraphWindow.h>

#include <QColor>
#include <QWidget>

class CGraphDisplayWidgetData;
class QAction;
class QMdiArea;
class TarvelCurve;

class CGraphDisplayWidget : public QWidget, virtual public IGraphWindow
{
    Q_OBJECT
    Q_INTERFACES(IGraphWindow)

public:
    explicit CGraphDisplayWidget(QWidget* parent = nullptr);
    ~CGraphDisplayWidget() override;

    static QList<QColor>& ColorTable();

    void setMdiArea(QMdiArea* area);
    QMdiArea* mdiArea() const;
    void setMajorGridColor(const QColor& color);
    void setMinorGridColor(const QColor& color);
    QColor majorGridColor() const;
    QColor minorGridColor() const;
    // The circuit file that lists the output file: "Reload Graph" finds the
    // columns again by name in its output block.
    void setCircuitFile(const QString& path);
    QString circuitFile() const;
    void preparePlotForCapture();
    void unpreparePlotForCapture();

    // The window's record (its curves point to it).
    CGraphDisplayWidgetData* data() const { return d; }
    QAction* action(const QString& text) const;

    // IContainer
    QObject* containerObject() override { return this; }
    // IGraphWindow
    void graph(const QString& fileName, AxisInfo& x, const QString& xTitle, const QList<AxisInfo>& yLeft,
               const QStringList& yLeftNames, const QList<AxisInfo>& yRight,
               const QStringList& yRightNames) override;
    bool isHGridVisible() const override;
    bool isVGridVisible() const override;
    bool isChartTitleVisible() const override;
    bool isAxisTitleVisible() const override;
    bool isLegendVisible() const override;
    AxisScale xAxisScale() const override;
    AxisScale yLeftAxisScale() const override;
    AxisScale yRightAxisScale() const override;
    void setXAxisScale(AxisScale scale) override;
    // Chooses "Log Scale" in the X axis's scale menu, as the user would.
    void chooseLogXAxis();
    void setYLeftAxisScale(AxisScale scale) override;
    void setYRightAxisScale(AxisScale scale) override;
    int curveCount() const override;
    QwtPlotCurve* curve(int index) const override;
    QwtPlot* plotWidget() const override;
    void registerEvaluator(IGraphCurveEvaluator* evaluator) override;
    void unregisterEvaluator(IGraphCurveEvaluator* evaluator) override;

public slots:
    void toggleDislodge();
    void setHGridVisible(bool val) override;
    void setVGridVisible(bool val) override;
    void setChartTitleVisible(bool val) override;
    void setAxisTitleVisible(bool val) override;
    void setLegendVisible(bool val) override;
    void regraph();

protected slots:
    void slotXAxisScaleChanged(QAction* action);
    void slotYLeftAxisScaleChanged(QAction* action);
    void slotYRightAxisScaleChanged(QAction* action);
    void slotGraphWindowEvaluatorTriggered(QAction* action);
    void slotMirrorYAxis();
    void slotAxisLimits();
    void setSymbolVisible(bool val);
    void slotChangeLineThickness();

private:
    // The kept columns looked up again by name for a reload; false when nothing
    // can be drawn. Says what is left out.
    bool findColumnsAgain(AxisInfo& x, QList<AxisInfo>& yLeft, QStringList& yLeftNames, QList<AxisInfo>& yRight,
                          QStringList& yRightNames);
    // Tells the user why a reload draws less than before.
    void sayOnReload(const QString& text);
    void setAxisScale(int axis, AxisScale& recorded, AxisScale scale);
    CGraphDisplayWidgetData* d;
};
