/*
 * Runs the dialog that turns a circuit into a sub-circuit: a preview of the circuit beside the
 * symbol editor, two trees for choosing which output variables and parameters to expose, and the
 * checks before saving. setCircuit() builds the trees along with the flat lists outvarItems and
 * paramItems, and colouring, grouping and the test for a live item rest on the parameter list.
 * What the user decides is stored in the tree items themselves, as check state, text and data
 * roles. accept() goes through its checks in order and closes the dialog after a successful save.
 */
#include "CSubCircuitSaveDialog.h"

#include "CCircuitPreview.h"
#include "CSubCircuitComponent.h"
#include "CSubCircuitEditor.h"
#include "CSubCircuitSaveDialogData.h"

#include <ICircuit.h>
#include <ICircuitEditor.h>
#include <ICircuitElement.h>
#include <IElementDesc.h>
#include <Zef/Prompts.h>

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QToolTip>
#include <QWidgetAction>

namespace
{
using Data = CSubCircuitSaveDialogData;

// The order must match the groups array in setCircuit(), which pairs the two by index.
const char* const GroupKeys[] = {"iparams", "rparams", "sparams", "igparams", "stparams"};

const Qt::ItemFlags ExposureFlags = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;

// Builds one checkable row, unchecked at first. Element R1 and key W propose the name "R1_W",
// which is also stored under its own role, so that the delegate can still tell a user's name from
// the proposed one after the text has changed.
QTreeWidgetItem* exposureItem(QTreeWidgetItem* parent, const QString& elementName, const QString& key)
{
    auto* item = new QTreeWidgetItem(parent);
    const QString proposed = QStringLiteral("%1_%2").arg(elementName, key);
    item->setCheckState(0, Qt::Unchecked);
    item->setToolTip(0, key);
    item->setText(0, proposed);
    item->setFlags(ExposureFlags);
    item->setData(0, Data::ProposedNameRole, proposed);
    item->setData(0, Data::KeyRole, key);
    return item;
}

void setBackground(QTreeWidgetItem* item, Qt::GlobalColor color)
{
    // Only real changes reach the model: a tree of many items repaints once per change.
    const QVariant now = item->data(0, Qt::BackgroundRole);
    if (now.value<QBrush>().color() != QColor(color) || !now.isValid())
        item->setBackground(0, QBrush(color));
}
} // namespace

// setItemDelegate() does not take ownership; the view does so as the parent, which is why the
// constructor below can create delegates without keeping them.
ItemDelegate::ItemDelegate(QAbstractItemView* view) : QItemDelegate(view)
{
    view->setItemDelegate(this);
}

// Tidies up after the normal edit. A cleared name falls back to the proposed one, and giving an
// unchecked row a name of its own checks it: "R1_W" renamed to "width" becomes exposed. Typing the
// proposed name again does not uncheck it. Rows with children are headings and are left alone.
void ItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    QItemDelegate::setModelData(editor, model, index);
    if (model->hasChildren(index))
        return;
    const QString proposed = index.data(Data::ProposedNameRole).toString();
    if (index.data(Qt::DisplayRole).toString().isEmpty())
        model->setData(index, proposed, Qt::DisplayRole);
    if (index.data(Qt::CheckStateRole).toInt() != Qt::Checked && index.data(Qt::DisplayRole).toString() != proposed)
        model->setData(index, Qt::Checked, Qt::CheckStateRole);
}

