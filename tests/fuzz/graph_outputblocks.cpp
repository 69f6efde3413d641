// The output explorer's scan of a circuit file's output blocks.
#include "OutputBlocks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    // Only the bytes before the first NUL are scanned: "ab\0cd" is read as "ab".
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const QList<OutputFileEntry> files = scanOutputBlocks(QString::fromLatin1(bytes), QStringLiteral("/run"));
    // Every path must begin with the folder passed in and a slash; a bare "/run" fails too.
    for (const OutputFileEntry& f : files)
        if (!f.path.startsWith(QLatin1String("/run/")))
            __builtin_trap();
    return 0;
}
