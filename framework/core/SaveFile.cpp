#include <Zef/SaveFile.h>

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>

namespace Zef
{
bool isSymbolicLink(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

QString saveFile(const QString& fileName, const QByteArray& bytes, LinkPolicy links)
{
    const auto linkRefused = [&] {
        return QCoreApplication::translate("Zef", "\"%1\" is a symbolic link; nothing is written through it")
            .arg(fileName);
    };
    // The link check comes before and after the open: QSaveFile resolves a link it
    // finds at open, and its commit renames over the entry without following it.
    if (links == LinkPolicy::Refuse && isSymbolicLink(fileName))
        return linkRefused();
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
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return cancel(file.errorString());
        done += n;
    }
    if (!file.flush())
        return cancel(file.errorString());
    if (!file.commit())
        return file.errorString();
    return QString();
}
} // namespace Zef
