#include "WritableFolder.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryFile>
#include <QThread>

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
// Tells the user once, in the main window's status bar, which folders went to the per-user
// data and why: a lasting label whose tool tip names every such folder. A program without
// a main window (the application server) has the log line only.
class FolderNote : public QObject
{
public:
    static void tell(const QString& line)
    {
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (!app || QThread::currentThread() != app->thread())
            return;
        static FolderNote* note = new FolderNote(app);
        note->m_lines.append(line);
        note->show();
    }

private:
    explicit FolderNote(QApplication* app) : QObject(app) { app->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The main window shown later: the label goes in then.
        if (event->type() == QEvent::Show && qobject_cast<QMainWindow*>(watched))
            show();
        return false;
    }

    void show()
    {
        QMainWindow* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<QMainWindow*>(w); main && main->isVisible())
                window = main;
        if (!window)
            return;
        if (!m_label) {
            m_label = new QLabel(QStringLiteral("Your runs and libraries: %1")
                                     .arg(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
            m_label->setObjectName(QStringLiteral("perUserFolders"));
            window->statusBar()->insertPermanentWidget(0, m_label); // temporary messages hide the others
            qApp->removeEventFilter(this);
        }
        m_label->setToolTip(m_lines.join(QLatin1Char('\n')));
    }

    QStringList m_lines;
    QPointer<QLabel> m_label;
};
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
    FolderNote::tell(QStringLiteral("%1 Using %2 instead.").arg(why, user));
    chosen.insert(key, user);
    return user;
}

} // namespace WritableFolder
