#pragma once
// The rules for values typed into the property editor that elements and subcircuit
// elements share: no white space inside a value, and no blank node name.
#include <Zef/Prompts.h>

#include <QApplication>
#include <QString>

// White space (tab, line feed, vertical tab, form feed, carriage return or space) is
// left inside the value once both its ends are trimmed; blanks at the ends alone are
// accepted and kept.
inline bool hasInnerWhiteSpace(const QString& value)
{
    for (const QChar c : value.trimmed())
        if (c == QLatin1Char(' ') || (c.unicode() >= 0x09 && c.unicode() <= 0x0d))
            return true;
    return false;
}

// Terminals without a name would all share the empty one.
inline bool isBlankNodeName(const QString& name) { return name.trimmed().isEmpty(); }

// The box shown when an editor closes on a value with inner white space.
inline void tellInnerWhiteSpace(const QString& property, const QString& owner, const QString& value)
{
    Zef::Prompts::information(QApplication::activeWindow(), QStringLiteral("Invalid Property Value"),
                              QStringLiteral("Property \"%1\" of \"%2\" cannot have a value with spaces in it. "
                                             "Hence \"%3\" is not a valid value.\n\nPlease specify a valid value.")
                                  .arg(property, owner, value));
}

// The box shown when an editor closes on a blank node name that was refused.
inline void tellBlankNodeName(const QString& property, const QString& owner, const QString& kept)
{
    Zef::Prompts::information(QApplication::activeWindow(), QStringLiteral("Invalid Property Value"),
                              QStringLiteral("Property \"%1\" of \"%2\" cannot be empty: a node needs a name. "
                                             "It keeps \"%3\".")
                                  .arg(property, owner, kept));
}
