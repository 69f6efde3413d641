// A plug-in that declares the framework's own place in the load order: it comes
// first although its file name sorts last.
#include <IComponentPlugin.h>
#include <QPointer>
#include <Zef/AbstractComponent.h>

class ZefFirstComponent : public Zef::AbstractComponent
{
    Q_OBJECT

public:
    static Zef::AbstractComponent* CreateInstance()
    {
        static QPointer<ZefFirstComponent> theInstance;
        if (!theInstance)
            theInstance = new ZefFirstComponent;
        return theInstance;
    }
};

ZEF_COMPONENT_PLUGIN(ZefFirstComponent)
ZEF_PLUGIN_LOAD_ORDER(Zef::FrameworkLoadOrder)

#include "ZefFirstPlugin.moc"
