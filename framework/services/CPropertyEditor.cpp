#include "CPropertyEditor.h"
#include "IDefaultPropertyManager.h"
#include "IEditableProperties.h"
#include "PropertySupport.h"

#include <Zef/Prompts.h>

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>

namespace
{
const char* const showParentProperty = "_ShowParentObjectProps_";

// A colour: its name in a line edit and a button that opens the colour dialog.
class ColorEditor : public QWidget
{
public:
    explicit ColorEditor(QWidget* parent = nullptr) : QWidget(parent)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        line = new QLineEdit(this);
        button = new QToolButton(this);
        button->setText(QStringLiteral("..."));
        layout->addWidget(line);
        layout->addWidget(button);
        setFocusProxy(line);
    }
    QLineEdit* line;
    QToolButton* button;
};

QIcon colorIcon(const QColor& c)
{
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(c);
    p.drawRect(0, 0, 11, 11);
    return QIcon(pm);
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isValid() != b.isValid())
        return false;
    return a.userType() == b.userType() && a == b;
}
} // namespace

// ---------------------------------------------------------------------------

CPropertyItem::CPropertyItem(CPropertyEditor* editor, QTreeWidgetItem* parent, QObject* object, int qtIndex,
                             int editableIndex, const QString& name, const QString& group)
    : QTreeWidgetItem(parent), m_editor(editor), m_object(object), m_qtIndex(qtIndex),
      m_editableIndex(editableIndex), m_name(name.toUtf8()), m_group(group)
{
    setText(0, name);
}

bool CPropertyItem::queryInterface(const QString& name, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    if (name == QLatin1String("IProperty") || name == QLatin1String("CPropertyItem"))
        *out = static_cast<IProperty*>(this);
    else if (name == QLatin1String("IQueryable"))
        *out = static_cast<IQueryable*>(this);
    return *out != nullptr;
}

QMetaProperty CPropertyItem::metaProperty() const
{
    return m_object && m_qtIndex >= 0 ? m_object->metaObject()->property(m_qtIndex) : QMetaProperty();
}

IEditableProperties* CPropertyItem::editable() const
{
    return m_editableIndex >= 0 ? qobject_cast<IEditableProperties*>(m_object.data()) : nullptr;
}

QVariant CPropertyItem::value() const
{
    if (!m_object)
        return QVariant();
    if (m_qtIndex >= 0)
        return metaProperty().read(m_object);
    if (IEditableProperties* e = editable())
        return e->propertyValue(m_editableIndex);
    return QVariant();
}

IPropertyEditor* CPropertyItem::propertyEditor() const
{
    return m_editor;
}

bool CPropertyItem::isWritable() const
{
    if (!m_object)
        return false;
    return m_qtIndex >= 0 ? metaProperty().isWritable() : editable() != nullptr;
}

bool CPropertyItem::isBoolCheck() const
{
    return m_qtIndex >= 0 && !metaProperty().isEnumType() && metaProperty().userType() == QMetaType::Bool;
}

// ---------------------------------------------------------------------------

CPropertyEditor::CPropertyEditor(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("propertyEditor"));
    setColumnCount(2);
    setHeaderLabels({tr("Property"), tr("Value")});
    setAlternatingRowColors(true);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    header()->setSectionResizeMode(0, QHeaderView::Interactive);
    header()->setStretchLastSection(true);
    connect(this, &QTreeWidget::currentItemChanged, this, &CPropertyEditor::onCurrentItemChanged);
    connect(this, &QTreeWidget::itemClicked, this, &CPropertyEditor::onItemClicked);
    connect(this, &QTreeWidget::itemChanged, this, &CPropertyEditor::onItemChanged);
    connect(this, &QWidget::customContextMenuRequested, this, &CPropertyEditor::onContextMenu);
}

