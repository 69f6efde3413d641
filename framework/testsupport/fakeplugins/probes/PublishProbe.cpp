// Like the publishing plug-in: the component names itself and its GUI description
// (a resource) in initializeComponent; the description merges one action into the
// File menu above Quit and one at the end of the View menu.
#include <IComponentPlugin.h>
#include <QPointer>
#include <Zef/AbstractComponent.h>

class PublishProbe : public Zef::AbstractComponent
{
    Q_OBJECT
    Q_PROPERTY(int Publishes MEMBER publishes)
    Q_PROPERTY(int Views MEMBER views)

public:
    static Zef::AbstractComponent* CreateInstance()
    {
        static QPointer<PublishProbe> theInstance;
        if (!theInstance)
            theInstance = new PublishProbe;
        return theInstance;
    }

    void initializeComponent() override
    {
        setComponentName(QStringLiteral("Publish"));
        setGuiXmlFileName(QStringLiteral(":/Publish_GUIXML/Publish.xml"));
    }
    QObject* fetchObject(const QString& completeName) const override
    {
        if (completeName.section(QLatin1Char('.'), -1, -1, QString::SectionSkipEmpty) == QLatin1String("controller"))
            return const_cast<PublishProbe*>(this);
        return nullptr;
    }
    QWidget* fetchWidget(const QString&) const override { return nullptr; }

    int publishes = 0;
    int views = 0;

public slots:
    void publish() { ++publishes; }
    void viewPublishedProjects() { ++views; }

private:
    PublishProbe() { Q_INIT_RESOURCE(publishprobe); }
};

ZEF_COMPONENT_PLUGIN_NAMED(PublishProbe, "Publish")

#include "PublishProbe.moc"
