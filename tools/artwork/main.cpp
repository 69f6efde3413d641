// Draws the program's pictures (splash, icon, logo and the 32 x 32 tool icons)
// into a folder, and the editor's, the solver runner's and the subcircuit plug-in's own
// pictures into further ones:
// tarvel_artwork <output folder> [<editor> [<solver> [<subcircuit picture folder>]]].
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <cstdio>
#include <functional>

namespace
{
// One palette shared by the drawing functions below, so changing a value here recolours pictures
// in several of the output folders.
const QColor kDeep(0x12, 0x2b, 0x45);
const QColor kSea(0x2a, 0x6f, 0x97);
const QColor kAmber(0xf4, 0xa2, 0x61);
const QColor kMint(0x8e, 0xe3, 0xc8);

// Folder that save() writes into. main() sets it before the first picture; the editor, solver and
// subcircuit makers swap in their own folder and put the old one back before they return.
QString g_out;
// Only ever goes from true to false: one failed write marks the whole run as failed, and main()
// turns it into the exit code.
bool g_ok = true;

// Writes one PNG into the current g_out. A failure is reported and remembered instead of ending
// the run, so the remaining pictures are still attempted. The folder must exist by now, since
// saving an image does not create directories.
void save(const QImage& image, const char* name)
{
    const QString path = g_out + QLatin1Char('/') + QLatin1String(name);
    // The format is passed explicitly, so the file is PNG whatever extension the name carries.
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        g_ok = false;
    }
}

// Gives a fully transparent image to paint on.
QImage canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; without this fill, the areas that no drawing
    // touches would show garbage.
    image.fill(Qt::transparent);
    return image;
}

// A damped sine through the rectangle, the system's signature curve.
QPainterPath wave(const QRectF& r, double periods, double damping)
{
    // The curve is a polyline of 401 points, t running from 0 to 1 inclusive. With 2.5 periods
    // that makes 160 segments per period, with 5 periods 80, which is enough to look smooth at the
    // sizes used here.
    QPainterPath path;
    const int steps = 400;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        // The factor starts at 1 and decays to exp(-damping) at the right edge: damping 1.6 leaves
        // about 0.20 of the amplitude, 0.4 about 0.67. The sine is 0 at t = 0, so the curve starts
        // on the rectangle's centre line.
        const double y = std::exp(-damping * t) * std::sin(t * periods * 2 * M_PI);
        // Image y grows downwards, so y is subtracted to make positive values rise. As |y| is at
        // most 1, the points stay inside r, though the pen's width can reach past it.
        const QPointF p(r.left() + t * r.width(), r.center().y() - y * r.height() / 2);
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    return path;
}

// A resistor zigzag from a to b (horizontal).
void resistor(QPainter& p, QPointF a, QPointF b, double amp)
{
    // Straight leads take the first and last fifth of the length, and the teeth fill the 60 %
    // between. The path is drawn with the painter's current brush, so callers need Qt::NoBrush set
    // or the teeth would be filled in.
    QPainterPath path(a);
    const double len = b.x() - a.x();
    path.lineTo(a.x() + len * 0.2, a.y());
    const int teeth = 6;
    for (int i = 0; i < teeth; ++i) {
        // The half step centres each tooth in its sixth of the middle part: the tips fall at 0.25,
        // 0.35, 0.45, 0.55, 0.65 and 0.75 of the length.
        const double x = a.x() + len * (0.2 + 0.6 * (i + 0.5) / teeth);
        // Even teeth point up (smaller y), odd ones down, so the zigzag starts upwards and ends
        // downwards.
        path.lineTo(x, a.y() + (i % 2 ? amp : -amp));
    }
    path.lineTo(a.x() + len * 0.8, a.y());
    path.lineTo(b);
    p.drawPath(path);
}

// A filled dot in the colour of the current pen, so callers choose the colour with setPen(). The
// outline is stroked as well, which makes the dot half a pen width larger than r.
void node(QPainter& p, QPointF c, double r)
{
    // Save and restore keep the solid brush from leaking out; otherwise the next open path, such
    // as the response curve in drawIcon(), would be filled.
    p.save();
    p.setBrush(p.pen().color());
    p.drawEllipse(c, r, r);
    p.restore();
}

