/*
 * Holds the node colours in static members, so a change reaches every later reader. setColor picks
 * the member by type letter. GetNodeType goes back from a colour to a letter by comparing with the
 * current members, so a colour taken before a change may no longer find its type.
 */
#include <ElementNodeColors.h>

QColor CElementNodeColors::TemNodeColor = QColor(Qt::red);
QColor CElementNodeColors::EleNodeColor = QColor(Qt::blue);
QColor CElementNodeColors::AnaNodeColor = QColor(Qt::blue);
QColor CElementNodeColors::DigNodeColor = QColor(12, 180, 152);
QColor CElementNodeColors::GenNodeColor = QColor(Qt::darkYellow);
QColor CElementNodeColors::PwrNodeColor = QColor(Qt::darkRed);
QColor CElementNodeColors::ExpNodeColor = QColor(Qt::gray);
QColor CElementNodeColors::DefNodeColor = QColor(Qt::black);

void CElementNodeColors::setColor(const QString& type, const QColor& color)
{
    if (type == QLatin1String("t"))
        TemNodeColor = color;
    else if (type == QLatin1String("e")) {
        EleNodeColor = color;
        AnaNodeColor = color;
    } else if (type == QLatin1String("d"))
        DigNodeColor = color;
    else if (type == QLatin1String("g"))
        GenNodeColor = color;
    else if (type == QLatin1String("p"))
        PwrNodeColor = color;
    else if (type == QLatin1String("x"))
        ExpNodeColor = color;
    else
        DefNodeColor = color;
}

QString GetNodeType(const QColor& color)
{
    using C = CElementNodeColors;
    // Where two types share a colour the first test that matches decides: with "t" and "d" set
    // alike the answer is "t".
    if (color == C::TemNodeColor)
        return QStringLiteral("t");
    if (color == C::EleNodeColor)
        return QStringLiteral("e");
    if (color == C::DigNodeColor)
        return QStringLiteral("d");
    if (color == C::GenNodeColor)
        return QStringLiteral("g");
    if (color == C::PwrNodeColor)
        return QStringLiteral("p");
    if (color == C::AnaNodeColor)
        return QStringLiteral("e");
    if (color == C::ExpNodeColor)
        return QStringLiteral("x");
    // A default colour that matched nothing above ends here too, and setColor takes "a" back to
    // that default.
    return QStringLiteral("a");
}
