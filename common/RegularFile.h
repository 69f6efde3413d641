#pragma once
// Opening a file that is read as a whole (a project, a circuit document, a subcircuit
// file): only a regular file, reached through links too, is opened. A pipe, a device
// or a folder is refused before anything waits on it or reads from it.
#include <QString>

class QFile;

namespace RegularFile
{
// Opens path read-only into *file (which must be closed); false with the reason in
// *problem ("the file is missing", "a link to nothing", "not a regular file",
// "cannot be read: ...", "it is N bytes; at most M are read") when it cannot be used.
// maxSize < 0 takes any size; a larger file is refused unread.
bool open(QFile* file, const QString& path, QString* problem, qint64 maxSize = -1);
} // namespace RegularFile