CSubCircuitSaveDialog::CSubCircuitSaveDialog(QWidget* parent) : QDialog(parent), d(new CSubCircuitSaveDialogData)
{
    qRegisterMetaType<QTreeWidgetItem*>("QTreeWidgetItem*");
    d->ui.setupUi(this);

    QToolBar* canvasTools = d->ui.canvasViewTools;
    CCircuitPreview* preview = d->ui.circuitView;
    connect(canvasTools->addAction(QIcon(QStringLiteral(":/CircuitEditor/zoomin.png")), QStringLiteral("Zoom In")),
            &QAction::triggered, preview, &CZoomableGraphicsView::zoomIn);
    connect(canvasTools->addAction(QIcon(QStringLiteral(":/CircuitEditor/zoomout.png")), QStringLiteral("Zoom Out")),
            &QAction::triggered, preview, &CZoomableGraphicsView::zoomOut);
    connect(canvasTools->addAction(QIcon(QStringLiteral(":/CircuitEditor/zoomfit.png")), QStringLiteral("Zoom Fit")),
            &QAction::triggered, preview, &CZoomableGraphicsView::zoomFit);
    connect(canvasTools->addAction(QIcon(QStringLiteral(":/CircuitEditor/zoomone.png")), QStringLiteral("Zoom One")),
            &QAction::triggered, preview, &CZoomableGraphicsView::zoomOne);

    QToolBar* symbolTools = d->ui.subCircuitViewTools;
    CSubCircuitEditor* designer = d->ui.subCircuitView;
    d->panelComboBox = new QComboBox;
    d->panelComboBox->setObjectName(QStringLiteral("panelComboBox"));
    d->panelComboBox->addItem(QStringLiteral("SubCircuit Diagram"));
    d->panelComboBox->addItem(QStringLiteral("Outvar/Parameter Selection"));
    d->panelComboBoxAction = new QWidgetAction(this);
    // The action takes ownership of the combo box, and the dialog owns the action.
    d->panelComboBoxAction->setDefaultWidget(d->panelComboBox);
    symbolTools->addAction(d->panelComboBoxAction);
    symbolTools->addSeparator();
    // These actions are kept, unlike those of the preview, because slotPanelComboBoxActivated()
    // switches them on and off.
    d->zoomInAction = symbolTools->addAction(QIcon(QStringLiteral(":/CircuitEditor/zoomin.png")), QStringLiteral("Zoom In"));
    d->zoomOutAction = symbolTools->addAction(QIcon(QStringLiteral(":/CircuitEditor/zoomout.png")), QStringLiteral("Zoom Out"));
    d->zoomFitAction = symbolTools->addAction(QIcon(QStringLiteral(":/CircuitEditor/zoomfit.png")), QStringLiteral("Zoom Fit"));
    d->zoomOneAction = symbolTools->addAction(QIcon(QStringLiteral(":/CircuitEditor/zoomone.png")), QStringLiteral("Zoom One"));
    symbolTools->addSeparator();
    d->resizeAction = symbolTools->addAction(QIcon(QStringLiteral(":/CircuitEditor/find.png")), QStringLiteral("Resize"));
    d->selectImageAction =
        symbolTools->addAction(QIcon(QStringLiteral(":/CircuitEditor/open.png")), QStringLiteral("Select Image"));
    connect(d->zoomInAction, &QAction::triggered, designer, &CZoomableGraphicsView::zoomIn);
    connect(d->zoomOutAction, &QAction::triggered, designer, &CZoomableGraphicsView::zoomOut);
    connect(d->zoomFitAction, &QAction::triggered, designer, &CZoomableGraphicsView::zoomFit);
    connect(d->zoomOneAction, &QAction::triggered, designer, &CZoomableGraphicsView::zoomOne);
    connect(d->resizeAction, &QAction::triggered, designer, &CSubCircuitEditor::showResizeDialog);
    connect(d->selectImageAction, &QAction::triggered, designer, &CSubCircuitEditor::showPixmapDialog);

    // activated() is emitted for a choice by the user; setting the index from code would not
    // switch the page.
    connect(d->panelComboBox, QOverload<int>::of(&QComboBox::activated), this,
            &CSubCircuitSaveDialog::slotPanelComboBoxActivated);
    d->ui.lstExposedOutputVariables->header()->hide();
    d->ui.lstExposedParameters->header()->hide();
    // Mouse and context menu events of a tree are delivered to its viewport, so the filter sits
    // there and not on the tree.
    d->ui.lstExposedParameters->viewport()->installEventFilter(this);
    new ItemDelegate(d->ui.lstExposedOutputVariables);
    new ItemDelegate(d->ui.lstExposedParameters);

    // A press on the circuit highlights the matching port in the symbol. The signal has one form
    // for an element's terminal and one for a circuit node, and each needs its own connection.
    connect(preview, QOverload<ICircuitElementNode*>::of(&CCircuitPreview::nodePressed), designer,
            QOverload<ICircuitElementNode*>::of(&CSubCircuitEditor::highlight));
    connect(preview, QOverload<ICircuitNode*>::of(&CCircuitPreview::nodePressed), designer,
            QOverload<ICircuitNode*>::of(&CSubCircuitEditor::highlight));
    connect(d->ui.lstExposedParameters, &QTreeWidget::currentItemChanged, this,
            &CSubCircuitSaveDialog::slotCurrentExposedParameterChanged);
}

CSubCircuitSaveDialog::~CSubCircuitSaveDialog()
{
    delete d;
}

