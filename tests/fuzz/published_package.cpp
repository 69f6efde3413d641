// The compressed project file reader: any bytes.
#include "PublishedPackage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char*>(data), int(size));
    QList<PublishedPackage::Entry> entries;
    QString error;
    // a small limit keeps each run short
    if (PublishedPackage::read(file, &entries, &error, 1u << 20)) {
        qint64 total = 0;
        for (const auto& e : entries)
            total += e.first.size() * 2 + e.second.size() + 8;
        if (total > (1 << 20))
            __builtin_trap();
    }
    // the records alone, as the payload
    PublishedPackage::readRecords(file, &entries, &error);
    return 0;
}
