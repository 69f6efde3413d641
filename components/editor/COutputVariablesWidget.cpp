/*
 * Shows a circuit's output variables as a flat list where they can be added, renamed, reordered,
 * deleted and switched to AC, and saves them with the project. Adding and deleting go through the
 * circuit: the panel asks it for the change, and rows come and go in the handlers of its signals.
 * Reordering runs the other way, from the list to the circuit through syncCircuitOrder. A row
 * stores pointers and no text; the delegate builds the text while painting, so a repaint is enough
 * after a change. setCircuitEditor must come before picking, and loading also needs setXmlUtils.
 */
#include "COutputVariablesWidget.h"

#include "CCircuitEditor.h"

#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <ICircuitOutputVariable.h>
#include <IEditableProperties.h>
#include <IPropertyEditor.h>
#include <IXmlUtils.h>
#include <OutputVariableKeyword.h>
#include <ProjectRecordLimits.h>
#include <TerminalNodeName.h>
#include <Zef/Prompts.h>

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDropEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace
{
const int kItemDataRole = Qt::UserRole;
// Rows lack the drop-enabled flag, so a row is no drop target itself; dropped rows go between
// others.
const Qt::ItemFlags kRowFlags = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
const QString kRowsMimeType = QStringLiteral("application/x-tarvel-output-variable-rows");

// A missing item gives a default ItemData, so callers can pass the result of a lookup without
// testing it first.
ItemData itemData(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kItemDataRole).value<ItemData>() : ItemData();
}

ICircuitOutputVariable* variableOf(const QTreeWidgetItem* item) { return itemData(item).outputVariable; }

// The node type letter: the circuit node's, else the terminal's.
QString nodeTypeOf(ICircuitOutputVariable* var)
{
    if (ICircuitNode* node = var->circuitNode())
        return node->nodeType();
    if (ICircuitElementNode* terminal = var->circuitElementNode())
        return terminal->nodeType();
    // A variable with neither a node nor a terminal has no type letter, which also keeps it from
    // being offered the AC menu.
    return QString();
}
} // namespace

class COutputVariablesWidgetData
{
public:
    QGridLayout* gridLayout = nullptr;
    QPushButton* cmdAddVariable = nullptr;
    QPushButton* cmdDeleteVariable = nullptr;
    QSpacerItem* spacer = nullptr;
    QToolButton* cmdUp = nullptr;
    QToolButton* cmdDown = nullptr;
    COutputVariableTreeWidget* outVarsList = nullptr;
    // The canvas, the circuit, the XML helper and the property editor are borrowed; deleting this
    // object does not delete them.
    CCircuitEditor* circuitEditor = nullptr;
    ICircuit* circuit = nullptr;
    IXmlUtils* xmlUtils = nullptr;
    COutputVariablesWidgetDelegate* delegate = nullptr;
    IPropertyEditor* propertyEditor = nullptr;
    // Taken from the Ctrl key when Add Variable is pressed. While true, the button stays down
    // after a pick so that more variables can follow.
    bool multipleSelection = false;

    QString outvarText(ICircuitOutputVariable* var) const;
    ICircuitElement* findCircuitElement(const QString& name) const;
    ICircuitElementNode* findCircuitElementNode(ICircuitElement* element, const QString& name) const;
    ICircuitNode* findCircuitNode(const QString& name) const;
};

// Builds the row text as name=kind_of_target. An element variable named X1 that shows Id of
// element M1 reads "X1=Id_of_M1"; node and terminal variables take their kind from the type letter
// and the AC flag instead. A null variable or a type not listed here gives an empty string.
QString COutputVariablesWidgetData::outvarText(ICircuitOutputVariable* var) const
{
    if (!var)
        return QString();
    const QString name = var->outputVariableName();
    const QString kind = outputVariableKeyword(nodeTypeOf(var), var->isACType());
    switch (var->outputVariableType()) {
    case ICircuitOutputVariable::NodeVariable: {
        ICircuitNode* node = var->circuitNode();
        // Passing all three strings to one arg() call replaces them in a single pass, so a name
        // that itself contains "%2" is not expanded. Chained arg() calls would lose that.
        return QStringLiteral("%1=%2_of_%3").arg(name, kind, node ? node->nodeName() : QString());
    }
    case ICircuitOutputVariable::TerminalVariable:
        return QStringLiteral("%1=%2_of_%3")
            .arg(name, kind, terminalNodeName(var->circuitElement(), var->circuitElementNode()));
    case ICircuitOutputVariable::ElementVariable: {
        ICircuitElement* element = var->circuitElement();
        return QStringLiteral("%1=%2_of_%3")
            .arg(name, var->elementOutputVariableName(), element ? element->elementName() : QString());
    }
    default:
        return QString();
    }
}