void CSubCircuitSaveDialog::setCircuitEditor(ICircuitEditor* editor)
{
    if (editor == d->circuitEditor)
        return;
    d->circuitEditor = editor;
    ICanvas* canvas = editor ? editor->canvas() : nullptr;
    // The preview shows the editor's own scene, not a copy; without an editor or a canvas it shows
    // none.
    d->ui.circuitView->setScene(canvas ? canvas->graphicsScene() : nullptr);
    d->ui.circuitView->setCircuitEditor(editor);
    d->ui.subCircuitView->setCircuitEditor(editor);
}

ICircuitEditor* CSubCircuitSaveDialog::circuitEditor() const
{
    return d->circuitEditor;
}

ICircuit* CSubCircuitSaveDialog::circuit() const
{
    return d->circuit;
}

// Rebuilds both trees for a new circuit, dropping every check, name and group chosen before. The
// same circuit again returns at once and keeps them.
void CSubCircuitSaveDialog::setCircuit(ICircuit* circuit)
{
    if (circuit == d->circuit)
        return;
    d->circuit = circuit;
    d->ui.lstExposedOutputVariables->clear();
    d->ui.lstExposedParameters->clear();
    // clear() has just deleted the items these lists point to, so they must be emptied along with
    // the trees.
    d->outvarItems.clear();
    d->paramItems.clear();
    if (!circuit || circuit->elementCount() == 0)
        return;

    // Items are built off the trees and added at once; expanding needs them in place.
    QList<QTreeWidgetItem*> outvarTops, paramTops, expanded;
    for (int i = 0; i < circuit->elementCount(); ++i) {
        ICircuitElement* element = circuit->element(i);
        IElementDesc* desc = element ? element->elementDesc() : nullptr;
        void* ptr = nullptr;
        // An element whose description lacks this interface has nothing to expose and gets no row.
        if (!desc || !desc->queryInterface(QStringLiteral("IElementBasicParametersDesc"), &ptr) || !ptr)
            continue;
        // The interface comes back as a void pointer, so this type must agree with the name asked
        // for above.
        auto* params = static_cast<IElementBasicParametersDesc*>(ptr);
        const QString name = element->elementName();
        const QString text = QStringLiteral("%1 - (%2)").arg(name, desc->name());
        const QVariant elementValue = QVariant::fromValue(element);

        auto* outvarTop = new QTreeWidgetItem(QStringList(text));
        outvarTop->setData(0, Qt::UserRole, elementValue);
        const QStringList dc = params->outputVariables().keys();
        // The DC keys come first, and that position later decides the type: with 3 DC and 2 AC
        // keys, k from 0 to 2 is "OutVar", and 3 and 4 are "OutVarAC".
        const QStringList keys = dc + params->outputVariables_AC().keys();
        for (int k = 0; k < keys.size(); ++k) {
            QTreeWidgetItem* item = exposureItem(outvarTop, name, keys.at(k));
            item->setData(0, Data::OutVarTypeRole, k < dc.size() ? QStringLiteral("OutVar") : QStringLiteral("OutVarAC"));
            d->outvarItems.append(item);
        }
        if (outvarTop->childCount()) {
            outvarTops.append(outvarTop);
            expanded.append(outvarTop);
        } else {
            // A heading without rows was never given to a tree, so nothing else would delete it.
            delete outvarTop;
        }

        auto* paramTop = new QTreeWidgetItem(QStringList(text));
        paramTop->setData(0, Qt::UserRole, elementValue);
        // Same order as GroupKeys.
        const Zef::DataStore groups[] = {params->iparams(), params->rparams(), params->sparams(), params->igparams(),
                                         params->stparams()};
        for (int g = 0; g < 5; ++g) {
            const QStringList groupKeys = groups[g].keys();
            if (groupKeys.isEmpty())
                continue;
            // Headings stay out of paramItems; showParameterMenu() relies on this to tell them
            // from parameters.
            auto* groupItem = new QTreeWidgetItem(paramTop, QStringList(QLatin1String(GroupKeys[g])));
            for (const QString& key : groupKeys)
                d->paramItems.append(exposureItem(groupItem, name, key));
            // The first two groups, "iparams" and "rparams", start open, the others closed.
            if (g < 2)
                expanded.append(groupItem);
        }
        if (paramTop->childCount()) {
            paramTops.append(paramTop);
            expanded.append(paramTop);
        } else {
            delete paramTop;
        }
    }
    d->ui.lstExposedOutputVariables->addTopLevelItems(outvarTops);
    d->ui.lstExposedParameters->addTopLevelItems(paramTops);
    for (QTreeWidgetItem* item : qAsConst(expanded))
        item->setExpanded(true);
}

QString CSubCircuitSaveDialog::fileName() const
{
    return d->fileName;
}

