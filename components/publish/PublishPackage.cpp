#include "PublishPackage.h"

#include <RegularFile.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PublishPackage
{
QByteArray payload(const QString& folder, QString* error)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::NoSort);
    std::sort(names.begin(), names.end()); // by UTF-16 code unit
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (const QString& name : qAsConst(names)) {
        const QString path = folder + QLatin1Char('/') + name;
        const qint64 record = 8 + 2 * qint64(name.size()) + QFileInfo(path).size();
        if (bytes.size() + record > MaximumPayload) {
            *error = QStringLiteral("The project folder holds more than %1 bytes").arg(MaximumPayload);
            return QByteArray();
        }
        QByteArray content;
        QString problem;
        if (!RegularFile::read(path, &content, &problem, MaximumPayload)) {
            *error = QStringLiteral("The project folder's file %1 cannot be read: %2").arg(name, problem);
            return QByteArray();
        }
        if (bytes.size() + 8 + 2 * qint64(name.size()) + content.size() > MaximumPayload) {
            *error = QStringLiteral("The project folder holds more than %1 bytes").arg(MaximumPayload);
            return QByteArray();
        }
        out << name;
        if (content.isEmpty())
            out << quint32(0xFFFFFFFF);
        else
            out.writeBytes(content.constData(), uint(content.size()));
    }
    if (out.status() != QDataStream::Ok) {
        *error = QStringLiteral("The project folder could not be packed");
        return QByteArray();
    }
    return bytes;
}

QByteArray pack(const QString& folder, QString* error)
{
    error->clear();
    const QByteArray records = payload(folder, error);
    if (!error->isEmpty())
        return QByteArray();
    QByteArray packed = qCompress(records, -1);
    if (packed.isEmpty())
        *error = QStringLiteral("The project folder could not be compressed");
    return packed;
}

QSize pictureSize(const QRectF& box)
{
    const int side = 3960;
    QSize size(qRound(qRound(box.width()) * 8.0), qRound(qRound(box.height()) * 8.0));
    if (size.width() <= 0 || size.height() <= 0)
        return QSize(side, side);
    size.scale(side, side, Qt::KeepAspectRatio);
    return size;
}

QString keyFilePath() { return QDir::homePath() + QStringLiteral("/.tarvelgui2_publish_key"); }

Key readKey(const QString& path)
{
    Key key;
    // no blocking open of a FIFO or device
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            key.problem = QStringLiteral("The publish key file cannot be opened");
        return key;
    }
    struct stat st;
    QByteArray bytes;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        key.problem = QStringLiteral("The publish key file is not a regular file");
    } else if (st.st_size > MaximumKeySize) {
        key.problem = QStringLiteral("The publish key file is larger than %1 bytes").arg(MaximumKeySize);
    } else {
        key.exposed = (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
        bytes.resize(int(MaximumKeySize) + 1);
        qint64 got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(int(got));
        if (got > MaximumKeySize) {
            key.problem = QStringLiteral("The publish key file is larger than %1 bytes").arg(MaximumKeySize);
            bytes.clear();
        }
    }
    ::close(fd);
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    key.key = QString::fromLatin1(bytes).trimmed();
    if (key.key.isEmpty()) {
        key.exposed = false;
        if (key.problem.isEmpty())
            key.problem = QStringLiteral("The publish key file holds no key (it is empty, blank or starts with a zero byte)");
    }
    return key;
}
} // namespace PublishPackage
