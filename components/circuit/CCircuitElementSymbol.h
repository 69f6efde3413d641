#pragma once
// Element symbols and the element symbol files they are read from.
#include <ICircuitElement.h>

#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QString>

class IXmlUtils;
class QSvgRenderer;

// A symbol handed out by a symbol loader; belongs to the caller (destroySelf()).
// It only watches its SVG renderer, which stays with the loader.
class CCircuitElementSymbol : virtual public ICircuitElementSymbol
{
public:
    CCircuitElementSymbol(const QPixmap& pixmap, const QPointF& hotspot, QSvgRenderer* renderer);
    ~CCircuitElementSymbol() override;

    // IQueryable
    bool queryInterface(const QString& name, void** out) override;
    bool destroySelf() override;

    // ICircuitElementSymbol
    QPixmap pixmap() override;
    QPointF hotspot() override;
    QSvgRenderer* svgRenderer() override;

private:
    QPixmap m_pixmap;
    QPointF m_hotspot;
    QPointer<QSvgRenderer> m_renderer;
};

// One ElementNode entry of a symbol file.
struct SSymbolFileTerminal
{
    QString name;
    QString color; // as written; the description's colour replaces it
    QPointF point;
};

// What a symbol file holds: an SVG drawing (renderer) or a picture, the hotspot and
// the terminals in file order.
struct SSymbolFileContent
{
    QPixmap pixmap;
    QPointF hotspot;
    QSvgRenderer* renderer = nullptr;
    QList<SSymbolFileTerminal> terminals;
};

namespace CircuitSymbolFiles
{
// "<dir>/<name>_symbol.xml"; empty when the name cannot name a file of that folder
// (empty, or holding "/", "\", a NUL character or "..").
QString symbolFilePath(const QString& dir, const QString& name);

// Reads the symbol file of an element type. On failure logs why, makes nothing and
// answers false. An SVG renderer made here has rendererParent as its QObject parent.
bool read(IXmlUtils* xmlUtils, const QString& dir, const QString& name, QObject* rendererParent,
          SSymbolFileContent& content);
} // namespace CircuitSymbolFiles
