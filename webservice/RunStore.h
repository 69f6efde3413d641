#pragma once
// The run folders below one root. A run's id is its folder's name: "run-" and 32
// hexadecimal digits from the system's random source (128 bits), so that no id is handed
// out twice over the same folders and none can be guessed. What a run leaves (its
// files, the exit code of its engine) stays in its folder, so a service started again
// over the same root finds it.
#include <QString>
#include <QStringList>

namespace RunStore
{
// The engine's exit code, written once it ended ("-1": it did not end by itself).
constexpr const char* ExitCodeName = ".exitcode";

// Makes a new, empty run folder below root; its path, or empty with *error.
QString make(const QString& root, QString* error);
// True for a name make() could have given.
bool isId(const QString& id);
QString idOf(const QString& folder);
// The ids of the run folders below root.
QStringList ids(const QString& root);
// The bytes of the files in the folder and below.
qint64 size(const QString& folder);
// When the folder or a file directly in it last changed, in ms since the epoch.
qint64 lastChange(const QString& folder);
// Adds a line to the end of a text file of the run (made when missing); the error,
// empty when added.
QString appendLine(const QString& path, const QString& line);
// Reads a file of the run whole, at most maxSize bytes; false with *problem as the
// opener gives it. What is held is the file's size, not the cap.
bool read(const QString& path, QByteArray* bytes, QString* problem, qint64 maxSize);
// The exit code kept in the folder; false when none is kept.
bool exitCode(const QString& folder, int* code);
QString keepExitCode(const QString& folder, int code);
} // namespace RunStore
