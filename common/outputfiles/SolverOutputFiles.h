#pragma once
// The output files a solver input text names; shared by the local run and the
// remote run, which checks the names a server sends against it.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace CircuitRunSupport
{
// The output files that the output blocks inside the solve blocks of a solver input
// text name, as "<dir>/<name>", in file order without repeats.
QStringList outputFiles(const QByteArray& inputText, const QString& dir);
} // namespace CircuitRunSupport
