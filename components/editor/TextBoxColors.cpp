/*
 * Keeps one process-wide colour table and answers lookups from it afresh, so a setTable call
 * replaces every option at once.
 */
#include "TextBoxColors.h"

namespace
{
QVariantMap& storedTable()
{
    static QVariantMap t;
    return t;
}
} // namespace

namespace TextBoxColors
{
QVariantMap table() { return storedTable(); }
void setTable(const QVariantMap& t) { storedTable() = t; }

QVariantMap options(const QString& kind) { return storedTable().value(kind).toMap(); }

QColor defaultColor(const QString& kind)
{
    const QVariantMap m = options(kind);
    // An invalid QColor comes back both when "Default" is missing and when its value is not a
    // colour Qt knows.
    return m.contains(QStringLiteral("Default")) ? QColor(m.value(QStringLiteral("Default")).toString()) : QColor();
}

QColor propertyTextColor()
{
    const QVariant v = storedTable().value(QStringLiteral("PropertyTextColor"));
    return v.isValid() ? QColor(v.toString()) : QColor();
}
} // namespace TextBoxColors
