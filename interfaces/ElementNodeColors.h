#pragma once
// Terminal colours shared by every description. Set when the library is loaded (the
// dictionary's setNodeColor) and read at every nodeColor() call. The table lives in
// the shared library libtarvelnodecolours, which every plug-in of the application links
// (through tarvelinterfaces): one table per process, whichever plug-in sets or reads it.
#include <QtGlobal>

#if defined(TARVEL_NODECOLOURS_LIBRARY)
#define TARVEL_NODECOLOURS_EXPORT Q_DECL_EXPORT
#else
#define TARVEL_NODECOLOURS_EXPORT Q_DECL_IMPORT
#endif

#include <QColor>
#include <QString>

struct TARVEL_NODECOLOURS_EXPORT CElementNodeColors
{
    static QColor TemNodeColor;
    static QColor EleNodeColor;
    static QColor AnaNodeColor;
    static QColor DigNodeColor;
    static QColor GenNodeColor;
    static QColor PwrNodeColor;
    static QColor ExpNodeColor;
    static QColor DefNodeColor;

    // Stores a colour by node-type letter: "t", "e" (electrical and analog), "d", "g",
    // "p", "x"; any other text sets the default colour. Exact match.
    static void setColor(const QString& type, const QColor& color);
};

// Node-type letter of a terminal colour: the first equal table entry decides;
// "a" for a colour that is in no entry.
TARVEL_NODECOLOURS_EXPORT QString GetNodeType(const QColor& color);
