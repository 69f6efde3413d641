// The record counts of a project text and of a circuit document: any bytes. A project
// text the scan before an open takes is counted alike by the scan and by a pass of its own;
// the project's reading (its counts taken by the linear pass, its form by the reading)
// takes a text the scan takes, with the same counts, and no other, under the
// application's limits and under small ones that the fuzzer reaches.
#include "ProjectRecordLimits.h"

#include <Zef/ProjectReading.h>
#include <Zef/RecordLimits.h>
#include <Zef/XmlScan.h>

#include <QBuffer>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    for (const ProjectRecordLimits::Excess& excess :
         {ProjectRecordLimits::checkProject(bytes), ProjectRecordLimits::checkCircuitDocument(QString::fromLatin1(bytes))})
        // A count beyond its limit needs more start tags than the text has bytes.
        if (excess && (excess.count <= excess.kind->limit || excess.count > qint64(size) || excess.text().isEmpty()))
            __builtin_trap();
    static const QVector<Zef::RecordLimit> limits =
        ProjectRecordLimits::partLimits("TarvelCircuit") + ProjectRecordLimits::partLimits("OutputVariables") +
        ProjectRecordLimits::partLimits("SolveBlockSet") + ProjectRecordLimits::projectLimits();
    QByteArray copy = bytes, read;
    QBuffer device(&copy);
    device.open(QIODevice::ReadOnly);
    Zef::ProjectRecordCounter counter(limits);
    if (Zef::readXml(&device, 1 << 20, &read, [&counter](const QXmlStreamReader& xml) { counter.token(xml); })) {
        const Zef::RecordExcess scanned = counter.excess(), counted = Zef::checkProjectRecords(read, limits);
        if (read != bytes || scanned.index != counted.index || scanned.count != counted.count)
            __builtin_trap();
    }
    static const QVector<Zef::RecordLimit> small = {
        {QStringLiteral("TarvelCircuit"), QStringLiteral("CircuitElement"), QStringLiteral("elements"), 2},
        {QStringLiteral("TarvelCircuit"), QStringLiteral("CircuitNode/ElementNode"), QStringLiteral("terminals"), 3},
        {QStringLiteral("TarvelCircuit"), QStringLiteral("*"), QStringLiteral("other records"), 4},
        {QStringLiteral("*"), QStringLiteral("*"), QStringLiteral("unclaimed records"), 2},
        {QString(), QString(), QStringLiteral("records"), 6}};
    for (const QVector<Zef::RecordLimit>* set : {&limits, &small}) {
        QBuffer scanDevice(&copy), readDevice(&copy);
        scanDevice.open(QIODevice::ReadOnly);
        readDevice.open(QIODevice::ReadOnly);
        Zef::ProjectRecordCounter scanCount(*set);
        const bool scanned = bool(Zef::readXml(&scanDevice, 1 << 20, &read,
                                               [&scanCount](const QXmlStreamReader& xml) { scanCount.token(xml); }));
        Zef::ProjectReading text;
        const bool started = text.start(&readDevice, 1 << 20, *set, Zef::ProjectReading::WhileReading);
        const bool whole = started && text.finish();
        const Zef::RecordExcess excess = scanCount.excess();
        if (!scanned ? whole
                     : excess ? started || text.excess().index != excess.index || text.excess().count != excess.count
                              : !whole)
            __builtin_trap();
    }
    return 0;
}
