#include "Zef/RecordLimits.h"

#include <QLocale>
#include <QPair>
#include <QXmlStreamReader>

#include <memory>

#include "RecordCount.h"
#include "XmlBounds.h"

namespace Zef
{
namespace
{
// A token of the stream reader as the counters take it.
struct StreamTag
{
    const QXmlStreamReader& xml;
    bool is(const QString& tag) const { return xml.name() == tag; }
    QString id() const { return xml.attributes().value(QLatin1String("ID")).toString(); }
};

void take(ProjectCounter& counter, const QXmlStreamReader& xml)
{
    if (xml.isStartElement())
        counter.start(StreamTag{xml});
    else if (xml.isEndElement())
        counter.end();
}

RecordExcess firstExcess(const QVector<RecordLimit>& limits, const QVector<qint64>& counts)
{
    RecordExcess excess;
    qint64 all = 0;
    for (int i = 0; i < limits.size(); ++i) {
        if (limits.at(i).part.isEmpty())
            continue;
        all += counts.at(i);
        if (counts.at(i) > limits.at(i).limit && !excess) {
            excess.index = i;
            excess.count = counts.at(i);
        }
    }
    for (int i = 0; i < limits.size() && !excess; ++i)
        if (limits.at(i).part.isEmpty() && all > limits.at(i).limit) {
            excess.index = i;
            excess.count = all;
        }
    return excess;
}
} // namespace

PartCounter::PartCounter(const QString& part, const QVector<RecordLimit>& limits)
{
    m_nodes.append(Node());
    for (int i = 0; i < limits.size(); ++i) {
        const RecordLimit& kind = limits.at(i);
        if (kind.part.isEmpty() || part != kind.part)
            continue;
        if (kind.path == QLatin1String("*")) {
            m_other = i;
            continue;
        }
        int at = 0;
        for (const QString& tag : kind.path.split(QLatin1Char('/'))) {
            int next = -1;
            for (const auto& child : qAsConst(m_nodes[at].children))
                if (child.first == tag)
                    next = child.second;
            if (next < 0) {
                next = m_nodes.size();
                m_nodes[at].children.append(qMakePair(tag, next));
                m_nodes.append(Node());
            }
            at = next;
        }
        m_nodes[at].kind = i;
    }
}

RecordExcess ProjectCounter::excess() const { return firstExcess(m_limits, m_counts); }

QString recordExcessText(const RecordLimit& limit, qint64 count)
{
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::DefaultNumberOptions);
    return QStringLiteral("%1 %2; at most %3 are read").arg(numbers.toString(count), limit.what, numbers.toString(limit.limit));
}

struct ProjectRecordCounter::Counting
{
    explicit Counting(const QVector<RecordLimit>& limits) : counter(limits) {}
    ProjectCounter counter;
};

ProjectRecordCounter::ProjectRecordCounter(const QVector<RecordLimit>& limits) : d(new Counting(limits)) {}

ProjectRecordCounter::~ProjectRecordCounter() = default;

void ProjectRecordCounter::token(const QXmlStreamReader& xml) { take(d->counter, xml); }

RecordExcess ProjectRecordCounter::excess() const { return d->counter.excess(); }

// The counts read the text with the stream parser: a text the scan's linear pass refuses
// (for attributes, comments or entity text past its limits) is not counted; the
// reader's scan refuses it with the reason.
RecordExcess checkProjectRecords(const QByteArray& text, const QVector<RecordLimit>& limits)
{
    if (!boundXml(text))
        return RecordExcess();
    ProjectCounter counter(limits);
    QXmlStreamReader xml(text);
    while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::Invalid)
        take(counter, xml);
    return counter.excess();
}

RecordExcess checkElementRecords(const QString& text, const QString& part, const QVector<RecordLimit>& limits)
{
    if (!boundXml(text))
        return RecordExcess();
    QVector<qint64> counts(limits.size(), 0);
    QXmlStreamReader xml(text);
    if (xml.readNextStartElement()) {
        PartCounter counter(part, limits);
        while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::Invalid) {
            if (xml.isStartElement())
                counter.start(StreamTag{xml}, counts);
            else if (xml.isEndElement() && !counter.end())
                break;
        }
    }
    return firstExcess(limits, counts);
}
} // namespace Zef
