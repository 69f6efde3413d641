#pragma once
// Where the solver engine is found (the user's fixed engine when it is an executable
// file, else the installation's own) and how its output reads. Shared by the desktop
// runner and the server.
#include <QByteArray>
#include <QString>

namespace SolverProgram
{
// $HOME/tarvel_fixed/exec/runtrvcpp_fixed
QString fixedPath();
// <root>/engine/runtrvcpp_fixed
QString shippedPath(const QString& root);
// The first of the two that is an executable file (absolute), else empty.
QString find(const QString& root);
// The engine's output as it means it: Latin-1 up to its first zero byte.
QString decodeOutput(const QByteArray& bytes);
} // namespace SolverProgram
