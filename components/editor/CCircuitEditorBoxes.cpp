// The canvas's boxes (free text boxes, global-parameter boxes, element-property
// boxes) and its global-parameter dialogs.
#include "CCircuitEditor.h"
#include "CanvasLayers.h"

#include "CCircuitEditorGlobaParamTextBox.h"
#include "CCircuitEditorSelection.h"
#include "CCircuitEditorTextBox.h"
#include "CCircuitElementPropertyTextBox.h"
#include "GlobalVariableDialogForms.h"

#include <ICircuit.h>
#include <Zef/Prompts.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegExpValidator>
#include <QStandardItemModel>
#include <QTreeView>

// Keeps the canvas's three kinds of boxes in lists and runs the dialogs that edit the circuit's
// global parameters. Every list works through the same small templates: adding a box places it in
// the scene with the layer's current visibility, and removing it takes it out of the list and the
// scene and makes the canvas forget it. The lists and their two flags sit in one helper object,
// made on first use and owned by the canvas. The parameter dialogs copy the circuit's variables
// into a temporary table whose rows match the variable indices, apply what the user chose to the
// circuit, and then report the project part as modified.
class CCircuitEditorBoxLists : public QObject
{
public:
    explicit CCircuitEditorBoxLists(QObject* parent) : QObject(parent) {}

    QList<CCircuitEditorTextBox*> textBoxes;
    QList<CCircuitEditorGlobaParamTextBox*> globalParamBoxes;
    QList<CCircuitElementPropertyTextBox*> propertyBoxes;
    // Kept apart from the boxes themselves, so that a box added while the layer is hidden starts
    // out hidden too.
    bool layerVisible = true;
    // Set by destroyBoxes() and never set back; from then on the remove methods do nothing.
    bool destroying = false;
};

namespace
{
// Returns false and changes nothing for a null box or one already in the list, so a box that has
// registered itself can be passed again without harm.
template <typename Box>
bool addTo(QList<Box*>& list, Box* box, CCircuitEditor* canvas, bool visible)
{
    if (!box || list.contains(box))
        return false;
    list.append(box);
    box->setParent(canvas);
    canvas->placeItem(box);
    box->setVisible(visible);
    return true;
}

// Does not delete the box: it keeps its QObject parent, and whoever asked for the removal decides
// what becomes of it. A null box or one that is not in the list is left alone, so a second removal
// has no effect.
template <typename Box>
void removeFrom(QList<Box*>& list, Box* box, CCircuitEditor* canvas)
{
    if (!box || !list.removeAll(box))
        return;
    if (box->scene())
        box->scene()->removeItem(box);
    // The canvas keeps plain pointers to items without owning them; they must be dropped here,
    // because the box may be deleted right after.
    canvas->forgetItem(box);
}

// An index out of range gives null, so callers may probe without checking the count first.
template <typename Box>
Box* at(const QList<Box*>& list, int index)
{
    return index >= 0 && index < list.size() ? list.at(index) : nullptr;
}

// Compares exactly, case included. `except` is the index left out of the search, for a variable
// that is being renamed; the default of -1 leaves out none.
bool nameTaken(ICircuit* c, const QString& name, int except = -1)
{
    for (int i = 0; i < c->globalVariableCount(); ++i)
        if (i != except && c->globalVariableName(i) == name)
            return true;
    return false;
}
} // namespace

// Callable from const getters, hence the mutable member and the const_cast: the canvas has to be
// passed as a non-const QObject parent, which also deletes the lists with it.
CCircuitEditorBoxLists* CCircuitEditor::boxLists() const
{
    if (!m_boxLists)
        m_boxLists = new CCircuitEditorBoxLists(const_cast<CCircuitEditor*>(this));
    return m_boxLists;
}

void CCircuitEditor::addTextBox(CCircuitEditorTextBox* box)
{
    addTo(boxLists()->textBoxes, box, this, boxLists()->layerVisible);
}

CCircuitEditorTextBox* CCircuitEditor::addTextBox(const QRectF& rect)
{
    CCircuitEditorTextBox* box = new CCircuitEditorTextBox(this);
    // Set before the box is added, so that it enters the list with its final geometry.
    box->setRect(rect);
    addTextBox(box);
    return box;
}

CCircuitEditorTextBox* CCircuitEditor::addTextBox(const QPointF& pos)
{
    // The point becomes the top left corner of the box, not its centre.
    return addTextBox(QRectF(pos, textBoxDefaultSize()));
}

void CCircuitEditor::removeTextBox(CCircuitEditorTextBox* box)
{
    // During destruction the lists must stay as they are, so a box that reports its own removal
    // then is ignored.
    if (!boxLists()->destroying)
        removeFrom(boxLists()->textBoxes, box, this);
}

