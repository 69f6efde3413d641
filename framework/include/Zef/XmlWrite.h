#pragma once
// DOM nodes written through a stream writer, for documents that stream most of their
// content and hold a few parts as DOM.
#include <QDomElement>
#include <QDomNode>
#include <QXmlStreamWriter>

#include <functional>

namespace Zef
{
// Starts a document as files are written: the XML declaration, the document type and
// the open root element, both named type; two spaces of indentation a level.
void startDocument(QXmlStreamWriter& xml, const QString& type);
// The same after an XML declaration written ahead of the writer (a writer on a text
// writes none naming the encoding).
void continueDocument(QXmlStreamWriter& xml, const QString& type);
// Writes node and everything under it: elements with their attributes, text, CDATA
// sections, comments and processing instructions (other kinds are left out).
void writeDomNode(QXmlStreamWriter& xml, const QDomNode& node);
// Writes the attributes and then the children of element into the element the writer
// has open.
void writeDomContent(QXmlStreamWriter& xml, const QDomElement& element);
// The DOM form of streamed content: element (empty) gets the attributes and children
// that write puts into an open element. False when write fails.
bool readWrittenContent(QDomElement element, const std::function<bool(QXmlStreamWriter&)>& write);
} // namespace Zef
