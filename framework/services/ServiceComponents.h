#pragma once
// The framework's service components.
#include "CClipboard.h"
#include "CPropertyEditor.h"
#include <Zef/AbstractComponent.h>
#include <QPointer>

class CProjectManager;
class CQObjectLoadSave;
class CXmlUtils;
class CDefaultPropertyManager;
class CMathUtils;

// Project manager and project object; File menu New, Open, Save, Save As, Close.
// Exposes "IProject" and "IProjectExt" (the same object).
class CProjectManagerComponent : public Zef::AbstractComponent
{
    Q_OBJECT

public:
    static Zef::AbstractComponent* CreateInstance();
    static CProjectManagerComponent* instance();
    ~CProjectManagerComponent() override;

    CProjectManager* projectManager() const { return m_manager; }

    QObject* fetchObject(const QString& completeName) const override;
    void initializeComponent() override;
    void creationAnnounced() override;
    void componentCreated(Zef::AbstractComponent* comp) override;

private:
    CProjectManagerComponent();
    CProjectManager* m_manager;
};

// Property editor (dock widget "propertyEditor", object "IPropertyEditor"), object
// load/save ("IQObjectLoadSave"), XML utilities ("IXmlUtils"), default property
// manager ("IDefaultPropertyManager") and maths utilities ("IMathUtils"). Also
// registered as "PropertyEditorComponent"; under that name "propertyEditor" is a
// property editor of its own, not the docked one, made again when deleted.
class CPropertyEditorComponent : public Zef::AbstractComponent, public IPropertyValueText
{
    Q_OBJECT
    Q_INTERFACES(IPropertyValueText)

public:
    static Zef::AbstractComponent* CreateInstance();
    static CPropertyEditorComponent* instance();
    ~CPropertyEditorComponent() override;

    CPropertyEditor* propertyEditor() const { return m_editor.data(); }
    CQObjectLoadSave* objectLoadSave() const { return m_loadSave; }
    CXmlUtils* xmlUtils() const { return m_xmlUtils; }
    CDefaultPropertyManager* defaultPropertyManager() const { return m_defaults; }
    CMathUtils* mathUtils() const { return m_math; }

    QObject* fetchObject(const QString& completeName) const override;
    QWidget* fetchWidget(const QString& completeName) const override;
    QWidget* createWidget(const QString& name) override;

    QString valueText(QObject* object, int qtPropertyIndex, bool* known) const override;

private:
    CPropertyEditorComponent();
    CPropertyEditor* newEditor() const;
    CPropertyEditor* editorFor(const QString& completeName) const;

    QPointer<CPropertyEditor> m_editor;
    mutable QPointer<CPropertyEditor> m_freeEditor;
    CQObjectLoadSave* m_loadSave;
    CXmlUtils* m_xmlUtils;
    CDefaultPropertyManager* m_defaults;
    CMathUtils* m_math;
};

// Clipboard ("IClipboard") and its dock widget ("clipboardWidget", "IClipboardWidget").
class CClipboardComponent : public Zef::AbstractComponent
{
    Q_OBJECT

public:
    static Zef::AbstractComponent* CreateInstance();
    static CClipboardComponent* instance();
    ~CClipboardComponent() override;

    CClipboard* clipboard() const { return m_clipboard; }
    CClipboardWidget* clipboardWidget() const { return m_widget.data(); }

    QObject* fetchObject(const QString& completeName) const override;
    QWidget* fetchWidget(const QString& completeName) const override;
    QWidget* createWidget(const QString& name) override;

private:
    CClipboardComponent();
    CClipboard* m_clipboard;
    QPointer<CClipboardWidget> m_widget;
};
