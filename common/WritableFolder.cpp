#include "WritableFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace WritableFolder
{

namespace
{
// Empty when a file can be made in the existing folder `path`, else the system's reason.
QString probe(const QString& path)
{
    QTemporaryFile file(path + QStringLiteral("/.write-probe-XXXXXX"));
    return file.open() ? QString() : file.errorString();
}
} // namespace

QString problem(const QString& folder, Make make)
{
    if (folder.isEmpty())
        return QStringLiteral("No folder was given to write into.");
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        return QStringLiteral("The folder %1 cannot be made: a file of that name is in the way.").arg(path);
    if (!info.exists() && (make == Make::Later || !QDir().mkpath(path))) {
        // The reason is the one of the nearest folder that exists.
        QString existing = info.absolutePath();
        QString inTheWay;
        while (!QFileInfo(existing).isDir() && existing != QDir::rootPath()) {
            if (QFileInfo(existing).exists())
                inTheWay = existing;
            existing = QFileInfo(existing).absolutePath();
        }
        if (!inTheWay.isEmpty())
            return QStringLiteral("The folder %1 cannot be made: %2 is a file.").arg(path, inTheWay);
        const QString why = probe(existing);
        if (make == Make::Later && why.isEmpty())
            return QString();
        return QStringLiteral("The folder %1 cannot be made in %2: %3.")
            .arg(path, existing, why.isEmpty() ? QStringLiteral("it could not be made") : why);
    }
    // Made and listed is not written: a read-only mount or a folder of another user.
    const QString why = probe(path);
    return why.isEmpty() ? QString() : QStringLiteral("The folder %1 cannot be written: %2.").arg(path, why);
}

QString perUser(const QString& folder)
{
    QString name = QFileInfo(QDir::cleanPath(QFileInfo(folder).absoluteFilePath())).fileName();
    if (name.isEmpty())
        name = QStringLiteral("Output");
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/') + name;
}

QString choose(const QString& folder, QString* problemOut, Make make)
{
    // Asked on every run and every library look-up: the answer is kept per folder.
    static QHash<QString, QString> chosen;
    const QString key = folder + (make == Make::Now ? QStringLiteral("|now") : QStringLiteral("|later"));
    const auto known = chosen.find(key);
    if (known != chosen.end()) {
        if (make == Make::Later || QFileInfo(known.value()).isDir())
            return known.value();
        chosen.erase(known); // removed since: asked again
    }
    const QString why = problem(folder, make);
    if (why.isEmpty()) {
        chosen.insert(key, folder);
        return folder;
    }
    const QString user = perUser(folder);
    const QString userWhy = problem(user, make);
    if (!userWhy.isEmpty()) {
        qWarning("%s %s", qUtf8Printable(why), qUtf8Printable(userWhy));
        if (problemOut)
            *problemOut = why + QLatin1Char(' ') + userWhy;
        return folder;
    }
    qInfo("%s Using %s instead.", qUtf8Printable(why), qUtf8Printable(user));
    chosen.insert(key, user);
    return user;
}

} // namespace WritableFolder
