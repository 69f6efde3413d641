#include "ProjectRecordLimits.h"

#include "SubCircuitLimits.h"

#include <QHash>
#include <QLocale>
#include <QVector>
#include <QXmlStreamReader>

#include <iterator>

namespace ProjectRecordLimits
{
namespace
{
constexpr qint64 Elements = SubCircuitLimits::MaxInternalElements;

// "*" as a path: the records of the part on no other kind's path (of a kind the
// reader does not know, or inside one it does); "*" as the part: the records of
// the parts no kind names (kept by the project as they are).
const Kind Kinds[] = {
    {"TarvelCircuit", "CircuitElement", "elements", Elements},
    {"TarvelCircuit", "CircuitElement/Property", "element properties", 10 * Elements},
    {"TarvelCircuit", "CircuitNode", "nodes", 2 * Elements},
    {"TarvelCircuit", "CircuitNode/ElementNode", "node terminals", 4 * Elements},
    {"TarvelCircuit", "CircuitNode/Shape/ShapeElement", "wire points", 5 * Elements},
    {"TarvelCircuit", "CircuitNode/Property", "node properties", 4 * Elements},
    {"TarvelCircuit", "GlobalVar", "global variables", Elements / 10},
    {"TarvelCircuit", "TextBox", "text boxes", Elements / 10},
    {"TarvelCircuit", "EPTextBox", "element property boxes", Elements / 10},
    {"TarvelCircuit", "GlobalParamTextBox", "global parameter boxes", Elements / 10},
    {"TarvelCircuit", "*", "circuit records of other kinds", 10 * Elements},
    {"OutputVariables", "OutputVar", "output variables", Elements},
    {"OutputVariables", "*", "output variable records of other kinds", Elements},
    {"SolveBlockSet", "SolveBlock", "solve blocks", Elements / 10},
    {"SolveBlockSet", "SolveBlock/Property", "solve block properties", Elements},
    {"SolveBlockSet", "SolveBlock/Statement", "statements", Elements},
    {"SolveBlockSet", "SolveBlock/Statement/Property", "statement properties", 5 * Elements},
    {"SolveBlockSet", "*", "solve block records of other kinds", Elements},
    {"*", "*", "records in parts no reader takes", 10 * Elements},
};
constexpr int KindCount = int(std::size(Kinds));
// All the records above together: what the kinds allow one at a time, some of them
// together.
const Kind AllRecords = {"", "", "records", 20 * Elements};

// Counts the records below one part element, the reader on its start: the kinds'
// paths as a tree of tags, walked as the elements open, with no text made per element.
class PartCounter
{
public:
    explicit PartCounter(const QString& part)
    {
        m_nodes.append(Node());
        for (int i = 0; i < KindCount; ++i) {
            if (part != QLatin1String(Kinds[i].part))
                continue;
            if (qstrcmp(Kinds[i].path, "*") == 0) {
                m_other = i;
                continue;
            }
            int at = 0;
            for (const QString& tag : QString::fromLatin1(Kinds[i].path).split(QLatin1Char('/'))) {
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

    // Reads to the part's end; the counts add to counts.
    void read(QXmlStreamReader& xml, QVector<qint64>& counts)
    {
        QVector<int> open; // the tree node of each open element below the part, -1 off the tree
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                const int parent = open.isEmpty() ? 0 : open.last();
                int at = -1;
                if (parent >= 0) {
                    const QStringRef name = xml.name();
                    for (const auto& child : qAsConst(m_nodes.at(parent).children))
                        if (name == child.first)
                            at = child.second;
                }
                open.append(at);
                if (at >= 0 && m_nodes.at(at).kind >= 0)
                    ++counts[m_nodes.at(at).kind];
                else if (at < 0 && m_other >= 0)
                    ++counts[m_other];
            } else if (token == QXmlStreamReader::EndElement) {
                if (open.isEmpty())
                    return; // the part's own end
                open.removeLast();
            }
        }
    }

private:
    struct Node
    {
        QVector<QPair<QString, int>> children;
        int kind = -1;
    };
    QVector<Node> m_nodes;
    int m_other = -1;
};

Excess firstExcess(const QVector<qint64>& counts)
{
    Excess excess;
    qint64 all = 0;
    for (int i = 0; i < KindCount; ++i) {
        all += counts.at(i);
        if (counts.at(i) > Kinds[i].limit && !excess) {
            excess.kind = &Kinds[i];
            excess.count = counts.at(i);
        }
    }
    if (!excess && all > AllRecords.limit) {
        excess.kind = &AllRecords;
        excess.count = all;
    }
    return excess;
}
} // namespace

const Kind& allRecords() { return AllRecords; }

const Kind* kinds(int* count)
{
    if (count)
        *count = KindCount;
    return Kinds;
}

QString Excess::text() const
{
    if (!kind)
        return QString();
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::DefaultNumberOptions);
    return QStringLiteral("%1 %2; at most %3 are read")
        .arg(numbers.toString(count), QLatin1String(kind->what), numbers.toString(kind->limit));
}

Excess checkProject(const QByteArray& text)
{
    QVector<qint64> counts(KindCount, 0);
    QXmlStreamReader xml(text);
    if (!xml.readNextStartElement())
        return Excess();
    while (xml.readNextStartElement()) {
        PartCounter part(xml.name() == QLatin1String("ProjectPart") ? xml.attributes().value(QLatin1String("ID")).toString()
                                                                     : QString());
        if (part.bounded())
            part.read(xml, counts);
        else
            PartCounter(QStringLiteral("*")).read(xml, counts); // the parts no kind names
    }
    return firstExcess(counts);
}

Excess checkCircuitDocument(const QString& text)
{
    QVector<qint64> counts(KindCount, 0);
    QXmlStreamReader xml(text);
    if (xml.readNextStartElement())
        PartCounter(QStringLiteral("TarvelCircuit")).read(xml, counts);
    return firstExcess(counts);
}
} // namespace ProjectRecordLimits
