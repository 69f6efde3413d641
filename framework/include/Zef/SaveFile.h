#pragma once
// The one way the program saves a file: the old file stays as it was unless the
// whole new content reached the disk.
#include <QByteArray>
#include <QString>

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
// Returns the error text, empty when the file was saved.
QString saveFile(const QString& fileName, const QByteArray& bytes, LinkPolicy links = LinkPolicy::Follow);

// True when path itself (not what it points to) is a symbolic link.
bool isSymbolicLink(const QString& path);
} // namespace Zef
