#pragma once
// Rules shared by the solver run and the viewer.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <SolverOutputFiles.h>

class ICircuit;
class IProjectExt;

namespace CircuitRunSupport
{
// The message for more than one "ground" (checked first) or "e_ground" element among
// the circuit's own elements; empty when the circuit may be written.
QString groundError(ICircuit* circuit);
// The folders model files may be read from: the project's folder (when the project
// has a file) and the shipped model library.
QStringList modelFolders(IProjectExt* projectExt);
// The file name without its folder and without everything from its first dot.
QString projectBaseName(const QString& projectFile);
} // namespace CircuitRunSupport
