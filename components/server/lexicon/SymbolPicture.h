#pragma once
// The picture of a symbol: its own picture, or for a symbol drawn from SVG only, the
// drawing in a transparent picture of its view box's size.
#include <QPixmap>

class ICircuitElementSymbol;

QPixmap symbolPicture(ICircuitElementSymbol* symbol);
