#include "Zef/RecordLimits.h"

#include <QLocale>
#include <QPair>
#include <QXmlStreamReader>

#include <memory>

#include "XmlBounds.h"

namespace Zef
{
namespace
{
// Counts the records below one part element, the reader on its start: the limits'
// paths as a tree of tags, walked as the elements open, with no text made per element.
class PartCounter
{
public:
    PartCounter(const QString& part, const QVector<RecordLimit>& limits)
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
    bool bounded() const { return m_nodes.size() > 1; }

    // Takes the reader's token inside the part; the counts add to counts. False at the
    // part's own end.
    bool token(const QXmlStreamReader& xml, QVector<qint64>& counts)
    {
        const QXmlStreamReader::TokenType token = xml.tokenType();
        if (token == QXmlStreamReader::StartElement) {
            const int parent = m_open.isEmpty() ? 0 : m_open.last();
            int at = -1;
            if (parent >= 0) {
                const QStringRef name = xml.name();
                for (const auto& child : qAsConst(m_nodes.at(parent).children))
                    if (name == child.first)
                        at = child.second;
            }
            m_open.append(at);
            if (at >= 0 && m_nodes.at(at).kind >= 0)
                ++counts[m_nodes.at(at).kind];
            else if (at < 0 && m_other >= 0)
                ++counts[m_other];
        } else if (token == QXmlStreamReader::EndElement) {
            if (m_open.isEmpty())
                return false;
            m_open.removeLast();
        }
        return true;
    }

private:
    struct Node
    {
        QVector<QPair<QString, int>> children;
        int kind = -1;
    };
    QVector<Node> m_nodes;
    int m_other = -1;
    QVector<int> m_open; // the tree node of each open element below the part, -1 off the tree
};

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

QString recordExcessText(const RecordLimit& limit, qint64 count)
{
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::DefaultNumberOptions);
    return QStringLiteral("%1 %2; at most %3 are read").arg(numbers.toString(count), limit.what, numbers.toString(limit.limit));
}

struct ProjectRecordCounter::Counting
{
    QVector<RecordLimit> limits;
    QVector<qint64> counts;
    int depth = 0; // 1 under the root, 2 inside a part
    std::unique_ptr<PartCounter> part;
};

ProjectRecordCounter::ProjectRecordCounter(const QVector<RecordLimit>& limits) : d(new Counting)
{
    d->limits = limits;
    d->counts.fill(0, limits.size());
}

ProjectRecordCounter::~ProjectRecordCounter() = default;

void ProjectRecordCounter::token(const QXmlStreamReader& xml)
{
    if (d->depth == 2) {
        if (!d->part->token(xml, d->counts))
            d->depth = 1;
    } else if (xml.isStartElement()) {
        if (d->depth++ == 0)
            return; // the root
        const QString id = xml.name() == QLatin1String("ProjectPart") ? xml.attributes().value(QLatin1String("ID")).toString()
                                                                       : QString();
        d->part.reset(new PartCounter(id, d->limits));
        if (!d->part->bounded())
            d->part.reset(new PartCounter(QStringLiteral("*"), d->limits)); // the parts no limit names
    } else if (xml.isEndElement()) {
        --d->depth;
    }
}

RecordExcess ProjectRecordCounter::excess() const { return firstExcess(d->limits, d->counts); }

// The counts read the text with the stream parser: a text the scan's linear pass refuses
// (for attributes, comments or entity text past its limits) is not counted; the
// reader's scan refuses it with the reason.
RecordExcess checkProjectRecords(const QByteArray& text, const QVector<RecordLimit>& limits)
{
    if (!boundXml(text))
        return RecordExcess();
    ProjectRecordCounter counter(limits);
    QXmlStreamReader xml(text);
    while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::Invalid)
        counter.token(xml);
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
        while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::Invalid && counter.token(xml, counts)) {
        }
    }
    return firstExcess(limits, counts);
}
} // namespace Zef