CPropertyEditor::~CPropertyEditor()
{
    // An open editor's object still hears of its end; no commits while the widget goes.
    if (m_editor && m_editItem && m_editItem->object())
        if (auto* n = qobject_cast<IPropertyEditorNotifications*>(m_editItem->object()))
            n->editorAboutToDestroyNotification(m_editItem, m_editor);
    m_closing = true;
    m_settingUp = true;
    m_updating = true;
    // The editor's lines and choices (a focused one ends its editing as the widgets go)
    // call nothing of this object once its destruction has begun.
    if (m_editor) {
        m_editor->disconnect(this);
        for (QObject* child : m_editor->findChildren<QObject*>())
            child->disconnect(this);
    }
    disconnectObjects();
}

QObject* CPropertyEditor::object() const
{
    return m_object.data();
}

IProperty* CPropertyEditor::propertyItem(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

void CPropertyEditor::setObject(QObject* object, bool showParentObjectProperties)
{
    closeEditor();
    disconnectObjects();
    m_object = object;
    m_showParent = showParentObjectProperties;
    rebuild();
}

void CPropertyEditor::refresh()
{
    closeEditor();
    rebuild();
}

void CPropertyEditor::setReadOnly(bool readOnly)
{
    if (readOnly)
        closeEditor();
    m_readOnly = readOnly;
    updateValues();
}

void CPropertyEditor::disconnectObjects()
{
    if (m_object)
        disconnect(m_object, nullptr, this, nullptr);
    if (m_parentObject)
        disconnect(m_parentObject, nullptr, this, nullptr);
    m_parentObject = nullptr;
}

void CPropertyEditor::watchObject(QObject* object)
{
    connect(object, &QObject::destroyed, this, &CPropertyEditor::onObjectDestroyed, Qt::UniqueConnection);
    const QMetaObject* mo = object->metaObject();
    const int changed = metaObject()->indexOfSlot("onObjectChanged()");
    const int config = metaObject()->indexOfSlot("onPropertyConfigurationChanged()");
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (p.hasNotifySignal())
            QMetaObject::connect(object, p.notifySignalIndex(), this, changed, Qt::UniqueConnection);
    }
    const int propChanged = mo->indexOfSignal("propertyChanged(QString)");
    if (propChanged >= 0)
        QMetaObject::connect(object, propChanged, this, changed, Qt::UniqueConnection);
    const int configChanged = mo->indexOfSignal("propertyConfigurationChanged()");
    if (configChanged >= 0)
        QMetaObject::connect(object, configChanged, this, config, Qt::UniqueConnection);
}

QTreeWidgetItem* CPropertyEditor::addSection(const QString& title)
{
    auto* section = new QTreeWidgetItem(this);
    section->setText(0, title);
    section->setFirstColumnSpanned(true);
    section->setFlags(Qt::ItemIsEnabled);
    QFont f = font();
    f.setBold(true);
    section->setFont(0, f);
    section->setBackground(0, palette().brush(QPalette::Mid));
    return section;
}

void CPropertyEditor::addQtSection(QObject* object, const QString& title)
{
    const QList<int> indexes = ZefServices::handledQtProperties(object);
    auto* visibility = qobject_cast<IObjectPropertyVisibility*>(object);
    QTreeWidgetItem* section = nullptr;
    for (int index : indexes) {
        if (visibility && !visibility->isQPropertyVisible(index))
            continue;
        if (!section)
            section = addSection(title);
        const QMetaProperty p = object->metaObject()->property(index);
        auto* item = new CPropertyItem(this, section, object, index, -1, QString::fromLatin1(p.name()), title);
        m_items << item;
        updateItem(item);
    }
}

void CPropertyEditor::addEditableGroups(QObject* object)
{
    auto* editable = qobject_cast<IEditableProperties*>(object);
    if (!editable)
        return;
    auto* visibility = qobject_cast<IObjectPropertyVisibility*>(object);
    QStringList groups;
    QHash<QString, QTreeWidgetItem*> sections;
    const int count = editable->propertyCount();
    for (int i = 0; i < count; ++i)
        if (!visibility || visibility->isEditablePropertyVisible(i))
            if (!groups.contains(editable->propertyGroup(i)))
                groups << editable->propertyGroup(i);
    for (const QString& g : qAsConst(groups))
        sections.insert(g, addSection(g.isEmpty() ? tr("Properties") : g));
    for (int i = 0; i < count; ++i) {
        if (visibility && !visibility->isEditablePropertyVisible(i))
            continue;
        const QString group = editable->propertyGroup(i);
        auto* item = new CPropertyItem(this, sections.value(group), object, -1, i, editable->propertyName(i), group);
        m_items << item;
        updateItem(item);
    }
}

