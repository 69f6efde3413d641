/*
 * Paints a loaded circuit into a pixmap and works out, in the same pixels, the polygon of each
 * symbol and wire. A throwaway graphics scene is filled in a fixed order: symbols first, then the
 * wires, which may be routed from the placed symbols, then the text boxes. The scene's bounds give
 * a scale, and from it comes the one transform that the image map and the painting agree on.
 * Coordinates from properties, records and stored paths are brought into a finite range on their
 * way in.
 */
#include "CircuitDiagram.h"

#include "CircuitFile.h"
#include "TextBoxItem.h"

#include <SymbolPainting.h>
#include <TextBoxMarkup.h>
#include <WireRouting.h>

#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>

#include <QBitmap>
#include <QDomElement>
#include <QDomNodeList>
#include <QGraphicsEllipseItem>
#include <QGraphicsPathItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QHash>
#include <QPainter>
#include <QPainterPathStroker>
#include <QSvgRenderer>

#include <climits>
#include <cmath>

namespace
{
const double Margin = 20;
// Coordinates beyond this reach are taken as lying on it: no schematic is that large,
// and the picture's arithmetic stays finite.
const double Reach = 1e9;
const int MaxFontSize = 1000;
const int Grid = 10;
const double angles[] = {0, 90, 180, 270};

// NaN and both infinities become 0, not the limit; finite values are clamped, so 2e9 gives 1e9.
double sane(double v) { return std::isfinite(v) ? qBound(-Reach, v, Reach) : 0.0; }
QPointF sane(const QPointF& p) { return QPointF(sane(p.x()), sane(p.y())); }

double number(const QVariant& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? sane(d) : 0.0;
}

double number(const QDomElement& e, const QString& name) { return sane(e.attribute(name).toDouble()); }

// The path, every point within reach (stored paths are lines; the kinds are kept).
QPainterPath sane(const QPainterPath& path)
{
    bool clean = true;
    for (int i = 0; i < path.elementCount() && clean; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        clean = sane(e.x) == e.x && sane(e.y) == e.y;
    }
    if (clean)
        return path;
    QPainterPath out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p(sane(e.x), sane(e.y));
        if (e.isMoveTo())
            out.moveTo(p);
        else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            // QPainterPath stores a cubic as one curve element followed by two data elements, so
            // three are read here and the index skips the two; a curve cut short falls through to
            // a line.
            out.cubicTo(p, sane(QPointF(path.elementAt(i + 1))), sane(QPointF(path.elementAt(i + 2))));
            i += 2;
        } else
            out.lineTo(p);
    }
    return out;
}

struct Symbol
{
    QGraphicsPixmapItem* item;
    // The symbol's rectangle in the item's coordinates, as the canvas routes by it.
    QRectF rect;
};

// The element's picture: a picture symbol with its white made transparent, else its
// drawing, mirrored for the flip.
QPixmap symbolPicture(ICircuitElement* e, ICircuitElementSymbol* symbol, QSizeF* size)
{
    QPixmap picture = symbol ? symbol->pixmap() : QPixmap();
    if (!picture.isNull()) {
        picture.setMask(picture.createMaskFromColor(Qt::white, Qt::MaskInColor));
        *size = picture.size();
        return picture;
    }
    QSvgRenderer* svg = symbol ? symbol->svgRenderer() : nullptr;
    picture = SymbolPainting::svgSymbolPicture(svg, e->flip());
    *size = picture.isNull() ? QSizeF() : svg->viewBoxF().size();
    return picture;
}

// Places the picture with its centre on the hotspot, relative to the element's X and Y: a 40 by 20
// picture with hotspot (5, 0) gets offset (-15, -10). The returned rect shares that centre but
// takes its size from symbolPicture.
Symbol addSymbol(QGraphicsScene& scene, ICircuitElement* e)
{
    ICircuitElementSymbol* symbol = e->symbol();
    QSizeF size;
    const QPixmap picture = symbolPicture(e, symbol, &size);
    const QPointF hot = symbol ? sane(symbol->hotspot()) : QPointF();
    auto* item = new QGraphicsPixmapItem(picture);
    item->setZValue(0);
    QObject* o = e->containerObject();
    item->setPos(o ? number(o->property("X")) : 0.0, o ? number(o->property("Y")) : 0.0);
    item->setOffset(hot.x() - picture.width() * 0.5, hot.y() - picture.height() * 0.5);
    scene.addItem(item);
    for (const QString& name : e->elementNodeNames()) {
        ICircuitElementNode* t = e->elementNode(name);
        if (!t)
            continue;
        const QPointF p = sane(t->nodePoint());
        // The dot is a child of the symbol's item, so it moves and turns with it.
        auto* dot = new QGraphicsEllipseItem(p.x() - 3, p.y() - 3, 6, 6, item);
        dot->setBrush(QBrush(t->nodeColor(), Qt::SolidPattern));
    }
    const int r = e->rotation();
    // Turns about the item's own origin, not the picture's centre, in quarter turns; a value
    // outside 0 to 3 leaves the symbol unturned.
    item->setTransform(QTransform().rotate(r >= 0 && r < 4 ? angles[r] : 0));
    return {item, QRectF(hot.x() - size.width() / 2, hot.y() - size.height() / 2, size.width(), size.height())};
}

