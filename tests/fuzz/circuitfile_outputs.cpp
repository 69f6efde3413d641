// The output files a finished run reports, read from the bytes of its input file.
#include "CircuitRunSupport.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const QStringList files = CircuitRunSupport::outputFiles(bytes, QStringLiteral("/run"));
    for (const QString& file : files) {
        // every entry is one name in the run folder, named once
        if (!file.startsWith(QLatin1String("/run/")) || file.size() == 5 || files.count(file) != 1
            || file.contains(QLatin1Char('\n')) || file.mid(5).contains(QLatin1Char(' ')))
            abort();
    }
    return 0;
}
