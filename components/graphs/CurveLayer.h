#pragma once
// The pixels one plot item drew, kept so that the next drawing in the same state copies
// them instead of drawing again: a replot with unchanged scales and canvas (a legend
// toggle, another curve added, a repaint) then costs one image copy. Kept only where a
// drawing on a layer gives the same pixels as one on the device: no transform, no
// antialiasing, an opaque pen, the source-over mode and full opacity. The layer is made
// on the second drawing in one state, so a zoom or pan step draws once, directly.
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QVector>

#include <functional>

class QPainter;

class CurveLayer
{
public:
    // Draws with `draw`, or copies the layer kept for the same painter state and
    // `itemState` (what else decides the item's pixels: scale maps, data, pen).
    void paint(QPainter* painter, const QByteArray& itemState, const std::function<void(QPainter*)>& draw);
    void clear();
    bool isKept() const { return !m_image.isNull(); }

private:
    static bool exact(const QPainter* painter);
    static QByteArray painterState(const QPainter* painter);
    // The parts of the layer that hold pixels: tiles, joined along each tile row.
    static QVector<QRect> heldParts(const QImage& image);

    QByteArray m_state; // of the last drawing
    QImage m_image;     // transparent but for the item's pixels; null until made
    QVector<QRect> m_parts; // what is copied of it
};
