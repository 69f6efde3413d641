#pragma once
// The linear pass of the XML scan: what a parse of the text would build beyond its
// bytes, counted against the limits of Zef/XmlScan.h before any parser reads it.
#include <Zef/RecordLimits.h>
#include <Zef/XmlScan.h>

namespace Zef
{
XmlScan boundXml(const QByteArray& bytes);
XmlScan boundXml(const QString& text);

// The same pass over a project's text, which also refuses the text nested deeper than
// XmlScanDepth (at the place the scan would) and counts its records against limits as
// ProjectRecordCounter counts them, so that the text may be read at once and its
// well-formedness left to that reading. counted is false when the counts may not be the
// reader's: the pass ended early (the text is not well-formed), or saw an element name
// with a prefix, an entity that expands to markup, or an ID made of references or
// line breaks. Such a text is scanned whole before it is read.
struct ProjectBounds
{
    XmlScan scan;
    bool counted = false;
    RecordExcess excess; // when counted
};
ProjectBounds boundProject(const QByteArray& bytes, const QVector<RecordLimit>& limits);
} // namespace Zef
