#pragma once
// The one way the program opens a file of outside text for reading (a project, a
// circuit document, a subcircuit file, a solver output file, a model file, a file of
// the run folder ...): only a regular file, reached through links too, is opened. A
// pipe, a device or a folder is refused before anything waits on it or reads from it,
// and a file over the reader's size is refused unread.
#include "Export.h"

#include <QByteArray>
#include <QImage>
#include <QString>

class QFile;

namespace Zef
{
namespace RegularFile
{
// Opens path read-only into *file (which must be closed); false with the reason in
// *problem ("the file is missing", "a link to nothing", "a link that leads to itself",
// "a named pipe, not a regular file", "a device, not a regular file", "a folder, not
// a regular file", "cannot be read: ...", "it is N bytes; at most M are read") when it
// cannot be used. maxSize < 0 takes any size; a larger file is refused unread. A Qt
// resource (":/...") is opened from the program itself.
ZEF_EXPORT bool open(QFile* file, const QString& path, QString* problem, qint64 maxSize = -1);

// Reads the whole of path (at most maxSize bytes, which must be >= 0) into *bytes;
// false with the reason in *problem as open() gives it, or the read's error. A file
// that grows past maxSize while read is refused too.
ZEF_EXPORT bool read(const QString& path, QByteArray* bytes, QString* problem, qint64 maxSize);

// A picture file (any format Qt reads, told by its content) read through read(): at
// most MaxPictureSize bytes, decoded only when it has at most MaxPicturePixels pixels.
// A null image with the reason in *problem when it cannot be used.
const qint64 MaxPictureSize = 64 << 20;
const qint64 MaxPicturePixels = 4096 * 4096;
ZEF_EXPORT QImage readPicture(const QString& path, QString* problem);
} // namespace RegularFile
} // namespace Zef
