// A probe plug-in of the dependency graph, built once per probe with its name, what it
// provides and requires and whether its initialisation fails (compile definitions).
// Each hook it gets is appended to the application's property "graphProbeLog".
#include <IComponentPlugin.h>
#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <Zef/AbstractComponent.h>

class GraphProbe : public Zef::AbstractComponent
{
    Q_OBJECT

public:
    static Zef::AbstractComponent* CreateInstance()
    {
        static QPointer<GraphProbe> theInstance;
        if (!theInstance)
            theInstance = new GraphProbe;
        return theInstance;
    }
    GraphProbe() { note("made"); }
    ~GraphProbe() override { note("deleted"); }

    void initializeComponent() override
    {
        note("initialize");
#ifdef PROBE_FAILS
        reportFailure(QStringLiteral(PROBE_FAILS));
#endif
    }
    void creationAnnounced() override { note("announced"); }
    void aboutToFinalize() override { note("aboutToFinalize"); }
    void finalizeComponent() override { note("finalize"); }

private:
    static void note(const char* hook)
    {
        QStringList log = qApp->property("graphProbeLog").toStringList();
        log << QStringLiteral(PROBE_NAME ":%1").arg(QLatin1String(hook));
        qApp->setProperty("graphProbeLog", log);
    }
};

ZEF_COMPONENT_PLUGIN_NAMED(GraphProbe, PROBE_NAME)
ZEF_PLUGIN_PROVIDES(PROBE_PROVIDES)
ZEF_PLUGIN_REQUIRES(PROBE_REQUIRES)

#include "GraphProbe.moc"
