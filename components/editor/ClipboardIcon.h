#pragma once
// The picture of a copied part of the canvas, drawn only when something shows it (the
// clipboard list), never on the copy itself: it shows that part as it is then, except
// where the items were cut, deleted or the drawing closed (drawn just before).
#include <QIcon>
#include <QRectF>

class QGraphicsScene;

namespace ClipboardIcon
{
// The scene inside rect, at most side pixels on its larger side, white behind.
QIcon of(QGraphicsScene* scene, const QRectF& rect, int side);
// Draws every picture not drawn yet while the canvas still shows what was copied:
// called before a cut or a Delete removes it and before the drawing closes.
void makePending();
} // namespace ClipboardIcon
