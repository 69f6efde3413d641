#include "AbstractComponentData.h"
#include "ComponentFactoryPrivate.h"
#include <QAction>
#include <QPointer>
#include <Zef/AbstractComponent.h>
#include <Zef/ComponentFactory.h>
#include <Zef/ObjectIterator.h>

namespace Zef
{

class ObjectIteratorData
{
public:
    QString filter;
    QList<QPointer<AbstractComponent>> components;
    int compIndex = -1;
    QStringList names; // exposed names of the current component
    int nameIndex = -1;
    QPointer<QObject> current;
    QString currentName;
    QPointer<AbstractComponent> currentComponent;
};

ObjectIterator::ObjectIterator(const QString& componentName)
    : d(new ObjectIteratorData)
{
    d->filter = componentName;
}

ObjectIterator::~ObjectIterator()
{
    delete d;
}

// The object behind one exposed name of a component, or null.
static QObject* resolve(AbstractComponent* comp, const QString& completeName)
{
    QString bare;
    splitCompleteName(completeName, nullptr, &bare);
    for (const ExposedName& e : qAsConst(ComponentFactoryPrivate::data(comp)->exposed)) {
        if (e.name != bare)
            continue;
        if (e.kind == ExposedName::Action)
            if (QAction* a = fetchExposedAction(comp, completeName))
                return a;
        return fetchExposedObject(comp, completeName, e.kind == ExposedName::Widget);
    }
    return fetchExposedObject(comp, completeName);
}

QObject* ObjectIterator::firstObject()
{
    d->components.clear();
    const QList<AbstractComponent*> all = ComponentFactory::instance()->components();
    for (AbstractComponent* c : all)
        if (d->filter.isEmpty() || componentMatches(c, d->filter))
            d->components << c;
    d->compIndex = -1;
    d->names.clear();
    d->nameIndex = -1;
    return nextObject();
}

QObject* ObjectIterator::nextObject()
{
    d->current = nullptr;
    d->currentName.clear();
    d->currentComponent = nullptr;
    for (;;) {
        ++d->nameIndex;
        if (d->compIndex < 0 || d->nameIndex >= d->names.size()) {
            // Next component that still exists.
            ++d->compIndex;
            while (d->compIndex < d->components.size() && !d->components.at(d->compIndex))
                ++d->compIndex;
            if (d->compIndex >= d->components.size()) {
                d->compIndex = d->components.size();
                return nullptr;
            }
            d->names = d->components.at(d->compIndex)->exposedObjectNames();
            d->nameIndex = 0;
        }
        AbstractComponent* comp = d->components.at(d->compIndex);
        if (!comp) {
            d->nameIndex = d->names.size();
            continue;
        }
        if (d->nameIndex >= d->names.size())
            continue;
        if (QObject* o = resolve(comp, d->names.at(d->nameIndex))) {
            d->current = o;
            d->currentName = d->names.at(d->nameIndex);
            d->currentComponent = comp;
            return o;
        }
    }
}

QObject* ObjectIterator::currentObject() const
{
    return d->current;
}

QString ObjectIterator::currentObjectName() const
{
    return d->currentName;
}

AbstractComponent* ObjectIterator::currentObjectComponent() const
{
    return d->currentComponent;
}

} // namespace Zef
