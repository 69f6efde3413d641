#pragma once
// The editable variables page: the circuit's global variables and the element
// parameters the user picks on a picture of the schematic, as a list of rows.
#include "CZoomableGraphicsView.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWizardPage>

class QGraphicsRectItem;
class QListView;
class QMenu;
class ICircuit;
class ICircuitEditor;
class ICircuitEditorExt;
class ICircuitSolver;
class IEditableProperties;
namespace Zef { class DataStore; }

class EditableVariablesModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles { NameRole = Qt::UserRole, ValueRole, SourceRole };

    struct Item
    {
        QString name, value, source;
    };
    // The parts of an element row's source "element::property::section::value".
    struct Source
    {
        int element = -1, property = -1;
        QString section;
    };

    explicit EditableVariablesModel(QObject* parent = nullptr);

    // The circuit whose global variable names rows must not take (not owned).
    void setCircuit(ICircuit* circuit) { m_circuit = circuit; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static Source parseSource(const QString& source);
    static bool isGlobalVariable(ICircuit* circuit, const QString& name);

public slots:
    // Appends a row unless an identical one exists; an element row whose name is
    // taken gets the first free of the name followed by 2, 3, ...
    void add(const QString& name, const QString& value, const QString& source);

public:
    Q_INVOKABLE void edit(int row);
    Q_INVOKABLE void update(int row, const QString& name);
    Q_INVOKABLE void remove(int row);

private:
    bool isTaken(const QString& name, int exceptRow = -1) const;
    QWidget* dialogParent() const;

    QList<Item> m_items;
    ICircuit* m_circuit = nullptr;
};

// Draws a row as "name = value" in a frame with a delete circle; a double click
// renames, a click on the circle removes.
class EditableVariableDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    static QRect deleteCircle(const QRect& row);
};

class EditableVariableSelector : public CZoomableGraphicsView
{
    Q_OBJECT

public:
    explicit EditableVariableSelector(QWidget* parent = nullptr);

    void setCircuitEditor(ICircuitEditor* editor);
    ICircuitEditor* circuitEditor() const { return m_editor; }
    QSize sizeHint() const override { return QSize(150, 150); }

    void populateMenu(QMenu& menu, const QString& section, IEditableProperties* properties,
                      const Zef::DataStore& parameters);

signals:
    void variableSelected(const QString& name, const QString& value, const QString& source);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    ICircuitEditor* m_editor = nullptr;
    ICircuitEditorExt* m_editorExt = nullptr;
    QGraphicsRectItem* m_highlight = nullptr;
};

class PW_EditableVariablesPage : public QWizardPage
{
    Q_OBJECT

public:
    explicit PW_EditableVariablesPage(QWidget* parent = nullptr);

    EditableVariablesModel* editableVariablesModel() const { return m_model; }
    EditableVariableSelector* selector() const { return m_selector; }

private:
    ICircuit* m_circuit = nullptr;
    ICircuitEditor* m_editor = nullptr;
    ICircuitSolver* m_solver = nullptr;
    EditableVariableSelector* m_selector = nullptr;
    QListView* m_list = nullptr;
    EditableVariablesModel* m_model = nullptr;
};
