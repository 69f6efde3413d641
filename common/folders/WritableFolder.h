#pragma once
// Where the program writes its own files (solver runs, the subcircuit library, published
// projects): the installation's folder where it can be written, else a folder of the same
// name among the user's data (QStandardPaths::AppDataLocation), as for a read-only
// installation.
#include <QString>

namespace WritableFolder
{
enum class Make { Now, Later };

// `folder` when a file can be made in it; otherwise the per-user folder of the same name.
// With Make::Now the chosen folder is made when missing; with Make::Later nothing is made
// and a missing folder counts as writable where its nearest existing parent is. The first
// switch for a folder logs one line naming both folders and the reason. When neither can
// be written, `folder` itself, and `problem` (when given) receives why.
QString choose(const QString& folder, QString* problem = nullptr, Make make = Make::Now);

// Empty when a file can be made in `folder` (as `make` says); else a sentence naming the
// folder and the system's reason.
QString problem(const QString& folder, Make make = Make::Now);

// The per-user folder that stands in for `folder`.
QString perUser(const QString& folder);
} // namespace WritableFolder
