#pragma once
// Text rules of the solver input file shared by the assembly and the part writers.
#include <QString>
#include <QStringList>

namespace CircuitFileText
{
// The reason a name or value cannot stand in a "name=value" pair of the file ("a
// blank", "a line break", ...), or an empty text when it can. An empty text is fine.
QString tokenFault(const QString& text);

// True when the text holds a line break of any kind.
bool hasLineBreak(const QString& text);

// The text with every control character (line breaks included) made a blank, for
// comment lines.
QString commentText(const QString& text);

// The text for an error message: control characters shown as \n, \t or \xNN.
QString shown(const QString& text);

// A real number as the C library's "%g" in the C locale.
QString realText(double value);

// Indents the raw lines by their begin_/end_ nesting and breaks lines longer than 80
// characters into continuation lines; the lines are joined with "\n".
QString layOut(const QString& raw);

// Reads a model file that lies in one of the folders (after resolving links), up to
// its first NUL byte, as Latin-1. A relative path is taken from the first folder.
// False with a reason in error when the file is elsewhere, missing, unreadable or
// larger than maxModelFileSize.
bool readModelFile(const QString& path, const QStringList& folders, QString* text, QString* error);
constexpr qint64 maxModelFileSize = 16 * 1024 * 1024;
} // namespace CircuitFileText
