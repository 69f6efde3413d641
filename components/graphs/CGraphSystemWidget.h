#pragma once
// The graph system's workspace page: the output explorer and the graph workspace
// in the same place, one shown at a time, with a 300 ms slide between them, and
// the "New Graph" and "Forward"/"Back" buttons below.
#include <IGraphSystem.h>

#include <QWidget>

class CGraphDisplayWidgetWorkspace;
class CGraphSystemWidgetData;
class CSimulationOutputExplorerWidget;
class QPushButton;

class CGraphSystemWidget : public QWidget, virtual public IGraphSystem, virtual public IGraphSystemExt
{
    Q_OBJECT
    Q_INTERFACES(IGraphSystem IGraphSystemExt)

public:
    enum CaptureFormat
    {
        PostScript = 0,
        PDF = 1,
        JPEG = 2,
        PNG = 3,
        SVG = 4
    };

    explicit CGraphSystemWidget(QWidget* parent = nullptr);
    ~CGraphSystemWidget() override;

    CSimulationOutputExplorerWidget* simulationOutputExplorer() const;
    CGraphDisplayWidgetWorkspace* graphDisplayWS() const;
    QPushButton* nextButton() const;
    QPushButton* navigateButton() const;
    QPushButton* tableButton() const;
    bool isSimulationOutputExplorerVisible() const;
    bool isGraphVisible() const;
    void setDefaultPSPath(const QString& path);
    QString defaultPSPath() const;
    QList<IGraphCurveEvaluator*> evaluators() const;
    // Saves the active graph window's plot in the format, to a file the user names.
    void captureTo(CaptureFormat format);
    // Whether the slide between the two pages runs.
    bool isSliding() const;
    // Whether the workspace holds a graph window.
    bool hasGraphWindows() const;
    // Whether a capture finds a graph: a window of the workspace, or the explorer's
    // choice of file, X and Y columns that "New Graph" draws first.
    bool canCapture() const;

    // IContainer
    QObject* containerObject() override { return this; }
    // IGraphSystem
    void closeAllOpenGraphWindows() override;
    void loadCircuitFile(const QString& fileName) override;
    QStringList graphNames() const override;
    QPixmap graphPixmap(const QString& name) const override;
    void registerEvaluator(IGraphCurveEvaluator* evaluator) override;
    void unregisterEvaluator(IGraphCurveEvaluator* evaluator) override;
    // IGraphSystemExt
    QList<QPair<QString, QStringList>> availableGraphs() const override;

signals:
    // Graph windows came or went, or the explorer's choice changed.
    void graphStateChanged();

public slots:
    void loadGraph(const QString& fileName);
    void captureToPS();
    void captureToPDF();
    void captureToJPG();
    void captureToPNG();
    void captureToSVG();
    void captureToClipboard();

protected slots:
    void slotOutputFileChanged(const QString& fileName);
    void on_next_clicked();
    void on_navigateButton_clicked();
    void on_timeline_frameChanged(int frame);
    void on_timeline_finished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class CGraphDisplayWidget* captureTarget();
    void createTimeline();
    void updateButtonTips();
    void showTable();
    // The whole output file; false, after a box that names it and what it is,
    // when it cannot be read (silently when it does not exist).
    bool readOutputFile(const QString& fileName, QByteArray* bytes);
    // The box for an output file refused for problem; false (no box) when there is
    // no file at all.
    bool sayRefused(const QString& fileName, const QString& problem);
    // The selected file is one line of one run: "New Graph" shows its table.
    bool showsTable() const;
    CGraphSystemWidgetData* d;
};
