#pragma once
// DOM pieces read from a stream reader, for readers that stream most of a document
// and hand a few records to code that reads DOM.
#include <QDomDocument>
#include <QDomElement>
#include <QXmlStreamReader>

namespace Zef
{
// The element the reader stands on (its start element) with everything under it, made
// in doc and not yet placed anywhere; the reader is left on the element's end. Text
// of white space only is left out and CDATA stays CDATA, as the document parser reads
// them; comments and processing instructions are kept.
QDomElement readDomElement(QXmlStreamReader& xml, QDomDocument& doc);
} // namespace Zef
