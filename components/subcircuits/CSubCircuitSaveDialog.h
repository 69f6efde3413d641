#pragma once
// The save-as-subcircuit wizard: a preview of the current circuit, the symbol designer
// onto which its terminals are dragged as ports, two trees choosing, naming and
// grouping the exposed output variables and parameters, and the subcircuit's name.
// Accepting writes <library>/<name>.subckt.
#include <QDialog>
#include <QItemDelegate>
#include <QList>

class CCircuitPreview;
class CSubCircuitEditor;
class CSubCircuitSaveDialogData;
class ICircuit;
class ICircuitEditor;
class QAbstractItemView;
class QTreeWidgetItem;

class CSubCircuitSaveDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CSubCircuitSaveDialog(QWidget* parent = nullptr);
    ~CSubCircuitSaveDialog() override;

    // Shows the editor's canvas in the preview and binds the preview and the designer.
    void setCircuitEditor(ICircuitEditor* editor);
    ICircuitEditor* circuitEditor() const;
    // Fills both trees from the circuit (once per dialog).
    void setCircuit(ICircuit* circuit);
    ICircuit* circuit() const;

    // The name accepted last, without ".subckt".
    QString fileName() const;
    void setSubCircuitName(const QString& name);

    CSubCircuitEditor* subCircuitEditor() const;
    CCircuitPreview* subCircuitPreview() const;
    QList<QTreeWidgetItem*> outvarItemList() const;
    QList<QTreeWidgetItem*> paramItemList() const;
    CSubCircuitSaveDialogData* privatePointer() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The texts a name is refused with.
    static QString uniqueNameTip();
    static QString nameCharactersTip();
    // Whether a name may be a library file name: a letter, digit or "_" first, then
    // letters, digits, "_" and "-", at most 64 in all.
    static bool isValidName(const QString& name);

protected slots:
    void slotPanelComboBoxActivated(int index);
    void accept() override;
    void reject() override;
    void slotCurrentExposedParameterChanged(QTreeWidgetItem* item);
    void slotExposedParameterCheckStateChanged(QTreeWidgetItem* item);

protected:
    // Gives the name field the focus and shows the text as its tool tip.
    void refuseName(const QString& tip);

private:
    void showParameterMenu(const QPoint& globalPos);
    CSubCircuitSaveDialogData* d;
};

// The trees' delegate: an exposure item renamed is exposed, and one renamed to
// nothing takes its proposed name back.
class ItemDelegate : public QItemDelegate
{
public:
    explicit ItemDelegate(QAbstractItemView* view);
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};
