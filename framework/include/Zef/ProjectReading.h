#pragma once
// A project file read for its parts in one pass of the stream reader. The text is read
// whole and bounded by the scan's linear pass (Zef/XmlScan.h), which also takes its
// depth and counts its records against the parts' limits: a text past a bound or a
// limit is refused before any part reads it. Its well-formedness is then found by the
// reading itself, which finish() completes. A caller that must not fail halfway (a
// failed reading would lose what it holds) has the text scanned whole first.
#include "Export.h"

#include <Zef/RecordLimits.h>
#include <Zef/XmlScan.h>

#include <QByteArray>
#include <QDomDocument>
#include <QString>
#include <QVector>

#include <memory>

class QIODevice;
class QXmlStreamReader;

namespace Zef
{
class ZEF_EXPORT ProjectReading
{
public:
    enum Check
    {
        WhileReading, // errors of form are found by the parts' reading
        BeforeReading // the text is scanned whole first
    };
    ProjectReading();
    ~ProjectReading();

    // The device's text (at most maxSize bytes), the reader standing on its root
    // element. False when it is refused: refusal() or excess() tells why.
    bool start(QIODevice* device, qint64 maxSize, const QVector<RecordLimit>& limits, Check check);
    XmlScan refusal() const { return m_refusal; }
    RecordExcess excess() const { return m_excess; }
    QXmlStreamReader& reader() { return *m_xml; }
    QString doctype() const { return m_doctype; } // the document type's name, if any

    // True while the reader has met no error of the text.
    bool sound() const;
    // The rest of the text read, after the parts: false when it is not well-formed,
    // refusal() the reader's error at its place.
    bool finish();

private:
    QByteArray m_bytes;
    std::unique_ptr<QXmlStreamReader> m_xml;
    XmlScan m_refusal;
    RecordExcess m_excess;
    QString m_doctype;
};
// A project text parsed into *doc in one pass of the stream reader, after the linear
// pass's bounds and counts: false with the reason and its place in *refusal (as the
// scan reports one), or with the limit passed in *excess.
ZEF_EXPORT bool parseProject(const QByteArray& bytes, qint64 maxSize, const QVector<RecordLimit>& limits,
                             QDomDocument* doc, XmlScan* refusal, RecordExcess* excess);
} // namespace Zef
