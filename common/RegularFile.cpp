/*
 * Opens a path once and checks type and size on the open descriptor, so that the file checked is
 * the one later read, even if the path changes meanwhile. The descriptor then passes to the QFile,
 * which closes it; a refusal after the open closes it here first.
 */
#include "RegularFile.h"

#include <QFile>
#include <QLocale>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile
{
bool open(QFile* file, const QString& path, QString* problem, qint64 maxSize)
{
    QString why;
    const auto refuse = [&](const QString& text) {
        if (problem)
            *problem = text;
        return false;
    };
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking: opening a pipe that nobody writes to returns at once.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved before lstat(), which may overwrite errno.
        const int error = errno;
        struct stat st;
        if (::lstat(name.constData(), &st) != 0)
            return refuse(QStringLiteral("the file is missing"));
        // lstat() found the name itself, so ENOENT means a link whose target is missing, and ELOOP
        // a chain of links that is circular or too long.
        if (error == ENOENT || error == ELOOP)
            return refuse(QStringLiteral("a link to nothing"));
        return refuse(QStringLiteral("cannot be read: %1").arg(qt_error_string(error)));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(QStringLiteral("not a regular file"));
    }
    if (maxSize >= 0 && st.st_size > maxSize) {
        ::close(fd);
        QLocale numbers = QLocale::c();
        // The C locale leaves out group separators; the default options bring them back, so
        // 67108864 is written as 67,108,864.
        numbers.setNumberOptions(QLocale::DefaultNumberOptions);
        return refuse(QStringLiteral("it is %1 bytes; at most %2 are read")
                          .arg(numbers.toString(qint64(st.st_size)), numbers.toString(maxSize)));
    }
    // Reads block again: a regular file never waits.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(QStringLiteral("cannot be read: %1").arg(file->errorString()));
    }
    return true;
}
} // namespace RegularFile
