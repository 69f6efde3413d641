#pragma once
// The linear pass of the XML scan: what a parse of the text would build beyond its
// bytes, counted against the limits of Zef/XmlScan.h before any parser reads it.
#include <Zef/XmlScan.h>

namespace Zef
{
XmlScan boundXml(const QByteArray& bytes);
XmlScan boundXml(const QString& text);
} // namespace Zef