void CPropertyEditor::rebuild()
{
    m_settingUp = true;
    m_updating = true;
    m_items.clear();
    m_editItem = nullptr;
    clear();
    if (m_object) {
        watchObject(m_object);
        addQtSection(m_object, ZefServices::sectionName(m_object));
        const bool showParent = m_showParent || m_object->property(showParentProperty).toBool();
        if (showParent && m_object->parent()) {
            m_parentObject = m_object->parent();
            watchObject(m_parentObject);
            addQtSection(m_parentObject, ZefServices::sectionName(m_parentObject));
        }
        addEditableGroups(m_object);
        expandAll();
        resizeColumnToContents(0);
    }
    m_updating = false;
    m_settingUp = false;
}

void CPropertyEditor::scheduleRebuild()
{
    if (m_closing) {
        m_rebuildAfterClose = true;
        return;
    }
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(this, &CPropertyEditor::doRebuild, Qt::QueuedConnection);
}

void CPropertyEditor::doRebuild()
{
    m_rebuildPending = false;
    if (m_closing) {
        m_rebuildAfterClose = true;
        return;
    }
    QString currentName, currentGroup;
    if (auto* cur = dynamic_cast<CPropertyItem*>(currentItem())) {
        currentName = cur->propertyName();
        currentGroup = cur->group();
    }
    closeEditor();
    rebuild();
    if (!currentName.isEmpty())
        if (CPropertyItem* item = findItem(currentName, currentGroup)) {
            m_settingUp = true;
            setCurrentItem(item);
            m_settingUp = false;
        }
}

bool CPropertyEditor::hasDefault(CPropertyItem* item, QVariant* value) const
{
    IDefaultProperty* defaults = ZefServices::defaultPropertyOf(item->object(), m_defaults);
    if (!defaults || !defaults->hasDefaultValue(item->propertyName()))
        return false;
    if (value)
        *value = defaults->defaultValue(item->propertyName());
    return true;
}

QString CPropertyEditor::displayText(CPropertyItem* item) const
{
    if (!item || !item->object())
        return QString();
    if (item->isQtProperty()) {
        bool known = false;
        const QString text = ZefServices::shownText(item->value(), item->metaProperty(), &known);
        return known ? text : tr("(data)");
    }
    if (IEditableProperties* e = item->editable())
        return e->propertyValueString(item->editablePropertyIndex());
    return QString();
}

void CPropertyEditor::updateItem(CPropertyItem* item)
{
    const bool wasUpdating = m_updating;
    m_updating = true;
    const QVariant value = item->value();
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (item->isBoolCheck()) {
        item->setText(1, QString());
        item->setCheckState(1, value.toBool() ? Qt::Checked : Qt::Unchecked);
        if (item->isWritable() && !m_readOnly)
            flags |= Qt::ItemIsUserCheckable;
    } else {
        item->setText(1, displayText(item));
    }
    item->setFlags(flags);
    if (item->isQtProperty() && item->metaProperty().userType() == QMetaType::QColor)
        item->setIcon(1, colorIcon(value.value<QColor>()));

    QVariant defaultValue;
    QFont f = font();
    QString tip = item->propertyName();
    if (hasDefault(item, &defaultValue)) {
        f.setBold(!(defaultValue == value));
        const QString defaultText = item->isQtProperty()
                                        ? ZefServices::valueToText(defaultValue, item->metaProperty(), nullptr, true)
                                        : ZefServices::variantToText(defaultValue);
        tip = tr("%1\nDefault value: %2").arg(item->propertyName(), defaultText);
    }
    item->setFont(1, f);
    item->setToolTip(0, tip);
    item->setToolTip(1, tip);
    if (!item->isWritable())
        item->setForeground(1, palette().brush(QPalette::Disabled, QPalette::Text));
    m_updating = wasUpdating;
}

void CPropertyEditor::updateValues()
{
    for (CPropertyItem* item : qAsConst(m_items))
        updateItem(item);
}

