// Two plug-ins built from this source share the node-colour table: the setter
// (NODE_COLOUR_SETTER) stores the colours of $TARVEL_NODE_COLOURS ("d=#123456,t=#654321")
// when it is initialized; the reader writes the table as it sees it, once every
// component is initialized, to the file $TARVEL_NODE_COLOURS_OUT.
#include <ElementNodeColors.h>
#include <IComponentPlugin.h>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <Zef/AbstractComponent.h>

class NodeColourSetter : public Zef::AbstractComponent
{
    Q_OBJECT

public:
    static Zef::AbstractComponent* CreateInstance()
    {
        static QPointer<NodeColourSetter> theInstance;
        if (!theInstance)
            theInstance = new NodeColourSetter;
        return theInstance;
    }
    void initializeComponent() override
    {
        const QString colours = qEnvironmentVariable("TARVEL_NODE_COLOURS");
        for (const QString& entry : colours.split(QLatin1Char(','), Qt::SkipEmptyParts))
            CElementNodeColors::setColor(entry.section(QLatin1Char('='), 0, 0),
                                         QColor(entry.section(QLatin1Char('='), 1)));
    }
};

class NodeColourReader : public Zef::AbstractComponent
{
    Q_OBJECT

public:
    static Zef::AbstractComponent* CreateInstance()
    {
        static QPointer<NodeColourReader> theInstance;
        if (!theInstance)
            theInstance = new NodeColourReader;
        return theInstance;
    }
    // One line per letter: the letter, its colour, the letter GetNodeType gives back.
    void creationAnnounced() override
    {
        using C = CElementNodeColors;
        const QList<QPair<const char*, QColor>> table {{"t", C::TemNodeColor}, {"e", C::EleNodeColor},
            {"d", C::DigNodeColor}, {"g", C::GenNodeColor}, {"p", C::PwrNodeColor}, {"x", C::ExpNodeColor},
            {"a", C::DefNodeColor}};
        QByteArray text;
        for (const auto& entry : table)
            text += QByteArray(entry.first) + ' ' + entry.second.name().toLatin1() + ' '
                    + GetNodeType(entry.second).toLatin1() + '\n';
        QSaveFile out(qEnvironmentVariable("TARVEL_NODE_COLOURS_OUT"));
        if (out.open(QIODevice::WriteOnly) && out.write(text) == text.size())
            out.commit();
    }
};

#ifdef NODE_COLOUR_SETTER
ZEF_COMPONENT_PLUGIN(NodeColourSetter)
#else
ZEF_COMPONENT_PLUGIN(NodeColourReader)
#endif

#include "NodeColourPlugin.moc"
