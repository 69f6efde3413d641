#include "Zef/RegularFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QLocale>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zef
{
namespace RegularFile
{
namespace
{
QString sizeText(qint64 size, qint64 maxSize)
{
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::DefaultNumberOptions);
    return QStringLiteral("it is %1 bytes; at most %2 are read").arg(numbers.toString(size), numbers.toString(maxSize));
}

QString kindText(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe, not a regular file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device, not a regular file");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder, not a regular file");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket, not a regular file");
    return QStringLiteral("not a regular file");
}
} // namespace

bool open(QFile* file, const QString& path, QString* problem, qint64 maxSize)
{
    QString why;
    const auto refuse = [&](const QString& text) {
        if (problem)
            *problem = text;
        return false;
    };
    if (path.startsWith(QLatin1String(":/"))) { // a Qt resource, in the program's own memory
        file->setFileName(path);
        if (!file->exists())
            return refuse(QStringLiteral("the file is missing"));
        if (maxSize >= 0 && file->size() > maxSize)
            return refuse(sizeText(file->size(), maxSize));
        return file->open(QIODevice::ReadOnly) || refuse(QStringLiteral("cannot be read: %1").arg(file->errorString()));
    }
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking: opening a pipe that nobody writes to returns at once.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat st;
        if (::lstat(name.constData(), &st) != 0)
            return refuse(QStringLiteral("the file is missing"));
        if (error == ELOOP)
            return refuse(QStringLiteral("a link that leads to itself"));
        if (error == ENOENT)
            return refuse(QStringLiteral("a link to nothing"));
        return refuse(QStringLiteral("cannot be read: %1").arg(qt_error_string(error)));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const mode_t mode = st.st_mode;
        ::close(fd);
        return refuse(kindText(mode));
    }
    if (maxSize >= 0 && st.st_size > maxSize) {
        ::close(fd);
        return refuse(sizeText(qint64(st.st_size), maxSize));
    }
    // Reads block again: a regular file never waits.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(QStringLiteral("cannot be read: %1").arg(file->errorString()));
    }
    return true;
}

bool read(const QString& path, QByteArray* bytes, QString* problem, qint64 maxSize)
{
    QFile file;
    bytes->clear();
    if (!open(&file, path, problem, maxSize))
        return false;
    // Room for what was measured; a file that grew since is read on in
    // chunks, and one byte past the limit tells it is too large.
    const qint64 limit = qMin<qint64>(maxSize, qint64(INT_MAX) - 2) + 1;
    bytes->reserve(int(qMin(file.size(), limit)));
    char chunk[65536];
    while (bytes->size() < limit) {
        const qint64 got = file.read(chunk, qMin<qint64>(sizeof chunk, limit - bytes->size()));
        if (got <= 0)
            break;
        bytes->append(chunk, int(got));
    }
    if (file.error() != QFileDevice::NoError) {
        if (problem)
            *problem = QStringLiteral("cannot be read: %1").arg(file.errorString());
        bytes->clear();
        return false;
    }
    if (bytes->size() > maxSize) {
        bytes->clear();
        if (problem)
            *problem = sizeText(file.size(), maxSize);
        return false;
    }
    return true;
}

QImage readPicture(const QString& path, QString* problem)
{
    QByteArray bytes;
    if (!read(path, &bytes, problem, MaxPictureSize))
        return QImage();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid()) {
        *problem = QStringLiteral("not a picture that can be read (%1)").arg(reader.errorString());
        return QImage();
    }
    if (qint64(size.width()) * size.height() > MaxPicturePixels) {
        *problem = QStringLiteral("the picture is %1 x %2 pixels; at most %3 are read")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(MaxPicturePixels);
        return QImage();
    }
    const QImage image = reader.read();
    if (image.isNull())
        *problem = QStringLiteral("not a picture that can be read (%1)").arg(reader.errorString());
    return image;
}
} // namespace RegularFile
} // namespace Zef
