// The solver output file reader: lines, runs and the values of a few columns.
#include "SolverOutputFile.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    SolverOutputFile file;
    file.read(bytes, {0, 1, 3, -1, 1 << 30});
    // Every array has one value per data line; the breaks rise.
    for (const QVector<double>& column : file.columns())
        if (column.size() != file.dataLineCount())
            __builtin_trap();
    int previous = -1;
    for (int b : file.breaks()) {
        if (b <= previous)
            __builtin_trap();
        previous = b;
    }
    // Each line up to the first NUL is either blank or a data line.
    const int nul = bytes.indexOf('\0');
    const int lines = bytes.left(nul < 0 ? bytes.size() : nul).count('\n') + 1;
    if (file.breaks().size() + file.dataLineCount() != lines)
        __builtin_trap();
    // The shape read a piece at a time agrees with the whole file's lines and runs.
    QByteArray copy(bytes.constData(), bytes.size());
    QBuffer device(&copy);
    device.open(QIODevice::ReadOnly);
    const SolverOutputFile::Shape shape = SolverOutputFile::shape(&device);
    const int leading = qMin(2, file.breaks().isEmpty() ? file.dataLineCount() : file.breaks().first());
    if (shape.leadingLines != leading || shape.sweep != (leading == 1 && file.isSweep()))
        __builtin_trap();
    return 0;
}
