#include "LazyIconStyle.h"

#include <Zef/LazyIcon.h>

#include <QGuiApplication>
#include <QPointer>
#include <QStyleOption>

LazyIconStyle::LazyIconStyle(QStyle* style)
    : QProxyStyle(style)
{
    // Known by the name of the style it shows.
    setObjectName(style->objectName());
}

QIcon LazyIconStyle::standardIcon(
    StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    Q_UNUSED(widget)
    // The standard icons differ by kind and layout direction only; measuring a dock
    // widget's buttons asks for them on every layout.
    const bool rtl = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
    const int key = int(icon) * 2 + (rtl ? 1 : 0);
    auto known = m_icons.constFind(key);
    if (known != m_icons.constEnd())
        return known.value();
    QPointer<QStyle> base(baseStyle());
    const QIcon lazy = Zef::lazyIcon([base, icon, rtl]() {
        QStyleOption direction;
        direction.direction = rtl ? Qt::RightToLeft : Qt::LeftToRight;
        return base ? base->standardIcon(icon, &direction) : QIcon();
    });
    m_icons.insert(key, lazy);
    return lazy;
}
