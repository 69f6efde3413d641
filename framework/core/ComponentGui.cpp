/*
 * Stores the values of a GUI description node under string keys that keep their insertion order,
 * with a pointer to the component they belong to. It also supplies null answers as the base
 * behaviour of node initializers, and holds the registry of XML tag handlers, one per tag name.
 */
#include <QStringList>
#include <Zef/ComponentGui.h>
#include <memory>
#include <vector>

namespace Zef
{

ComponentGui::ComponentGui()
    : m_d(new Data)
{ }

// An unknown key is added with a null QVariant, even when only read. 'keys' and 'values' grow
// together here, which keeps each key listed once.
QVariant& ComponentGui::operator[](const QString& key)
{
    auto it = m_d->values.find(key);
    if (it == m_d->values.end()) {
        m_d->keys << key;
        it = m_d->values.insert(key, QVariant());
    }
    return it.value();
}

// Gives a null QVariant for an unknown key without adding it, unlike the index operator.
QVariant ComponentGui::value(const QString& key) const
{
    return m_d->values.value(key);
}

bool ComponentGui::hasKey(const QString& key) const
{
    return m_d->values.contains(key);
}

QStringList ComponentGui::keys() const
{
    return m_d->keys;
}

AbstractComponent* ComponentGui::component() const
{
    return m_d->component;
}

void ComponentGui::setComponent(AbstractComponent* comp)
{
    m_d->component = comp;
}

AbstractNodeInitializer::~AbstractNodeInitializer() = default;

QAction* AbstractNodeInitializer::fetchAction(ComponentGuiNode, const QString&) const
{
    return nullptr;
}

QObject* AbstractNodeInitializer::fetchObject(ComponentGuiNode, const QString&) const
{
    return nullptr;
}

QWidget* AbstractNodeInitializer::fetchWidget(ComponentGuiNode, const QString&) const
{
    return nullptr;
}

QMenu* AbstractNodeInitializer::fetchMenu(ComponentGuiNode, const QString&) const
{
    return nullptr;
}

QToolBar* AbstractNodeInitializer::fetchToolBar(ComponentGuiNode, const QString&) const
{
    return nullptr;
}

AbstractGuiXmlExtender::~AbstractGuiXmlExtender() = default;

// The framework owns the extenders for the whole run.
static std::vector<std::unique_ptr<AbstractGuiXmlExtender>>& extenders()
{
    // Built on first use, so registration works even from static initialisers that run early.
    static std::vector<std::unique_ptr<AbstractGuiXmlExtender>> list;
    return list;
}

// Takes ownership. Registering the same pointer again changes nothing, whereas a different handler
// for a known tag deletes the old one, leaving pointers obtained earlier from guiXmlExtender
// invalid.
void registerGuiXmlExtender(AbstractGuiXmlExtender* extender)
{
    if (!extender)
        return;
    auto& list = extenders();
    for (auto& e : list) {
        if (e.get() == extender)
            return;
        if (e->tagName() == extender->tagName()) {
            qWarning("Zef: a second handler of the GUI description tag \"%s\" replaces the first",
                qPrintable(extender->tagName()));
            e.reset(extender);
            return;
        }
    }
    list.emplace_back(extender);
}

AbstractGuiXmlExtender* guiXmlExtender(const QString& tagName)
{
    for (auto& e : extenders())
        if (e->tagName() == tagName)
            return e.get();
    return nullptr;
}

} // namespace Zef