void CSubCircuitSaveDialog::setSubCircuitName(const QString& name)
{
    d->ui.txtSCFileName->setText(name);
}

CSubCircuitEditor* CSubCircuitSaveDialog::subCircuitEditor() const
{
    return d->ui.subCircuitView;
}

CCircuitPreview* CSubCircuitSaveDialog::subCircuitPreview() const
{
    return d->ui.circuitView;
}

QList<QTreeWidgetItem*> CSubCircuitSaveDialog::outvarItemList() const
{
    return d->outvarItems;
}

QList<QTreeWidgetItem*> CSubCircuitSaveDialog::paramItemList() const
{
    return d->paramItems;
}

CSubCircuitSaveDialogData* CSubCircuitSaveDialog::privatePointer() const
{
    return d;
}

QString CSubCircuitSaveDialog::uniqueNameTip()
{
    return tr("Please enter a unique sub-circuit name");
}

QString CSubCircuitSaveDialog::nameCharactersTip()
{
    return tr("Use letters, digits, \"_\" and \"-\" only");
}

bool CSubCircuitSaveDialog::isValidName(const QString& name)
{
    // One to 64 characters, the first not a hyphen: "a-b" passes, "-a" and the empty name do not.
    // Dots and slashes are excluded, which matters because accept() builds a file path from the
    // name.
    static const QRegularExpression rule(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_][A-Za-z0-9_-]{0,63}")));
    return rule.match(name).hasMatch();
}

// Watches the parameter tree without taking anything from it: each watched event returns false and
// goes on to the tree.
bool CSubCircuitSaveDialog::eventFilter(QObject* watched, QEvent* event)
{
    QTreeWidget* tree = d->ui.lstExposedParameters;
    if (watched != tree->viewport())
        return QDialog::eventFilter(watched, event);
    QTreeWidgetItem* item = nullptr;
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        // Null when the release was over an empty area, in which case no check follows.
        item = tree->itemAt(static_cast<QMouseEvent*>(event)->pos());
        break;
    case QEvent::KeyRelease:
        item = tree->currentItem();
        break;
    case QEvent::ContextMenu:
        showParameterMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return false;
    default:
        return false;
    }
    // Queued: the slot sees the check state after the tree has handled the event.
    if (item)
        QMetaObject::invokeMethod(
            this, [this, item] { slotExposedParameterCheckStateChanged(item); }, Qt::QueuedConnection);
    return false;
}

// Offers grouping for several selected parameters, or ungrouping for a single one that has a
// group. Group members share a number in GroupRole.
void CSubCircuitSaveDialog::showParameterMenu(const QPoint& globalPos)
{
    QTreeWidget* tree = d->ui.lstExposedParameters;
    QList<QTreeWidgetItem*> selected;
    // selectedItems() returns a copy, so deselecting headings inside the loop is fine.
    for (QTreeWidgetItem* item : tree->selectedItems()) {
        if (d->paramItems.contains(item))
            selected.append(item);
        else
            item->setSelected(false);
    }
    QMenu menu;
    QAction* group = menu.addAction(tr("Group"));
    QAction* ungroup = menu.addAction(tr("Ungroup"));
    if (selected.size() == 1) {
        group->setVisible(false);
        ungroup->setVisible(selected.first()->data(0, Data::GroupRole).isValid());
    } else {
        ungroup->setVisible(false);
    }
    // A single parameter without a group has neither choice, so no menu opens.
    if (!group->isVisible() && !ungroup->isVisible())
        return;
    QAction* chosen = Zef::Prompts::execMenu(&menu, globalPos);
    if (chosen == group) {
        // The first selected item that has a group decides the number for all of them: with no
        // group, 2 and 5 selected, all become 2, while unselected members of 5 stay in 5. Zero
        // means that none was found, here and in slotCurrentExposedParameterChanged(), so
        // groupCounter must hand out numbers above zero.
        int number = 0;
        for (QTreeWidgetItem* item : qAsConst(selected))
            if (item->data(0, Data::GroupRole).isValid()) {
                number = item->data(0, Data::GroupRole).toInt();
                break;
            }
        if (number == 0)
            number = d->groupCounter++;
        for (QTreeWidgetItem* item : qAsConst(selected)) {
            // A grouped parameter is exposed as well; slotExposedParameterCheckStateChanged()
            // keeps the other half of the rule by ungrouping what is unchecked.
            item->setCheckState(0, Qt::Checked);
            item->setData(0, Data::GroupRole, number);
        }
        // The current item has not changed, so no signal comes and the new group has to be
        // coloured from here.
        slotCurrentExposedParameterChanged(tree->currentItem());
    } else if (chosen == ungroup) {
        for (QTreeWidgetItem* item : qAsConst(d->paramItems))
            setBackground(item, Qt::white);
        // Ungroup is visible for a single selection alone, so first() is that item. The rest of
        // its group keeps the number.
        selected.first()->setData(0, Data::GroupRole, QVariant());
    }
}

