#pragma once
// The keyword of an output variable's quantity, from the node type letter of its node
// or terminal and its AC flag ("nodev", "nodev_ac", "dvar", ...); empty for other letters.
#include <QString>

inline QString outputVariableKeyword(const QString& letter, bool ac)
{
    if (letter == QLatin1String("e"))
        return ac ? QStringLiteral("nodev_ac") : QStringLiteral("nodev");
    if (letter == QLatin1String("d"))
        return QStringLiteral("dvar");
    if (letter == QLatin1String("t"))
        return QStringLiteral("tmpr");
    if (letter == QLatin1String("p"))
        return QStringLiteral("pwr");
    if (letter == QLatin1String("g"))
        return ac ? QStringLiteral("var_ac") : QStringLiteral("var");
    if (letter == QLatin1String("x"))
        return ac ? QStringLiteral("xvar_ac") : QStringLiteral("xvar");
    return QString();
}
