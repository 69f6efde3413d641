/*
 * Takes the first three fields of Linux's /proc/loadavg, leaving out the rest.
 */
#include "BenchSupport.h"

#include <QFile>

namespace ZefTest
{
QByteArray loadAverage()
{
    QFile load("/proc/loadavg");
    return load.open(QIODevice::ReadOnly) ? load.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
}
} // namespace ZefTest
