#pragma once
#include "IPropertyEditor.h"
#include <QPointer>
#include <QTreeWidget>

class CPropertyEditor;
class IDefaultPropertyManager;
class IEditableProperties;

// One row of the property editor.
class CPropertyItem : public QTreeWidgetItem, public IProperty
{
public:
    CPropertyItem(CPropertyEditor* editor, QTreeWidgetItem* parent, QObject* object, int qtIndex,
                  int editableIndex, const QString& name, const QString& group);

    bool queryInterface(const QString& name, void** out) override;
    bool destroySelf() override { return false; }
    const char* name() const override { return m_name.constData(); }
    QString propertyName() const override { return QString::fromUtf8(m_name); }
    int editablePropertyIndex() const override { return m_editableIndex; }
    int qtPropertyIndex() const override { return m_qtIndex; }
    QString group() const override { return m_group; }
    QObject* object() const override { return m_object.data(); }
    QVariant value() const override;
    IPropertyEditor* propertyEditor() const override;

    bool isQtProperty() const { return m_qtIndex >= 0; }
    QMetaProperty metaProperty() const;
    IEditableProperties* editable() const;
    bool isWritable() const;
    bool isBoolCheck() const;

private:
    CPropertyEditor* m_editor;
    QPointer<QObject> m_object;
    int m_qtIndex;
    int m_editableIndex;
    QByteArray m_name;
    QString m_group;
};

// The property editor: a tree of sections (the object's Qt properties, its
// parent's, and one per editable-property group) with two columns, name and value.
// A row's editor opens when the row becomes current; typed text is committed on
// Enter or when the editor closes, picks and choices at once.
class CPropertyEditor : public QTreeWidget, public IPropertyEditor
{
    Q_OBJECT
    Q_INTERFACES(IPropertyEditor)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)

public:
    explicit CPropertyEditor(QWidget* parent = nullptr);
    ~CPropertyEditor() override;

    QObject* containerObject() override { return this; }
    void setObject(QObject* object, bool showParentObjectProperties) override;
    QObject* object() const override;
    void refresh() override;
    void setReadOnly(bool readOnly) override;
    bool isReadOnly() const override { return m_readOnly; }
    int propertyItemCount() const override { return m_items.size(); }
    IProperty* propertyItem(int index) const override;

    void setDefaultPropertyManager(IDefaultPropertyManager* manager) { m_defaults = manager; }

    // The row of a property (in a section or group when given), or null.
    CPropertyItem* findItem(const QString& name, const QString& group = QString()) const;
    // Makes the row current and opens its editor; the editor or null.
    QWidget* editProperty(CPropertyItem* item);
    QWidget* currentEditor() const { return m_editor.data(); }
    CPropertyItem* currentEditorItem() const { return m_editItem; }
    // Commits and closes the open editor.
    void closeEditor();
    // Sets a row's value as an edit of the user would (one propertyValueChanged).
    bool commitValue(CPropertyItem* item, const QVariant& value);
    // Text shown for a row's value.
    QString displayText(CPropertyItem* item) const;

protected:
    // The view's own overload, which the one above would hide.
    using QTreeWidget::closeEditor;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void propertyValueChanged(QObject* object, const QString& propertyName, const QVariant& oldValue,
                              const QVariant& newValue);

private slots:
    void onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void onItemClicked(QTreeWidgetItem* item, int column);
    void onItemChanged(QTreeWidgetItem* item, int column);
    void onEditorChanged();
    void onEditorCommit();
    void onEditorChosen();
    void onObjectChanged();
    void onObjectDestroyed();
    void onPropertyConfigurationChanged();
    void doRebuild();
    void onContextMenu(const QPoint& pos);

private:
    void rebuild();
    void scheduleRebuild();
    void disconnectObjects();
    void watchObject(QObject* object);
    void addQtSection(QObject* object, const QString& title);
    void addEditableGroups(QObject* object);
    QTreeWidgetItem* addSection(const QString& title);
    void updateItem(CPropertyItem* item);
    void updateValues();
    QWidget* createQtEditor(CPropertyItem* item);
    QWidget* createEditableEditor(CPropertyItem* item);
    void connectLineEdits(QWidget* editor);
    QVariant editorValue(CPropertyItem* item, bool* ok) const;
    bool hasDefault(CPropertyItem* item, QVariant* value) const;

    QPointer<QObject> m_object;
    QPointer<QObject> m_parentObject;
    bool m_showParent = false;
    bool m_readOnly = false;
    IDefaultPropertyManager* m_defaults = nullptr;
    QList<CPropertyItem*> m_items;
    CPropertyItem* m_editItem = nullptr;
    QPointer<QWidget> m_editor;
    bool m_editorDirty = false;
    bool m_settingUp = false;
    bool m_closing = false;
    bool m_updating = false;
    bool m_rebuildPending = false;
    bool m_rebuildAfterClose = false;
};
