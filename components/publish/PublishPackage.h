#pragma once
// The pure pieces of a publish run: the compressed project file made from a folder,
// the size of the schematic's picture and the publish key file.
#include <QByteArray>
#include <QRectF>
#include <QSize>
#include <QString>

namespace PublishPackage
{
// The largest payload packed: 1 GiB.
constexpr qint64 MaximumPayload = qint64(1) << 30;

// One record per file directly in the folder (no folders, hidden files or links), in
// name order by UTF-16 code unit: the name as a QDataStream string, then the bytes
// with their length, 0xFFFFFFFF for an empty file. Null with *error set when a file
// cannot be read, when the payload would pass MaximumPayload, or when it cannot be
// held in memory.
QByteArray payload(const QString& folder, QString* error);
// qCompress of the payload at zlib's default level, compressed as the files are read
// (the payload is never held whole); null with *error set as above.
QByteArray pack(const QString& folder, QString* error);

// The picture of a scene box: eight times the rounded box, scaled to fit 3960 x 3960
// with its aspect ratio; a box without area gives 3960 x 3960.
QSize pictureSize(const QRectF& box);

struct Key
{
    QString key;          // trimmed, up to the first NUL; empty when unusable
    bool exposed = false; // group or others may read the file
    QString problem;      // why a present file gave no key
};
// Reads a regular file of at most MaximumKeySize bytes as Latin-1.
Key readKey(const QString& path);
constexpr qint64 MaximumKeySize = 4096;
QString keyFilePath();
} // namespace PublishPackage
