// A plug-in whose file name starts with "libzef": the framework loads it first.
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

#include "ZefFirstPlugin.moc"
