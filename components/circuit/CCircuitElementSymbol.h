#pragma once
// Element symbols and the element symbol files they are read from.
#include <ICircuitElement.h>

#include <QHash>
#include <QSet>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QSharedPointer>
#include <QString>

class IXmlUtils;
class QSvgRenderer;

// A symbol handed out by a symbol loader; belongs to the caller (destroySelf()).
// Its SVG renderer is shared with the elements of its type.
class CCircuitElementSymbol : virtual public ICircuitElementSymbol
{
public:
    CCircuitElementSymbol(const QPixmap& pixmap, const QPointF& hotspot, const QSharedPointer<QSvgRenderer>& renderer);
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
    QSharedPointer<QSvgRenderer> m_renderer;
};

// One ElementNode entry of a symbol file.
struct SSymbolFileTerminal
{
    QString name;
    QString color; // as written; the description's colour replaces it
    QPointF point;
};

// What a symbol file holds: an SVG drawing (renderer) or a picture, the hotspot and
// the terminals in file order. Copies share the renderer.
struct SSymbolFileContent
{
    QPixmap pixmap;
    QPointF hotspot;
    QSharedPointer<QSvgRenderer> renderer;
    QList<SSymbolFileTerminal> terminals;
};

namespace CircuitSymbolFiles
{
// "<dir>/<name>_symbol.xml"; empty when the name cannot name a file of that folder
// (empty, or holding "/", "\", a NUL character or "..").
QString symbolFilePath(const QString& dir, const QString& name);

// Reads the symbol file of an element type. On failure logs why, makes nothing and
// answers false. The SVG renderer made here has no QObject parent.
bool read(IXmlUtils* xmlUtils, const QString& dir, const QString& name, SSymbolFileContent& content);
} // namespace CircuitSymbolFiles

// Symbol files read once and shared by every element of a type. A file is read again
// when its size, modification or change time, or inode differ from those it was read
// with; a file that cannot be read is not kept (it is tried, and told, again).
class CSymbolFileCache
{
public:
    bool read(IXmlUtils* xmlUtils, const QString& dir, const QString& name, SSymbolFileContent& content);
    // While held, a file checked once is taken as it was then, without looking at it
    // again, until the hold ends: one check per file for a paste or load of many elements.
    void hold(bool on);

private:
    struct Stamp
    {
        qint64 size = -1, modified = 0, changed = 0;
        quint64 inode = 0, device = 0;
        bool operator==(const Stamp& o) const
        {
            return size == o.size && modified == o.modified && changed == o.changed && inode == o.inode &&
                   device == o.device;
        }
    };
    struct Entry
    {
        Stamp stamp;
        SSymbolFileContent content;
    };
    QHash<QString, Entry> m_entries; // by file path
    bool m_held = false;
    QSet<QString> m_checked; // paths checked while held
};
