/*
 * Builds a wizard page on which a user picks circuit parameters to publish as editable variables.
 * The page shows the circuit editor's own scene in a view; a press on an element there opens a
 * menu of its parameters, and the pick is signalled as name, value and source text to the list
 * model. The model keeps names apart from each other and from the circuit's globals, and the
 * delegate paints its rows and turns mouse events on them into renames and deletions. The model
 * must know the circuit before rows are added, since its name checks read the globals.
 */
#include "EditableVariables.h"

#include <ICircuit.h>
#include <ICircuitEditor.h>
#include <ICircuitElement.h>
#include <ICircuitSolver.h>
#include <IEditableProperties.h>
#include <IElementDesc.h>
#include <Zef/DataStore.h>
#include <Zef/ObjectIterator.h>
#include <Zef/Prompts.h>

#include <QApplication>
#include <QFrame>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace
{
// Source text of rows that stand for the circuit's globals. Such rows keep their name: add gives
// them no number and edit refuses to rename them.
const QString CircuitSource = QStringLiteral("circuit");
}

// ---------------------------------------------------------------- model

EditableVariablesModel::EditableVariablesModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

// The list is flat: a valid parent is a row, and a row has no children.
int EditableVariablesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_items.size();
}

QVariant EditableVariablesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_items.size())
        return QVariant();
    const Item& item = m_items.at(index.row());
    switch (role) {
    case NameRole: return item.name;
    case ValueRole: return item.value;
    case SourceRole: return item.source;
    default: return QVariant();
    }
}

QHash<int, QByteArray> EditableVariablesModel::roleNames() const
{
    return {{NameRole, "variableName"}, {ValueRole, "variableValue"}, {SourceRole, "variableSource"}};
}

// Splits a source text as the selector builds it: "3::7::rparams::10k" gives element 3, property 7
// and section "rparams", and the value at the end is not read.
EditableVariablesModel::Source EditableVariablesModel::parseSource(const QString& source)
{
    const QStringList parts = source.split(QStringLiteral("::"), Qt::SkipEmptyParts);
    Source s;
    bool ok = false;
    if (parts.size() > 0) {
        s.element = parts[0].toInt(&ok);
        // A failed toInt yields 0, which would name the first element, so text that is no number,
        // such as "circuit", becomes -1.
        if (!ok)
            s.element = -1;
    }
    if (parts.size() > 1) {
        s.property = parts[1].toInt(&ok);
        if (!ok)
            s.property = -1;
    }
    if (parts.size() > 2)
        s.section = parts[2];
    return s;
}

// Without a circuit no name counts as global.
bool EditableVariablesModel::isGlobalVariable(ICircuit* circuit, const QString& name)
{
    if (circuit)
        for (int i = 0; i < circuit->globalVariableCount(); ++i)
            if (circuit->globalVariableName(i) == name)
                return true;
    return false;
}

// A name is taken when another row or a circuit global has it. The globals are asked directly, so
// their names stay reserved even after their rows are deleted from the list. A rename passes its
// own row as exceptRow so that it doesn't collide with itself.
bool EditableVariablesModel::isTaken(const QString& name, int exceptRow) const
{
    for (int r = 0; r < m_items.size(); ++r)
        if (r != exceptRow && m_items[r].name == name)
            return true;
    return isGlobalVariable(m_circuit, name);
}

// Appends a row, numbering the name when it is taken: if "R1R" is in use with another value or
// source, the new row becomes "R1R2", then "R1R3" and so on. A row that matches in name, value and
// source is not added twice.
void EditableVariablesModel::add(const QString& name, const QString& value, const QString& source)
{
    const auto identical = [&](const QString& candidate) {
        for (const Item& item : m_items)
            if (item.name == candidate && item.value == value && item.source == source)
                return true;
        return false;
    };
    QString chosen = name;
    // Globals skip the numbering because isTaken finds their own names in the circuit and would
    // turn each "x" into "x2".
    if (source != CircuitSource) {
        // The search also stops at a candidate whose row is identical. Picking again a parameter
        // that was stored as "R1R2" therefore ends at that row and adds nothing, instead of going
        // on to "R1R3".
        for (int n = 2; !identical(chosen) && isTaken(chosen); ++n)
            chosen = name + QString::number(n);
    }
    if (identical(chosen))
        return;
    beginInsertRows(QModelIndex(), m_items.size(), m_items.size());
    m_items << Item {chosen, value, source};
    endInsertRows();
}

