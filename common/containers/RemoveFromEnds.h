#pragma once
// Removal of one value from a list, looked for from both ends at once: the cost follows
// the distance from the nearer end (a list whose newest entries go first stays cheap
// whatever its length, as does one whose oldest go first).
#include <QList>

template <class T> bool removeFromEnds(QList<T>& list, const T& value)
{
    for (int front = 0, back = list.size() - 1; front <= back; ++front, --back) {
        if (list.at(front) == value) {
            list.removeAt(front);
            return true;
        }
        if (list.at(back) == value) {
            list.removeAt(back);
            return true;
        }
    }
    return false;
}
