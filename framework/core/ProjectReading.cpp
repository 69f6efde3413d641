#include <Zef/ProjectReading.h>

#include <QXmlStreamReader>

#include "XmlBounds.h"
#include "XmlStreamScan.h"

namespace Zef
{
ProjectReading::ProjectReading() = default;
ProjectReading::~ProjectReading() = default;

bool ProjectReading::start(QIODevice* device, qint64 maxSize, const QVector<RecordLimit>& limits, Check check)
{
    m_refusal = readBytes(device, maxSize, &m_bytes);
    if (!m_refusal)
        return false;
    const ProjectBounds bounds = boundProject(m_bytes, limits);
    if (!(m_refusal = bounds.scan))
        return false;
    m_excess = bounds.excess;
    if (!bounds.counted || check == BeforeReading) {
        // Counted by the stream reader when the linear pass could not follow it.
        ProjectRecordCounter records(limits);
        QXmlStreamReader whole(m_bytes);
        m_refusal = bounds.counted ? scanStream(whole)
                                   : scanStream(whole, [&records](const QXmlStreamReader& xml) { records.token(xml); });
        if (!m_refusal)
            return false;
        if (!bounds.counted)
            m_excess = records.excess();
    }
    if (m_excess)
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
