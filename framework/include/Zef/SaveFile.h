#pragma once
// The one way the program saves a file: the old file stays as it was unless the
// whole new content reached the disk.
#include <QByteArray>
#include <QString>

#include <functional>

namespace Zef
{
// What a save does with a symbolic link in the file's place.
enum class LinkPolicy
{
    Follow, // the link's target is replaced
    Refuse  // nothing is written through a link, dangling or not
};

// Replaces fileName with bytes through a QSaveFile. Every write and the flush are
// checked; on any error the save is cancelled and the old file is left untouched.
// Only a regular file is replaced (with Follow, the regular file a link leads to, or
// made where a link to nothing leads): a device, a named pipe or a folder there, or
// a link that leads to itself, is refused with a text that names the file and what
// it is, and nothing is written.
// Returns the error text, empty when the file was saved.
QString saveFile(const QString& fileName, const QByteArray& bytes, LinkPolicy links = LinkPolicy::Follow);

// What a piece-by-piece save hands its producer: takes the next piece, false when the
// disk refused it.
using PieceWriter = std::function<bool(const char* data, qint64 size)>;

// Replaces fileName, as saveFile() does, with the pieces that produce() writes. Its
// own error (a non-empty return) or a refused write cancels the save: the old file is
// left untouched and no partial file stays. Returns the error text, empty when saved.
QString saveFileInPieces(const QString& fileName, const std::function<QString(const PieceWriter&)>& produce,
                         LinkPolicy links = LinkPolicy::Follow);

// True when path itself (not what it points to) is a symbolic link.
bool isSymbolicLink(const QString& path);
} // namespace Zef
