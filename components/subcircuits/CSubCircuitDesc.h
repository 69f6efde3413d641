#pragma once
// The element description of one subcircuit file (type 5): its names, exposed
// parameter and output-variable sets, ports, and its own symbol picture composed
// from the picture, size and alignment stored in the file.
#include <ICircuitElement.h>
#include <IElementDesc.h>
#include <ISubCircuitElementDesc.h>

#include <QImage>
#include <QRectF>

class CSubCircuitDescData;
class IXmlUtils;

class CSubCircuitDesc : virtual public IElementDesc,
                        virtual public IElementBasicParametersDesc,
                        virtual public IElementDescNodeInfo,
                        virtual public ISubCircuitElementDesc,
                        virtual public ICircuitElementSymbol
{
public:
    // logProblems: a reading that finds the file unusable logs one line with the reason.
    explicit CSubCircuitDesc(const QString& path = QString(), bool logProblems = true);
    ~CSubCircuitDesc() override;
    CSubCircuitDesc(const CSubCircuitDesc&) = delete;
    CSubCircuitDesc& operator=(const CSubCircuitDesc&) = delete;

    // Reads the file again, as it is now.
    void reload();
    // Why the file cannot be used (missing, not a regular file, empty, not a readable
    // subcircuit document, a picture of impossible size, a port at a position that is
    // not a finite number); empty when it can. Such a description has no ports,
    // parameters or picture, and its data store's "ToolTip" gives the reason. The file
    // is read (and a problem logged) at the first question, as for everything else.
    QString problem();
    // The internal elements an element of this description would be built with, at
    // every level of nesting together, counted from the documents before anything is
    // built (each description once, so a deep file costs no more than its text). A
    // nested type that would hold itself counts as one element. Saturates at 10^15.
    qint64 internalElementCount();
    // Reads a port's coordinate attribute: false when it is there and is not a finite
    // number (a missing one reads 0).
    static bool finiteCoordinate(const QDomElement& node, const QString& name, double* value = nullptr);

    // Largest subcircuit file read, in bytes.
    static const qint64 MaxFileSize;
    // Largest side of a stored picture, in pixels; a larger one gives no picture.
    static const int MaxPixmapSide;
    // Symbol sides in grid units are kept within 1 .. MaxGridSide.
    static const int MaxGridSide;
    // The composed symbol picture: the drawn box inside a blank margin of this many
    // pixels on each side (the canvas leaves the margin out).
    static const int PictureMargin;
    // That box around the picture's centre (the symbol designer's box); null when the
    // file cannot be used.
    QRectF drawnBox();

    // The symbol stored under a subcircuit document's root element: the picture of
    // "Pixmap" (null when missing, without a positive side, with a side above
    // MaxPixmapSide or without the XML utilities), the size of "Dimensions" in grid
    // units (5 when missing, each within 1 .. MaxGridSide) and whether "Alignment"
    // asks for the picture centred rather than fitted.
    struct StoredSymbol
    {
        QImage picture;
        QSize gridSize;
        bool centred = false;
    };
    static StoredSymbol storedSymbol(const QDomElement& root, IXmlUtils* xml);

    // IQueryable
    bool queryInterface(const QString& name, void** out) override;
    bool destroySelf() override;

    // IElementDesc
    QString name() override;
    QString completeName() override;
    int type() override;
    Zef::DataStore dataStore() override;

    // ISubCircuitElementDesc
    QString xmlFileName() override;
    QDomDocument xmlDocument() override;

    // IElementBasicParametersDesc
    Zef::DataStore stparams() override;
    Zef::DataStore iparams() override;
    Zef::DataStore rparams() override;
    Zef::DataStore igparams() override;
    Zef::DataStore sparams() override;
    Zef::DataStore outputVariables() override;
    Zef::DataStore outputVariables_AC() override;

    // IElementDescNodeInfo: every port in document order; its "ElementNodeType"
    // and its "Color".
    QStringList requiredNodeNames() override;
    QString nodeType(const QString& nodeName) override;
    QColor nodeColor(const QString& nodeName) override;

    // ISubCircuitElementDesc: ports of types "e" and "a"; "d"; "t"; "p"; "g".
    QStringList mainNodesAnalog() override;
    QStringList mainNodesDigital() override;
    QStringList mainTemperatureNodes() override;
    QStringList mainPowerNodes() override;
    QStringList mainVariables() override;

    // ICircuitElementSymbol
    QPixmap pixmap() override;
    QPointF hotspot() override;
    QSvgRenderer* svgRenderer() override;

private:
    CSubCircuitDescData* data();
    CSubCircuitDescData* d;
};
