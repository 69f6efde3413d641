/*
 * Prefers the symbol's own pixmap and renders its SVG only without one.
 */
#include "SymbolPicture.h"

#include <ICircuitElement.h>
#include <SymbolPainting.h>

QPixmap symbolPicture(ICircuitElementSymbol* symbol)
{
    if (!symbol)
        return QPixmap();
    const QPixmap own = symbol->pixmap();
    return own.isNull() ? SymbolPainting::svgSymbolPicture(symbol->svgRenderer(), 0) : own;
}
