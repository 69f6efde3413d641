#pragma once
// What the XML scan is made of, for a reader of its own (the project's).
#include <Zef/XmlScan.h>

namespace Zef
{
XmlScan refused(const QString& error, qint64 line = 0, qint64 column = -1);
// The reader's error, at its place as the scan reports one.
XmlScan readerRefusal(const QXmlStreamReader& reader);
// The device's bytes, at most maxSize of them (none when it holds more).
XmlScan readBytes(QIODevice* device, qint64 maxSize, QByteArray* bytes);
// The reader's tokens to the end: depth and well-formedness.
XmlScan scanStream(QXmlStreamReader& reader, const XmlObserver& observe = XmlObserver());
} // namespace Zef
