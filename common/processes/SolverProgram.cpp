/*
 * Tries the two engine paths in order and turns the engine's printed bytes into text.
 */
#include "SolverProgram.h"

#include <QDir>
#include <QFileInfo>

namespace SolverProgram
{
QString fixedPath() { return QDir::homePath() + QStringLiteral("/tarvel_fixed/exec/runtrvcpp_fixed"); }

QString shippedPath(const QString& root) { return root + QStringLiteral("/engine/runtrvcpp_fixed"); }

QString find(const QString& root)
{
    for (const QString& program : {fixedPath(), shippedPath(root)}) {
        const QFileInfo info(program);
        // A directory can carry the execute bit too, so isFile() is needed to pass over one.
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return QString();
}

QString decodeOutput(const QByteArray& bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero));
}
} // namespace SolverProgram
