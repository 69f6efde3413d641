/*
 * Fills one holder at a time: parentForNew marks a holder full once it has its capacity of
 * children and starts the next, and a holder deletes itself only when both full and empty.
 */
#include "ObjectHolders.h"

#include <QChildEvent>

namespace
{
// A full holder goes once its last child went.
class ObjectHolder : public QObject
{
public:
    explicit ObjectHolder(QObject* owner) : QObject(owner) {}
    bool full = false;

protected:
    void childEvent(QChildEvent* event) override
    {
        // Qt takes the child off the list before sending this event.
        if (event->removed() && full && children().isEmpty())
            deleteLater();
    }
};
} // namespace

ObjectHolders::ObjectHolders(QObject* owner, int capacity) : m_owner(owner), m_capacity(qMax(1, capacity)) {}

QObject* ObjectHolders::parentForNew()
{
    auto* current = static_cast<ObjectHolder*>(m_current.data());
    if (current && current->children().size() >= m_capacity) {
        current->full = true;
        current = nullptr;
    }
    if (!current) {
        current = new ObjectHolder(m_owner);
        m_current = current;
    }
    return current;
}