// An exact, case-sensitive match; if two elements share a name, the first one in the circuit's
// order wins.
ICircuitElement* COutputVariablesWidgetData::findCircuitElement(const QString& name) const
{
    if (!circuit)
        return nullptr;
    for (int i = 0; i < circuit->elementCount(); ++i) {
        ICircuitElement* e = circuit->element(i);
        if (e && e->elementName() == name)
            return e;
    }
    return nullptr;
}

ICircuitElementNode* COutputVariablesWidgetData::findCircuitElementNode(ICircuitElement* element,
                                                                        const QString& name) const
{
    if (!circuit || !element)
        return nullptr;
    return element->elementNode(name);
}

ICircuitNode* COutputVariablesWidgetData::findCircuitNode(const QString& name) const
{
    if (!circuit)
        return nullptr;
    for (int i = 0; i < circuit->nodeCount(); ++i) {
        ICircuitNode* n = circuit->node(i);
        if (n && n->nodeName() == name)
            return n;
    }
    return nullptr;
}

// ---- the list

COutputVariableTreeWidget::COutputVariableTreeWidget(QWidget* parent) : QTreeWidget(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
}

// The check decides for each dragged row whether a drop may move it. Without one, rows pass on
// their number and name alone.
void COutputVariableTreeWidget::setRowCheck(std::function<bool(QTreeWidgetItem*)> check)
{
    m_rowCheck = std::move(check);
}

QStringList COutputVariableTreeWidget::mimeTypes() const { return {kRowsMimeType}; }

// Each dragged row as its row number and the variable's name at drag time.
QMimeData* COutputVariableTreeWidget::mimeData(const QList<QTreeWidgetItem*> items) const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Items come in the order the view hands them over, which need not be row order; the drop
    // sorts them. A row without a variable is written with an empty name, and the drop then skips
    // it.
    for (QTreeWidgetItem* item : items) {
        ICircuitOutputVariable* var = variableOf(item);
        out << qint32(indexOfTopLevelItem(item)) << (var ? var->outputVariableName() : QString());
    }
    auto* data = new QMimeData;
    data->setData(kRowsMimeType, bytes);
    return data;
}

// Moves the rows named in the data to stand before index; an index out of range means the end.
// Returns false, with the list untouched, when no row passes the checks.
bool COutputVariableTreeWidget::dropMimeData(QTreeWidgetItem*, int index, const QMimeData* data, Qt::DropAction)
{
    if (!data || !data->hasFormat(kRowsMimeType))
        return false;
    QDataStream in(data->data(kRowsMimeType));
    QList<int> rows;
    while (!in.atEnd()) {
        qint32 row = -1;
        QString name;
        in >> row >> name;
        // Data that is cut short ends the reading, and rows decoded up to that point still count.
        if (in.status() != QDataStream::Ok)
            break;
        QTreeWidgetItem* item = topLevelItem(row);
        ICircuitOutputVariable* var = variableOf(item);
        // The list may have changed since the drag began, so a row has to exist, still carry the
        // same variable name, appear once only and pass the row check. Otherwise it is left where
        // it is.
        if (!var || var->outputVariableName() != name || rows.contains(row) || (m_rowCheck && !m_rowCheck(item)))
            continue;
        rows << row;
    }
    if (rows.isEmpty())
        return false;
    // Sorted so that the rows can be taken from the bottom up, which leaves the numbers of those
    // still to be taken valid.
    std::sort(rows.begin(), rows.end());
    int target = index < 0 || index > topLevelItemCount() ? topLevelItemCount() : index;
    QList<QTreeWidgetItem*> taken;
    for (int i = rows.count() - 1; i >= 0; --i) {
        taken.prepend(takeTopLevelItem(rows.at(i)));
        // Each row taken from above the target shifts the target up by one. With A B C D E, moving
        // rows 1 and 3 to index 4 lowers it to 3 and then 2; A C E remain, and inserting at 2
        // gives A C B D E.
        if (rows.at(i) < target)
            --target;
    }
    insertTopLevelItems(target, taken);
    setCurrentItem(taken.first());
    // Sent after the rows are back in the list, because the panel reads the new order from the
    // list in syncCircuitOrder.
    emit rowsMoved();
    return true;
}

void COutputVariableTreeWidget::startDrag(Qt::DropActions)
{
    const QList<QTreeWidgetItem*> items = selectedItems();
    if (items.isEmpty())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mimeData(items));
    // The drop moves the rows itself; nothing is removed here afterwards.
    drag->exec(Qt::MoveAction);
}

// Only drags that began in this very list are taken, since the row numbers in the data mean
// nothing in another one.
bool COutputVariableTreeWidget::acceptsDrag(QDropEvent* event) const
{
    return event->source() == this && event->mimeData() && event->mimeData()->hasFormat(kRowsMimeType);
}

void COutputVariableTreeWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (!acceptsDrag(event)) {
        event->ignore();
        return;
    }
    QTreeWidget::dragEnterEvent(event);
}

void COutputVariableTreeWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (!acceptsDrag(event)) {
        event->ignore();
        return;
    }
    QTreeWidget::dragMoveEvent(event);
}

void COutputVariableTreeWidget::dropEvent(QDropEvent* event)
{
    // The base class's dropEvent is not called, so its clean-up is done here: without it the view
    // could go on scrolling or stay in its dragging state. This comes before the test so that a
    // refused drop is cleaned up as well.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    if (!acceptsDrag(event)) {
        event->ignore();
        return;
    }
    // Between rows: above the row under the pointer's upper half, else below it;
    // below the last row appends.
    int index = topLevelItemCount();
    const QModelIndex at = indexAt(event->pos());
    if (at.isValid())
        index = event->pos().y() < visualRect(at).center().y() ? at.row() : at.row() + 1;
    dropMimeData(nullptr, index, event->mimeData(), Qt::MoveAction);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

// ---- the delegate

COutputVariablesWidgetDelegate::COutputVariablesWidgetDelegate(QAbstractItemDelegate* baseDelegate,
                                                               COutputVariablesWidgetData* data,
                                                               COutputVariablesWidget* panel, QObject* parent)
    : QAbstractItemDelegate(parent), m_baseDelegate(baseDelegate), m_data(data), m_panel(panel)
{
}

// The row number alone identifies the item, which holds because the list is flat and has no child
// items.
static QTreeWidgetItem* itemOf(const QModelIndex& index, COutputVariablesWidgetData* data)
{
    return index.isValid() ? data->outVarsList->topLevelItem(index.row()) : nullptr;
}

void COutputVariablesWidgetDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    QTreeWidgetItem* item = itemOf(index, m_data);
    // An index without a row of its own is left to the delegate the view had before.
    if (!item) {
        if (m_baseDelegate)
            m_baseDelegate->paint(painter, option, index);
        return;
    }
    // Picks the palette group by the row's state, so that a selection is drawn differently when
    // the window is inactive or the list disabled.
    const QPalette::ColorGroup group = option.state & QStyle::State_Enabled
        ? (option.state & QStyle::State_Active ? QPalette::Normal : QPalette::Inactive)
        : QPalette::Disabled;
    painter->save();
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        painter->setPen(option.palette.color(group, QPalette::HighlightedText));
    } else {
        painter->setPen(option.palette.color(group, QPalette::Text));
    }
    painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignVCenter, m_data->outvarText(variableOf(item)));
    painter->restore();
}

QSize COutputVariablesWidgetDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!m_baseDelegate)
        return QSize(25, 25);
    // Four pixels more than the former delegate asks for, in both directions.
    return m_baseDelegate->sizeHint(option, index) + QSize(4, 4);
}

QWidget* COutputVariablesWidgetDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                      const QModelIndex& index) const
{
    ICircuitOutputVariable* var = variableOf(itemOf(index, m_data));
    if (!var)
        return nullptr;
    auto* editor = new QLineEdit(var->outputVariableName(), parent);
    // QAbstractItemDelegate does not finish an edit on its own, so this signal is what leads to
    // the commit: the panel's slot emits commitData and closeEditor for the delegate.
    connect(editor, &QLineEdit::editingFinished, m_panel, &COutputVariablesWidget::on_variableNameEditingDone);
    // Remembered so that the panel can tell which editor is finishing and Escape can discard it.
    m_currentEditor = editor;
    return editor;
}

void COutputVariablesWidgetDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* field = qobject_cast<QLineEdit*>(editor);
    if (ICircuitOutputVariable* var = variableOf(itemOf(index, m_data)))
        if (field)
            field->setText(var->outputVariableName());
}

// Writes the name to the variable and not to the model, because the row's text is built from the
// variable. Blank text is ignored and the old name stays.
void COutputVariablesWidgetDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    auto* field = qobject_cast<QLineEdit*>(editor);
    ICircuitOutputVariable* var = variableOf(itemOf(index, m_data));
    if (!field || !var || field->text().trimmed().isEmpty())
        return;
    var->setOutputVariableName(field->text());
}

void COutputVariablesWidgetDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                          const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

// Escape drops the editor without commitData, so the name stays as it was. Other events are
// reported as unhandled.
bool COutputVariablesWidgetDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem&,
                                                 const QModelIndex&)
{
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
        return false;
    if (m_currentEditor)
        m_currentEditor->deleteLater();
    // With the pointer cleared, an editingFinished that arrives late finds no current editor and
    // is ignored by on_variableNameEditingDone.
    m_currentEditor = nullptr;
    return true;
}

QLineEdit* COutputVariablesWidgetDelegate::currentEditor() const { return m_currentEditor; }
void COutputVariablesWidgetDelegate::forgetEditor() { m_currentEditor = nullptr; }

// ---- the panel

