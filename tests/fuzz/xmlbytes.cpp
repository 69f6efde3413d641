// Bytes and pictures stored in XML elements: every element of the document is
// read both ways; stored bytes must read back unchanged.
#include "CXmlUtils.h"
#include "FuzzSupport.h"
#include <QImage>
#include <QPixmap>
#include <Zef/XmlScan.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::app();
    QDomDocument doc;
    if (!Zef::parseXml(FuzzSupport::bytes(data, size), FuzzSupport::MaxXml, &doc))
        return 0;
    CXmlUtils utils;
    int seen = 0;
    for (QDomElement e = doc.documentElement(); !e.isNull() && seen < 16; ++seen) {
        QByteArray bytes;
        if (utils.readBinaryData(e, bytes)) {
            QDomDocument out;
            QDomElement copy = out.createElement(QStringLiteral("Copy"));
            out.appendChild(copy);
            QByteArray again;
            if (!utils.storeBinaryData(out, copy, bytes) || !utils.readBinaryData(copy, again) || again != bytes)
                std::abort();
        }
        QPixmap pixmap;
        utils.readPixmap(e, pixmap);
        QDomElement child = e.firstChildElement();
        e = child.isNull() ? e.nextSiblingElement() : child;
    }
    return 0;
}