void CSubCircuitSaveDialog::slotPanelComboBoxActivated(int index)
{
    // Page 0 is the symbol diagram, the page the tool actions work on; they are disabled on the
    // other.
    d->ui.stackedWidget->setCurrentIndex(index);
    for (QAction* a : {d->zoomInAction, d->zoomOutAction, d->zoomFitAction, d->zoomOneAction, d->resizeAction,
                       d->selectImageAction})
        a->setEnabled(index == 0);
}

// Colours the other members of the current item's group cyan and everything else white, the
// current item included. A heading, no item or an ungrouped parameter turns all rows white.
void CSubCircuitSaveDialog::slotCurrentExposedParameterChanged(QTreeWidgetItem* item)
{
    const QVariant group = item && d->paramItems.contains(item) ? item->data(0, Data::GroupRole) : QVariant();
    const int number = group.isValid() ? group.toInt() : 0;
    for (QTreeWidgetItem* other : qAsConst(d->paramItems))
        setBackground(other, number != 0 && other != item && other->data(0, Data::GroupRole) == group ? Qt::cyan
                                                                                                      : Qt::white);
}

// Unchecking a parameter takes it out of its group, while the other members stay grouped. The
// colours are cleared whichever way the check went.
void CSubCircuitSaveDialog::slotExposedParameterCheckStateChanged(QTreeWidgetItem* item)
{
    for (QTreeWidgetItem* other : qAsConst(d->paramItems))
        setBackground(other, Qt::white);
    // A queued call may outlive its item: only items still listed are touched.
    if (item && d->paramItems.contains(item) && item->checkState(0) == Qt::Unchecked)
        item->setData(0, Data::GroupRole, QVariant());
}

// Keeps the dialog open and points at the name field; the tip goes away once the mouse leaves the
// field's rectangle.
void CSubCircuitSaveDialog::refuseName(const QString& tip)
{
    QLineEdit* edit = d->ui.txtSCFileName;
    edit->setFocus();
    QToolTip::showText(edit->mapToGlobal(QPoint(0, 0)), tip, edit, edit->rect());
}

// Each check that fails returns with the dialog still open and fileName unchanged. The name is
// checked before libraryFile() makes a path of it, and the question about overwriting comes last,
// for a circuit that has passed everything else.
void CSubCircuitSaveDialog::accept()
{
    // Only an edit whose file could not be loaded leaves the wizard without a circuit.
    if (!d->circuit)
        return;
    const QString name = d->ui.txtSCFileName->text();
    if (name.isEmpty()) {
        refuseName(uniqueNameTip());
        return;
    }
    if (!isValidName(name)) {
        refuseName(nameCharactersTip());
        return;
    }
    // An empty text means that the circuit can be used; otherwise it is the message for the user.
    const QString unusable = Data::unusableReason(d->circuit);
    if (!unusable.isEmpty()) {
        Zef::Prompts::warning(this, tr("Save as Sub-Circuit"), unusable);
        return;
    }
    // Saving a circuit that holds "amp" under the name "amp" would make the sub-circuit contain
    // itself.
    if (Data::holdsType(d->circuit, name + QStringLiteral(".subckt"))) {
        Zef::Prompts::warning(this, tr("Save as Sub-Circuit"),
                              tr("The circuit holds the sub-circuit \"%1\" and cannot be saved under that name.").arg(name));
        return;
    }
    if (QFileInfo::exists(Data::libraryFile(name))) {
        // No is the default button, so pressing Enter does not overwrite.
        const QMessageBox::StandardButton answer = Zef::Prompts::question(
            this, tr("Overwrite confirmation"), tr("A sub-circuit by this name already exists. Do you want to overwrite?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            refuseName(uniqueNameTip());
            return;
        }
    }
    QString why;
    if (!d->saveSubCircuit(name, &why)) {
        Zef::Prompts::information(this, tr("Save Failure"),
                                  tr("Could not save sub-circuit information into %1: %2.").arg(name, why));
        return;
    }
    // Set after the save has succeeded, so fileName() never reports a name whose save failed.
    d->fileName = name;
    QDialog::accept();
}

void CSubCircuitSaveDialog::reject()
{
    QDialog::reject();
}
