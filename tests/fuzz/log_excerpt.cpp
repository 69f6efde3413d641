// A remote run's output as the log shows it: the excerpt of any text is bounded, and a
// text short enough is kept whole; bytes and their Latin-1 text give the same excerpt,
// NUL bytes included.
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
    // the byte form says the same of the same text read as Latin-1
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    if (LogExcerpt::ofLatin1(bytes, QStringLiteral("/run/stdout"))
        != LogExcerpt::of(QString::fromLatin1(bytes.constData(), bytes.size()), QStringLiteral("/run/stdout")))
        std::abort();
    return 0;
}
