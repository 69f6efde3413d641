/*
 * Supports tests on Linux with process checks read from /proc and with files of awkward kinds. An
 * OddFile is built from one of the texts in kinds(), makes that file at the given path, and
 * removes it again when destroyed. whatOf supplies the matching description, so the kind texts
 * must agree in kinds(), whatOf and the constructor. When a file can't be made, the reason is left
 * in unmade for the test to look at.
 */
#include "OddFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace ZefTest
{
// Goes through /proc once, so a process that is both listed and in the group appears once. A group
// of 0 or less matches nobody. Zombies (Z) and dead processes (X) don't count as living, and one
// that ends before its stat file is opened is passed over.
QList<qint64> livingProcesses(const QList<qint64>& pids, qint64 group)
{
    QList<qint64> living;
    const QStringList all = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : all) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid pgrp ...": the name may hold anything but ends at the last ')'.
        const QByteArray line = stat.readAll();
        // The + 2 steps over the bracket and the blank after it: "12 (a b) S 1 12 ..." gives S, 1,
        // 12, so field 0 is the state and field 2 the process group. An empty read yields too few
        // fields and is skipped below.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 3 || fields.at(0) == "Z" || fields.at(0) == "X")
            continue;
        if (pids.contains(pid) || (group > 0 && fields.at(2).toLongLong() == group))
            living.append(pid);
    }
    return living;
}

// Expects one id per line. Blank lines and other text convert to 0 and are dropped; a file that
// can't be opened gives an empty list.
QList<qint64> processIdsIn(const QString& path)
{
    QList<qint64> pids;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.trimmed().toLongLong() > 0)
                pids.append(line.trimmed().toLongLong());
    return pids;
}

QStringList OddFile::kinds()
{
    return {"pipe", "pipe with a writer", "link to /dev/zero", "device", "folder", "self-link", "dangling link",
            "2 GiB sparse", "over the cap"};
}

QString OddFile::whatOf(const QString& kind, qint64 cap)
{
    QLocale numbers = QLocale::c();
    // The C locale leaves out group separators by default; resetting the options brings them back,
    // so 2 GiB reads "2,147,483,648".
    numbers.setNumberOptions(QLocale::DefaultNumberOptions);
    if (kind.startsWith(QLatin1String("pipe")))
        return QStringLiteral("a named pipe");
    if (kind == QLatin1String("link to /dev/zero") || kind == QLatin1String("device"))
        return QStringLiteral("a device");
    if (kind == QLatin1String("folder"))
        return QStringLiteral("a folder");
    if (kind == QLatin1String("self-link"))
        return QStringLiteral("a link that leads to itself");
    if (kind == QLatin1String("dangling link"))
        return QStringLiteral("a link to nothing");
    if (kind == QLatin1String("2 GiB sparse"))
        return QStringLiteral("it is %1 bytes").arg(numbers.toString(qint64(2) << 30));
    // Reached for "over the cap", and also for an unknown kind: a cap of 1000 gives "it is 1,001
    // bytes".
    return QStringLiteral("it is %1 bytes").arg(numbers.toString(cap + 1));
}

OddFile::OddFile(const QString& kind, const QString& path, qint64 cap) : m_path(path), what(whatOf(kind, cap))
{
    Q_ASSERT(!path.isEmpty());
    const QByteArray name = QFile::encodeName(path);
    // Removing comes before the folder check so that a leftover link to a folder goes as a link,
    // and its target is not emptied.
    QFile::remove(path);
    if (QFileInfo(path).isDir())
        QDir(path).removeRecursively();
    const auto sized = [&](qint64 size) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(size)) // sparse: no disk is used
            unmade = f.errorString();
    };
    if (kind.startsWith(QLatin1String("pipe"))) {
        // Opening for reading and writing succeeds at once on Linux, where a write-only,
        // non-blocking open fails without a reader. Close-on-exec keeps started programs from
        // inheriting the write end.
        if (::mkfifo(name.constData(), 0600) != 0)
            unmade = qt_error_string(errno);
        else if (kind == QLatin1String("pipe with a writer"))
            m_writer = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC); // holds a write end open
    } else if (kind == QLatin1String("link to /dev/zero")) {
        if (!QFile::link(QStringLiteral("/dev/zero"), path))
            unmade = QStringLiteral("no link can be made");
    } else if (kind == QLatin1String("device")) {
        // Even root may be refused, so the system's reason is passed on.
        if (::geteuid() != 0)
            unmade = QStringLiteral("a device node can only be made as root");
        else if (::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            unmade = QStringLiteral("no device node can be made here: %1").arg(qt_error_string(errno));
    } else if (kind == QLatin1String("folder")) {
        if (!QDir().mkpath(path))
            unmade = QStringLiteral("no folder can be made");
    } else if (kind == QLatin1String("self-link")) {
        // The target is the bare file name, which is resolved in the link's own folder: a link at
        // /tmp/a points to "a", itself.
        if (!QFile::link(QFileInfo(path).fileName(), path))
            unmade = QStringLiteral("no link can be made");
    } else if (kind == QLatin1String("dangling link")) {
        if (!QFile::link(path + QStringLiteral(".nowhere"), path))
            unmade = QStringLiteral("no link can be made");
    } else if (kind == QLatin1String("2 GiB sparse")) {
        // The qint64 is needed because 2 << 30 is 2147483648, one more than a 32-bit int holds.
        sized(qint64(2) << 30);
    } else if (kind == QLatin1String("over the cap")) {
        // One byte over is the smallest size beyond the cap, and the same figure whatOf gives.
        sized(cap + 1);
    } else {
        unmade = QStringLiteral("no odd file of kind ") + kind;
    }
}

OddFile::~OddFile()
{
    if (m_writer >= 0)
        ::close(m_writer);
    // isDir follows links, so the link check keeps a link's target folder from being emptied; the
    // link itself is removed below.
    if (QFileInfo(m_path).isDir() && !QFileInfo(m_path).isSymLink())
        QDir(m_path).removeRecursively();
    else
        QFile::remove(m_path);
}

} // namespace ZefTest
