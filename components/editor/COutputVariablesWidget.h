#pragma once
// The list of the circuit's output variables beside the canvas, and the project part
// "OutputVariables" that stores them. Rows follow the circuit's notifications; the
// panel asks the circuit to add, remove, rename and reorder variables.
#include <IProjectPart.h>

#include <QAbstractItemDelegate>
#include <QMetaType>
#include <QTreeWidget>
#include <QWidget>

#include <functional>

class CCircuitEditor;
class COutputVariablesWidgetData;
class COutputVariablesWidget;
class ICircuitElement;
class ICircuitElementNode;
class ICircuitNode;
class ICircuitOutputVariable;
class IPropertyEditor;
class IXmlUtils;
class QLineEdit;

// What a row shows: valid only inside the running program.
struct ItemData
{
    ICircuitOutputVariable* outputVariable = nullptr;
    bool canBeAC = false;       // node type letter "e", "g" or "x"
    QObject* nodeObject = nullptr;    // the variable's circuit node, if any
    QObject* elementObject = nullptr; // the variable's element, if any
};
Q_DECLARE_METATYPE(ItemData)

// The panel's list. Rows move in place by drag and drop within the list only; the
// drag carries row numbers and names, never object addresses.
class COutputVariableTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit COutputVariableTreeWidget(QWidget* parent = nullptr);

    // Which rows may move: the panel checks each one against the circuit.
    void setRowCheck(std::function<bool(QTreeWidgetItem*)> check);

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*> items) const override;
    // Moves the rows named by data to index (before the row at index; past the last
    // row, or a negative index, appends). parent and action are not used.
    bool dropMimeData(QTreeWidgetItem* parent, int index, const QMimeData* data, Qt::DropAction action) override;

signals:
    // Rows changed places through a drop.
    void rowsMoved();

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool acceptsDrag(QDropEvent* event) const;
    std::function<bool(QTreeWidgetItem*)> m_rowCheck;
};

// Paints a row's text and edits the variable's name.
class COutputVariablesWidgetDelegate : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    COutputVariablesWidgetDelegate(QAbstractItemDelegate* baseDelegate, COutputVariablesWidgetData* data,
                                   COutputVariablesWidget* panel, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // An empty name is refused: the variable keeps its name.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    QLineEdit* currentEditor() const;
    void forgetEditor();

private:
    QAbstractItemDelegate* m_baseDelegate;
    COutputVariablesWidgetData* m_data;
    mutable QLineEdit* m_currentEditor = nullptr;
    COutputVariablesWidget* m_panel;
};

class COutputVariablesWidget : public QWidget, virtual public IProjectPart
{
    Q_OBJECT
    Q_INTERFACES(IProjectPart)

public:
    explicit COutputVariablesWidget(QWidget* parent = nullptr);
    ~COutputVariablesWidget() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // IProjectPart
    QObject* containerObject() override { return this; }
    QString projectPartID() override;
    bool newProjectPart() override;
    bool loadProjectPart(QDomDocument doc, QDomElement partElement) override;
    bool initializeProjectPart() override;
    bool saveProjectPart(QDomDocument doc, QDomElement partElement) override;
    bool closeProjectPart() override;
    QVector<Zef::RecordLimit> projectRecordLimits() override;

    void setCircuitEditor(CCircuitEditor* editor);
    CCircuitEditor* circuitEditor() const;
    void setXmlUtils(IXmlUtils* xmlUtils);
    IXmlUtils* xmlUtils() const;
    void setPropertyEditor(IPropertyEditor* editor);
    IPropertyEditor* propertyEditor() const;

    // The text a row shows for the variable.
    QString outvarText(ICircuitOutputVariable* var) const;
    COutputVariableTreeWidget* outVarsList() const;

public slots:
    // The variable's AC flag follows the list it was picked from.
    void on_circuitEditor_outvarSelected(ICircuitElement* element, QString variableName, bool ac);
    void on_circuitEditor_outvarSelected(ICircuitElement* element, ICircuitElementNode* terminal);
    void on_circuitEditor_outvarSelected(ICircuitNode* node);
    void on_outputVariableAdded(ICircuitOutputVariable* var);
    void on_outputVariableRemoved(ICircuitOutputVariable* var);
    void on_outputVariableEdited(ICircuitOutputVariable* var);
    void on_outVarsList_currentItemChanged(QTreeWidgetItem* item);
    void on_variableNameEditingDone();
    void slotEditorModeChanged();
    void slotPropertyValueChanged(QObject* obj, QString propName);
    void on_cmdAddVariable_toggled(bool checked);
    void on_cmdDeleteVariable_clicked();
    void on_cmdUp_clicked();
    void on_cmdDown_clicked();

signals:
    void projectPartModified() override;

private:
    void moveCurrentRow(int step);
    // Puts the circuit's output variables into the rows' order.
    void syncCircuitOrder();
    bool isCurrentVariable(ICircuitOutputVariable* var) const;
    bool showACMenu(const QPoint& pos, const QPoint& globalPos);
    COutputVariablesWidgetData* d;
};
