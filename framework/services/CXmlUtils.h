#pragma once
#include "IXmlUtils.h"
#include <QObject>

// The framework's XML helpers; bytes in the form of docs/byte-form.md.
class CXmlUtils : public QObject, public IXmlUtils
{
    Q_OBJECT
    Q_INTERFACES(IXmlUtils)

public:
    explicit CXmlUtils(QObject* parent = nullptr);
    QObject* containerObject() override { return this; }

    QList<QDomElement> childElements(const QDomElement& element, const QString& tagName) override;
    QDomElement firstChildElement(const QDomElement& element, const QString& tagName) override;
    bool storeBinaryData(QDomDocument doc, QDomElement element, const QByteArray& data) override;
    bool readBinaryData(const QDomElement& element, QByteArray& data) override;
    bool storePixmap(QDomDocument doc, QDomElement element, const QPixmap& pixmap) override;
    bool readPixmap(const QDomElement& element, QPixmap& pixmap) override;
    QByteArray binaryData(const QDomElement& element) override;
    bool storeImage(QDomDocument doc, QDomElement element, const QImage& image) override;
    bool readImage(const QDomElement& element, QImage& image) override;

    // The byte form without an element: base64 text, and back (false for text
    // that is not base64; blanks and line breaks are ignored).
    static QString encodeBytes(const QByteArray& data);
    static bool decodeBytes(const QString& text, QByteArray& data);
};
