#pragma once
// The list of an element's output variables, opened from the element's menu.
#include <QDialog>

class QListWidget;
class ICircuitElement;

class CCircuitEditorElementConfigDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CCircuitEditorElementConfigDialog(QWidget* parent = nullptr);
    ~CCircuitEditorElementConfigDialog() override;

    // Lists the element's output variables and, unless it is a mixed element, its
    // real parameters.
    void setCircuitElement(ICircuitElement* element);
    ICircuitElement* circuitElement() const { return m_element; }
    QListWidget* list() const { return m_list; }

private:
    ICircuitElement* m_element = nullptr;
    QListWidget* m_list;
};