// The page passes itself as the model's parent, so the prompts open over it. The call names
// QObject because the model class has a parent(index) of its own that hides the plain one.
QWidget* EditableVariablesModel::dialogParent() const { return qobject_cast<QWidget*>(QObject::parent()); }

void EditableVariablesModel::edit(int row)
{
    if (row < 0 || row >= m_items.size())
        return;
    const QString title = tr("Edit variable name");
    const QString current = m_items[row].name;
    if (m_items[row].source == CircuitSource) {
        Zef::Prompts::information(dialogParent(), title,
                                  tr("'%1' is a global variable of the circuit; its name cannot be changed here.")
                                      .arg(current));
        return;
    }
    bool ok = false;
    const QString name = Zef::Prompts::getText(dialogParent(), title, tr("Original name: %1").arg(current), current, &ok);
    // The list may change while the prompt is open, so the row must still exist and still hold the
    // name that was asked about.
    if (!ok || row >= m_items.size() || m_items[row].name != current)
        return;
    if (name.trimmed().isEmpty()) {
        Zef::Prompts::warning(dialogParent(), title, tr("A variable needs a name."));
        return;
    }
    if (name != current && isTaken(name, row)) {
        Zef::Prompts::warning(dialogParent(), title, tr("The name '%1' is already used.").arg(name));
        return;
    }
    update(row, name);
}

// Stores the name as given. Blank and duplicate names are ruled out by edit beforehand, so another
// caller has to do the same checks.
void EditableVariablesModel::update(int row, const QString& name)
{
    if (row < 0 || row >= m_items.size())
        return;
    m_items[row].name = name;
    emit dataChanged(index(row), index(row));
}

void EditableVariablesModel::remove(int row)
{
    if (row < 0 || row >= m_items.size())
        return;
    const QString name = m_items[row].name;
    const auto answer = Zef::Prompts::question(dialogParent(), tr("Delete variable"),
                                               tr("Are you sure you want to delete '%1'?").arg(name),
                                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // As in edit, the row is checked again after the prompt, so that a shifted list doesn't lose a
    // different variable.
    if (answer != QMessageBox::Yes || row >= m_items.size() || m_items[row].name != name)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_items.removeAt(row);
    endRemoveRows();
}

// ---------------------------------------------------------------- delegate

QRect EditableVariableDelegate::deleteCircle(const QRect& row)
{
    const QRect inner = row.adjusted(3, 3, -3, -3);
    return QRect(inner.right() - 13, inner.center().y() - 6, 13, 13);
}

QSize EditableVariableDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // 35 pixels for the framed row and 10 for the gaps: paint and editorEvent cut 5 off the top
    // and the bottom.
    return QSize(option.rect.width(), 35 + 10);
}

void EditableVariableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The extra pixel off the right keeps the frame inside the item, as drawRect with a one-pixel
    // pen reaches one pixel past the rectangle's width.
    const QRect row = option.rect.adjusted(0, 5, -1, -5);
    painter->setPen(QPen(QColor(QStringLiteral("lightsteelblue")), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(row);

    const QRect circle = deleteCircle(row);
    // The text box ends 5 pixels before the delete circle, so long text cannot run under it.
    const QRect box(row.left() + 3, row.center().y() - 15, circle.left() - 5 - (row.left() + 3), 30);
    if (option.state & QStyle::State_MouseOver) {
        painter->setPen(QPen(Qt::black, 1));
        painter->drawRoundedRect(box, 2, 2);
    }

    QFont font = option.font;
    font.setPixelSize(14);
    painter->setFont(font);
    const QFontMetrics metrics(font);
    const QString name = index.data(EditableVariablesModel::NameRole).toString();
    const QString value = index.data(EditableVariablesModel::ValueRole).toString();
    const QString equals = QStringLiteral(" = ");
    const QRect text = box.adjusted(5, 0, -5, 0);
    const QString whole = name + equals + value;
    const QString shown = metrics.elidedText(whole, Qt::ElideMiddle, text.width());
    // the name part red, the value part blue, as far as each survived the eliding
    int nameLength = name.size(), valueLength = value.size();
    // Middle eliding keeps characters at both ends, and the kept ones are split in halves, the
    // head taking the odd one. "Rload = 1000" shown as "Rlo…000" keeps 6: 3 red, 3 blue and the
    // ellipsis black. With a short name, "R = …7890" keeps 8 and the head is 4, but qMin holds the
    // red part to 1, so " = …" stays black.
    if (shown != whole) {
        const int kept = shown.size() - 1; // without the ellipsis
        const int head = (kept + 1) / 2;
        nameLength = qMin(name.size(), head);
        valueLength = qMin(value.size(), kept - head);
    }
    const QString valueText = shown.right(valueLength);
    const QString nameText = shown.left(nameLength);
    const QString middle = shown.mid(nameLength, shown.size() - nameLength - valueLength);
    int x = text.left();
    // Centres the text vertically: the baseline lies below the middle by half of what the ascent
    // exceeds the descent.
    const int baseline = text.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    for (const auto& part : {qMakePair(nameText, QColor(Qt::red)), qMakePair(middle, QColor(Qt::black)),
                             qMakePair(valueText, QColor(Qt::blue))}) {
        painter->setPen(part.second);
        painter->drawText(x, baseline, part.first);
        x += metrics.horizontalAdvance(part.first);
    }

    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::red);
    painter->drawEllipse(circle);
    int bar = (circle.width() + 1) / 2;
    // An odd width lets the bar sit evenly about the centre pixel; the 13 pixel circle gives 7,
    // three on each side.
    if (bar % 2 == 0)
        ++bar;
    painter->setBrush(QColor(QStringLiteral("lightgray")));
    painter->drawRect(QRect(circle.center().x() - bar / 2, circle.center().y() - 1, bar, 3));
    painter->restore();
}

