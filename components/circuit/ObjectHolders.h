#pragma once
// Parents many small objects through holder objects of a bounded number of children
// each. An object deleted alone is looked for and erased in its holder's short child
// list instead of one list of every object, so deleting objects one by one in any order
// stays linear; the owner still deletes all of them when it goes.
#include <QObject>
#include <QPointer>

class ObjectHolders
{
public:
    // Holders are made as children of owner.
    explicit ObjectHolders(QObject* owner, int capacity = 256);
    ObjectHolders(const ObjectHolders&) = delete;
    ObjectHolders& operator=(const ObjectHolders&) = delete;

    // The parent for one new object.
    QObject* parentForNew();

private:
    QObject* m_owner;
    int m_capacity;
    QPointer<QObject> m_current;
};
