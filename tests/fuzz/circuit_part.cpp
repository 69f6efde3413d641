// The circuit project part reader: a parsed project document handed to the canvas
// as the project manager does, every "ProjectPart" element of it in turn.
#include "CircuitCanvas.h"

#include <QDomDocument>
#include <Zef/XmlScan.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CCircuitEditor* canvas = CircuitCanvas::canvas();
    QDomDocument doc;
    if (!Zef::parseXml(FuzzSupport::bytes(data, size), FuzzSupport::MaxXml, &doc))
        return 0;
    const QDomElement root = doc.documentElement();
    for (QDomElement part = root.firstChildElement(QStringLiteral("ProjectPart")); !part.isNull();
         part = part.nextSiblingElement(QStringLiteral("ProjectPart"))) {
        canvas->loadProjectPart(doc, part);
        canvas->initializeProjectPart();
        CircuitCanvas::roundAndReset(canvas);
    }
    return 0;
}
