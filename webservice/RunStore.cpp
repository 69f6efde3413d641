/*
 * Makes, lists and measures run folders and keeps small text files in them, with no state between
 * calls. make() and isId() share one form of name, which lets ids() pick out run folders among
 * other entries of the root. keepExitCode() and exitCode() are a pair: one writes the number as a
 * line of text, the other parses it back, and a missing or unreadable number means that no end was
 * recorded.
 */
#include "RunStore.h"

#include <Zef/RegularFile.h>
#include <Zef/SaveFile.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace
{
const QLatin1String Prefix("run-");
constexpr int IdBytes = 16;
} // namespace

namespace RunStore
{
QString make(const QString& root, QString* error)
{
    if (!QDir().mkpath(root)) {
        *error = QStringLiteral("Cannot make the run folder %1").arg(root);
        return QString();
    }
    QDir dir(root);
    // a name taken already (never seen in practice) only means drawing again
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Four 32-bit words make the 16 bytes, which become 32 hexadecimal digits after the
        // prefix, 36 characters in all.
        quint32 words[IdBytes / 4];
        QRandomGenerator::system()->fillRange(words);
        const QByteArray bits(reinterpret_cast<const char*>(words), IdBytes);
        const QString name = Prefix + QString::fromLatin1(bits.toHex());
        if (dir.mkdir(name))
            return dir.absoluteFilePath(name);
        // If the name does not exist after the failure, it was not a clash but something another
        // draw cannot cure, such as a missing permission.
        if (!dir.exists(name))
            break;
    }
    *error = QStringLiteral("Cannot make a run folder in %1").arg(root);
    return QString();
}

bool isId(const QString& id)
{
    // Lower case only, as toHex() writes it.
    static const QRegularExpression form(QStringLiteral("^run-[0-9a-f]{32}$"));
    return form.match(id).hasMatch();
}

// The folder must come without a trailing slash, as make() returns it; with one, fileName() is
// empty.
QString idOf(const QString& folder) { return QFileInfo(folder).fileName(); }

QStringList ids(const QString& root)
{
    QStringList found;
    // The wildcard is only a first sieve: it also lets through names like "run-old", which isId()
    // drops. A missing root gives an empty list.
    for (const QString& name : QDir(root).entryList({Prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot))
        if (isId(name))
            found << name;
    return found;
}

qint64 size(const QString& folder)
{
    qint64 total = 0;
    // Hidden is needed to count the engine's output, since ".stdout" and ".stderr" begin with a
    // dot.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

qint64 lastChange(const QString& folder)
{
    // The folder's own time moves when entries are added or removed, a file's time when its
    // content is written, so both are needed. Changes deeper down are not seen.
    qint64 newest = QFileInfo(folder).lastModified().toMSecsSinceEpoch();
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        newest = qMax(newest, info.lastModified().toMSecsSinceEpoch());
    return newest;
}

QString appendLine(const QString& path, const QString& line)
{
    // The file is written anew: its old content is copied in pieces of up to 1 MiB, then the line
    // follows, so a large output is not held in memory whole.
    return Zef::saveFileInPieces(
        path,
        [&](const Zef::PieceWriter& write) -> QString {
            QFile old;
            QString problem;
            if (QFileInfo::exists(path)) {
                if (!Zef::RegularFile::open(&old, path, &problem))
                    return QStringLiteral("Cannot read %1: %2").arg(path, problem);
                QByteArray piece;
                while (!(piece = old.read(1 << 20)).isEmpty())
                    if (!write(piece.constData(), piece.size()))
                        return QString();
                // read() returns nothing both at the end and on an error; without this check a
                // failed read would pass as the end and cut the old text short.
                if (old.error() != QFile::NoError)
                    return QStringLiteral("Cannot read %1: %2").arg(path, old.errorString());
                // An unfinished last line is closed first: "abc" plus "note" becomes
                // "abc\nnote\n", while an empty file becomes just "note\n".
                if (old.size() > 0 && (!old.seek(old.size() - 1) || old.read(1) != "\n") && !write("\n", 1))
                    return QString();
            }
            const QByteArray text = line.toUtf8() + '\n';
            write(text.constData(), text.size());
            return QString();
        },
        Zef::LinkPolicy::Refuse);
}

bool read(const QString& path, QByteArray* bytes, QString* problem, qint64 maxSize)
{
    // the opener's read makes room for its whole cap
    const qint64 size = QFileInfo(path).size();
    // The smaller of the two is passed: under a cap of 64, a file of 3 bytes asks for 3 and one of
    // 5000 asks for 64.
    return Zef::RegularFile::read(path, bytes, problem, size > maxSize ? maxSize : size);
}

bool exitCode(const QString& folder, int* code)
{
    QByteArray bytes;
    QString problem;
    if (!read(folder + QLatin1Char('/') + QLatin1String(ExitCodeName), &bytes, &problem, 64))
        return false;
    // Text that is no number sets *code to 0 along with the false result, so a caller must not use
    // *code then; adopt() sets its own -1.
    bool ok = false;
    *code = bytes.trimmed().toInt(&ok);
    return ok;
}

QString keepExitCode(const QString& folder, int code)
{
    return Zef::saveFile(folder + QLatin1Char('/') + QLatin1String(ExitCodeName), QByteArray::number(code) + '\n',
                         Zef::LinkPolicy::Refuse);
}
} // namespace RunStore
