#pragma once

#include <QColor>

// Colour of subcircuit items: symbol boxes and default pictures.
QColor subCircuitItemColor();
