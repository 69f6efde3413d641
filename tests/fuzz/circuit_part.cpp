// The circuit project part reader: a project text handed to the canvas both ways the
// project manager does, every "ProjectPart" element of it in turn: from the parsed
// document, and streamed from the checked text.
#include "CircuitCanvas.h"

#include <QDomDocument>
#include <QXmlStreamReader>
#include <Zef/XmlScan.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CCircuitEditor* canvas = CircuitCanvas::canvas();
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    QDomDocument doc;
    if (!Zef::parseXml(bytes, FuzzSupport::MaxXml, &doc))
        return 0;
    const QDomElement root = doc.documentElement();
    for (QDomElement part = root.firstChildElement(QStringLiteral("ProjectPart")); !part.isNull();
         part = part.nextSiblingElement(QStringLiteral("ProjectPart"))) {
        canvas->loadProjectPart(doc, part);
        canvas->initializeProjectPart();
        CircuitCanvas::roundAndReset(canvas);
    }
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement())
        return 0;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("ProjectPart")) {
            xml.skipCurrentElement();
            continue;
        }
        canvas->readProjectPart(xml);
        canvas->initializeProjectPart();
        CircuitCanvas::roundAndReset(canvas);
    }
    return 0;
}
