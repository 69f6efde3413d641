// The plug-in entry point: registers the project manager first (its project
// object must come first among the project-part objects), then the property
// editor (also under the name "PropertyEditorComponent") and the clipboard. The
// framework's services come first in the load order.
#include "ServiceComponents.h"
#include <IComponentPlugin.h>

class CPropertyEditorComponent_Plugin : public IComponentPlugin
{
public:
    QString componentName() const override { return QStringLiteral("CPropertyEditorComponent"); }
    void registerComponent() override
    {
        registerComponentInfo(QStringLiteral("CProjectManagerComponent"), &CProjectManagerComponent::CreateInstance,
                              &CProjectManagerComponent::staticMetaObject);
        registerComponentInfo(QStringLiteral("CPropertyEditorComponent"), &CPropertyEditorComponent::CreateInstance,
                              &CPropertyEditorComponent::staticMetaObject);
        registerComponentInfo(QStringLiteral("PropertyEditorComponent"), &CPropertyEditorComponent::CreateInstance,
                              &CPropertyEditorComponent::staticMetaObject);
        registerComponentInfo(QStringLiteral("CClipboardComponent"), &CClipboardComponent::CreateInstance,
                              &CClipboardComponent::staticMetaObject);
    }
    const QMetaObject* componentMeta() const override { return &CPropertyEditorComponent::staticMetaObject; }
    QString buildKey() const override { return QStringLiteral(ZEF_BUILD_KEY); }
};

ZEF_PLUGIN_EXPORT IComponentPlugin* GetComponentPlugin()
{
    return new CPropertyEditorComponent_Plugin;
}

ZEF_PLUGIN_LOAD_ORDER(Zef::FrameworkLoadOrder)
ZEF_PLUGIN_PROVIDES("IProject IProjectExt IClipboard IPropertyEditor IQObjectLoadSave IXmlUtils "
                    "IDefaultPropertyManager IMathUtils IPropertyValueText")
