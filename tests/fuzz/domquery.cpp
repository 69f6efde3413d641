// A path query over a document: the first line is the path, the rest the XML.
#include "FuzzSupport.h"
#include <Zef/DomAccess.h>
#include <Zef/XmlScan.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = FuzzSupport::bytes(data, size);
    const int cut = input.indexOf('\n');
    const QString path = QString::fromUtf8(input.left(cut < 0 ? 0 : cut));
    QDomDocument doc;
    Zef::parseXml(input.mid(cut + 1), FuzzSupport::MaxXml, &doc);
    const Zef::DomElement found = Zef::DomAccess(doc).query(path);
    for (const QDomElement& e : found.elements())
        if (e.isNull())
            std::abort();
    if (found.element().isNull() != found.elements().isEmpty())
        std::abort();
    return 0;
}
