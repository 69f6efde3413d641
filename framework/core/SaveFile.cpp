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
