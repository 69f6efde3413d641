#pragma once
// Icons made when they are first drawn or asked for a pixmap, not when they are
// set: the icons of menus, tool bars and buttons not yet shown cost nothing at
// start-up.
#include <Zef/Export.h>

#include <QIcon>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QVector>

#include <functional>

namespace Zef
{
// The icon make gives, made once when first needed. sizes, when given, are its
// sizes (normal mode, off state) known before it is made; isNull, when given,
// tells whether it will be null without making it (else it is taken as not null).
ZEF_EXPORT QIcon lazyIcon(const std::function<QIcon()>& make, const QList<QSize>& sizes = {},
    const std::function<bool()>& isNull = {});

// The icon of picture files, each with the size it holds or an invalid size for a
// file of one picture; null, sizes and pixmaps as those of QIcon::addFile.
ZEF_EXPORT QIcon pictureFileIcon(const QVector<QPair<QString, QSize>>& files);
} // namespace Zef
