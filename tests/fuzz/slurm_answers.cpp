// What the Slurm backend reads of Slurm's tools and the spool: squeue's lines, the
// MessageTimeout of `scontrol show config` and the names of queue tokens. Whatever the
// text, a line read has a job id of digits and no line feed, a timeout is 0 or within an
// hour, and a token's run is a plain name.
#include "FuzzSupport.h"
#include <SlurmText.h>
#include <SlurmWorker.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text = FuzzSupport::bytes(data, size);
    for (int fields : {2, 4}) {
        for (const SlurmText::QueueLine& line : SlurmText::queueLines(text, fields)) {
            if (!SlurmText::isJobId(line.jobId) || line.comment.contains(QLatin1Char('\n'))
                || line.state.contains(QLatin1Char('|')))
                std::abort();
        }
    }
    const int seconds = SlurmText::messageTimeoutSeconds(text);
    if (seconds < 0 || seconds > 3600)
        std::abort();
    const QString run = SlurmWorker::runOfToken(QString::fromUtf8(text));
    if (!run.isEmpty() && (run.contains(QLatin1Char('/')) || run.startsWith(QLatin1Char('.'))))
        std::abort();
    return 0;
}
