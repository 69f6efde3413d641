/*
 * Stores bytes and pictures in DOM elements as base64 text and reads them back. Pictures take the
 * byte path: a pixmap becomes an image, the image PNG bytes, and these go into a CDATA section;
 * reading runs the same chain backwards. When reading from an element fails, the output is left
 * empty.
 */
#include "CXmlUtils.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>

CXmlUtils::CXmlUtils(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("IXmlUtils"));
}

QList<QDomElement> CXmlUtils::childElements(const QDomElement& element, const QString& tagName)
{
    QList<QDomElement> result;
    for (QDomElement e = element.firstChildElement(tagName); !e.isNull(); e = e.nextSiblingElement(tagName))
        result << e;
    return result;
}

QDomElement CXmlUtils::firstChildElement(const QDomElement& element, const QString& tagName)
{
    return element.firstChildElement(tagName);
}

QString CXmlUtils::encodeBytes(const QByteArray& data)
{
    return QString::fromLatin1(data.toBase64());
}

bool CXmlUtils::decodeBytes(const QString& text, QByteArray& data)
{
    QByteArray compact;
    compact.reserve(text.size());
    for (QChar c : text) {
        if (c.isSpace())
            continue;
        // Refused before the narrowing cast below, which would turn U+0141 into 0x41, the valid
        // letter A.
        if (c.unicode() > 0x7f)
            return false;
        compact.append(char(c.unicode()));
    }
    const auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    // Assigned only once the whole text has decoded, so a failure leaves the caller's array as it
    // was.
    data = decoded.decoded;
    return true;
}

bool CXmlUtils::storeBinaryData(QDomDocument doc, QDomElement element, const QByteArray& data)
{
    if (element.isNull())
        return false;
    if (doc.isNull())
        doc = element.ownerDocument();
    // Only the text content is replaced; child elements stay.
    QDomNode n = element.firstChild();
    while (!n.isNull()) {
        // Fetched before the removal, because a removed node has no next sibling any more.
        QDomNode next = n.nextSibling();
        if (n.isText() || n.isCDATASection())
            element.removeChild(n);
        n = next;
    }
    element.appendChild(doc.createCDATASection(encodeBytes(data)));
    return true;
}

bool CXmlUtils::readBinaryData(const QDomElement& element, QByteArray& data)
{
    data.clear();
    if (element.isNull())
        return false;
    // The content may be split over several nodes; the pieces are joined before decoding, as a cut
    // can fall inside a base64 group.
    QString text;
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling())
        if (n.isText() || n.isCDATASection())
            text += n.nodeValue();
    if (!decodeBytes(text, data)) {
        qWarning("Zef: element \"%s\" (line %d) holds no valid byte data", qPrintable(element.tagName()),
                 element.lineNumber());
        data.clear();
        return false;
    }
    return true;
}

// An empty result stands for both failure and empty data; readBinaryData tells them apart.
QByteArray CXmlUtils::binaryData(const QDomElement& element)
{
    QByteArray data;
    readBinaryData(element, data);
    return data;
}

bool CXmlUtils::storeImage(QDomDocument doc, QDomElement element, const QImage& image)
{
    if (element.isNull())
        return false;
    QByteArray png;
    // A null image is stored as empty data, for which readImage returns false without a warning.
    if (!image.isNull()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return false;
    }
    return storeBinaryData(doc, element, png);
}

bool CXmlUtils::readImage(const QDomElement& element, QImage& image)
{
    image = QImage();
    QByteArray bytes;
    if (!readBinaryData(element, bytes) || bytes.isEmpty())
        return false;
    if (!image.loadFromData(bytes)) {
        qWarning("Zef: element \"%s\" (line %d) holds no readable picture", qPrintable(element.tagName()),
                 element.lineNumber());
        return false;
    }
    return true;
}

bool CXmlUtils::storePixmap(QDomDocument doc, QDomElement element, const QPixmap& pixmap)
{
    return storeImage(doc, element, pixmap.toImage());
}

bool CXmlUtils::readPixmap(const QDomElement& element, QPixmap& pixmap)
{
    QImage image;
    const bool ok = readImage(element, image);
    pixmap = ok ? QPixmap::fromImage(image) : QPixmap();
    return ok;
}