// The application icon: a rounded tile with a circuit and its response.
void drawIcon(QPainter& p, double s)
{
    p.setRenderHint(QPainter::Antialiasing);
    // A margin of 4 % on each side, about 43 pixels at s = 1067.
    const QRectF tile(s * 0.04, s * 0.04, s * 0.92, s * 0.92);
    QLinearGradient bg(tile.topLeft(), tile.bottomRight());
    bg.setColorAt(0, kSea);
    bg.setColorAt(1, kDeep);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(tile, s * 0.18, s * 0.18);

    QPen trace(QColor(255, 255, 255, 230), s * 0.035, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(trace);
    // The tile's gradient brush must go before the circuit is drawn, or it would fill the
    // resistor's zigzag and the response curve.
    p.setBrush(Qt::NoBrush);
    // Upper rail with a resistor, a capacitor down to the lower rail.
    const double top = s * 0.30, bottom = s * 0.50, left = s * 0.18, right = s * 0.82;
    // The resistor ends at 0.58 and a plain wire carries the rail on to the right. The capacitor
    // hangs at x = 0.70, its plates at 0.37 and 0.43 with nothing drawn between them.
    resistor(p, QPointF(left, top), QPointF(s * 0.58, top), s * 0.05);
    p.drawLine(QPointF(s * 0.58, top), QPointF(right, top));
    p.drawLine(QPointF(s * 0.70, top), QPointF(s * 0.70, s * 0.37));
    p.drawLine(QPointF(s * 0.63, s * 0.37), QPointF(s * 0.77, s * 0.37));
    p.drawLine(QPointF(s * 0.63, s * 0.43), QPointF(s * 0.77, s * 0.43));
    p.drawLine(QPointF(s * 0.70, s * 0.43), QPointF(s * 0.70, bottom));
    p.drawLine(QPointF(left, bottom), QPointF(right, bottom));
    node(p, QPointF(left, top), s * 0.03);
    node(p, QPointF(left, bottom), s * 0.03);
    node(p, QPointF(s * 0.70, top), s * 0.025);
    node(p, QPointF(s * 0.70, bottom), s * 0.025);

    // The response curve below.
    p.setPen(QPen(kAmber, s * 0.04, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The box spans 0.58 to 0.84 of the side, below the lower rail at 0.50 and inside the tile's
    // bottom edge at 0.96.
    p.drawPath(wave(QRectF(left, s * 0.58, right - left, s * 0.26), 2.5, 1.6));
}

// Paints back to front: background, grid, curves, then icon and text. The curves and grid scale
// with w and h, while the icon and text sit at fixed pixel positions, so a different splash size
// needs those checked.
void drawSplash(QPainter& p, int w, int h)
{
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, w, h);
    bg.setColorAt(0, kDeep);
    bg.setColorAt(1, QColor(0x07, 0x16, 0x26));
    // Has to cover the whole image, because main() passes one whose pixels have not been
    // initialised.
    p.fillRect(0, 0, w, h, bg);

    // Schematic paper.
    p.setPen(QPen(QColor(255, 255, 255, 18), 1));
    // At 990 x 536 this gives 45 vertical lines (x = 0 to 968) and the loop below 25 horizontal
    // ones (y = 0 to 528).
    for (int x = 0; x < w; x += 22)
        p.drawLine(x, 0, x, h);
    for (int y = 0; y < h; y += 22)
        p.drawLine(0, y, w, y);

    // Curves of a run.
    p.setPen(QPen(QColor(kSea.red(), kSea.green(), kSea.blue(), 160), 3));
    // The three boxes overlap on purpose of their ranges, so drawing order decides what is on top:
    // the amber curve comes last and is the only opaque one. No brush has been set yet, so the
    // curves stay lines.
    p.drawPath(wave(QRectF(0, h * 0.55, w, h * 0.35), 5, 0.4));
    p.setPen(QPen(QColor(kMint.red(), kMint.green(), kMint.blue(), 170), 3));
    p.drawPath(wave(QRectF(0, h * 0.60, w, h * 0.25), 3.5, 1.2));
    p.setPen(QPen(kAmber, 4));
    p.drawPath(wave(QRectF(0, h * 0.62, w, h * 0.30), 2.2, 2.2));

    // Icon, name, version.
    p.save();
    // The icon covers x = 60 to 260 here, and the text starts at 290. The restore below also
    // undoes the pen and brush that drawIcon() sets.
    p.translate(60, 60);
    drawIcon(p, 200);
    p.restore();
    QFont title(QStringLiteral("DejaVu Sans"));
    // Sizes are given in pixels, not points, so the text keeps its proportion to the picture
    // whatever the screen resolution.
    title.setPixelSize(84);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    // The text box starts at 290 and is w - 320 wide, which leaves 30 pixels free on the right:
    // 290 + 670 = 960 of 990.
    p.drawText(QRectF(290, 70, w - 320, 110), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TarvelGUI"));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(30);
    p.setFont(sub);
    p.setPen(kMint);
    p.drawText(QRectF(294, 180, w - 320, 40), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Circuit simulation environment"));
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(22);
    p.setFont(small);
    p.setPen(QColor(255, 255, 255, 190));
    p.drawText(QRectF(294, 225, w - 320, 34), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Version 3.0  \u00b7  Kestrin"));
}

// Lays out a square icon on the left and two lines of text beside it. The horizontal positions
// derive from h, the text's vertical ones are fixed for a height of 80.
void drawLogo(QPainter& p, int w, int h)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.save();
    p.translate(4, 4);
    // Four pixels of margin on each side: 72 pixels of icon for h = 80.
    drawIcon(p, h - 8);
    p.restore();
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(40);
    title.setBold(true);
    p.setFont(title);
    p.setPen(kDeep);
    // For 400 x 80 the box runs from x = 86 to 398, just clear of the icon's square, which ends at
    // 76.
    p.drawText(QRectF(h + 6, 2, w - h - 8, 48), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TarvelGUI"));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(15);
    p.setFont(sub);
    p.setPen(kSea);
    p.drawText(QRectF(h + 8, 48, w - h - 8, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("circuit simulation \u00b7 3.0"));
}

// Tool icons on a 32 x 32 grid.
QPen iconPen(const QColor& c = kDeep, double width = 2.4)
{
    // Round caps reach half the width beyond a line's end points, so strokes near the edge of the
    // 32 x 32 grid must leave that room.
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The common base of the zoom and find icons, which draw their own sign over the glass, centred on
// (13, 13).
void magnifier(QPainter& p)
{
    p.setPen(iconPen(kDeep, 3.2));
    // The handle is drawn first so that the glass and its rim cover its inner end: that end lies
    // about 9.2 from the centre, and the rim reaches 10.2.
    p.drawLine(QPointF(19.5, 19.5), QPointF(28, 28));
    // The gradient's centre is shifted up and left of the glass's centre, which puts the highlight
    // off to one side.
    QRadialGradient glass(QPointF(11, 11), 10);
    glass.setColorAt(0, Qt::white);
    glass.setColorAt(1, QColor(0xcf, 0xe6, 0xf3));
    p.setBrush(glass);
    p.setPen(iconPen(kSea, 2.4));
    p.drawEllipse(QPointF(13, 13), 9, 9);
    // Leaves no brush behind, which the find icon relies on when it draws an open resistor over
    // the glass.
    p.setBrush(Qt::NoBrush);
}

// An amber folder with its tab in the top left corner of r.
void drawFolder(QPainter& p, const QRectF& r)
{
    QPainterPath folder;
    // The tab is 3 units high: flat for 9 units, then sloping down over the next 2 to the body's
    // top edge.
    folder.moveTo(r.left(), r.top() + 3);
    folder.lineTo(r.topLeft());
    folder.lineTo(r.left() + 9, r.top());
    folder.lineTo(r.left() + 11, r.top() + 3);
    folder.lineTo(r.right(), r.top() + 3);
    folder.lineTo(r.bottomRight());
    folder.lineTo(r.bottomLeft());
    folder.closeSubpath();
    // Gradient coordinates are absolute, not relative to the shape, so they are taken from r.
    // Equal x values make it purely vertical.
    QLinearGradient g(0, r.top(), 0, r.bottom());
    g.setColorAt(0, kAmber.lighter(120));
    g.setColorAt(1, kAmber.darker(115));
    p.setBrush(g);
    p.setPen(iconPen(kAmber.darker(170), 1.5));
    p.drawPath(folder);
}

// Runs one drawing function on a fresh 32 x 32 image. Each call starts with a new painter, so pen,
// brush or font settings cannot carry over from one icon to the next.
QImage icon(const std::function<void(QPainter&)>& draw)
{
    QImage image = canvas(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return image;
}

// Writes into whatever folder g_out names when it is called; unlike the other makers it does not
// switch folders.
void makeToolIcons()
{
    save(icon([](QPainter& p) {
             magnifier(p);
             p.setPen(iconPen());
             p.drawLine(QPointF(9, 13), QPointF(17, 13));
             p.drawLine(QPointF(13, 9), QPointF(13, 17));
         }),
         "zoomin.png");
    save(icon([](QPainter& p) {
             magnifier(p);
             p.setPen(iconPen());
             p.drawLine(QPointF(9, 13), QPointF(17, 13));
         }),
         "zoomout.png");
    save(icon([](QPainter& p) {
             magnifier(p);
             QFont f(QStringLiteral("DejaVu Sans"));
             f.setPixelSize(9);
             f.setBold(true);
             p.setFont(f);
             p.setPen(kDeep);
             // The box spans 4 to 22 both ways, so centred text lands on the middle of the glass
             // at (13, 13).
             p.drawText(QRectF(4, 4, 18, 18), Qt::AlignCenter, QStringLiteral("1:1"));
         }),
         "zoomone.png");
    save(icon([](QPainter& p) {
             magnifier(p);
             p.setPen(iconPen(kDeep, 1.8));
             // Four corner brackets of a 9 x 9 square centred on the glass. Each has two arms of 3
             // units that run inwards from the corner.
             const QRectF r(8.5, 8.5, 9, 9);
             p.drawLine(r.topLeft(), r.topLeft() + QPointF(3, 0));
             p.drawLine(r.topLeft(), r.topLeft() + QPointF(0, 3));
             p.drawLine(r.bottomRight(), r.bottomRight() - QPointF(3, 0));
             p.drawLine(r.bottomRight(), r.bottomRight() - QPointF(0, 3));
             p.drawLine(r.topRight(), r.topRight() - QPointF(3, 0));
             p.drawLine(r.topRight(), r.topRight() + QPointF(0, 3));
             p.drawLine(r.bottomLeft(), r.bottomLeft() + QPointF(3, 0));
             p.drawLine(r.bottomLeft(), r.bottomLeft() - QPointF(0, 3));
         }),
         "zoomfit.png");
    save(icon([](QPainter& p) {
             magnifier(p);
             p.setPen(iconPen(kAmber, 2.2));
             p.drawLine(QPointF(10, 16), QPointF(16, 10));
             p.drawLine(QPointF(16, 10), QPointF(12.5, 10));
             p.drawLine(QPointF(16, 10), QPointF(16, 13.5));
             p.drawLine(QPointF(10, 16), QPointF(13.5, 16));
             p.drawLine(QPointF(10, 16), QPointF(10, 12.5));
         }),
         "zoomtools.png");
    save(icon([](QPainter& p) {
             p.setPen(iconPen(kSea, 2));
             p.drawEllipse(QPointF(16, 16), 10, 10);
             p.setPen(iconPen(kDeep, 2));
             // Each hair starts 2 units from the icon's edge and stops 6 units from the centre,
             // crossing the ring at radius 10 and leaving room for the dot.
             p.drawLine(QPointF(16, 2), QPointF(16, 10));
             p.drawLine(QPointF(16, 22), QPointF(16, 30));
             p.drawLine(QPointF(2, 16), QPointF(10, 16));
             p.drawLine(QPointF(22, 16), QPointF(30, 16));
             p.setPen(Qt::NoPen);
             p.setBrush(kAmber);
             p.drawEllipse(QPointF(16, 16), 3.5, 3.5);
         }),
         "bringtocenter.png");
    save(icon([](QPainter& p) {
             drawFolder(p, QRectF(3, 6, 26, 20));
             p.setPen(iconPen(QColor(255, 255, 255, 200), 1.5));
             p.drawLine(QPointF(5, 12), QPointF(27, 12));
         }),
         "filesystem.png");
    save(icon([](QPainter& p) {
             QLinearGradient g(0, 8, 0, 27);
             g.setColorAt(0, kSea.lighter(130));
             g.setColorAt(1, kDeep);
             p.setBrush(g);
             p.setPen(iconPen(kDeep, 1.5));
             p.drawRoundedRect(QRectF(3, 9, 26, 18), 3, 3);
             p.drawRect(QRectF(11, 5, 10, 4));
             // The gradient has served the body and the hump by now; the brush changes for the
             // lens, while the dark pen stays to outline it.
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(16, 18), 6, 6);
             p.setBrush(kSea);
             p.setPen(Qt::NoPen);
             p.drawEllipse(QPointF(16, 18), 3.5, 3.5);
             p.setBrush(kAmber);
             p.drawEllipse(QPointF(25, 12.5), 1.6, 1.6);
         }),
         "captureSnapshot.png");
}

// A sheet of paper with a folded corner.
QPainterPath sheet(const QRectF& r, double fold)
{
    // Only the outline with the corner cut off; drawSheet() adds the lines of the fold itself.
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    return path;
}

void drawSheet(QPainter& p, const QRectF& r)
{
    p.setBrush(Qt::white);
    p.setPen(iconPen(kDeep, 1.6));
    p.drawPath(sheet(r, 6));
    // These two lines close the fold, so their 6 has to match the fold passed to sheet() above.
    p.drawLine(QPointF(r.right() - 6, r.top()), QPointF(r.right() - 6, r.top() + 6));
    p.drawLine(QPointF(r.right() - 6, r.top() + 6), QPointF(r.right(), r.top() + 6));
}

void plus(QPainter& p, QPointF c, double r)
{
    // The strokes are 3 wide, so the sign reaches r + 1.5 from c: at (25, 25) with r = 5 it ends
    // at 31.5, just inside a 32 pixel icon.
    p.setPen(iconPen(kAmber, 3));
    p.drawLine(c - QPointF(r, 0), c + QPointF(r, 0));
    p.drawLine(c - QPointF(0, r), c + QPointF(0, r));
}

// Shared by the save icons of both the editor and the solver, and the base of the save-as icon.
void floppy(QPainter& p)
{
    QLinearGradient g(0, 4, 0, 28);
    g.setColorAt(0, kSea.lighter(130));
    g.setColorAt(1, kDeep);
    p.setBrush(g);
    p.setPen(iconPen(kDeep, 1.5));
    QPainterPath body;
    body.moveTo(4, 4);
    body.lineTo(24, 4);
    body.lineTo(28, 8);
    body.lineTo(28, 28);
    body.lineTo(4, 28);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 4, 13, 8));
    p.setBrush(kMint);
    // The lower panel ends at 17 + 11 = 28, flush with the bottom edge of the body.
    p.drawRect(QRectF(8, 17, 16, 11));
}

// A curved arrow turning left (mirrored for redo).
void turnArrow(QPainter& p, bool right)
{
    p.save();
    if (right) {
        // Together these map x to 32 - x, so the tip at x = 3 lands at 29. The order matters:
        // scaling first would give -(x + 32), which is off the canvas.
        p.translate(32, 0);
        p.scale(-1, 1);
    }
    p.setPen(iconPen(kSea, 3));
    QPainterPath arc;
    arc.moveTo(8, 13);
    arc.cubicTo(14, 6, 28, 8, 26, 19);
    arc.cubicTo(25, 24, 20, 27, 15, 27);
    // The arc is an open path and would be filled if a brush were set; both callers pass the fresh
    // painter from icon(), which has none.
    p.drawPath(arc);
    p.setPen(Qt::NoPen);
    p.setBrush(kDeep);
    QPainterPath head;
    // Drawn after the arc, so the head covers the arc's start at (8, 13).
    head.moveTo(3, 6);
    head.lineTo(13, 9);
    head.lineTo(6, 17);
    head.closeSubpath();
    p.drawPath(head);
    p.restore();
}

// The editor's own pictures.
void makeEditorIcons(const QString& folder)
{
    // save() takes its folder from g_out, so it is redirected for the length of this function. An
    // early return added between here and the restore at the end would send later pictures to the
    // wrong place.
    const QString keep = g_out;
    g_out = folder;
    // Creates missing parent folders too. Its result is not looked at; if the folder cannot be
    // made, the saves below fail and clear g_ok.
    QDir().mkpath(folder);
    save(icon([](QPainter& p) {
             drawSheet(p, QRectF(6, 3, 20, 26));
             plus(p, QPointF(22, 22), 5);
         }),
         "new.png");
    save(icon([](QPainter& p) {
             drawFolder(p, QRectF(3, 7, 24, 20));
             p.setPen(iconPen(kSea, 2.6));
             // The arrow's three strokes meet at (29, 4): two arms of 7 units and the shaft, which
             // runs down over the folder.
             p.drawLine(QPointF(22, 4), QPointF(29, 4));
             p.drawLine(QPointF(29, 4), QPointF(29, 11));
             p.drawLine(QPointF(29, 4), QPointF(20, 13));
         }),
         "open.png");
    save(icon([](QPainter& p) { floppy(p); }), "save.png");
    save(icon([](QPainter& p) {
             floppy(p);
             p.setPen(iconPen(kAmber.darker(130), 4));
             // A thick stroke for the pencil's body and a thin dark one for its tip, which meet at
             // (15, 29).
             p.drawLine(QPointF(15, 29), QPointF(29, 15));
             p.setPen(iconPen(kDeep, 1.2));
             p.drawLine(QPointF(12.5, 31), QPointF(15, 29));
         }),
         "saveas.png");
    save(icon([](QPainter& p) {
             p.setPen(iconPen(kDeep, 2.4));
             p.drawLine(QPointF(9, 3), QPointF(21, 20));
             p.drawLine(QPointF(23, 3), QPointF(11, 20));
             p.setPen(iconPen(kSea, 2.4));
             p.setBrush(Qt::white);
             // The white fill hides the blade ends: each lies about 4.5 from its ring's centre,
             // inside the radius of 5.
             p.drawEllipse(QPointF(9, 24), 5, 5);
             p.drawEllipse(QPointF(23, 24), 5, 5);
             p.setPen(Qt::NoPen);
             p.setBrush(kAmber);
             p.drawEllipse(QPointF(16, 12.2), 1.8, 1.8);
         }),
         "cut.png");
    save(icon([](QPainter& p) {
             // The second sheet is offset by (8, 6) and drawn later, so its white fill hides part
             // of the first.
             drawSheet(p, QRectF(4, 3, 16, 20));
             drawSheet(p, QRectF(12, 9, 16, 20));
         }),
         "copy.png");
    save(icon([](QPainter& p) {
             p.setBrush(kAmber.darker(110));
             p.setPen(iconPen(kAmber.darker(170), 1.5));
             p.drawRoundedRect(QRectF(4, 5, 20, 24), 2, 2);
             p.setBrush(kDeep);
             p.drawRoundedRect(QRectF(9, 2, 10, 6), 2, 2);
             drawSheet(p, QRectF(13, 11, 15, 19));
         }),
         "paste.png");
    save(icon([](QPainter& p) { turnArrow(p, false); }), "undo.png");
    save(icon([](QPainter& p) { turnArrow(p, true); }), "redo.png");
    save(icon([](QPainter& p) {
             magnifier(p);
             p.setPen(iconPen(kAmber, 2));
             // From x = 6 to 20 the resistor fits inside the glass, whose radius is 9 around (13,
             // 13).
             resistor(p, QPointF(6, 13), QPointF(20, 13), 2.5);
         }),
         "find.png");
    save(icon([](QPainter& p) {
             p.setPen(iconPen(kSea, 2.6));
             QPainterPath wire(QPointF(5, 26));
             wire.lineTo(5, 12);
             wire.lineTo(18, 12);
             wire.lineTo(18, 5);
             wire.lineTo(27, 5);
             p.drawPath(wire);
             // node() colours its dots from the pen, so the pen changes before the two wire ends
             // are drawn.
             p.setPen(iconPen(kDeep, 1.5));
             node(p, QPointF(5, 26), 2.6);
             node(p, QPointF(27, 5), 2.6);
             p.setPen(iconPen(kAmber.darker(130), 4));
             p.drawLine(QPointF(17, 29), QPointF(28, 18));
             p.setPen(iconPen(kDeep, 1.2));
             p.drawLine(QPointF(14.5, 31), QPointF(17, 29));
         }),
         "manualConnections.png");
    save(icon([](QPainter& p) {
             p.setBrush(QColor(0xfd, 0xf6, 0xe3));
             p.setPen(iconPen(kDeep, 1.6));
             p.drawRect(QRectF(3, 6, 22, 18));
             QFont f(QStringLiteral("DejaVu Serif"));
             f.setPixelSize(15);
             f.setBold(true);
             p.setFont(f);
             p.setPen(kSea);
             p.drawText(QRectF(3, 6, 22, 18), Qt::AlignCenter, QStringLiteral("T"));
             plus(p, QPointF(25, 25), 5);
         }),
         "addtextbox.png");
    save(icon([](QPainter& p) {
             QRadialGradient g(QPointF(12, 10), 16);
             g.setColorAt(0, kSea.lighter(150));
             g.setColorAt(1, kDeep);
             p.setBrush(g);
             p.setPen(iconPen(kDeep, 1.5));
             p.drawEllipse(QPointF(16, 16), 13, 13);
             QFont f(QStringLiteral("DejaVu Sans"));
             f.setPixelSize(20);
             f.setBold(true);
             p.setFont(f);
             p.setPen(Qt::white);
             // The box matches the square around the disc, 16 - 13 = 3 to 16 + 13 = 29, which
             // centres the sign on it.
             p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("?"));
         }),
         "projecthelp.png");
    g_out = keep;
}
// The solver tool bar (run, stop) and the circuit file viewer's save button.
void makeSolverIcons(const QString& folder)
{
    const QString keep = g_out;
    g_out = folder;
    QDir().mkpath(folder);
    save(icon([](QPainter& p) {
             QPainterPath play;
             play.moveTo(9, 5);
             play.lineTo(27, 16);
             play.lineTo(9, 27);
             play.closeSubpath();
             QLinearGradient g(0, 5, 0, 27);
             g.setColorAt(0, QColor(0x6c, 0xc2, 0x4a));
             g.setColorAt(1, QColor(0x2e, 0x7d, 0x32));
             p.setBrush(g);
             p.setPen(iconPen(QColor(0x1b, 0x5e, 0x20), 1.8));
             p.drawPath(play);
         }),
         "run.png");
    save(icon([](QPainter& p) {
             QLinearGradient g(0, 7, 0, 25);
             g.setColorAt(0, QColor(0xef, 0x6c, 0x5a));
             g.setColorAt(1, QColor(0xb7, 0x1c, 0x1c));
             p.setBrush(g);
             p.setPen(iconPen(QColor(0x7f, 0x10, 0x10), 1.8));
             p.drawRoundedRect(QRectF(7, 7, 18, 18), 2.5, 2.5);
         }),
         "stop.png");
    save(icon([](QPainter& p) { floppy(p); }), "save.png");
    g_out = keep;
}

// The subcircuit plug-in's default symbol picture (64 x 64): a block with pins
// holding a small circuit.
void makeSubcircuitIcons(const QString& folder)
{
    const QString keep = g_out;
    g_out = folder;
    QDir().mkpath(folder);
    // Paints on its own canvas because icon() is fixed at 32 x 32. The block below ends the
    // painter before the image is saved.
    QImage image = canvas(64, 64);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(iconPen(kDeep, 2.4));
        for (int i = 0; i < 3; ++i) {
            // Pins at y = 18, 32 and 46. They stop at x = 12 and 52, the block's side edges, and
            // the block's outline is drawn over their ends afterwards.
            const double y = 18 + i * 14;
            p.drawLine(QPointF(3, y), QPointF(12, y));
            p.drawLine(QPointF(52, y), QPointF(61, y));
        }
        QLinearGradient g(0, 8, 0, 56);
        g.setColorAt(0, QColor(255, 255, 255, 235));
        g.setColorAt(1, QColor(0xd8, 0xe6, 0xf0, 235));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(12, 8, 40, 48), 4, 4);
        // Without this the block's gradient would also fill the resistor's teeth.
        p.setBrush(Qt::NoBrush);
        p.setPen(iconPen(kSea, 2));
        resistor(p, QPointF(18, 24), QPointF(46, 24), 4);
        // The capacitor's wire meets the resistor at x = 32, halfway along. There the zigzag
        // crosses its own axis, between the tips at 30.6 and 33.4, so the wire and its dot touch
        // the line at y = 24.
        p.drawLine(QPointF(32, 24), QPointF(32, 33));
        p.drawLine(QPointF(25, 33), QPointF(39, 33));
        p.drawLine(QPointF(25, 38), QPointF(39, 38));
        p.drawLine(QPointF(32, 38), QPointF(32, 46));
        p.drawLine(QPointF(18, 46), QPointF(46, 46));
        p.setPen(iconPen(kAmber, 2));
        node(p, QPointF(32, 24), 2);
        node(p, QPointF(32, 46), 2);
    }
    save(image, "subcircuit.png");
    g_out = keep;
}

} // namespace

// Exit codes: 0 when every picture was written, 1 when at least one could not be, 2 when the
// output folder is missing from the command line.
int main(int argc, char** argv)
{
    // Needed before text can be drawn with QFont. It takes argc by reference and removes the
    // options Qt itself understands, so the arguments are counted only after it.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder> [editor icons] [solver icons] [subcircuit icons]\n",
                     argv[0]);
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_out);

    // The splash has no transparency, so it uses a format without alpha; drawSplash() paints over
    // every pixel.
    QImage splash(990, 536, QImage::Format_RGB32);
    {
        QPainter p(&splash);
        // Each painter lives in its own block, so it has finished with the image before save()
        // reads it.
        drawSplash(p, splash.width(), splash.height());
    }
    save(splash, "splash.png");

    QImage appIcon = canvas(1067, 1067);
    {
        QPainter p(&appIcon);
        drawIcon(p, appIcon.width());
    }
    save(appIcon, "appicon.png");
    // The same picture under a second file name.
    save(appIcon, "trvgui.png");

    QImage logo = canvas(400, 80);
    {
        QPainter p(&logo);
        drawLogo(p, logo.width(), logo.height());
    }
    save(logo, "applogo.png");

    makeToolIcons();
    // The folders are positional: solver icons can only be asked for together with an editor
    // folder, and subcircuit icons only with both.
    if (argc > 2)
        makeEditorIcons(QString::fromLocal8Bit(argv[2]));
    if (argc > 3)
        makeSolverIcons(QString::fromLocal8Bit(argv[3]));
    if (argc > 4)
        makeSubcircuitIcons(QString::fromLocal8Bit(argv[4]));
    return g_ok ? 0 : 1;
}
