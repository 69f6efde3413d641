/*
 * Hands out the framework's service objects and widgets by name, through three components that
 * each live as a single shared instance. A request for an object or widget is cut down to the part
 * after its last dot, compared with the names the component knows, and passed to the base class
 * when none fits. The instance() methods go through the component factory, whereas CreateInstance
 * makes the object and remembers it. Widgets are held in guarded pointers because a parent they
 * are placed in may delete them first.
 */
#include "ServiceComponents.h"
#include "CClipboard.h"
#include "CPropertyEditor.h"
#include "CProjectManager.h"
#include "CQObjectLoadSave.h"
#include "CServiceObjects.h"
#include "CXmlUtils.h"

#include <Zef/ComponentFactory.h>

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QStyle>

namespace
{
// Without a dot the whole name comes back: "IProject" stays as it is, and
// "CProjectManagerComponent.IProject" gives "IProject".
QString bareName(const QString& completeName)
{
    const int dot = completeName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? completeName : completeName.mid(dot + 1);
}

// The counterpart of bareName: everything before the last dot, or an empty string when the name
// has no dot.
QString componentPart(const QString& completeName)
{
    const int dot = completeName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : completeName.left(dot);
}

bool isOneOf(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

// A widget with a parent is left for that parent to delete; deleting it here would take it out of
// a window still in use. The guarded pointer is null when the widget has already gone, so nothing
// is deleted twice.
template <class W> void deleteUnplaced(QPointer<W>& w)
{
    if (w && !w->parent())
        delete w.data();
}
} // namespace

// --- project manager ----------------------------------------------------------

CProjectManagerComponent::CProjectManagerComponent() : m_manager(new CProjectManager(this))
{
    setComponentName(QStringLiteral("CProjectManagerComponent"));
}

CProjectManagerComponent::~CProjectManagerComponent() = default;

Zef::AbstractComponent* CProjectManagerComponent::CreateInstance()
{
    // The guarded pointer turns null when the component is deleted, so a later call makes a new
    // one instead of returning a dangling address.
    static QPointer<CProjectManagerComponent> theInstance;
    if (!theInstance)
        theInstance = new CProjectManagerComponent;
    return theInstance;
}

CProjectManagerComponent* CProjectManagerComponent::instance()
{
    // The cast gives null when the factory returns nothing or a component of another class, so
    // callers should be ready for null.
    return qobject_cast<CProjectManagerComponent*>(
        Zef::ComponentFactory::instance()->createComponent(QStringLiteral("CProjectManagerComponent")));
}

QObject* CProjectManagerComponent::fetchObject(const QString& completeName) const
{
    // All three names lead to the one manager object; the component part of the name is not looked
    // at.
    if (isOneOf(bareName(completeName), {"IProject", "IProjectExt", "projectManager"}))
        return m_manager;
    return Zef::AbstractComponent::fetchObject(completeName);
}

void CProjectManagerComponent::initializeComponent()
{
    m_manager->watchMainWindow();
}

// Gives the file actions their icons, then connects the project parts and brings the window title
// up to date. An action that isn't found is passed over, and one that already has an icon keeps
// it. watchMainWindow is called here as well as in initializeComponent, so it has to stand being
// called again.
void CProjectManagerComponent::creationAnnounced()
{
    // The description's actions exist from here on.
    const struct
    {
        const char* action;
        QStyle::StandardPixmap icon;
    } icons[] = {{"fileNew", QStyle::SP_FileIcon},
                 {"fileOpen", QStyle::SP_DialogOpenButton},
                 {"fileSave", QStyle::SP_DialogSaveButton},
                 {"fileClose", QStyle::SP_DialogCloseButton}};
    for (const auto& i : icons)
        if (QAction* a = fetchAction(componentName() + QLatin1Char('.') + QLatin1String(i.action)))
            if (a->icon().isNull())
                a->setIcon(QApplication::style()->standardIcon(i.icon));
    // No standard picture says "save as": ours.
    if (QAction* a = fetchAction(componentName() + QStringLiteral(".fileSaveAs")))
        if (a->icon().isNull())
            a->setIcon(QIcon(QStringLiteral(":/ProjectManager/saveas.png")));
    m_manager->projectParts(); // connects their modification signals
    m_manager->watchMainWindow();
    m_manager->updateWindowTitle();
}

// The list of parts is asked for again only for its side effect of connecting signals, so that
// parts arriving with a later component are connected too.
void CProjectManagerComponent::componentCreated(Zef::AbstractComponent* comp)
{
    Q_UNUSED(comp)
    m_manager->projectParts();
}

// --- property editor and friends ----------------------------------------------

CPropertyEditorComponent::CPropertyEditorComponent()
    : m_loadSave(new CQObjectLoadSave(this)), m_xmlUtils(new CXmlUtils(this)),
      m_defaults(new CDefaultPropertyManager(this)), m_math(new CMathUtils(this))
{
    setComponentName(QStringLiteral("CPropertyEditorComponent"));
    // Must stay in the body: newEditor reads m_defaults, and m_editor is declared before it, so in
    // the initializer list the editor would be given an unset pointer.
    m_editor = newEditor();
}

CPropertyEditorComponent::~CPropertyEditorComponent()
{
    deleteUnplaced(m_editor);
    deleteUnplaced(m_freeEditor);
}

Zef::AbstractComponent* CPropertyEditorComponent::CreateInstance()
{
    // Both registered names of this component use this function and so share one instance;
    // editorFor tells them apart by the requested name.
    static QPointer<CPropertyEditorComponent> theInstance;
    if (!theInstance)
        theInstance = new CPropertyEditorComponent;
    return theInstance;
}

CPropertyEditorComponent* CPropertyEditorComponent::instance()
{
    return qobject_cast<CPropertyEditorComponent*>(
        Zef::ComponentFactory::instance()->createComponent(QStringLiteral("CPropertyEditorComponent")));
}

// Every editor made here gets the same default property manager, whether it is the docked one, the
// free one or an extra one from createWidget.
CPropertyEditor* CPropertyEditorComponent::newEditor() const
{
    auto* editor = new CPropertyEditor;
    editor->setDefaultPropertyManager(m_defaults);
    return editor;
}

// "PropertyEditorComponent.propertyEditor" gives the free editor, made on first request and again
// after it was deleted. Other component parts, or none, give the docked editor, which is made once
// in the constructor and is null after its deletion.
CPropertyEditor* CPropertyEditorComponent::editorFor(const QString& completeName) const
{
    if (componentPart(completeName) == QLatin1String("PropertyEditorComponent")) {
        if (!m_freeEditor)
            m_freeEditor = newEditor();
        return m_freeEditor;
    }
    return m_editor;
}

QObject* CPropertyEditorComponent::fetchObject(const QString& completeName) const
{
    const QString name = bareName(completeName);
    if (isOneOf(name, {"IPropertyEditor", "propertyEditor"}))
        return editorFor(completeName);
    if (isOneOf(name, {"IQObjectLoadSave", "objectLoadSave"}))
        return m_loadSave;
    if (isOneOf(name, {"IXmlUtils", "xmlUtils"}))
        return m_xmlUtils;
    if (isOneOf(name, {"IDefaultPropertyManager", "defaultPropertyManager"}))
        return m_defaults;
    if (isOneOf(name, {"IMathUtils", "mathUtils"}))
        return m_math;
    return Zef::AbstractComponent::fetchObject(completeName);
}

// The index counts inherited properties too, from 0 to propertyCount() - 1. known is cleared
// first, so a null object or an index outside that range reports an empty text as not known.
QString CPropertyEditorComponent::valueText(QObject* object, int qtPropertyIndex, bool* known) const
{
    if (known)
        *known = false;
    if (!object || qtPropertyIndex < 0 || qtPropertyIndex >= object->metaObject()->propertyCount())
        return QString();
    const QMetaProperty prop = object->metaObject()->property(qtPropertyIndex);
    return ZefServices::shownText(prop.read(object), prop, known);
}

QWidget* CPropertyEditorComponent::fetchWidget(const QString& completeName) const
{
    if (isOneOf(bareName(completeName), {"IPropertyEditor", "propertyEditor"}))
        return editorFor(completeName);
    return Zef::AbstractComponent::fetchWidget(completeName);
}

// Each call makes another editor. The component keeps no pointer to it and its destructor won't
// delete it, so it belongs to the caller.
QWidget* CPropertyEditorComponent::createWidget(const QString& name)
{
    if (isOneOf(bareName(name), {"IPropertyEditor", "propertyEditor"}))
        return newEditor();
    return Zef::AbstractComponent::createWidget(name);
}

// --- clipboard ----------------------------------------------------------------

CClipboardComponent::CClipboardComponent() : m_clipboard(new CClipboard(this))
{
    setComponentName(QStringLiteral("CClipboardComponent"));
    // Built without a parent, so until it is placed somewhere the destructor has to delete it.
    m_widget = new CClipboardWidget(m_clipboard);
}

CClipboardComponent::~CClipboardComponent()
{
    deleteUnplaced(m_widget);
}

Zef::AbstractComponent* CClipboardComponent::CreateInstance()
{
    static QPointer<CClipboardComponent> theInstance;
    if (!theInstance)
        theInstance = new CClipboardComponent;
    return theInstance;
}

CClipboardComponent* CClipboardComponent::instance()
{
    return qobject_cast<CClipboardComponent*>(
        Zef::ComponentFactory::instance()->createComponent(QStringLiteral("CClipboardComponent")));
}

QObject* CClipboardComponent::fetchObject(const QString& completeName) const
{
    const QString name = bareName(completeName);
    if (isOneOf(name, {"IClipboard", "clipboard"}))
        return m_clipboard;
    // Gives null once the widget has been deleted; it is not made again, and the base class isn't
    // asked.
    if (isOneOf(name, {"IClipboardWidget", "clipboardWidget"}))
        return m_widget.data();
    return Zef::AbstractComponent::fetchObject(completeName);
}

QWidget* CClipboardComponent::fetchWidget(const QString& completeName) const
{
    if (isOneOf(bareName(completeName), {"IClipboardWidget", "clipboardWidget"}))
        return m_widget.data();
    return Zef::AbstractComponent::fetchWidget(completeName);
}

// Further widgets all show the one clipboard object but, unlike m_widget, are not tracked here;
// the caller owns them.
QWidget* CClipboardComponent::createWidget(const QString& name)
{
    if (isOneOf(bareName(name), {"IClipboardWidget", "clipboardWidget"}))
        return new CClipboardWidget(m_clipboard);
    return Zef::AbstractComponent::createWidget(name);
}