int CCircuitEditor::textBoxCount() const { return boxLists()->textBoxes.size(); }
CCircuitEditorTextBox* CCircuitEditor::textBox(int index) const { return at(boxLists()->textBoxes, index); }

void CCircuitEditor::addGlobalParamTextBox(CCircuitEditorGlobaParamTextBox* box)
{
    addTo(boxLists()->globalParamBoxes, box, this, boxLists()->layerVisible);
}

CCircuitEditorGlobaParamTextBox* CCircuitEditor::addGlobalParamTextBox(const QRectF& rect)
{
    CCircuitEditorGlobaParamTextBox* box = new CCircuitEditorGlobaParamTextBox(this);
    box->setRect(rect);
    addGlobalParamTextBox(box);
    return box;
}

CCircuitEditorGlobaParamTextBox* CCircuitEditor::addGlobalParamTextBox(const QPointF& pos)
{
    return addGlobalParamTextBox(QRectF(pos, textBoxDefaultSize()));
}

void CCircuitEditor::removeGlobalParamTextBox(CCircuitEditorGlobaParamTextBox* box)
{
    if (!boxLists()->destroying)
        removeFrom(boxLists()->globalParamBoxes, box, this);
}

int CCircuitEditor::globalParamTextBoxCount() const { return boxLists()->globalParamBoxes.size(); }
CCircuitEditorGlobaParamTextBox* CCircuitEditor::globalParamTextBox(int index) const
{
    return at(boxLists()->globalParamBoxes, index);
}

void CCircuitEditor::addElementPropertyTextBox(CCircuitElementPropertyTextBox* box)
{
    addTo(boxLists()->propertyBoxes, box, this, boxLists()->layerVisible);
}

CCircuitElementPropertyTextBox* CCircuitEditor::addElementPropertyTextBox(const QRectF& rect)
{
    // The box registers itself.
    CCircuitElementPropertyTextBox* box = new CCircuitElementPropertyTextBox(this);
    box->setRect(rect);
    return box;
}

CCircuitElementPropertyTextBox* CCircuitEditor::addElementPropertyTextBox(const QPointF& pos)
{
    // Property boxes have a fixed starting size instead of textBoxDefaultSize(): a box at (100,
    // 40) reaches to (160, 60).
    return addElementPropertyTextBox(QRectF(pos, QSizeF(60, 20)));
}

void CCircuitEditor::removeElementPropertyTextBox(CCircuitElementPropertyTextBox* box)
{
    if (!boxLists()->destroying)
        removeFrom(boxLists()->propertyBoxes, box, this);
}

int CCircuitEditor::elementPropertyTextBoxCount() const { return boxLists()->propertyBoxes.size(); }
CCircuitElementPropertyTextBox* CCircuitEditor::elementPropertyTextBox(int index) const
{
    return at(boxLists()->propertyBoxes, index);
}

bool CCircuitEditor::isTextBoxLayerVisible() const { return boxLists()->layerVisible; }

void CCircuitEditor::setTextBoxLayerVisible(bool visible)
{
    CCircuitEditorBoxLists* b = boxLists();
    if (b->layerVisible == visible)
        return;
    // Stored before the boxes are switched, and read by the add methods for boxes that come later.
    b->layerVisible = visible;
    for (CCircuitEditorTextBox* box : b->textBoxes)
        box->setVisible(visible);
    for (CCircuitElementPropertyTextBox* box : b->propertyBoxes)
        box->setVisible(visible);
    for (CCircuitEditorGlobaParamTextBox* box : b->globalParamBoxes)
        box->setVisible(visible);
}

// Makes the box the group selection; without a box or a group selection nothing happens.
void CCircuitEditor::on_textBoxSelected(CCircuitEditorTextBox* box)
{
    if (box && groupSelection())
        groupSelection()->initFromItem(box);
}

void CCircuitEditor::interactiveAddTextBox()
{
    const QRectF all = CanvasLayers::visibleBounds(scene());
    // The box may be deleted while its text is being edited. The QPointer is null in that case,
    // and the check below then skips the scrolling instead of using a dangling pointer.
    QPointer<CCircuitEditorTextBox> box = addTextBox(all.center());
    box->editText();
    if (box)
        ensureVisible(box.data(), 50, 50);
}

