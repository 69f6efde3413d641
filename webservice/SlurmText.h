#pragma once
// Text the Slurm backend and its workers share: job states, shell words, small files.
#include "SlurmBackend.h"

#include <Zef/RegularFile.h>

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace SlurmText
{
inline const QString JobName = QStringLiteral("tarvel-run");

// The states in which a job is still queued or running.
inline const QSet<QString>& activeStates()
{
    static const QSet<QString> states {
        QStringLiteral("PENDING"),   QStringLiteral("RUNNING"),      QStringLiteral("CONFIGURING"),
        QStringLiteral("COMPLETING"), QStringLiteral("SUSPENDED"),   QStringLiteral("REQUEUED"),
        QStringLiteral("REQUEUE_HOLD"), QStringLiteral("REQUEUE_FED"), QStringLiteral("RESIZING"),
        QStringLiteral("SIGNALING"), QStringLiteral("STAGE_OUT"),    QStringLiteral("STOPPED"),
        QStringLiteral("RESV_DEL_HOLD")};
    return states;
}

// A word for the job script's shell: in single quotes.
inline QString quoted(const QString& word)
{
    QString inner = word;
    inner.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

inline QString fileText(const QString& path)
{
    QByteArray bytes;
    QString problem;
    return Zef::RegularFile::read(path, &bytes, &problem, 4096) ? QString::fromUtf8(bytes).trimmed() : QString();
}

inline bool isJobId(const QString& text)
{
    bool numeric = false;
    text.toULongLong(&numeric);
    return numeric && !text.startsWith(QLatin1Char('+')) && !text.startsWith(QLatin1Char('-'));
}

// The files of the run folder the job script and the service keep.
inline const QStringList& ownNames()
{
    static const QStringList names {QLatin1String(RunBackend::StdoutName), QLatin1String(RunBackend::StderrName),
                                    QLatin1String(SlurmBackend::JobScriptName), QLatin1String(SlurmBackend::JobIdName),
                                    QLatin1String(SlurmBackend::ExitCodeName), QLatin1String(SlurmBackend::ExitCodeName) + QStringLiteral(".part"),
                                    QLatin1String(SlurmBackend::StartedName)};
    return names;
}

inline QString firstLines(const QByteArray& text)
{
    const QString trimmed = QString::fromLocal8Bit(text).trimmed();
    return trimmed.left(500);
}
// A line of squeue's --format=%i|%T|%r|%k (fields 4) or %i|%k (fields 2): the comment,
// last, may hold the separator itself.
struct QueueLine
{
    QString jobId, state, reason, comment;
};

// The lines of squeue's answer that start with a job id.
inline QList<QueueLine> queueLines(const QByteArray& out, int fields)
{
    QList<QueueLine> lines;
    for (const QByteArray& raw : out.split('\n')) {
        const QString text = QString::fromUtf8(raw.trimmed());
        if (text.count(QLatin1Char('|')) < fields - 1)
            continue;
        QueueLine line;
        line.jobId = text.section(QLatin1Char('|'), 0, 0);
        if (!isJobId(line.jobId))
            continue;
        if (fields >= 4) {
            line.state = text.section(QLatin1Char('|'), 1, 1);
            line.reason = text.section(QLatin1Char('|'), 2, 2);
        }
        line.comment = text.section(QLatin1Char('|'), fields - 1);
        lines << line;
    }
    return lines;
}

// MessageTimeout in seconds from `scontrol show config`, or 0.
inline int messageTimeoutSeconds(const QByteArray& config)
{
    for (const QByteArray& line : config.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        bool ok = false;
        const int seconds = words.size() >= 3 && words[0] == "MessageTimeout" && words[1] == "=" ? words[2].toInt(&ok) : 0;
        if (ok && seconds > 0 && seconds <= 3600)
            return seconds;
    }
    return 0;
}
} // namespace SlurmText
