#pragma once
// Terminal colours shared by every description. Set when the library is loaded (the
// dictionary's setNodeColor) and read at every nodeColor() call. The table lives in
// libZef2, which the program and every plug-in link: one table per process, whichever
// plug-in sets or reads it.
#include <Zef/Export.h>

#include <QColor>
#include <QString>

struct ZEF_EXPORT CElementNodeColors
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
ZEF_EXPORT QString GetNodeType(const QColor& color);