// The wires of a node drawn by no hand, routed from its terminals' places.
QPainterPath routedWires(ICircuitNode* n, const QHash<ICircuitElement*, Symbol>& symbols)
{
    QVector<WireRouting::Terminal> ends;
    for (int i = 0; i < n->elementNodeCount(); ++i) {
        ICircuitElementNode* t = n->elementNode(i);
        const auto s = t ? symbols.constFind(t->parentElement()) : symbols.constEnd();
        if (s == symbols.constEnd())
            continue;
        // mapToScene applies the item's place and rotation, so symbols must be fully placed before
        // a wire is routed.
        const QPointF p = s->item->mapToScene(sane(t->nodePoint()));
        const QRectF box = WireRouting::gridRect(s->item->mapToScene(s->rect).boundingRect(), Grid);
        ends.append({p, WireRouting::terminalDirection(p, box)});
    }
    return WireRouting::route(ends, n->bendDistance(), Grid);
}

// A stored path is relative to the node's X and Y and is placed there; without one the wire is
// routed. The colour is that of the node's first terminal, or black when it has none.
QGraphicsPathItem* addWire(QGraphicsScene& scene, ICircuitNode* n, const QHash<ICircuitElement*, Symbol>& symbols)
{
    ICircuitElementNode* first = n->elementNode(0);
    auto* wire = new QGraphicsPathItem;
    wire->setZValue(1);
    wire->setPen(QPen(QBrush(first ? first->nodeColor() : QColor(Qt::black), Qt::SolidPattern), 2.0, Qt::SolidLine,
                      Qt::SquareCap, Qt::BevelJoin));
    QObject* o = n->containerObject();
    const QPainterPath stored = o ? o->property("NodePath").value<QPainterPath>() : QPainterPath();
    if (stored.isEmpty()) {
        // Routed wires hold scene points: the item stays at the origin.
        wire->setPath(routedWires(n, symbols));
    } else {
        wire->setPath(sane(stored));
        wire->setPos(number(o->property("X")), number(o->property("Y")));
    }
    scene.addItem(wire);
    return wire;
}

void addTextBoxes(QGraphicsScene& scene, const QDomElement& root)
{
    const QDomNodeList boxes = root.elementsByTagName(QStringLiteral("TextBox"));
    for (int i = 0; i < boxes.count(); ++i) {
        const QDomElement t = boxes.at(i).toElement();
        auto* box = new TextBoxItem;
        const double h = number(t, QStringLiteral("Height"));
        const double w = number(t, QStringLiteral("Width"));
        const double y = number(t, QStringLiteral("Y"));
        const double x = number(t, QStringLiteral("X"));
        box->setRect(x - 4, y - 4, w + 8, h + 8);
        QFont font = box->font();
        font.setFamily(t.attribute(QStringLiteral("FontFamily")));
        bool ok = false;
        const int size = t.attribute(QStringLiteral("FontSize")).toInt(&ok);
        // A missing, unreadable or non-positive size keeps the font's default.
        if (ok && size > 0)
            font.setPointSize(qMin(size, MaxFontSize));
        box->setFont(font);
        box->setZValue(4);
        box->setText(TextBoxMarkup::plainText(t.text()));
        scene.addItem(box);
    }
}

QString point(const QPointF& p)
{
    return QString::number(CircuitDiagram::roundHalfUp(p.x())) + QLatin1Char(',') +
           QString::number(CircuitDiagram::roundHalfUp(p.y()));
}
} // namespace