void CCircuitEditor::clearTextBoxes()
{
    // Each box takes itself out of its list (and the selection) as it goes.
    CCircuitEditorBoxLists* b = boxLists();
    // Copies, because the deletions below shorten the lists themselves; running qDeleteAll() over
    // a list that shrinks meanwhile would break its iteration. Property boxes are not touched
    // here.
    const QList<CCircuitEditorTextBox*> texts = b->textBoxes;
    const QList<CCircuitEditorGlobaParamTextBox*> params = b->globalParamBoxes;
    qDeleteAll(texts);
    qDeleteAll(params);
    b->textBoxes.clear();
    b->globalParamBoxes.clear();
}

void CCircuitEditor::destroyBoxes()
{
    // Property boxes go with their element items; the lists stay untouched meanwhile.
    clearTextBoxes();
    // Only after clearTextBoxes(): with the flag already set, the boxes deleted there could no
    // longer take themselves out of their lists.
    boxLists()->destroying = true;
}

// Global parameters

void CCircuitEditor::on_addGlobalVariable()
{
    ICircuit* c = circuit();
    if (!c)
        return;
    QDialog dialog(this);
    Ui_CAddGlobalVariableDialog ui;
    ui.setupUi(&dialog);
    // Allows any text without white space. The empty text passes as well, which is why the name is
    // checked again after the dialog.
    ui.txtVariableName->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("[^\\s]*"), Qt::CaseSensitive, QRegExp::RegExp), ui.txtVariableName));
    if (Zef::Prompts::execDialog(&dialog) != QDialog::Accepted)
        return;
    const QString name = ui.txtVariableName->text();
    const QString title = QStringLiteral("Add Global Parameter");
    if (name.isEmpty()) {
        Zef::Prompts::warning(this, title, QStringLiteral("A global parameter needs a name."));
        return;
    }
    if (nameTaken(c, name)) {
        Zef::Prompts::warning(this, title, QStringLiteral("The circuit already has a global parameter named %1.").arg(name));
        return;
    }
    if (ui.rbString->isChecked()) {
        // String parameters are an optional ability of the circuit, found by casting its container
        // object; the numeric kinds go through the circuit itself and start at 0.
        if (ICircuitStringGlobalVariableSupport* s =
                qobject_cast<ICircuitStringGlobalVariableSupport*>(c->containerObject()))
            s->addStringGlobalVariable(name, QString());
    } else {
        c->addGlobalVariable(name, QVariant(0), ui.rbReal->isChecked());
    }
    emit projectPartModified();
}

// One dialog with two outcomes: the accepting button removes the selected parameters, and any
// other result is taken as saving the names edited in the table. Renames typed before a removal
// are dropped, since the removal branch returns without reading them.
void CCircuitEditor::on_removeGlobalVariable()
{
    ICircuit* c = circuit();
    if (!c)
        return;
    QObject* o = c->containerObject();
    // Either interface may be null. Without the first, no variable is shown as a string; without
    // the second, names cannot be edited and nothing is saved.
    ICircuitStringGlobalVariableSupport* strings = qobject_cast<ICircuitStringGlobalVariableSupport*>(o);
    ICircuitGlobalVariableChangeNameSupport* renames = qobject_cast<ICircuitGlobalVariableChangeNameSupport*>(o);

    QStandardItemModel model;
    model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type")});
    for (int i = 0; i < c->globalVariableCount(); ++i) {
        QStandardItem* name = new QStandardItem(c->globalVariableName(i));
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        if (renames)
            flags |= Qt::ItemIsEditable;
        name->setFlags(flags);
        const QString kind = (strings && strings->globalVariableIsString(i)) ? QStringLiteral("String")
                             : c->globalVariableIsReal(i)                    ? QStringLiteral("Real")
                                                                             : QStringLiteral("Integer");
        QStandardItem* type = new QStandardItem(kind);
        type->setFlags(Qt::ItemIsEnabled);
        model.appendRow({name, type});
    }

    QDialog dialog(this);
    Ui_CRemoveGlobalVariableDialog ui;
    ui.setupUi(&dialog);
    ui.lstGlobalVariables->setModel(&model);
    QPushButton* removeButton = ui.buttonBox->button(QDialogButtonBox::Ok);
    // The Cancel button is given the saving role, so saving arrives as a result that is not
    // Accepted.
    QPushButton* saveButton = ui.buttonBox->button(QDialogButtonBox::Cancel);
    removeButton->setText(QStringLiteral("Remove Selected"));
    removeButton->setDefault(false);
    saveButton->setText(QStringLiteral("Save Changes"));
    saveButton->setDefault(true);

    if (Zef::Prompts::execDialog(&dialog) == QDialog::Accepted) {
        // Names are unique: the selected variables go, and only they.
        QStringList names;
        // The names are collected before anything is removed, because each removal shifts the
        // later indices. With a, b, c and rows 0 and 1 selected, removing index 0 would turn index
        // 1 from b into c; the names a and b stay right.
        const QModelIndexList rows = ui.lstGlobalVariables->selectionModel()->selectedRows(0);
        for (const QModelIndex& index : rows)
            if (index.row() < c->globalVariableCount())
                names << c->globalVariableName(index.row());
        for (const QString& name : names)
            c->removeGlobalVariable(name);
        if (!rows.isEmpty())
            emit projectPartModified();
        return;
    }
    if (!renames)
        return;
    bool changed = false;
    QStringList refused;
    // Rows are renamed one after another, each checked against the circuit as it stands at that
    // moment. Swapping a and b is therefore refused for both rows: b is still taken when row 0
    // asks for it, and a when row 1 does.
    for (int row = 0; row < model.rowCount() && row < c->globalVariableCount(); ++row) {
        QString name = model.item(row, 0)->text();
        // The table's editor has no validator, so white space is taken out here to keep the rule
        // of the add dialog: "my gain" becomes "mygain".
        name.remove(QRegExp(QStringLiteral("\\s*")));
        if (name == c->globalVariableName(row))
            continue;
        if (name.isEmpty() || nameTaken(c, name, row)) {
            refused << (name.isEmpty() ? QStringLiteral("(empty)") : name);
            continue;
        }
        // The |= evaluates its right side even when `changed` is already true, so later renames
        // still run; a short-circuiting || would skip them.
        changed |= renames->changeGlobalVariableName(row, name);
    }
    if (!refused.isEmpty())
        Zef::Prompts::warning(this, QStringLiteral("Edit Global Parameters"),
                              QStringLiteral("Names must not be empty or taken; these were not given: %1.")
                                  .arg(refused.join(QStringLiteral(", "))));
    if (changed)
        emit projectPartModified();
}

