#pragma once
// A polyline drawn with a thin aliased pen onto an image, with the pixels the painter
// gives it, but without stroking its long vertical runs pixel by pixel: a dense curve's
// pixel columns. A vertical segment between whole pixels in a column of the clip, inside
// it or starting outside it, is cut a few pixels from each end (or from the clip's edge);
// the rows between are written straight into the image, and the pieces left are stroked
// as parts of one path. Cut there, the pieces give the same
// pixels as the whole line: each of their new ends adds at most a pixel of the rows
// written, and each old end joins the same segments as before.
#include <QPolygonF>
#include <QRgb>

class QPainter;

class ColumnRuns
{
public:
    // Whether draw() may write into the painter's device: a raster painter on an
    // image of 32-bit pixels, without transform, antialiasing or opacity, in the
    // source-over mode, with an opaque solid pen at most one pixel wide.
    static bool applies(const QPainter* painter);

    // Draws `line` as painter->drawPolyline(line) does (the painter must pass
    // applies()); returns the number of pixels written, not stroked. Stroked in
    // pieces a line costs more per point: with fewer rows to write than
    // `rowsPerPoint` per point of the pieces, the line is stroked whole.
    int draw(QPainter* painter, const QPolygonF& line, int rowsPerPoint = 8);

private:
    // The pixel value the painter writes for its pen on its device, found by drawing
    // one pixel, and what it was found for.
    QRgb penPixel(const QPainter* painter);
    quint64 m_pixelFor = 0;
    int m_pixelFormat = -1;
    QRgb m_pixel = 0;
};