namespace CircuitDiagram
{
int roundHalfUp(double value)
{
    // For 2.5 the floor of 3.0 is 3, for -2.5 the floor of -2.0 is -2. The negated comparison also
    // catches NaN, which gives INT_MIN, and values beyond int are clamped before the cast, which
    // would be undefined for them.
    const double r = std::floor(value + 0.5);
    if (!(r > INT_MIN))
        return INT_MIN;
    return r < INT_MAX ? int(r) : INT_MAX;
}

Diagram draw(ICircuit* circuit, const QDomElement& root)
{
    QGraphicsScene scene;
    // Drawn once: no index to keep.
    scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    scene.setBackgroundBrush(QBrush(QColor(QStringLiteral("#ffffff")), Qt::SolidPattern));
    QVector<QGraphicsPixmapItem*> symbolItems;
    QVector<QGraphicsPathItem*> wireItems;
    QHash<ICircuitElement*, Symbol> symbols;
    const int elements = circuit ? circuit->elementCount() : 0;
    for (int i = 0; i < elements; ++i) {
        ICircuitElement* e = circuit->element(i);
        if (!e) {
            // A null entry keeps the list position equal to the circuit's index, which becomes the
            // number in the map key.
            symbolItems.append(nullptr);
            continue;
        }
        const Symbol s = addSymbol(scene, e);
        symbols.insert(e, s);
        symbolItems.append(s.item);
    }
    const int nodes = circuit ? circuit->nodeCount() : 0;
    for (int k = 0; k < nodes; ++k) {
        ICircuitNode* n = circuit->node(k);
        wireItems.append(n ? addWire(scene, n, symbols) : nullptr);
    }
    addTextBoxes(scene, root);

    const QRectF R = scene.itemsBoundingRect();
    const double width = R.width() + 2 * Margin;
    const double height = R.height() + 2 * Margin;
    // Worked case: 16384 by 4096 with margins is first scaled by 0.5 to 8192 by 2048, still over
    // MaxPixels; the step below brings the scale to about 0.24992 and the picture to 4095 by 1024,
    // which is 4193280 pixels.
    double scale = width > MaxSide || height > MaxSide ? qMin(MaxSide / width, MaxSide / height) : 1.0;
    // One pixel more each way than the drawing, as the picture's size rounds.
    const double area = (width * scale + 1) * (height * scale + 1);
    if (area > double(MaxPixels))
        scale *= std::sqrt(double(MaxPixels) / area);
    Diagram d;
    // Translation comes first, then scale: with R starting at x 100 and scale 0.5, scene x 100
    // lands on (100 + 20 - 100) * 0.5 = 10, which is where target starts below.
    d.sceneToPicture = QTransform::fromTranslate(Margin - R.x(), Margin - R.y()) * QTransform::fromScale(scale, scale);

    for (int j = 0; j < symbolItems.count(); ++j) {
        QGraphicsPixmapItem* item = symbolItems.at(j);
        if (!item)
            continue;
        const QRectF own = item->pixmap().isNull() ? QRectF() : QRectF(item->offset(), item->pixmap().size());
        const QRectF area = d.sceneToPicture.mapRect(item->mapToScene(own).boundingRect());
        const int l = roundHalfUp(area.x()), t = roundHalfUp(area.y());
        // Right and bottom are the last pixels covered: left 10 and width 40 give 49. The polygon
        // has five points, the first repeated to close it.
        const int r = l + roundHalfUp(area.width()) - 1, b = t + roundHalfUp(area.height()) - 1;
        QStringList corners;
        for (int v : {l, t, l, b, r, b, r, t, l, t})
            corners << QString::number(v);
        d.map.insert(QStringLiteral("E%1").arg(j), corners.join(QLatin1Char(',')));
    }
    QPainterPathStroker stroker;
    // The outline is a band 10 scene units wide around the wire, five times its pen, and it
    // shrinks with the scale like the rest.
    stroker.setWidth(10);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setCapStyle(Qt::SquareCap);
    for (int k = 0; k < wireItems.count(); ++k) {
        QGraphicsPathItem* wire = wireItems.at(k);
        if (!wire)
            continue;
        QString text;
        if (!wire->path().isEmpty()) {
            const QPainterPath outline = stroker.createStroke(wire->path()).simplified();
            // The path is in the wire item's own coordinates, so the item's position is added
            // before the scene transform; for a routed wire it is (0, 0).
            const QTransform toPicture = QTransform::fromTranslate(wire->x(), wire->y()) * d.sceneToPicture;
            for (int i = 0; i < outline.elementCount(); ++i) {
                if (!text.isEmpty())
                    text += QLatin1Char(',');
                text += point(toPicture.map(QPointF(outline.elementAt(i))));
            }
        }
        // A wire without a path still gets its key, with an empty text.
        d.map.insert(QStringLiteral("N%1").arg(k), text);
    }

    const QSize size(qBound(1, roundHalfUp(width * scale), MaxSide), qBound(1, roundHalfUp(height * scale), MaxSide));
    QPixmap picture(size);
    picture.fill(QColor(QStringLiteral("transparent")));
    // An empty scene skips painting and leaves a transparent picture of 40 by 40, the margins
    // alone.
    if (R.width() > 0 && R.height() > 0) {
        QPainter painter(&picture);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const QRectF target(Margin * scale, Margin * scale, R.width() * scale, R.height() * scale);
        scene.render(&painter, target, R, Qt::KeepAspectRatio);
    }
    d.picture = picture;
    return d;
}
} // namespace CircuitDiagram
