#pragma once
// The output explorer: the output files a circuit file declares, with their
// columns; the user picks the X column and the Y columns (left or right axis),
// each with a factor a and an offset b.
#include <IGraphWindow.h>

#include <QList>
#include <QPair>
#include <QWidget>

class CSimulationOutputExplorerWidgetData;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QTreeWidget;
class QTreeWidgetItem;
class QHBoxLayout;
class QVBoxLayout;

class Ui_CSimulationOutputExplorerWidget
{
public:
    QHBoxLayout* horizontalLayout;
    QVBoxLayout* vboxLayout;
    QLabel* label;
    QTreeWidget* lstOutputExp;
    QVBoxLayout* vboxLayout1;
    QLabel* label_2;
    QListWidget* lstXValues;
    QVBoxLayout* verticalLayout;
    QLabel* label_3;
    QTreeWidget* lstYValues;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

class CSimulationOutputExplorerWidget : public QWidget
{
    Q_OBJECT

public:
    // Axis mask bits of selectedColumns / selectedColumnNames, and the axis codes
    // of the Y items.
    enum AxisMask
    {
        XAxis = 2,
        YLeftAxis = 4,
        YRightAxis = 8
    };
    static constexpr int ARole = Qt::UserRole + 1000;
    static constexpr int BRole = Qt::UserRole + 1001;
    // Marks the X item of the run number; on a file item, the names its solve block sweeps.
    static constexpr int RunRole = Qt::UserRole + 1002;
    // On a file's item: its block sweeps the frequency logarithmically.
    static constexpr int LogFrequencyRole = Qt::UserRole + 1003;
    // On a file's item: its block's sweep lines; on an X entry of swept values: 1 + the sweep's place.
    static constexpr int SweepRole = Qt::UserRole + 1004;

    explicit CSimulationOutputExplorerWidget(QWidget* parent = nullptr);
    ~CSimulationOutputExplorerWidget() override;

    void loadGraph(const QString& circuitFilePath);
    // The path last given to loadGraph.
    QString circuitFile() const;
    QString selectedFile() const;
    QList<AxisInfo> selectedColumns(int axisMask) const;
    QStringList selectedColumnNames(int axisMask) const;
    QStringList allColumnNames() const;
    // The selected file is a sweep (or no longer one): the X list offers the run
    // number, and the swept value, when the output block has it, or else the run
    // number becomes the X column.
    void setSweep(bool sweep);
    QList<QPair<QString, QStringList>> availableGraphs() const;
    // The chosen X column is the frequency of a logarithmic frequency sweep.
    bool xIsLogFrequency() const;
    bool fetchGraphParams(QString& fileName, AxisInfo& x, QString& xTitle, QList<AxisInfo>& yLeft,
                          QStringList& yLeftNames, QList<AxisInfo>& yRight, QStringList& yRightNames) const;
    bool isModified() const;
    void setModified(bool val);

    const Ui_CSimulationOutputExplorerWidget& ui() const;

    // What the empty file tree shows in place of files (how to fill it); empty when it lists files.
    QString hint() const;

    // The two-line text of a column item: name, then "a=<a>, b=<b>".
    static QString columnText(const QString& name, double a, double b);

public slots:
    void markModified();

signals:
    void selectedFileChanged(const QString& fileName);
    // The X column or the selection of Y columns changed.
    void choiceChanged();

protected slots:
    void on_lstOutputExp_currentItemChanged(QTreeWidgetItem* item);
    void on_lstYValues_itemChanged(QTreeWidgetItem* item, int column);
    void on_lstXValues_itemDoubleClicked(QListWidgetItem* item);
    void on_lstYValues_itemDoubleClicked(QTreeWidgetItem* item, int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Asks for new a and b; true with them when accepted.
    bool editAB(double& a, double& b, const QString& title);
    CSimulationOutputExplorerWidgetData* d;
};
