#pragma once
// Wires far out, where a pen is a pixel or less across: each straight run fills the
// whole pixels it covers across one pixel, in the wire's colour made fainter by the pen's
// width on the device. The view draws the runs of every such net in one pass under the
// items (CCircuitEditor::drawBackground), in the nets' stacking order (a net whose runs
// it cannot fill so, such as a slanted wire, draws itself into the pass's picture in its
// turn), and the nets skip their own drawing in that frame: the picture is the one the
// nets draw themselves, pixel for pixel.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QVector>

class CanvasLayers;
class QLineF;
class QPoint;
class QPainter;
class QRectF;
class QTransform;

namespace CanvasFarWires
{
// Whether a pen this wide is drawn far out with the painter's transform.
bool isFarOut(const QTransform& wt, int width);
// The colour a run fills far out.
QColor runColor(const QColor& color, int width, const QTransform& wt);
// A run's rectangle (scene coordinates) far out, where a device pixel is hx by hy.
QRectF runRect(const QLineF& run, double hx, double hy);
// The device rectangles of the runs (scene lines) that meet the exposed area (scene
// coordinates; an empty one takes all): the pixels the raster engine fills for each
// run's rectangle.
void appendRunRects(
    const QVector<QLineF>& runs, const QTransform& wt, const QRectF& exposed, QVector<QRect>* rects);
// An opaque picture of part of the device into which rectangles are blended in turn, as
// the raster engine blends a solid colour over: rectangles of one colour in a row are
// counted per pixel first (a pixel blended k times in one colour comes out the same
// whatever lies between), so that the runs along a large net's rail cost little.
class Picture
{
public:
    Picture(const QRect& device, const QColor& background);
    void blend(const QVector<QRect>& rects, const QColor& color);
    // The picture with everything blended so far, to draw on or into.
    QImage& image();
    QPoint origin() const { return m_device.topLeft(); }

private:
    void settle();
    void blendEach(const QVector<QRect>& rects, QRgb source);
    QRect m_device;
    QImage m_image;
    QRgb m_source = 0; // the colour of the rectangles counted, premultiplied
    QVector<QRect> m_pending; // counted when many
    QVector<int> m_counts; // (width + 1) x (height + 1) corner marks
    QRect m_reach; // what the counted rectangles cover, in the picture
    qint64 m_area = 0;
};

// Far out, the runs of every net of the layers that meets the exposed area (scene
// coordinates), in the nets' stacking order, into a picture of that part of the view over
// the background, drawn with the painter: the nets skip their own drawing in this frame
// (setDrawnOn). Nothing where the painter's transform or state does not suit.
void drawNets(const CanvasLayers* layers, QPainter* painter, const QRectF& rect, const QColor& background);

// The painter of the frame whose far wires the view drew; set by the view for the frame.
void setDrawnOn(const QPainter* painter);
bool drawnOn(const QPainter* painter);
// The frames whose far wires the view drew so far.
int framesDrawn();
// Whether the view draws them (true); off, the nets draw themselves, for comparing pictures.
void setDrawnByView(bool on);
bool isDrawnByView();
} // namespace CanvasFarWires