COutputVariablesWidget::COutputVariablesWidget(QWidget* parent) : QWidget(parent), d(new COutputVariablesWidgetData)
{
    qRegisterMetaType<ItemData>("ItemData");
    setObjectName(QStringLiteral("COutputVariablesWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(400, 300);
    d->gridLayout = new QGridLayout(this);
    d->gridLayout->setObjectName(QStringLiteral("gridLayout"));
    d->cmdAddVariable = new QPushButton(QStringLiteral("Add Variable"), this);
    d->cmdAddVariable->setObjectName(QStringLiteral("cmdAddVariable"));
    d->cmdAddVariable->setCheckable(true);
    d->cmdAddVariable->setToolTip(QStringLiteral("<p>Simple click helps in selecting only one output variable. "
                                                 "Ctrl click this button to select multiple variables. </p>"));
    d->cmdDeleteVariable = new QPushButton(QStringLiteral("Delete Variable"), this);
    d->cmdDeleteVariable->setObjectName(QStringLiteral("cmdDeleteVariable"));
    d->spacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    d->cmdUp = new QToolButton(this);
    d->cmdUp->setObjectName(QStringLiteral("cmdUp"));
    d->cmdUp->setText(QStringLiteral("..."));
    d->cmdDown = new QToolButton(this);
    d->cmdDown->setObjectName(QStringLiteral("cmdDown"));
    d->cmdDown->setText(QStringLiteral("..."));
    d->outVarsList = new COutputVariableTreeWidget(this);
    d->outVarsList->setObjectName(QStringLiteral("outVarsList"));
    d->outVarsList->setRootIsDecorated(false);
    d->outVarsList->setAllColumnsShowFocus(true);
    d->outVarsList->setSelectionMode(QAbstractItemView::SingleSelection);
    d->gridLayout->addWidget(d->cmdAddVariable, 0, 0);
    d->gridLayout->addWidget(d->cmdDeleteVariable, 0, 1);
    d->gridLayout->addItem(d->spacer, 0, 2);
    d->gridLayout->addWidget(d->cmdUp, 0, 3);
    d->gridLayout->addWidget(d->cmdDown, 0, 4);
    d->gridLayout->addWidget(d->outVarsList, 1, 0, 1, 5);

    connect(d->cmdAddVariable, &QPushButton::toggled, this, &COutputVariablesWidget::on_cmdAddVariable_toggled);
    connect(d->cmdDeleteVariable, &QPushButton::clicked, this, &COutputVariablesWidget::on_cmdDeleteVariable_clicked);
    connect(d->cmdUp, &QToolButton::clicked, this, &COutputVariablesWidget::on_cmdUp_clicked);
    connect(d->cmdDown, &QToolButton::clicked, this, &COutputVariablesWidget::on_cmdDown_clicked);
    // The signal also passes the previous item; the lambda takes the new one only.
    connect(d->outVarsList, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { on_outVarsList_currentItemChanged(item); });
    connect(d->outVarsList, &COutputVariableTreeWidget::rowsMoved, this, &COutputVariablesWidget::syncCircuitOrder);
    // A drop may move only rows whose variable the circuit still lists.
    d->outVarsList->setRowCheck([this](QTreeWidgetItem* item) { return isCurrentVariable(variableOf(item)); });

    d->outVarsList->setHeaderLabels({QStringLiteral("Output Variables")});
    d->cmdAddVariable->installEventFilter(this);
    // The view's present delegate is fetched before it is replaced and stays in use for fallback
    // painting and size hints. setItemDelegate does not delete it.
    d->delegate = new COutputVariablesWidgetDelegate(d->outVarsList->itemDelegate(), d, this, d->outVarsList);
    d->outVarsList->setItemDelegate(d->delegate);
    // Mouse and context-menu events of an item view arrive at its viewport, so the filter belongs
    // there and not on the list.
    d->outVarsList->viewport()->installEventFilter(this);
    d->outVarsList->setDragDropMode(QAbstractItemView::InternalMove);
    d->cmdUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    d->cmdDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    d->cmdUp->setEnabled(false);
    d->cmdDown->setEnabled(false);
    d->cmdDeleteVariable->setEnabled(false); // it deletes the current row's variable
    d->cmdUp->setToolTip(QStringLiteral("Move Up"));
    d->cmdDown->setToolTip(QStringLiteral("Move Down"));
    // An application-wide filter sees events ahead of their receivers, so Escape can end picking
    // wherever the focus is.
    qApp->installEventFilter(this);
}

COutputVariablesWidget::~COutputVariablesWidget()
{
    // Removed before d is deleted, because eventFilter reads d for every event it is given.
    qApp->removeEventFilter(this);
    delete d;
}

COutputVariableTreeWidget* COutputVariablesWidget::outVarsList() const { return d->outVarsList; }
QString COutputVariablesWidget::outvarText(ICircuitOutputVariable* var) const { return d->outvarText(var); }

namespace
{
// The canvas's picks in output-variable selection mode, where the canvas has them,
// and the panel's handlers.
const char* const kPicks[][2] = {
    {"outvarSelected(ICircuitElement*,QString,bool)",
     "on_circuitEditor_outvarSelected(ICircuitElement*,QString,bool)"},
    {"outvarSelected(ICircuitElement*,ICircuitElementNode*)",
     "on_circuitEditor_outvarSelected(ICircuitElement*,ICircuitElementNode*)"},
    {"outvarSelected(ICircuitNode*)", "on_circuitEditor_outvarSelected(ICircuitNode*)"}};
// These pairs connect to the circuit's container object, while the picks above connect to the
// canvas.
const char* const kCircuitSignals[][2] = {
    {"outputVariableAdded(ICircuitOutputVariable*)", "on_outputVariableAdded(ICircuitOutputVariable*)"},
    {"outputVariableRemoved(ICircuitOutputVariable*)", "on_outputVariableRemoved(ICircuitOutputVariable*)"},
    {"outputVariableEdited(ICircuitOutputVariable*)", "on_outputVariableEdited(ICircuitOutputVariable*)"}};

// Connects (or disconnects) each signal the sender has to the receiver's method.
template <size_t N>
void link(QObject* sender, QObject* receiver, const char* const (&pairs)[N][2], bool on)
{
    if (!sender)
        return;
    const QMetaObject* from = sender->metaObject();
    const QMetaObject* to = receiver->metaObject();
    for (const auto& pair : pairs) {
        // Both lookups need the exact normalised signature, so the table strings have no spaces or
        // parameter names. A pair that either side lacks is skipped silently; a misspelt entry
        // would show only as a handler that never runs.
        const int signal = from->indexOfSignal(pair[0]);
        const int slot = to->indexOfSlot(pair[1]);
        if (signal < 0 || slot < 0)
            continue;
        // UniqueConnection keeps a repeated call from making a handler run twice for one signal.
        if (on)
            QObject::connect(sender, from->method(signal), receiver, to->method(slot), Qt::UniqueConnection);
        else
            QObject::disconnect(sender, from->method(signal), receiver, to->method(slot));
    }
}
} // namespace

// Moves the panel to a canvas and its circuit. Null is ignored and leaves the present canvas in
// place.
void COutputVariablesWidget::setCircuitEditor(CCircuitEditor* editor)
{
    if (!editor)
        return;
    // A second call, or another canvas, leaves one connection of each kind.
    link(d->circuitEditor, this, kPicks, false);
    // The old circuit is unlinked while d->circuit still points to it; once the pointer is
    // replaced below, its signals could no longer be disconnected here.
    link(d->circuit ? d->circuit->containerObject() : nullptr, this, kCircuitSignals, false);
    d->circuitEditor = editor;
    link(editor, this, kPicks, true);
    d->circuit = editor->circuit();
    link(d->circuit ? d->circuit->containerObject() : nullptr, this, kCircuitSignals, true);
}

CCircuitEditor* COutputVariablesWidget::circuitEditor() const { return d->circuitEditor; }
void COutputVariablesWidget::setXmlUtils(IXmlUtils* xmlUtils) { d->xmlUtils = xmlUtils; }
IXmlUtils* COutputVariablesWidget::xmlUtils() const { return d->xmlUtils; }

// Setting the same editor again returns early, which avoids a second connection. The signal is
// connected by its text signature through the container object, and the slot takes only the first
// two of its four arguments.
void COutputVariablesWidget::setPropertyEditor(IPropertyEditor* editor)
{
    if (editor == d->propertyEditor)
        return;
    if (d->propertyEditor && d->propertyEditor->containerObject())
        disconnect(d->propertyEditor->containerObject(), nullptr, this, nullptr);
    d->propertyEditor = editor;
    if (editor && editor->containerObject())
        connect(editor->containerObject(), SIGNAL(propertyValueChanged(QObject*, QString, QVariant, QVariant)), this,
                SLOT(slotPropertyValueChanged(QObject*, QString)));
}

IPropertyEditor* COutputVariablesWidget::propertyEditor() const { return d->propertyEditor; }

// ---- project part

QString COutputVariablesWidget::projectPartID() { return QStringLiteral("OutputVariables"); }

QVector<Zef::RecordLimit> COutputVariablesWidget::projectRecordLimits()
{
    return ProjectRecordLimits::partLimits("OutputVariables");
}
// These three report success and do nothing else; rows leave the list as the circuit reports its
// variables removed.
bool COutputVariablesWidget::newProjectPart() { return true; }
bool COutputVariablesWidget::initializeProjectPart() { return newProjectPart(); }
bool COutputVariablesWidget::closeProjectPart() { return newProjectPart(); }

// Writes one OutputVar entry per row in the order shown. Elements, terminals and nodes are stored
// by name, and just those the variable has.
bool COutputVariablesWidget::saveProjectPart(QDomDocument doc, QDomElement partElement)
{
    for (int i = 0; i < d->outVarsList->topLevelItemCount(); ++i) {
        ICircuitOutputVariable* var = variableOf(d->outVarsList->topLevelItem(i));
        if (!var)
            continue;
        QDomElement e = doc.createElement(QStringLiteral("OutputVar"));
        partElement.appendChild(e);
        // Stored as the enum's number, so renumbering the variable types would change the meaning
        // of saved projects.
        e.setAttribute(QStringLiteral("Type"), var->outputVariableType());
        e.setAttribute(QStringLiteral("Name"), var->outputVariableName());
        e.setAttribute(QStringLiteral("ACType"), var->isACType() ? QStringLiteral("true") : QStringLiteral("false"));
        if (ICircuitElement* element = var->circuitElement())
            e.setAttribute(QStringLiteral("Element"), element->elementName());
        if (ICircuitElementNode* terminal = var->circuitElementNode())
            e.setAttribute(QStringLiteral("ElementNode"), terminal->nodeName());
        if (ICircuitNode* node = var->circuitNode())
            e.setAttribute(QStringLiteral("Node"), node->nodeName());
        if (!var->elementOutputVariableName().isEmpty())
            e.setAttribute(QStringLiteral("ElementVarName"), var->elementOutputVariableName());
    }
    return true;
}

// Recreates the variables by looking up the saved names, so the circuit's elements and nodes have
// to be there already. Rows are not added here; they arrive through on_outputVariableAdded when
// the circuit announces a variable. Fails only if the XML helper or the circuit is missing.
bool COutputVariablesWidget::loadProjectPart(QDomDocument, QDomElement partElement)
{
    if (!d->xmlUtils || !d->circuit)
        return false;
    const QList<QDomElement> entries = d->xmlUtils->childElements(partElement, QStringLiteral("OutputVar"));
    for (const QDomElement& e : entries) {
        const int type = e.attribute(QStringLiteral("Type")).toInt();
        const QString name = e.attribute(QStringLiteral("Name"));
        const bool ac = e.attribute(QStringLiteral("ACType")) == QLatin1String("true");
        ICircuitOutputVariable* var = nullptr;
        switch (type) {
        case ICircuitOutputVariable::TerminalVariable: {
            ICircuitElement* element = d->findCircuitElement(e.attribute(QStringLiteral("Element")));
            ICircuitElementNode* terminal =
                d->findCircuitElementNode(element, e.attribute(QStringLiteral("ElementNode")));
            // Both parts are needed: a known element whose terminal cannot be found gives no
            // variable.
            if (element && terminal)
                var = d->circuit->addOutputVariable(element, terminal);
            break;
        }
        case ICircuitOutputVariable::ElementVariable:
            if (ICircuitElement* element = d->findCircuitElement(e.attribute(QStringLiteral("Element"))))
                var = d->circuit->addOutputVariable(element, e.attribute(QStringLiteral("ElementVarName")));
            break;
        case ICircuitOutputVariable::NodeVariable:
            if (ICircuitNode* node = d->findCircuitNode(e.attribute(QStringLiteral("Node"))))
                var = d->circuit->addOutputVariable(node);
            break;
        default:
            break;
        }
        // An entry with an unknown type or a target that cannot be found is dropped, and the
        // remaining entries still load.
        if (!var)
            continue;
        // The name and AC flag can be set only after the variable exists, and by then its row may
        // have been painted, hence the repaint after the loop.
        var->setOutputVariableName(name);
        var->setACType(ac);
    }
    d->outVarsList->viewport()->update();
    return true;
}

// ---- picking and the circuit's notifications

void COutputVariablesWidget::on_circuitEditor_outvarSelected(ICircuitElement* element, QString variableName, bool ac)
{
    if (!d->circuit || !element || variableName.isEmpty())
        return;
    ICircuitOutputVariable* var = d->circuit->addOutputVariable(element, variableName);
    // The flag is touched only if it differs from what the new variable already has.
    if (var && var->isACType() != ac)
        var->setACType(ac);
}

void COutputVariablesWidget::on_circuitEditor_outvarSelected(ICircuitElement* element, ICircuitElementNode* terminal)
{
    if (d->circuit && element && terminal)
        d->circuit->addOutputVariable(element, terminal);
}

void COutputVariablesWidget::on_circuitEditor_outvarSelected(ICircuitNode* node)
{
    if (d->circuit && node)
        d->circuit->addOutputVariable(node);
}

// Adds the row for a variable the circuit has announced, whether it was picked on the canvas or
// loaded from a project.
void COutputVariablesWidget::on_outputVariableAdded(ICircuitOutputVariable* var)
{
    if (!var)
        return;
    ItemData data;
    data.outputVariable = var;
    const QString t = nodeTypeOf(var);
    // Only the type letters e, g and x allow AC. The answer is kept in the row, and showACMenu
    // reads it from there.
    data.canBeAC = t == QLatin1String("e") || t == QLatin1String("g") || t == QLatin1String("x");
    if (ICircuitElement* element = var->circuitElement())
        data.elementObject = element->containerObject();
    if (ICircuitNode* node = var->circuitNode())
        data.nodeObject = node->containerObject();
    // The 0 is the item type, not a null parent; the item joins the list in addTopLevelItem.
    auto* item = new QTreeWidgetItem(0);
    item->setData(0, kItemDataRole, QVariant::fromValue(data));
    item->setFlags(kRowFlags);
    d->outVarsList->addTopLevelItem(item);
    emit projectPartModified();
    // After a single pick the button is released, and its toggled signal puts the canvas back into
    // edit mode. If the button is already up, as when loading without picking, this changes
    // nothing.
    if (!d->multipleSelection)
        d->cmdAddVariable->setChecked(false);
}

void COutputVariablesWidget::on_outputVariableRemoved(ICircuitOutputVariable* var)
{
    if (!var)
        return;
    for (int i = 0; i < d->outVarsList->topLevelItemCount(); ++i) {
        if (variableOf(d->outVarsList->topLevelItem(i)) == var) {
            // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
            // The search compares pointers and stops at the first match.
            delete d->outVarsList->takeTopLevelItem(i);
            emit projectPartModified();
            return;
        }
    }
}

void COutputVariablesWidget::on_outputVariableEdited(ICircuitOutputVariable* var)
{
    if (!var)
        return;
    d->outVarsList->viewport()->repaint();
    emit projectPartModified();
}

void COutputVariablesWidget::on_outVarsList_currentItemChanged(QTreeWidgetItem* item)
{
    d->cmdDeleteVariable->setEnabled(item != nullptr);
    if (!item) {
        d->cmdUp->setEnabled(false);
        d->cmdDown->setEnabled(false);
        return;
    }
    const int row = d->outVarsList->indexOfTopLevelItem(item);
    // The first row cannot go up and the last cannot go down; in a list of three, row 0 enables
    // Down only, row 1 both and row 2 Up only.
    d->cmdUp->setEnabled(row > 0);
    d->cmdDown->setEnabled(row < d->outVarsList->topLevelItemCount() - 1);
    ICircuitOutputVariable* var = variableOf(item);
    if (!var || !d->circuitEditor)
        return;
    // The terminal is tried first because a terminal variable also has an element, and testing the
    // element first would highlight the whole element instead.
    if (ICircuitElementNode* terminal = var->circuitElementNode())
        d->circuitEditor->highlight(terminal);
    else if (ICircuitElement* element = var->circuitElement())
        d->circuitEditor->highlight(element);
    else if (ICircuitNode* node = var->circuitNode())
        d->circuitEditor->highlight(node);
}

void COutputVariablesWidget::on_variableNameEditingDone()
{
    QLineEdit* editor = d->delegate->currentEditor();
    // A signal from an editor other than the current one is ignored. A direct call has no sender
    // and is let through.
    if (!editor || (sender() && sender() != editor))
        return;
    // Forgotten before the commit, because closing the editor can take its focus and raise
    // editingFinished again; that second call then returns at the test above.
    d->delegate->forgetEditor();
    // The commit has to come before the close: the view answers it by calling setModelData with
    // this editor.
    emit d->delegate->commitData(editor);
    emit d->delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void COutputVariablesWidget::slotEditorModeChanged()
{
    if (!d->circuitEditor)
        return;
    const bool on = d->circuitEditor->mode() == CCircuitEditor::OutVarSelectionMode;
    if (on == d->cmdAddVariable->isChecked())
        return;
    // Signals are blocked so that following the canvas's mode does not call setMode on it again
    // through toggled. The former blocking state is restored afterwards.
    const bool blocked = d->cmdAddVariable->blockSignals(true);
    d->cmdAddVariable->setChecked(on);
    d->cmdAddVariable->blockSignals(blocked);
}

// Only repainting is needed, because the delegate reads the current names each time it draws a
// row.
void COutputVariablesWidget::slotPropertyValueChanged(QObject* obj, QString)
{
    for (int i = 0; i < d->outVarsList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = d->outVarsList->topLevelItem(i);
        const ItemData data = itemData(item);
        if (data.elementObject == obj || data.nodeObject)
            d->outVarsList->viewport()->update(d->outVarsList->visualItemRect(item));
    }
}

// The button state drives the canvas mode: down for picking output variables, up for editing.
// Releasing it from code, after a pick or on Escape, takes the same path.
void COutputVariablesWidget::on_cmdAddVariable_toggled(bool checked)
{
    if (d->circuitEditor)
        d->circuitEditor->setMode(checked ? CCircuitEditor::OutVarSelectionMode : CCircuitEditor::EditMode);
}

void COutputVariablesWidget::on_cmdDeleteVariable_clicked()
{
    ICircuitOutputVariable* var = variableOf(d->outVarsList->currentItem());
    // Only the circuit is asked to remove the variable; the row goes in on_outputVariableRemoved.
    // The membership test keeps a variable the circuit does not list from being passed to it.
    if (var && d->circuit && isCurrentVariable(var))
        d->circuit->removeOutputVariable(var);
}

void COutputVariablesWidget::on_cmdUp_clicked() { moveCurrentRow(-1); }
void COutputVariablesWidget::on_cmdDown_clicked() { moveCurrentRow(1); }

void COutputVariablesWidget::moveCurrentRow(int step)
{
    QTreeWidgetItem* item = d->outVarsList->currentItem();
    if (!item)
        return;
    const int row = d->outVarsList->indexOfTopLevelItem(item);
    const int to = row + step;
    // A step past either end does nothing.
    if (to < 0 || to >= d->outVarsList->topLevelItemCount())
        return;
    d->outVarsList->takeTopLevelItem(row);
    // The index holds for the list after the removal, in both directions: with A B C, moving C up
    // takes row 2 and inserts at 1 for A C B, and moving A down takes row 0 and inserts at 1 for B
    // A C.
    d->outVarsList->insertTopLevelItem(to, item);
    // Taking the row out made another one current. Selecting it again also sets the Up and Down
    // buttons for its new place.
    d->outVarsList->setCurrentItem(item);
    syncCircuitOrder();
}

// Passes the list's order on to the circuit. Reordering is optional for a circuit: without the
// interface only the list changes.
void COutputVariablesWidget::syncCircuitOrder()
{
    if (!d->circuit || !d->circuit->containerObject())
        return;
    auto* reorder = qobject_cast<ICircuitOutputVariableReorderSupport*>(d->circuit->containerObject());
    if (!reorder)
        return;
    // Goes from the top down and moves just those variables that are out of place. If the list
    // shows C A B and the circuit has A B C, C is sent to 0; once the others have shifted, A and B
    // already match. The count test stops lookups past the circuit's end when the list has more
    // rows.
    for (int i = 0; i < d->outVarsList->topLevelItemCount(); ++i) {
        ICircuitOutputVariable* var = variableOf(d->outVarsList->topLevelItem(i));
        if (var && i < d->circuit->outputVariableCount() && d->circuit->outputVariable(i) != var
            && isCurrentVariable(var))
            reorder->moveOutputVariable(var, i);
    }
}

// Compares addresses without using the variable itself, so it can be asked about a pointer the
// circuit no longer lists.
bool COutputVariablesWidget::isCurrentVariable(ICircuitOutputVariable* var) const
{
    if (!var || !d->circuit)
        return false;
    for (int i = 0; i < d->circuit->outputVariableCount(); ++i)
        if (d->circuit->outputVariable(i) == var)
            return true;
    return false;
}

// ---- the application's events

bool COutputVariablesWidget::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Escape is consumed only while picking is on; at other times it goes on to its receiver.
    // Releasing the button returns the canvas to edit mode.
    if (type == QEvent::KeyPress && d->cmdAddVariable->isChecked()
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        d->cmdAddVariable->setChecked(false);
        return true;
    }
    // The press comes before the toggle, so the Ctrl state is known by the time the first variable
    // is picked. The event is not consumed, and the button still reacts to it.
    if (type == QEvent::MouseButtonPress && watched == d->cmdAddVariable)
        d->multipleSelection = static_cast<QMouseEvent*>(event)->modifiers() & Qt::ControlModifier;
    // The context menu event is consumed even where no menu appears, as on empty space or a row
    // that cannot be AC.
    if (type == QEvent::ContextMenu && watched == d->outVarsList->viewport()) {
        auto* e = static_cast<QContextMenuEvent*>(event);
        showACMenu(e->pos(), e->globalPos());
        return true;
    }
    return false;
}

// pos is in viewport coordinates, as itemAt expects, while globalPos places the menu on the
// screen. Returns false if there was no menu to show.
bool COutputVariablesWidget::showACMenu(const QPoint& pos, const QPoint& globalPos)
{
    QTreeWidgetItem* item = d->outVarsList->itemAt(pos);
    const ItemData data = itemData(item);
    if (!item || !data.canBeAC || !data.outputVariable)
        return false;
    QMenu menu;
    QAction* ac = menu.addAction(QStringLiteral("AC"));
    ac->setCheckable(true);
    // Read before the menu runs, because choosing a checkable action flips its own check mark. The
    // new value is the opposite of this one: a variable that was not AC becomes AC.
    const bool wasAC = data.outputVariable->isACType();
    ac->setChecked(wasAC);
    // Closing the menu without a choice does not match the action, so the variable stays as it
    // was.
    if (Zef::Prompts::execMenu(&menu, globalPos) == ac) {
        data.outputVariable->setACType(!wasAC);
        d->outVarsList->viewport()->update();
    }
    return true;
}
