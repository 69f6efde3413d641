// The record counts of a project text and of a circuit document: any bytes.
#include "ProjectRecordLimits.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    for (const ProjectRecordLimits::Excess& excess :
         {ProjectRecordLimits::checkProject(bytes), ProjectRecordLimits::checkCircuitDocument(QString::fromLatin1(bytes))})
        // A count beyond its limit needs more start tags than the text has bytes.
        if (excess && (excess.count <= excess.kind->limit || excess.count > qint64(size) || excess.text().isEmpty()))
            __builtin_trap();
    return 0;
}
