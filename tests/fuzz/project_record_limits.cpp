// The record counts of a project text and of a circuit document: any bytes. A project
// text the scan before an open takes is counted alike by the scan and by a pass of its own.
#include "ProjectRecordLimits.h"

#include <Zef/RecordLimits.h>
#include <Zef/XmlScan.h>

#include <QBuffer>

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
    return 0;
}
