#pragma once
// Writes a picture as a one-page PostScript file: the image, scaled into a
// rectangle of the page, compressed and ASCII85-encoded.
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace PostScriptWriter
{
// The document's text. The page in points (1/72 inch); target is where the image
// goes on the page, in points from the page's top left corner.
QByteArray document(const QImage& image, const QSizeF& pageSize, const QRectF& target);
// ASCII85 encoding as PostScript reads it (ends with "~>").
QByteArray ascii85(const QByteArray& bytes);
}
