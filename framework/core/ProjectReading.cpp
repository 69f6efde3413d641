#include <Zef/ProjectReading.h>

#include <QXmlStreamReader>

#include "XmlBounds.h"
#include "XmlStreamScan.h"

namespace Zef
{
ProjectReading::ProjectReading() = default;
ProjectReading::~ProjectReading() = default;

namespace
{
// The linear pass's bounds and counts; the text scanned whole first when asked or when
// that pass could not follow it (its records then counted by the scan).
bool bounded(const QByteArray& bytes, const QVector<RecordLimit>& limits, bool scanFirst, XmlScan* refusal,
             RecordExcess* excess)
{
    const ProjectBounds bounds = boundProject(bytes, limits);
    if (!(*refusal = bounds.scan))
        return false;
    *excess = bounds.excess;
    if (!bounds.counted || scanFirst) {
        ProjectRecordCounter records(limits);
        QXmlStreamReader whole(bytes);
        *refusal = bounds.counted ? scanStream(whole)
                                  : scanStream(whole, [&records](const QXmlStreamReader& xml) { records.token(xml); });
        if (!*refusal)
            return false;
        if (!bounds.counted)
            *excess = records.excess();
    }
    return !*excess;
}
} // namespace

bool parseProject(const QByteArray& bytes, qint64 maxSize, const QVector<RecordLimit>& limits, QDomDocument* doc,
                  XmlScan* refusal, RecordExcess* excess)
{
    if (bytes.size() > maxSize) {
        *refusal = refused(QStringLiteral("the text is larger than %1 bytes").arg(maxSize));
        return false;
    }
    if (!bounded(bytes, limits, false, refusal, excess))
        return false;
    QXmlStreamReader xml(bytes);
    QString error;
    int line = 0, column = 0;
    if (doc->setContent(&xml, false, &error, &line, &column))
        return true;
    *refusal = xml.hasError() ? readerRefusal(xml) : refused(error, line, column - 1);
    doc->clear();
    return false;
}

bool ProjectReading::start(QIODevice* device, qint64 maxSize, const QVector<RecordLimit>& limits, Check check)
{
    m_refusal = readBytes(device, maxSize, &m_bytes);
    if (!m_refusal || !bounded(m_bytes, limits, check == BeforeReading, &m_refusal, &m_excess))
        return false;
    m_xml.reset(new QXmlStreamReader(m_bytes));
    while (!m_xml->atEnd() && m_xml->readNext() != QXmlStreamReader::StartElement)
        if (m_xml->isDTD())
            m_doctype = m_xml->dtdName().toString();
    if (m_xml->hasError()) {
        m_refusal = readerRefusal(*m_xml);
        return false;
    }
    return true;
}

bool ProjectReading::sound() const { return m_xml && !m_xml->hasError(); }

bool ProjectReading::finish()
{
    while (!m_xml->atEnd())
        m_xml->readNext();
    if (!m_xml->hasError())
        return true;
    m_refusal = readerRefusal(*m_xml);
    return false;
}
} // namespace Zef
