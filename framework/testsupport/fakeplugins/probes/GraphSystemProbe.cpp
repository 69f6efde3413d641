// Like the graph system: a workspace widget and an options panel made on the first
// request, the recent graphs menu's action supplied through fetchAction and set up
// by the description, and the active state tied to the workspace.
#include <IComponentPlugin.h>
#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <Zef/AbstractComponent.h>

// Answers requests for objects, widgets and actions by the last dotted part of the requested name,
// and counts calls and creations in fields readable as Qt properties. The constructor makes the
// workspace label and names the GUI description; initializeComponent() then connects to the main
// window, so mainWindow() must be usable by then. After that, each activated workspace widget is
// compared with the label to set the active state.
class GraphSystemProbe : public Zef::AbstractComponent
{
    Q_OBJECT
    Q_PROPERTY(int OptionsMade MEMBER optionsMade)
    Q_PROPERTY(int Opened MEMBER opened)

public:
    static Zef::AbstractComponent* CreateInstance()
    {
        // Becomes null when the instance is deleted, so the next call makes a fresh one with its
        // counters at 0.
        static QPointer<GraphSystemProbe> theInstance;
        if (!theInstance)
            theInstance = new GraphSystemProbe;
        return theInstance;
    }
    ~GraphSystemProbe() override
    {
        // Once the label has a parent, that parent deletes it; the pointer is null if it is
        // already gone.
        if (m_widget && !m_widget->parent())
            delete m_widget.data();
    }

    QObject* fetchObject(const QString& completeName) const override
    {
        if (last(completeName) == QLatin1String("controller"))
            return const_cast<GraphSystemProbe*>(this);
        return nullptr;
    }
    QWidget* fetchWidget(const QString& completeName) const override
    {
        const QString name = last(completeName);
        if (name == QLatin1String("graphSystemWidget"))
            return m_widget;
        if (name == QLatin1String("graphOptions")) {
            // Also null after the label was deleted: the next request makes another and
            // optionsMade goes from 1 to 2.
            if (!m_options) {
                m_options = new QLabel(QStringLiteral("options"));
                m_options->setObjectName(QStringLiteral("graphOptions"));
                ++optionsMade;
            }
            return m_options;
        }
        return nullptr;
    }
    QAction* fetchAction(const QString& completeName) const override
    {
        // The menu owns this action, so it lives no longer than this object.
        if (last(completeName) == QLatin1String("recentGraphs"))
            return m_recent.menuAction();
        return Zef::AbstractComponent::fetchAction(completeName);
    }
    void addChildWidget(QWidget*, QWidget* child, const QString&) override { child->setParent(nullptr); }
    void initializeComponent() override
    {
        // Matched by signature text at run time: a mismatch gives a warning and no connection, not
        // a compile error.
        connect(mainWindow(), SIGNAL(workspaceWidgetActivated(QWidget*)), this,
            SLOT(on_workspaceWidgetActivated(QWidget*)));
    }

    mutable int optionsMade = 0;
    int opened = 0;

public slots:
    void openGraph() { ++opened; }

protected slots:
    void on_workspaceWidgetActivated(QWidget* widget) { setActive(widget == m_widget); }

private:
    GraphSystemProbe()
    {
        Q_INIT_RESOURCE(graphsystemprobe);
        setComponentName(QStringLiteral("GraphSystemProbe"));
        setGuiXmlFileName(QStringLiteral(":/graphsystemprobe/GraphSystemProbe.xml"));
        m_widget = new QLabel(QStringLiteral("graphs"));
        m_widget->setObjectName(QStringLiteral("graphSystemWidget"));
    }
    // "A.graphOptions" gives "graphOptions"; empty parts are skipped, so "A.graphOptions." gives
    // the same.
    static QString last(const QString& name) { return name.section(QLatin1Char('.'), -1, -1, QString::SectionSkipEmpty); }

    QPointer<QLabel> m_widget;
    mutable QPointer<QLabel> m_options;
    QMenu m_recent;
};

ZEF_COMPONENT_PLUGIN(GraphSystemProbe)

#include "GraphSystemProbe.moc"
