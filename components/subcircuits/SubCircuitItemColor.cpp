#include "SubCircuitItemColor.h"

QColor subCircuitItemColor()
{
    return QColor(Qt::cyan);
}
