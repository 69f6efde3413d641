// A remote run's output as the log shows it: the excerpt of any text is bounded, and a
// text short enough is kept whole.
#include "FuzzSupport.h"
#include <LogExcerpt.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(FuzzSupport::bytes(data, size));
    const QString shown = LogExcerpt::of(text, QStringLiteral("/run/stdout"));
    const int lines = shown.count(QLatin1Char('\n')) + 1;
    const int most = LogExcerpt::HeadLines + LogExcerpt::TailLines + 1;
    if (lines > most && shown != text)
        std::abort();
    if (shown.size() > most * (LogExcerpt::LineChars + 4) + 200 && shown != text)
        std::abort();
    return 0;
}