void CPropertyEditor::onObjectChanged()
{
    updateValues();
}

void CPropertyEditor::onPropertyConfigurationChanged()
{
    scheduleRebuild();
}

void CPropertyEditor::onObjectDestroyed()
{
    // The object is going: drop the editor without calling into it.
    if (m_editor) {
        QWidget* w = m_editor;
        m_editor = nullptr;
        m_editItem = nullptr;
        w->hide();
        w->deleteLater();
    }
    m_object = nullptr;
    m_parentObject = nullptr;
    m_items.clear();
    m_updating = true;
    clear();
    m_updating = false;
}

CPropertyItem* CPropertyEditor::findItem(const QString& name, const QString& group) const
{
    for (CPropertyItem* item : m_items)
        if (item->propertyName() == name && (group.isEmpty() || item->group() == group))
            return item;
    return nullptr;
}

// --- editors ----------------------------------------------------------------

void CPropertyEditor::connectLineEdits(QWidget* editor)
{
    QList<QLineEdit*> edits = editor->findChildren<QLineEdit*>();
    if (auto* self = qobject_cast<QLineEdit*>(editor))
        edits.prepend(self);
    for (QLineEdit* e : qAsConst(edits)) {
        e->installEventFilter(this);
        connect(e, &QLineEdit::textEdited, this, &CPropertyEditor::onEditorChanged);
        connect(e, &QLineEdit::editingFinished, this, &CPropertyEditor::onEditorCommit);
    }
    QList<QComboBox*> combos = editor->findChildren<QComboBox*>();
    if (auto* self = qobject_cast<QComboBox*>(editor))
        combos.prepend(self);
    for (QComboBox* c : qAsConst(combos)) {
        c->installEventFilter(this);
        connect(c, QOverload<int>::of(&QComboBox::activated), this, &CPropertyEditor::onEditorChosen);
    }
}

bool CPropertyEditor::eventFilter(QObject* watched, QEvent* event)
{
    // With nothing typed since the last commit, the undo and redo keys of an editor's
    // line go to the window's actions: the committed change is on their undo stack.
    if (event->type() == QEvent::ShortcutOverride && m_editItem
        && (qobject_cast<QLineEdit*>(watched) || qobject_cast<QComboBox*>(watched))) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool ok = false;
        const QVariant shown = m_editorDirty ? editorValue(m_editItem, &ok) : QVariant();
        const bool typed = ok && !sameValue(shown, m_editItem->value());
        if (!typed && (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)))
            return true; // left unaccepted: the shortcut runs
    }
    return QTreeWidget::eventFilter(watched, event);
}

QWidget* CPropertyEditor::createQtEditor(CPropertyItem* item)
{
    const QMetaProperty p = item->metaProperty();
    const QVariant value = item->value();
    if (p.isEnumType() && !p.isFlagType()) {
        auto* combo = new QComboBox;
        const QMetaEnum e = p.enumerator();
        for (int i = 0; i < e.keyCount(); ++i)
            combo->addItem(QString::fromLatin1(e.key(i)), e.value(i));
        combo->setCurrentIndex(combo->findData(value.toInt()));
        connectLineEdits(combo);
        return combo;
    }
    if (p.userType() == QMetaType::QColor) {
        auto* editor = new ColorEditor;
        editor->line->setText(ZefServices::valueToText(value, p));
        connectLineEdits(editor);
        QLineEdit* line = editor->line;
        connect(editor->button, &QToolButton::clicked, this, [this, line]() {
            QColorDialog dialog(QColor(line->text()), this);
            dialog.setOption(QColorDialog::ShowAlphaChannel);
            if (Zef::Prompts::execDialog(&dialog) != QDialog::Accepted)
                return;
            const QColor c = dialog.selectedColor();
            line->setText(c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb));
            m_editorDirty = true;
            onEditorCommit();
        });
        return editor;
    }
    bool binary = false, ok = true;
    const QString text = ZefServices::valueToText(value, p, &binary, true, &ok);
    if (binary || !ok)
        return nullptr;
    auto* line = new QLineEdit;
    line->setText(text);
    switch (p.userType()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
        if (!p.isEnumType())
            line->setValidator(new QIntValidator(line));
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        auto* v = new QDoubleValidator(line);
        v->setLocale(QLocale::c());
        line->setValidator(v);
        break;
    }
    default:
        break;
    }
    connectLineEdits(line);
    return line;
}

