#include "Zef/PictureEncoding.h"

#include <QHash>
#include <QMutex>
#include <QPixmap>

namespace Zef
{
namespace
{
struct Encodings
{
    QMutex lock;
    QHash<qint64, QByteArray> png;
};
Q_GLOBAL_STATIC(Encodings, encodings)
} // namespace

void setPictureEncoding(const QPixmap& picture, const QByteArray& png)
{
    if (picture.isNull() || png.isEmpty())
        return;
    QMutexLocker locked(&encodings()->lock);
    encodings()->png.insert(picture.cacheKey(), png);
}

void forgetPictureEncoding(qint64 cacheKey)
{
    if (!encodings.exists())
        return;
    QMutexLocker locked(&encodings()->lock);
    encodings()->png.remove(cacheKey);
}

QByteArray pictureEncoding(const QPixmap& picture)
{
    if (picture.isNull() || !encodings.exists())
        return QByteArray();
    QMutexLocker locked(&encodings()->lock);
    return encodings()->png.value(picture.cacheKey());
}
} // namespace Zef
