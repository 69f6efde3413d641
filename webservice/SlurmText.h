#pragma once
// Text the Slurm backend and its workers share: job states, shell words, small files.
#include "SlurmBackend.h"

#include <Zef/RegularFile.h>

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
} // namespace SlurmText
