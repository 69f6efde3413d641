/*
 * Logs a warning the first time a combination of the three texts is seen, keeping those already
 * told in a mutex-guarded set.
 */
#include "MissingProvider.h"

#include <QByteArray>
#include <QMutex>
#include <QSet>
#include <QtGlobal>

void MissingProvider::warn(const char* who, const char* provider, const char* lost)
{
    static QMutex mutex;
    static QSet<QByteArray> told;
    {
        const QMutexLocker lock(&mutex);
        const QByteArray key = QByteArray(who) + '\n' + provider + '\n' + lost;
        if (told.contains(key))
            return;
        told.insert(key);
    }
    // Logged after the lock is released, so a message handler may itself call warn.
    qWarning("%s: no %s found: %s", who, provider, lost);
}
