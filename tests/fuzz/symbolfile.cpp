// A symbol file of an element type, read as the circuit model reads it.
#include "CCircuitElementSymbol.h"
#include "CXmlUtils.h"
#include "FuzzSupport.h"
#include <QSvgRenderer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::app();
    FuzzSupport::file(QStringLiteral("Fuzz.gce_symbol.xml"), data, size);
    CXmlUtils utils;
    SSymbolFileContent content;
    if (CircuitSymbolFiles::read(&utils, FuzzSupport::folder(), QStringLiteral("Fuzz.gce"), content) &&
        content.renderer && content.renderer->parent())
        std::abort();
    return 0;
}
