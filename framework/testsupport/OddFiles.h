#pragma once
// Test support for readers and process trees: odd files in a reader's way, and the
// processes a test's child left running.
#include <QList>
#include <QString>
#include <QStringList>

namespace ZefTest
{
// The processes of pids, and those of process group group (when > 0), that still
// live; one that has ended but is not yet reaped counts as gone.
QList<qint64> livingProcesses(const QList<qint64>& pids, qint64 group = 0);
// The process IDs a file lists, one a line; none when it is missing.
QList<qint64> processIdsIn(const QString& path);

// An odd file in a reader's way, made at path: "pipe" (nobody writes to it), "pipe
// with a writer" (one that never writes), "link to /dev/zero", "device" (a private
// device node; only as root), "folder", "self-link", "dangling link", "2 GiB sparse"
// and "over the cap" (a sparse file of cap + 1 bytes). Removed again when destroyed.
class OddFile
{
public:
    static QStringList kinds();
    // What a refusal says of a kind (cap as for the constructor).
    static QString whatOf(const QString& kind, qint64 cap = 0);
    OddFile(const QString& kind, const QString& path, qint64 cap = 0);
    ~OddFile();
    OddFile(const OddFile&) = delete;
    OddFile& operator=(const OddFile&) = delete;
private:
    QString m_path;

public:
    // What a refusal says of it, as the program's readers word it.
    const QString what;
    // Empty when made; else why not (what the machine lacks, or the failed call).
    QString unmade;

private:
    int m_writer = -1;
};

} // namespace ZefTest
