// The circuit document (*.ckt) reader: the file's bytes as the canvas reads them. What
// it reads is saved, opened and saved again: the two saves are equal (but for the
// element IDs every save numbers afresh), whatever the first text held.
#include "CircuitCanvas.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CCircuitEditor* canvas = CircuitCanvas::canvas();
    if (!canvas->loadCircuitDocument(FuzzSupport::bytes(data, size))) {
        CircuitCanvas::roundAndReset(canvas);
        return 0;
    }
    const QByteArray first = canvas->circuitDocument();
    CircuitCanvas::roundAndReset(canvas);
    if (!canvas->loadCircuitDocument(first))
        std::abort();
    const QByteArray second = canvas->circuitDocument();
    CircuitCanvas::roundAndReset(canvas);
    if (CircuitCanvas::sameIds(first) != CircuitCanvas::sameIds(second)) {
        fprintf(stderr, "first save:\n%s\nsecond save:\n%s\n", first.constData(), second.constData());
        std::abort();
    }
    return 0;
}