QWidget* CPropertyEditor::createEditableEditor(CPropertyItem* item)
{
    IEditableProperties* e = item->editable();
    const int index = item->editablePropertyIndex();
    if (e->hasEditor(index)) {
        if (QWidget* w = e->createEditor(index)) {
            w->setProperty("_ZefOwnEditor_", true);
            e->setEditorValue(index, w, e->propertyValue(index));
            e->connectEditor(index, w, this, SLOT(onEditorChanged()));
            connectLineEdits(w);
            return w;
        }
    }
    auto* line = new QLineEdit;
    line->setText(e->propertyValueString(index));
    connectLineEdits(line);
    return line;
}

QWidget* CPropertyEditor::editProperty(CPropertyItem* item)
{
    if (!item || !m_items.contains(item))
        return nullptr;
    if (currentItem() != item) {
        setCurrentItem(item); // opens the editor
    } else if (m_editItem != item) {
        closeEditor();
        onItemClicked(item, 1);
    }
    return m_editItem == item ? m_editor.data() : nullptr;
}

void CPropertyEditor::onItemClicked(QTreeWidgetItem* treeItem, int column)
{
    Q_UNUSED(column)
    auto* item = dynamic_cast<CPropertyItem*>(treeItem);
    if (!item || item == m_editItem || m_readOnly || !item->isWritable() || item->isBoolCheck() || m_closing)
        return;
    closeEditor();
    m_settingUp = true;
    QWidget* w = item->isQtProperty() ? createQtEditor(item) : createEditableEditor(item);
    m_settingUp = false;
    if (!w)
        return;
    w->setAutoFillBackground(true);
    m_editor = w;
    m_editItem = item;
    m_editorDirty = false;
    setItemWidget(item, 1, w);
    if (auto* n = qobject_cast<IPropertyEditorNotifications*>(item->object()))
        n->editorCreatedNotification(item, w);
    if (m_editor == w)
        w->setFocus();
}

void CPropertyEditor::onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    Q_UNUSED(previous)
    if (m_settingUp)
        return;
    closeEditor();
    if (current)
        onItemClicked(current, 1);
}

void CPropertyEditor::onEditorChanged()
{
    if (m_settingUp || m_closing || !m_editor || !m_editItem)
        return;
    m_editorDirty = true;
    if (auto* n = qobject_cast<IPropertyEditorNotifications*>(m_editItem->object()))
        n->editorEditedNotification(m_editItem, m_editor);
    // Typing waits for Enter or the editor's close; picks and choices apply at once.
    QWidget* focus = QApplication::focusWidget();
    // (An editable choice's line hands its focus to the choice: its typing is editTextChanged.)
    const auto* choice = qobject_cast<QComboBox*>(sender());
    const bool typing = qobject_cast<QLineEdit*>(sender())
                        || (choice && choice->isEditable() && senderSignalIndex() >= 0
                            && choice->metaObject()->method(senderSignalIndex()).name() == "editTextChanged")
                        || (qobject_cast<QLineEdit*>(focus) && m_editor
                            && (m_editor == focus || m_editor->isAncestorOf(focus)));
    if (!typing)
        onEditorCommit();
}

void CPropertyEditor::onEditorChosen()
{
    if (m_settingUp || m_closing || !m_editor)
        return;
    m_editorDirty = true;
    onEditorCommit();
}

void CPropertyEditor::onEditorCommit()
{
    if (m_settingUp || !m_editor || !m_editItem || !m_editorDirty)
        return;
    m_editorDirty = false;
    // The lines hold nothing uncommitted now (a line that stays open keeps its text).
    QList<QLineEdit*> lines = m_editor->findChildren<QLineEdit*>();
    if (auto* self = qobject_cast<QLineEdit*>(m_editor.data()))
        lines.prepend(self);
    for (QLineEdit* line : qAsConst(lines))
        line->setModified(false);
    bool ok = false;
    const QVariant value = editorValue(m_editItem, &ok);
    if (ok)
        commitValue(m_editItem, value);
    else
        updateItem(m_editItem);
}

