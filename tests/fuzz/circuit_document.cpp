// The circuit document (*.ckt) reader: the file's bytes as the canvas reads them.
#include "CircuitCanvas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CCircuitEditor* canvas = CircuitCanvas::canvas();
    canvas->loadCircuitDocument(FuzzSupport::bytes(data, size));
    CircuitCanvas::roundAndReset(canvas);
    return 0;
}
