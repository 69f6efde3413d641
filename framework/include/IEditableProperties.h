#pragma once
// The property faces an object offers to the framework's property editor and
// object load/save service.
#include "IContainer.h"
#include <QVariant>

class QWidget;
class IProperty; // the property editor's item, IPropertyEditor.h

// Editable properties: a list of {name, group, value}, 0 first.
class IEditableProperties : virtual public IContainer
{
public:
    virtual int propertyCount() = 0;
    virtual QString propertyName(int index) = 0;
    virtual QString propertyGroup(int index) = 0;
    virtual QVariant propertyValue(int index) = 0;
    virtual void setPropertyValue(int index, const QVariant& value) = 0;
    // Whether the object makes its own editor for the property.
    virtual bool hasEditor(int index) = 0;
    // A new editor widget without parent (the caller owns it), or null.
    virtual QWidget* createEditor(int index) = 0;
    virtual void setEditorValue(int index, QWidget* editor, const QVariant& value) = 0;
    virtual QVariant editorValue(int index, QWidget* editor) = 0;
    // Connects the editor's change signals to receiver's member (a SLOT() text).
    virtual void connectEditor(int index, QWidget* editor, QObject* receiver, const char* member) = 0;
    virtual QString propertyValueString(int index) = 0;
    virtual QVariant propertyValueFromString(int index, const QString& text) = 0;
    // A signal of the container object: the property list changed.
    // Implementers declare it under "signals:" (with or without "override").
    virtual void propertyConfigurationChanged() = 0;
};

class IEditablePropertiesExt : virtual public IContainer
{
public:
    // Whether the object load/save service writes and reads the property.
    virtual bool canLoadSaveProperty(int index) = 0;
};

class IObjectPropertyVisibility : virtual public IContainer
{
public:
    // index: a property index of the object's meta-object.
    virtual bool isQPropertyVisible(int index) const = 0;
    // index: an IEditableProperties index.
    virtual bool isEditablePropertyVisible(int index) const = 0;
};

// Called by the property editor around the life of each editor widget it shows.
class IPropertyEditorNotifications : virtual public IContainer
{
public:
    virtual void editorCreatedNotification(IProperty* property, QWidget* editor) = 0;
    virtual void editorEditedNotification(IProperty* property, QWidget* editor) = 0;
    virtual void editorAboutToDestroyNotification(IProperty* property, QWidget* editor) = 0;
};

// Default values of an object's properties (Qt and editable, by name). A plain
// face with no interface identifier: found with queryInterface("IDefaultProperty"),
// through IDefaultPropertyManager, or qt_metacast("IDefaultProperty") on a QObject
// that derives from it directly.
class IDefaultProperty : virtual public IQueryable
{
public:
    virtual QObject* object() = 0;
    virtual bool hasDefaultValue(const QString& name) = 0;
    virtual QVariant defaultValue(const QString& name) = 0;
};

Q_DECLARE_INTERFACE(IEditableProperties, "com.halvorix.IEditableProperties/1.0")
Q_DECLARE_INTERFACE(IEditablePropertiesExt, "com.halvorix.IEditablePropertiesExt/1.0")
Q_DECLARE_INTERFACE(IObjectPropertyVisibility, "com.halvorix.IObjectPropertyVisibility/1.0")
Q_DECLARE_INTERFACE(IPropertyEditorNotifications, "com.halvorix.IPropertyEditorNotifications/1.0")
