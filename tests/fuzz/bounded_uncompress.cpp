// Bounded decompression of the qCompress form: any bytes.
#include "BoundedUncompress.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray out;
    // A small limit keeps each run short; the header's limit check is the same.
    if (BoundedUncompress::uncompress(QByteArray(reinterpret_cast<const char*>(data), int(size)), &out, 1u << 20) &&
        quint32(out.size()) > (1u << 20))
        __builtin_trap();
    return 0;
}
