#pragma once
// Editor of a control-branch property: shows the chosen element and lets the user
// pick an element on the schematic canvas.
#include <QWidget>

class ICircuitElement;
class ControlBranchesEditorData;

class ControlBranchesEditor : public QWidget
{
    Q_OBJECT

public:
    explicit ControlBranchesEditor(QWidget* parent = nullptr);
    ~ControlBranchesEditor() override;

    // Null when none is chosen or the chosen element is gone.
    ICircuitElement* element() const;
    void setElement(ICircuitElement* element);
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
    ControlBranchesEditorData* d;
};
