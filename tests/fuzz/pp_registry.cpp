// The post-processor registry reader, and the reader of the programs' result files.
#include "CPostProcessorCurveEvaluator.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QList<PostProcessorRegistry::Entry> entries;
    if (!PostProcessorRegistry::parse(bytes, &entries) && !entries.isEmpty())
        __builtin_trap();
    for (const PostProcessorRegistry::Entry& e : entries)
        if (e.program.isEmpty() && !e.name.isEmpty() && !bytes.contains("program"))
            __builtin_trap();

    // Every column holds one value per data line; a refused text gives none.
    QVector<QVector<double>> columns;
    const PostProcessorResult::Status status = PostProcessorResult::parse(bytes, &columns);
    if (status != PostProcessorResult::Ok && !columns.isEmpty())
        __builtin_trap();
    if (status == PostProcessorResult::Ok) {
        if (columns.size() < 2)
            __builtin_trap();
        for (const QVector<double>& c : columns)
            if (c.size() != columns.first().size() || c.size() > bytes.count('\n') + 1)
                __builtin_trap();
    }
    return 0;
}
