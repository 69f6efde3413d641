#pragma once
// How many records of each kind a project file or a circuit document may hold. The
// records are counted from the text before anything is built, so that a file of a
// size the readers take cannot make more objects than the program can hold. The
// limits follow the largest subcircuit (SubCircuitLimits): as many elements, twice as
// many nodes, a tenth as many global variables, boxes and solve blocks.
#include <Zef/RecordLimits.h>
#include <Zef/XmlScan.h>

#include <QDomDocument>

#include <QByteArray>
#include <QString>
#include <QVector>

namespace ProjectRecordLimits
{
struct Kind
{
    const char* part;   // the project part's ID ("TarvelCircuit" for a circuit document too)
    const char* path;   // the record's tags below the part, '/'-separated
    const char* what;   // the records as the user reads of them
    qint64 limit;
};

// Every bounded kind. A path "*" stands for the part's records on no other kind's
// path, a part "*" for the parts no kind names.
const Kind* kinds(int* count);
// The bound of all records of a text together.
const Kind& allRecords();

// The kinds of one part's records, as the part gives them to the project manager.
QVector<Zef::RecordLimit> partLimits(const char* part);
// The bounds of the parts no kind names and of all records together (given by the
// circuit part).
QVector<Zef::RecordLimit> projectLimits();

// The first kind a text holds more records of than allowed.
struct Excess
{
    const Kind* kind = nullptr;
    qint64 count = 0; // all records of the kind in the text
    explicit operator bool() const { return kind != nullptr; }
    // "1,000,000 solve blocks; at most 10,000 are read"
    QString text() const;
};

// A project text ("ProjectPart" elements under the root, by their "ID"). A text that is
// not well-formed is counted as far as it is; the reader refuses it for that.
Excess checkProject(const QByteArray& text);
// A project text parsed into *doc in one pass of the reader, its records counted before
// (Zef::parseProject): false with the excess, or with the reason and place it is no
// XML document.
bool parseProject(const QByteArray& text, qint64 maxSize, QDomDocument* doc, Excess* excess, Zef::XmlScan* refusal);
// A circuit document (its root element's records counted as a "TarvelCircuit" part).
Excess checkCircuitDocument(const QString& text);
} // namespace ProjectRecordLimits