void CCircuitEditor::on_insertGlobalVarTextBox(QPointF pos)
{
    ICircuit* c = circuit();
    if (!c)
        return;
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    for (int i = 0; i < c->globalVariableCount(); ++i) {
        QStandardItem* name = new QStandardItem(c->globalVariableName(i));
        // The value itself travels with the name cell, so the insert loop needs only that cell.
        name->setData(c->globalVariableValue(i), Qt::UserRole + 1);
        name->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        QStandardItem* value = new QStandardItem(c->globalVariableValue(i).toString());
        value->setFlags(Qt::ItemIsEnabled);
        model.appendRow({name, value});
    }
    QDialog dialog(this);
    // Reuses the form of the removal dialog, with its title, labels and buttons changed for
    // inserting.
    Ui_CRemoveGlobalVariableDialog ui;
    ui.setupUi(&dialog);
    dialog.setWindowTitle(QStringLiteral("Insert global parameter text boxes"));
    ui.label->setText(QStringLiteral(
        "Select one or more global parmaeters and click insert to add global parameter text boxes"));
    ui.label_2->setText(QString());
    ui.lstGlobalVariables->setModel(&model);
    ui.buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Insert"));
    QPushButton* cancel = ui.buttonBox->button(QDialogButtonBox::Cancel);
    ui.buttonBox->removeButton(cancel);
    // removeButton() only detaches the button and clears its parent, so it has to be deleted here.
    delete cancel;
    if (Zef::Prompts::execDialog(&dialog) != QDialog::Accepted)
        return;
    QPointF at = pos;
    int made = 0;
    const QModelIndexList cells = ui.lstGlobalVariables->selectionModel()->selectedIndexes();
    for (const QModelIndex& cell : cells) {
        // The selection is a list of cells; keeping to the name column gives one box per
        // parameter.
        if (cell.column() != 0)
            continue;
        const QString name = cell.data(Qt::DisplayRole).toString();
        const QString value = cell.data(Qt::UserRole + 1).toString();
        CCircuitEditorGlobaParamTextBox* box = new CCircuitEditorGlobaParamTextBox(this);
        addGlobalParamTextBox(box);
        box->setGlobalParameterName(name);
        box->setText(name + QStringLiteral(" = ") + value);
        box->setPos(at);
        // Stacks the boxes downwards with a gap of 5, using the height read after the text was
        // set. Boxes 20 high starting at y = 100 land at 100, 125 and 150.
        at.ry() += box->rect().height() + 5.0;
        ++made;
    }
    // Reported once for the whole batch, and not at all when nothing was selected.
    if (made)
        emit projectPartModified();
}

void CCircuitEditor::on_editOutputVariables()
{
    QDialog dialog(this);
    Ui_CType23OutputVariablesDialog ui;
    ui.setupUi(&dialog);
    Zef::Prompts::execDialog(&dialog);
    emit projectPartModified();
}
