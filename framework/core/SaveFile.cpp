#include <Zef/SaveFile.h>

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <sys/stat.h>

namespace Zef
{
bool isSymbolicLink(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

namespace
{
// Why the entry at fileName (followed when it is a link) is not one a save may
// replace: empty for a regular file, for nothing there and for a link to nothing
// (the save makes its target).
QString placeRefusal(const QString& fileName)
{
    const QByteArray name = QFile::encodeName(fileName);
    struct stat st;
    const auto say = [&](const char* what) {
        return QCoreApplication::translate("Zef", "\"%1\" is %2; nothing is written to it").arg(fileName, QLatin1String(what));
    };
    if (::stat(name.constData(), &st) != 0) {
        const int error = errno;
        struct stat link;
        if (::lstat(name.constData(), &link) != 0 || error != ELOOP)
            return QString(); // nothing there, or at the link's end: the save makes it
        return say("a link that leads to itself");
    }
    if (S_ISREG(st.st_mode))
        return QString();
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return say("a device, not a regular file");
    if (S_ISFIFO(st.st_mode))
        return say("a named pipe, not a regular file");
    if (S_ISDIR(st.st_mode))
        return say("a folder, not a regular file");
    return say("not a regular file");
}
} // namespace

QString saveFileInPieces(const QString& fileName, const std::function<QString(const PieceWriter&)>& produce,
                         LinkPolicy links)
{
    const auto linkRefused = [&] {
        return QCoreApplication::translate("Zef", "\"%1\" is a symbolic link; nothing is written through it")
            .arg(fileName);
    };
    // The link check comes before and after the open: QSaveFile resolves a link it
    // finds at open, and its commit renames over the entry without following it.
    if (links == LinkPolicy::Refuse && isSymbolicLink(fileName))
        return linkRefused();
    // Only a regular file is replaced: a device, a pipe or a folder in its place (or
    // at a link's end) is never renamed over, and a link to nothing makes nothing.
    QString place = placeRefusal(fileName);
    if (!place.isEmpty())
        return place;
    QSaveFile file(fileName);
    // Unbuffered: a write the disk refuses fails at once, with the system's reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    const auto cancel = [&](const QString& why) {
        file.cancelWriting();
        return why;
    };
    if (links == LinkPolicy::Refuse && isSymbolicLink(fileName))
        return cancel(linkRefused());
    place = placeRefusal(fileName);
    if (!place.isEmpty())
        return cancel(place);
    QString writeError;
    const QString produced = produce([&](const char* data, qint64 size) {
        for (qint64 done = 0; done < size;) {
            const qint64 n = file.write(data + done, size - done);
            if (n <= 0) {
                writeError = file.errorString();
                return false;
            }
            done += n;
        }
        return true;
    });
    if (!writeError.isEmpty())
        return cancel(writeError);
    if (!produced.isEmpty())
        return cancel(produced);
    if (!file.flush())
        return cancel(file.errorString());
    // Checked again last: the rename replaces whatever is there now.
    place = placeRefusal(fileName);
    if (!place.isEmpty())
        return cancel(place);
    if (!file.commit())
        return file.errorString();
    return QString();
}

QString saveFile(const QString& fileName, const QByteArray& bytes, LinkPolicy links)
{
    return saveFileInPieces(
        fileName,
        [&bytes](const PieceWriter& write) {
            write(bytes.constData(), bytes.size()); // a refusal is the save's own error
            return QString();
        },
        links);
}
} // namespace Zef
