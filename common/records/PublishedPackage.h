#pragma once
// Reads a compressed project file: a bounded decompression, then the records (name
// as a QDataStream string, bytes with their length, 0xFFFFFFFF for none) up to the
// end. Used by the web service, the tests and the fuzz target.
#include <BoundedUncompress.h>

#include <QList>
#include <QPair>
#include <QString>
#include <QtEndian>

namespace PublishedPackage
{
using Entry = QPair<QString, QByteArray>;

// The records of the payload; false with *error set when it is no whole record list.
inline bool readRecords(const QByteArray& payload, QList<Entry>* entries, QString* error)
{
    entries->clear();
    const auto word = [&](int at, quint32* value) {
        if (payload.size() - at < 4)
            return false;
        *value = qFromBigEndian<quint32>(payload.constData() + at);
        return true;
    };
    int at = 0;
    while (at < payload.size()) {
        quint32 nameSize = 0, dataSize = 0;
        if (!word(at, &nameSize) || nameSize == 0 || nameSize % 2 || nameSize > quint32(payload.size() - at - 4)) {
            *error = QStringLiteral("bad name at byte %1").arg(at);
            return false;
        }
        at += 4;
        QString name(int(nameSize / 2), Qt::Uninitialized);
        for (int i = 0; i < name.size(); ++i)
            name[i] = QChar(qFromBigEndian<quint16>(payload.constData() + at + 2 * i));
        at += int(nameSize);
        if (!word(at, &dataSize)) {
            *error = QStringLiteral("no data length for %1").arg(name);
            return false;
        }
        at += 4;
        QByteArray data;
        if (dataSize != 0xFFFFFFFFu) {
            if (dataSize > quint32(payload.size() - at)) {
                *error = QStringLiteral("data of %1 passes the end").arg(name);
                return false;
            }
            data = payload.mid(at, int(dataSize));
            at += int(dataSize);
        }
        entries->append({name, data});
    }
    return true;
}

// The whole file; payloads above maxPayload are refused before decompression.
inline bool read(const QByteArray& file, QList<Entry>* entries, QString* error,
                 quint32 maxPayload = BoundedUncompress::MaxSize)
{
    QByteArray payload;
    if (!BoundedUncompress::uncompress(file, &payload, maxPayload)) {
        entries->clear();
        *error = QStringLiteral("not a compressed payload of at most %1 bytes").arg(maxPayload);
        return false;
    }
    return readRecords(payload, entries, error);
}
} // namespace PublishedPackage
