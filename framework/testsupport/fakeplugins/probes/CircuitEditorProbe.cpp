// Like the schematic editor component: fetching "circuitEditor" replaces the
// canvas's viewport (a side effect), "manualCtorMode" is an action it makes itself
// and its description configures, services are found once all components exist,
// the colour table is a JSON text of the description, and workspace activation
// re-activates the explorer and property editor and selects the clipboard context.
#include <IClipboard.h>
#include <IComponentPlugin.h>
#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <Zef/AbstractComponent.h>
#include <Zef/ComponentFactory.h>
#include <Zef/JSON.h>

// Set up in stages: the constructor makes the two widgets, initializeComponent connects to the
// main window, and creationAnnounced looks up the other components and parses the colour tables.
// The properties expose the recorded values through the meta-object, so a reader needs no header
// for this class.
class CircuitEditorProbe : public Zef::AbstractComponent
{
    Q_OBJECT
    Q_PROPERTY(int ViewportReplacements MEMBER viewportReplacements)
    Q_PROPERTY(QVariantList ManualModes MEMBER manualModes)
    Q_PROPERTY(QVariantMap TextBoxColors MEMBER textBoxColors)
    Q_PROPERTY(QVariantMap BadColors MEMBER badColors)

public:
    static Zef::AbstractComponent* CreateInstance()
    {
        // Becomes null once the component is deleted, so a later call makes a new one with fresh
        // counters.
        static QPointer<CircuitEditorProbe> theInstance;
        if (!theInstance)
            theInstance = new CircuitEditorProbe;
        return theInstance;
    }
    ~CircuitEditorProbe() override
    {
        // Both widgets start without a parent, and a parent gained later deletes them itself. The
        // QPointers are null if that has already happened, so neither is deleted twice.
        for (QWidget* w : {m_canvas.data(), m_outVars.data()})
            if (w && !w->parent())
                delete w;
    }

    QObject* fetchObject(const QString& completeName) const override
    {
        if (last(completeName) == QLatin1String("controller"))
            return const_cast<CircuitEditorProbe*>(this);
        return nullptr;
    }
    QWidget* fetchWidget(const QString& completeName) const override
    {
        const QString name = last(completeName);
        // Gives the same canvas as "circuitEditor" but without counting a replacement.
        if (name == QLatin1String("circuitEditorGL"))
            return m_canvas;
        if (name == QLatin1String("circuitEditor")) {
            ++viewportReplacements; // the real canvas gets a new viewport here
            return m_canvas;
        }
        if (name == QLatin1String("outVarsWidget"))
            return m_outVars;
        return nullptr;
    }
    QAction* fetchAction(const QString& completeName) const override
    {
        if (last(completeName) == QLatin1String("manualCtorMode")) {
            // Made at the first fetch and reused afterwards, so repeated fetches configure one and
            // the same action. Its object name follows the latest complete name asked for.
            if (!m_manual)
                m_manual = new QAction(const_cast<CircuitEditorProbe*>(this));
            m_manual->setObjectName(completeName);
            return m_manual;
        }
        // Other actions are left to the base class, whereas fetchObject and fetchWidget answer
        // null for names they do not know.
        return Zef::AbstractComponent::fetchAction(completeName);
    }
    // Takes the child out of its parent whatever the arguments say. One of this component's own
    // widgets is then parentless again, and the destructor deletes it.
    void addChildWidget(QWidget*, QWidget* child, const QString&) override { child->setParent(nullptr); }

    void initializeComponent() override
    {
        // The connection is made by signature text and resolved at run time, so renaming the slot
        // or changing its parameter breaks it without a compile error.
        connect(mainWindow(), SIGNAL(workspaceWidgetActivated(QWidget*)), this,
            SLOT(on_workspaceWidgetActivated(QWidget*)));
    }
    void creationAnnounced() override
    {
        // Lookups wait for this hook so that they do not depend on the order of creation. What is
        // not found stays null, and the later uses check for that.
        if (QObject* o = findObject(QStringLiteral("IClipboard")))
            m_clipboard = qobject_cast<IClipboard*>(o);
        if (m_clipboard)
            m_clipboard->addContext(QStringLiteral("CircuitEditor"));
        m_explorer = findComponent(QStringLiteral("ExplorerProbe"));
        m_propertyEditor = findComponent(QStringLiteral("CPropertyEditorComponent"));
        textBoxColors = JSON::parse(componentGui()[QStringLiteral("TextBoxColors")].toString());
        badColors = JSON::parse(componentGui()[QStringLiteral("BadColors")].toString());
    }

    // Mutable because the const fetchWidget raises it, once for each fetch of "circuitEditor",
    // repeated ones included.
    mutable int viewportReplacements = 0;
    QVariantList manualModes;
    QVariantMap textBoxColors;
    QVariantMap badColors;

public slots:
    // Keeps each call in order, so a repeated value shows up as a further entry.
    void setManualConnectionMode(bool on) { manualModes << on; }
    // A copy of the selection onto the framework clipboard.
    void copy(const QString& text)
    {
        if (m_clipboard)
            m_clipboard->addData(ClipboardData(QIcon(), QVariant(text), text));
    }

protected slots:
    void on_workspaceWidgetActivated(QWidget* widget)
    {
        // Activating some other widget makes this component inactive and leaves the explorer, the
        // property editor and the clipboard context as they are.
        setActive(widget == m_canvas);
        if (!isActive())
            return;
        for (Zef::AbstractComponent* c : {m_explorer.data(), m_propertyEditor.data()}) {
            if (c) {
                // Switched off first so that a component that is already active goes through
                // activation again.
                c->setActive(false);
                c->setActive(true);
            }
        }
        if (m_clipboard)
            m_clipboard->setActiveContext(QStringLiteral("CircuitEditor"));
    }

private:
    CircuitEditorProbe()
    {
        Q_INIT_RESOURCE(circuiteditorprobe);
        setComponentName(QStringLiteral("CircuitEditorProbe"));
        setGuiXmlFileName(QStringLiteral(":/circuiteditorprobe/CircuitEditorProbe.xml"));
        m_canvas = new QLabel(QStringLiteral("canvas"));
        m_canvas->setObjectName(QStringLiteral("circuitEditor"));
        m_outVars = new QLabel(QStringLiteral("output variables"));
        m_outVars->setObjectName(QStringLiteral("outVarsWidget"));
    }
    // Empty parts are skipped, so "CircuitEditorProbe.controller" and
    // "CircuitEditorProbe.controller." both give "controller".
    static QString last(const QString& name) { return name.section(QLatin1Char('.'), -1, -1, QString::SectionSkipEmpty); }

    QPointer<QLabel> m_canvas;
    QPointer<QLabel> m_outVars;
    mutable QPointer<QAction> m_manual;
    IClipboard* m_clipboard = nullptr;
    QPointer<Zef::AbstractComponent> m_explorer;
    QPointer<Zef::AbstractComponent> m_propertyEditor;
};

ZEF_COMPONENT_PLUGIN(CircuitEditorProbe)

#include "CircuitEditorProbe.moc"