QVariant CPropertyEditor::editorValue(CPropertyItem* item, bool* ok) const
{
    *ok = false;
    QWidget* w = m_editor;
    if (!w || !item->object())
        return QVariant();
    if (item->isQtProperty()) {
        const QMetaProperty p = item->metaProperty();
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            *ok = combo->currentIndex() >= 0;
            return combo->currentData();
        }
        QLineEdit* line = qobject_cast<QLineEdit*>(w);
        if (!line)
            line = w->findChild<QLineEdit*>();
        if (!line)
            return QVariant();
        return ZefServices::valueFromText(line->text(), p, false, ok);
    }
    IEditableProperties* e = item->editable();
    if (!e)
        return QVariant();
    const int index = item->editablePropertyIndex();
    *ok = true;
    if (w->property("_ZefOwnEditor_").toBool())
        return e->editorValue(index, w);
    auto* line = qobject_cast<QLineEdit*>(w);
    return e->propertyValueFromString(index, line ? line->text() : QString());
}

bool CPropertyEditor::commitValue(CPropertyItem* item, const QVariant& value)
{
    if (!item || !item->object() || !item->isWritable() || m_readOnly)
        return false;
    QObject* object = item->object();
    const QString name = item->propertyName();
    const QVariant oldValue = item->value();
    QVariant newValue;
    if (item->isQtProperty()) {
        const QMetaProperty p = item->metaProperty();
        QVariant v = value;
        if (!p.isEnumType() && v.userType() != p.userType() && !v.convert(p.userType()))
            return false;
        if (p.isEnumType() ? oldValue.toInt() == v.toInt() : sameValue(oldValue, v))
            return false;
        if (!p.write(object, v))
            return false;
        newValue = p.read(object);
    } else {
        IEditableProperties* e = item->editable();
        const int index = item->editablePropertyIndex();
        if (sameValue(oldValue, value))
            return false;
        e->setPropertyValue(index, value);
        if (!item->object())
            return false;
        newValue = e->propertyValue(index);
    }
    if (m_items.contains(item))
        updateItem(item);
    emit propertyValueChanged(object, name, oldValue, newValue);
    return true;
}

void CPropertyEditor::closeEditor()
{
    if (!m_editor || m_closing)
        return;
    m_closing = true;
    onEditorCommit();
    CPropertyItem* item = m_editItem;
    QPointer<QWidget> w = m_editor;
    if (item && item->object())
        if (auto* n = qobject_cast<IPropertyEditorNotifications*>(item->object()))
            n->editorAboutToDestroyNotification(item, w);
    m_editor = nullptr;
    m_editItem = nullptr;
    if (item && m_items.contains(item)) {
        removeItemWidget(item, 1);
        updateItem(item);
    }
    if (w) {
        w->hide();
        w->deleteLater();
    }
    m_closing = false;
    if (m_rebuildAfterClose) {
        m_rebuildAfterClose = false;
        scheduleRebuild();
    }
}

void CPropertyEditor::onItemChanged(QTreeWidgetItem* treeItem, int column)
{
    if (m_updating || column != 1)
        return;
    auto* item = dynamic_cast<CPropertyItem*>(treeItem);
    if (!item || !item->isBoolCheck())
        return;
    if (!commitValue(item, item->checkState(1) == Qt::Checked))
        updateItem(item);
}

void CPropertyEditor::onContextMenu(const QPoint& pos)
{
    auto* item = dynamic_cast<CPropertyItem*>(itemAt(pos));
    QVariant defaultValue;
    if (!item || m_readOnly || !item->isWritable() || !hasDefault(item, &defaultValue))
        return;
    QMenu menu(this);
    QAction* restore = menu.addAction(tr("Restore Default Value"));
    restore->setEnabled(!(defaultValue == item->value()));
    if (Zef::Prompts::execMenu(&menu, viewport()->mapToGlobal(pos)) == restore) {
        closeEditor();
        commitValue(item, defaultValue);
    }
}
