#pragma once
// Editor of a control-node property: shows the chosen node and lets the user pick an
// electrical node on the schematic canvas.
#include <QWidget>

class ICircuitNode;
class ControlNodesEditorData;

class ControlNodesEditor : public QWidget
{
    Q_OBJECT

public:
    explicit ControlNodesEditor(QWidget* parent = nullptr);
    ~ControlNodesEditor() override;

    // Null when none is chosen or the chosen node is gone.
    ICircuitNode* circuitNode() const;
    // A node that is not electrical is refused with a message; the value stays.
    void setCircuitNode(ICircuitNode* node);
    // Announces a change with changed(), 100 ms later.
    void emitChanged();

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool isPicking() const;

signals:
    void changed();

protected slots:
    void selectButtonClicked();
    void clearButtonClicked();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    ControlNodesEditorData* d;
};
