#pragma once
// A name (a file name, say) shown in a menu entry as it is: "&" would otherwise mark
// the next letter as the entry's shortcut and vanish.
#include <QString>

namespace MenuText
{
inline QString shown(QString name)
{
    return name.replace(QLatin1Char('&'), QLatin1String("&&"));
}
} // namespace MenuText
