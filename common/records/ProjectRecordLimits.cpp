#include "ProjectRecordLimits.h"

#include <Zef/ProjectReading.h>

#include "SubCircuitLimits.h"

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

// The kinds as the framework counts them.
Zef::RecordLimit limitOf(const Kind& kind)
{
    return {QLatin1String(kind.part), QLatin1String(kind.path), QLatin1String(kind.what), kind.limit};
}

// Every kind, then all records together (the kinds' order, as indices into Kinds).
const QVector<Zef::RecordLimit>& allLimits()
{
    static const QVector<Zef::RecordLimit> limits = [] {
        QVector<Zef::RecordLimit> all;
        for (const Kind& kind : Kinds)
            all.append(limitOf(kind));
        all.append(limitOf(AllRecords));
        return all;
    }();
    return limits;
}

Excess excessOf(const Zef::RecordExcess& found)
{
    Excess excess;
    if (found) {
        excess.kind = found.index < KindCount ? &Kinds[found.index] : &AllRecords;
        excess.count = found.count;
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
    return kind ? Zef::recordExcessText(limitOf(*kind), count) : QString();
}

QVector<Zef::RecordLimit> partLimits(const char* part)
{
    QVector<Zef::RecordLimit> limits;
    for (const Kind& kind : Kinds)
        if (qstrcmp(kind.part, part) == 0)
            limits.append(limitOf(kind));
    return limits;
}

QVector<Zef::RecordLimit> projectLimits() { return partLimits("*") << limitOf(AllRecords); }

Excess checkProject(const QByteArray& text) { return excessOf(Zef::checkProjectRecords(text, allLimits())); }

bool parseProject(const QByteArray& text, qint64 maxSize, QDomDocument* doc, Excess* excess, Zef::XmlScan* refusal)
{
    Zef::RecordExcess found;
    const bool parsed = Zef::parseProject(text, maxSize, allLimits(), doc, refusal, &found);
    *excess = excessOf(found);
    return parsed;
}

Excess checkCircuitDocument(const QString& text)
{
    return excessOf(Zef::checkElementRecords(text, QStringLiteral("TarvelCircuit"), allLimits()));
}
} // namespace ProjectRecordLimits
