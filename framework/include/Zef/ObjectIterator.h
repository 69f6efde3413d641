#pragma once
#include <QObject>
#include <QString>

namespace Zef
{
class AbstractComponent;
class ObjectIteratorData;

// Walks every object the components expose, components in creation order,
// "controller" first within each. With a component name, walks that one only.
class ObjectIterator
{
public:
    explicit ObjectIterator(const QString& componentName = QString());
    ~ObjectIterator();
    ObjectIterator(const ObjectIterator&) = delete;
    ObjectIterator& operator=(const ObjectIterator&) = delete;

    QObject* firstObject();
    QObject* nextObject(); // null after the last
    QObject* currentObject() const;
    QString currentObjectName() const; // "Comp.name"
    AbstractComponent* currentObjectComponent() const;

private:
    ObjectIteratorData* d;
};

// The first exposed object answering an interface identifier, cast to T.
template <class T> T* findFirstObject(const char* iid, AbstractComponent** component = nullptr)
{
    ObjectIterator it;
    for (QObject* o = it.firstObject(); o; o = it.nextObject()) {
        if (void* p = o->qt_metacast(iid)) {
            if (component)
                *component = it.currentObjectComponent();
            return static_cast<T*>(p);
        }
    }
    if (component)
        *component = nullptr;
    return nullptr;
}

} // namespace Zef

#define ZEF_FIND_FIRST(T) Zef::findFirstObject<T>(qobject_interface_iid<T*>())
