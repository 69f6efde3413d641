#pragma once
// A component's parsed GUI description and the tag-handler extension point.
#include <QDomElement>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

class QAction;
class QMenu;
class QToolBar;
class QWidget;

namespace Zef
{
class AbstractComponent;

// The component's GUI data: values that tag handlers store under keys. Copies share.
class ComponentGui
{
public:
    ComponentGui();
    QVariant& operator[](const QString& key);
    QVariant value(const QString& key) const;
    bool hasKey(const QString& key) const;
    QStringList keys() const;
    AbstractComponent* component() const;
    void setComponent(AbstractComponent* comp);

private:
    struct Data
    {
        QHash<QString, QVariant> values;
        QStringList keys;
        AbstractComponent* component = nullptr;
    };
    QSharedPointer<Data> m_d;
};

// One element of a GUI description handled by an extender.
class ComponentGuiNode
{
public:
    ComponentGuiNode() = default;
    ComponentGuiNode(int type, const QDomElement& element, AbstractComponent* comp)
        : m_type(type), m_element(element), m_component(comp)
    {
    }
    int type() const { return m_type; }
    QDomElement element() const { return m_element; }
    QString name() const { return m_element.attribute(QStringLiteral("name")); }
    AbstractComponent* component() const { return m_component; }

private:
    int m_type = 0;
    QDomElement m_element;
    AbstractComponent* m_component = nullptr;
};

class AbstractNodeInitializer
{
public:
    virtual ~AbstractNodeInitializer();
    virtual int handledType() const = 0;
    virtual void initializeNode(ComponentGuiNode node) = 0;
    virtual void cleanupNode(ComponentGuiNode node) = 0;
    virtual void showNode(ComponentGuiNode node) = 0;
    virtual void hideNode(ComponentGuiNode node) = 0;
    virtual QAction* fetchAction(ComponentGuiNode node, const QString& name) const;
    virtual QObject* fetchObject(ComponentGuiNode node, const QString& name) const;
    virtual QWidget* fetchWidget(ComponentGuiNode node, const QString& name) const;
    virtual QMenu* fetchMenu(ComponentGuiNode node, const QString& name) const;
    virtual QToolBar* fetchToolBar(ComponentGuiNode node, const QString& name) const;
};

// Handler of one tag of GUI descriptions. type() numbers above 1000 belong to
// extenders; the framework's own tags use lower numbers.
class AbstractGuiXmlExtender
{
public:
    virtual ~AbstractGuiXmlExtender();
    virtual int type() const = 0;
    virtual QString tagName() const = 0;
    virtual void parseElement(QDomElement element, ComponentGui gui) = 0;
    virtual AbstractNodeInitializer* guiNodeInitializer() = 0;
};

// Adds a tag handler; the framework owns it from then on.
void registerGuiXmlExtender(AbstractGuiXmlExtender* extender);
AbstractGuiXmlExtender* guiXmlExtender(const QString& tagName);

} // namespace Zef
