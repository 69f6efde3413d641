#pragma once
// The framework's property editor and its items.
#include "IContainer.h"
#include <QVariant>

class QWidget;
class IPropertyEditor;

// One row of the property editor: a Qt property of the object shown, or one of
// its editable properties (IEditableProperties). Items belong to the editor;
// destroySelf() does nothing and answers false.
class IProperty : virtual public IQueryable
{
public:
    // The property's name as a C text (valid while the item lives).
    virtual const char* name() const = 0;
    virtual QString propertyName() const = 0;
    // Index into IEditableProperties; below 0 for a Qt property.
    virtual int editablePropertyIndex() const = 0;
    // Index into the object's meta-object; below 0 for an editable property.
    virtual int qtPropertyIndex() const = 0;
    // The section (Qt properties) or group (editable properties) of the row.
    virtual QString group() const = 0;
    // The object the property belongs to (the object shown or its parent).
    virtual QObject* object() const = 0;
    virtual QVariant value() const = 0;
    virtual IPropertyEditor* propertyEditor() const = 0;
};

// Implemented by the property editor widget. Its container object
//   - emits propertyValueChanged(QObject* object, QString name, QVariant oldValue,
//     QVariant newValue) once after each edit the user commits, and
//   - has the Qt property "ReadOnly" (bool): while true nothing can be edited.
class IPropertyEditor : virtual public IContainer
{
public:
    // Shows the object's stored Qt properties and, when it answers
    // IEditableProperties, its editable properties by group. A null object empties
    // the editor. With showParentObjectProperties true (or the object's dynamic
    // property "_ShowParentObjectProps_" true) the Qt properties of the object's
    // QObject parent follow in a section of their own.
    virtual void setObject(QObject* object, bool showParentObjectProperties) = 0;
    virtual QObject* object() const = 0;
    // Re-reads every value (and the property list) of the object shown.
    virtual void refresh() = 0;
    virtual void setReadOnly(bool readOnly) = 0;
    virtual bool isReadOnly() const = 0;
    // The rows shown now, in display order.
    virtual int propertyItemCount() const = 0;
    virtual IProperty* propertyItem(int index) const = 0;
};

// The property editor's display text of a value, for views that show properties
// without the editor (answered by the property editor component).
class IPropertyValueText
{
public:
    virtual ~IPropertyValueText() = default;
    // The text the editor shows for the Qt property of that meta-object index
    // (enumerations by key). known is false where the editor shows "(data)", and for
    // a null object or an index out of range (the text is then empty).
    virtual QString valueText(QObject* object, int qtPropertyIndex, bool* known) const = 0;
};

Q_DECLARE_INTERFACE(IProperty, "com.halvorix.IProperty/1.0")
Q_DECLARE_INTERFACE(IPropertyEditor, "com.halvorix.IPropertyEditor/1.0")
Q_DECLARE_INTERFACE(IPropertyValueText, "com.halvorix.IPropertyValueText/1.0")
