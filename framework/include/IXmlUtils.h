#pragma once
// XML helpers. Bytes and pictures are kept in an element's content in the byte
// text form of docs/byte-form.md (base64 in a CDATA section; every byte kept).
#include "IContainer.h"
#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QList>

class QPixmap;
class QImage;

class IXmlUtils : virtual public IContainer
{
public:
    // The direct child elements with the tag, in document order.
    virtual QList<QDomElement> childElements(const QDomElement& element, const QString& tagName) = 0;
    // The first of them, or a null element.
    virtual QDomElement firstChildElement(const QDomElement& element, const QString& tagName) = 0;
    // Replaces the element's content with the bytes; false for a null element.
    virtual bool storeBinaryData(QDomDocument doc, QDomElement element, const QByteArray& data) = 0;
    // True with the stored bytes; false (data emptied, warning logged) for a null
    // element or content that is not in the byte form.
    virtual bool readBinaryData(const QDomElement& element, QByteArray& data) = 0;
    // Stores a picture as PNG bytes (alpha kept); false for a null element.
    virtual bool storePixmap(QDomDocument doc, QDomElement element, const QPixmap& pixmap) = 0;
    // True with the stored picture; false and a null pixmap otherwise.
    virtual bool readPixmap(const QDomElement& element, QPixmap& pixmap) = 0;
    // The stored bytes, empty when there are none or they are unreadable.
    virtual QByteArray binaryData(const QDomElement& element) = 0;
    virtual bool storeImage(QDomDocument doc, QDomElement element, const QImage& image) = 0;
    virtual bool readImage(const QDomElement& element, QImage& image) = 0;
};

Q_DECLARE_INTERFACE(IXmlUtils, "com.halvorix.IXmlUtils/1.0")
