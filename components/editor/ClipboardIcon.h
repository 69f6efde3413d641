#pragma once
// The picture of a copied part of the canvas, drawn only when something shows it (the
// clipboard list) or before the canvas changes, never on the copy itself.
#include <QIcon>
#include <QRectF>

class QGraphicsScene;

namespace ClipboardIcon
{
// The scene inside rect, at most side pixels on its larger side, white behind.
QIcon of(QGraphicsScene* scene, const QRectF& rect, int side);
// Draws every picture not drawn yet while the canvas still shows what was copied:
// called before the canvas changes.
void makePending();
} // namespace ClipboardIcon