// Handles the mouse without opening an editor in the row: a release on the circle asks to delete,
// a double-click elsewhere asks for a new name. Returning true tells the view that the event is
// used up.
bool EditableVariableDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                           const QModelIndex& index)
{
    auto* variables = qobject_cast<EditableVariablesModel*>(model);
    if (!variables)
        return false;
    // Must be the same trimming as in paint, or the circle would react beside where it is drawn.
    const QRect row = option.rect.adjusted(0, 5, -1, -5);
    if (event->type() == QEvent::MouseButtonRelease
        && deleteCircle(row).contains(static_cast<QMouseEvent*>(event)->pos())) {
        // The row may be gone when this returns, so the index must not be used afterwards.
        variables->remove(index.row());
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        // A double-click on the circle is consumed without effect, which keeps the rename prompt
        // from opening there.
        if (!deleteCircle(row).contains(static_cast<QMouseEvent*>(event)->pos()))
            variables->edit(index.row());
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- selector

EditableVariableSelector::EditableVariableSelector(QWidget* parent)
    : CZoomableGraphicsView(parent)
{
    // The scene belongs to the circuit editor as well, so mouse events must not pass through this
    // view and select or move its items.
    setInteractive(false);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
}

void EditableVariableSelector::setCircuitEditor(ICircuitEditor* editor)
{
    if (editor == m_editor)
        return;
    m_editor = editor;
    // Cleared before the null check, so that no pointer to the previous editor's extension
    // survives.
    m_editorExt = nullptr;
    if (!editor)
        return;
    editor->unhighlight();
    m_editorExt = qobject_cast<ICircuitEditorExt*>(editor->containerObject());
}

// Runs a whole pick in one press: finds the element, marks it, offers its parameters in a menu and
// emits variableSelected. A press on anything else, or without an editor extension or a scene,
// goes to the base view.
void EditableVariableSelector::mousePressEvent(QMouseEvent* event)
{
    QGraphicsItem* item = m_editorExt && scene() ? itemAt(event->pos()) : nullptr;
    ICircuitElement* element =
        item && m_editorExt->typeOfItem(item) == 1 ? m_editorExt->elementFromItem(item) : nullptr;
    if (!element) {
        CZoomableGraphicsView::mousePressEvent(event);
        return;
    }

    // Scene coordinates are needed because the highlight is added as a top-level item of the
    // scene; the margin is 10 units on each side.
    const QRectF bounds = item->mapRectToScene(item->boundingRect()).adjusted(-10, -10, 10, 10);
    m_highlight = scene()->addRect(bounds, QPen(Qt::blue, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin),
                                   QApplication::palette().brush(QPalette::Highlight));
    m_highlight->setOpacity(0.5);
    m_highlight->setZValue(100);
    // The guard removes the highlight on each way out, including the early returns below. Left
    // behind, it would also show in the editor, which shares the scene.
    const auto dropHighlight = qScopeGuard([this] {
        delete m_highlight;
        m_highlight = nullptr;
    });
    event->accept();

    // The element's position in its circuit goes into the source text; it stays -1 when the
    // element has no circuit or isn't found there.
    int elementIndex = -1;
    if (ICircuit* circuit = element->parentCircuit())
        for (int i = 0; i < circuit->elementCount() && elementIndex < 0; ++i)
            if (circuit->element(i) == element)
                elementIndex = i;
    auto* properties = qobject_cast<IEditableProperties*>(element->containerObject());
    IElementDesc* desc = element->elementDesc();
    IElementBasicParametersDesc* basic = nullptr;
    if (!desc || !desc->queryInterface(QStringLiteral("IElementBasicParametersDesc"), reinterpret_cast<void**>(&basic))
        || !basic)
        return;

    QMenu menu;
    // The section names are keys as well as headings: populateMenu compares them with the property
    // groups, and they go into the source text, so their spelling matters.
    populateMenu(menu, QStringLiteral("stparams"), properties, basic->stparams());
    populateMenu(menu, QStringLiteral("iparams"), properties, basic->iparams());
    populateMenu(menu, QStringLiteral("rparams"), properties, basic->rparams());
    populateMenu(menu, QStringLiteral("sparams"), properties, basic->sparams());
    IGeneralMixedElementDesc* mixed = nullptr;
    if (desc->queryInterface(QStringLiteral("IGeneralMixedElementDesc"), reinterpret_cast<void**>(&mixed)) && mixed) {
        populateMenu(menu, QStringLiteral("stparms_anlg"), properties, mixed->stparamsAnalog());
        populateMenu(menu, QStringLiteral("stparms_dgtl"), properties, mixed->stparamsDigital());
    }
    if (menu.actions().isEmpty())
        return;
    QAction* chosen = Zef::Prompts::execMenu(&menu, event->globalPos());
    // Only the parameter actions carry "_section"; a heading or no choice at all ends here.
    if (!chosen || chosen->property("_section").isNull())
        return;
    // Caption and parameter name are joined and stripped of "$" and "_": caption "R_1" with
    // parameter "R" gives "R1R".
    QString name = element->elementCaption() + chosen->property("_property").toString();
    name.remove(QLatin1Char('$')).remove(QLatin1Char('_'));
    const QString value = chosen->property("_value").toString();
    // The form that parseSource reads, for example "3::7::rparams::10k". Section and value go into
    // one arg call, so a "%" sequence within the section is not taken for the value's placeholder.
    emit variableSelected(name, value,
                          QStringLiteral("%1::%2::%3::%4")
                              .arg(elementIndex)
                              .arg(chosen->property("_propertyIndex").toInt())
                              .arg(chosen->property("_section").toString(), value));
}

// Adds a heading and one action for each parameter of a section. The action carries section, name,
// value and property index as dynamic properties, from which mousePressEvent builds the variable.
void EditableVariableSelector::populateMenu(QMenu& menu, const QString& section, IEditableProperties* properties,
                                            const Zef::DataStore& parameters)
{
    const QStringList keys = parameters.keys();
    // An empty section adds no heading either, so an element without parameters leaves the menu
    // empty and none is shown.
    if (keys.isEmpty())
        return;
    auto* header = new QLabel(section);
    header->setFrameShape(QFrame::Box);
    header->setMargin(5);
    header->setAlignment(Qt::AlignCenter);
    QFont font = header->font();
    font.setItalic(true);
    header->setFont(font);
    // The action owns the label and the menu owns the action, so both go with the menu.
    auto* headerAction = new QWidgetAction(&menu);
    headerAction->setDefaultWidget(header);
    menu.addAction(headerAction);

    for (const QString& key : keys) {
        QString value = parameters.value(key).toString();
        int propertyIndex = -1;
        // The element's own property, matched by group and name, replaces the description's value.
        // Without a match, or with no property interface, the description's value stays and the
        // index is -1.
        for (int i = 0; properties && i < properties->propertyCount(); ++i)
            if (properties->propertyGroup(i) == section && properties->propertyName(i) == key) {
                value = properties->propertyValue(i).toString();
                propertyIndex = i;
                break;
            }
        QAction* action = menu.addAction(QStringLiteral("%1 = %2").arg(key, value));
        action->setProperty("_section", section);
        action->setProperty("_property", key);
        action->setProperty("_value", value);
        action->setProperty("_propertyIndex", propertyIndex);
    }
}

// ---------------------------------------------------------------- page

PW_EditableVariablesPage::PW_EditableVariablesPage(QWidget* parent)
    : QWizardPage(parent)
{
    setTitle(tr("Editable variables"));
    setSubTitle(tr("Select variables for editing on a mobile phone"));
    m_solver = ZEF_FIND_FIRST(ICircuitSolver);
    // Solver, circuit and editor may each be null; the page is still built, with no globals or no
    // scene.
    m_circuit = m_solver ? m_solver->circuit() : nullptr;
    m_editor = ZEF_FIND_FIRST(ICircuitEditor);

    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("PW_EditableVariablesPage"));
    form->setWindowTitle(tr("Form"));
    form->resize(887, 484);
    auto* columns = new QHBoxLayout(form);
    columns->setObjectName(QStringLiteral("horizontalLayout"));
    auto* left = new QVBoxLayout;
    left->setObjectName(QStringLiteral("verticalLayout_2"));
    auto* toolBarFrame = new QFrame(form);
    toolBarFrame->setObjectName(QStringLiteral("circuitPreviewToolBarContainer"));
    toolBarFrame->setMinimumHeight(30);
    toolBarFrame->setFrameShape(QFrame::Box);
    toolBarFrame->setFrameShadow(QFrame::Plain);
    m_selector = new EditableVariableSelector(form);
    m_selector->setObjectName(QStringLiteral("editableVariableSelector"));
    left->addWidget(toolBarFrame);
    left->addWidget(m_selector);
    auto* right = new QVBoxLayout;
    right->setObjectName(QStringLiteral("verticalLayout"));
    auto* label = new QLabel(tr("Published Properties"), form);
    label->setObjectName(QStringLiteral("label"));
    label->setMinimumWidth(120);
    label->setMaximumWidth(200);
    m_list = new QListView(form);
    m_list->setObjectName(QStringLiteral("editalePropertiesView"));
    m_list->setFixedWidth(200);
    m_list->setMouseTracking(true);
    // The view opens no editor of its own; mouse events still reach the delegate's editorEvent,
    // which calls the model's prompts.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setSpacing(0);
    m_list->setContentsMargins(5, 5, 5, 5);
    m_list->setItemDelegate(new EditableVariableDelegate(m_list));
    right->addWidget(label);
    right->addWidget(m_list);
    columns->addLayout(left);
    columns->addLayout(right);

    m_selector->setCircuitEditor(m_editor);
    auto* toolBar = new QToolBar(toolBarFrame);
    toolBar->addAction(QIcon(QStringLiteral(":/CircuitEditor/zoomin.png")), tr("Zoom In"), m_selector,
                       &CZoomableGraphicsView::zoomIn);
    toolBar->addAction(QIcon(QStringLiteral(":/CircuitEditor/zoomout.png")), tr("Zoom Out"), m_selector,
                       &CZoomableGraphicsView::zoomOut);
    toolBar->addAction(QIcon(QStringLiteral(":/CircuitEditor/zoomfit.png")), tr("Zoom Fit"), m_selector,
                       &CZoomableGraphicsView::zoomFit);
    toolBar->addAction(QIcon(QStringLiteral(":/CircuitEditor/zoomone.png")), tr("Zoom One"), m_selector,
                       &CZoomableGraphicsView::zoomOne);
    auto* toolBarLayout = new QHBoxLayout(toolBarFrame);
    toolBarLayout->setContentsMargins(0, 0, 0, 0);
    toolBarLayout->addWidget(toolBar);

    // Shares the editor's scene instead of copying it, so what is added to it here appears in both
    // views.
    if (auto* view = m_editor ? qobject_cast<QGraphicsView*>(m_editor->containerObject()) : nullptr)
        m_selector->setScene(view->scene());
    // Comes after setScene, as there is nothing to fit before.
    m_selector->zoomFit();

    m_model = new EditableVariablesModel(this);
    // Has to come before the first add, which checks names against this circuit.
    m_model->setCircuit(m_circuit);
    m_list->setModel(m_model);
    connect(m_selector, &EditableVariableSelector::variableSelected, m_model, &EditableVariablesModel::add);
    for (int i = 0; m_circuit && i < m_circuit->globalVariableCount(); ++i)
        m_model->add(m_circuit->globalVariableName(i), m_circuit->globalVariableValue(i).toString(), CircuitSource);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(form);
}
