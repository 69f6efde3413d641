/*
 * Draws one circuit element on the canvas and turns mouse and keyboard input into moves,
 * connections and requests to the editor. setElement caches the terminals, reloadElement reads
 * symbol, rotation and bounds from the model, and paint blits a shared picture of the result or
 * draws it directly. Terminal items are made late, when the pointer or a caller needs them. The
 * attached circuit nodes decide whether the item may move at all. The last part opens a subcircuit
 * element in a read-only dialog of its own.
 */
#include "CCircuitEditorElementItem.h"

#include "CCircuitEditor.h"
#include "CCircuitEditorComponent.h"
#include "CCircuitEditorCmds.h"
#include "CCircuitEditorElementNodeItem.h"
#include "CCircuitEditorNodeItem.h"
#include "CCircuitEditorElementConfigDialog.h"
#include "CMoveElementDialog.h"

#include <MenuText.h>
#include <CUndoRedoStack.h>
#include <ElementRunRefusal.h>
#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <ICircuitSolver.h>
#include <IElementDesc.h>
#include <IPropertyEditor.h>
#include <SymbolPainting.h>
#include <Zef/ObjectIterator.h>
#include <Zef/Prompts.h>

#include <QApplication>
#include <QBitmap>
#include <QCache>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>
#include <QCursor>
#include <QGraphicsScene>
#include <QSet>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QStringBuilder>
#include <QSvgRenderer>
#include <QtMath>

#include <cmath>

#include <algorithm>

namespace
{
// Compares with a tiny absolute tolerance, so that rounding noise left by adding offsets does not
// count as a move and put an empty step on the undo stack.
bool samePoint(const QPointF& a, const QPointF& b)
{
    return qAbs(a.x() - b.x()) <= 1e-12 && qAbs(a.y() - b.y()) <= 1e-12;
}

// One symbol picture: the look, the view's scale and rotation, where the item's origin
// falls inside a device pixel (in quarters), and the render hints.
struct SymbolPictureKey
{
    int look;
    int flip;
    uint dots;
    qint64 m11, m12, m21, m22;
    int fx, fy;
    int hints;
};

// Whatever changes the painted pixels must be in the key and compared here. A field left out would
// let two different pictures share one cache entry, and an item would be drawn with the other's
// look.
bool operator==(const SymbolPictureKey& a, const SymbolPictureKey& b)
{
    return a.look == b.look && a.flip == b.flip && a.dots == b.dots && a.m11 == b.m11 && a.m12 == b.m12 &&
           a.m21 == b.m21 && a.m22 == b.m22 && a.fx == b.fx && a.fy == b.fy && a.hints == b.hints;
}

uint qHash(const SymbolPictureKey& k, uint seed = 0)
{
    uint h = ::qHash(k.look, seed) ^ (k.dots * 31u) ^ uint(k.flip << 3) ^ uint(k.fx << 6) ^ uint(k.fy << 9);
    h = h * 131u + ::qHash(k.m11) + ::qHash(k.m12) * 7u + ::qHash(k.m21) * 13u + ::qHash(k.m22) * 17u;
    return h ^ uint(k.hints << 12);
}

// A symbol picture trimmed to its painted pixels, and where it goes from the item's origin.
struct SymbolPicture
{
    QPixmap pixmap;
    QPoint offset;
};

// Pictures of every canvas, by cost in kB: items of one type at one zoom share one.
QCache<SymbolPictureKey, SymbolPicture>& symbolPictures()
{
    static QCache<SymbolPictureKey, SymbolPicture>* cache = nullptr;
    if (!cache) {
        // The limit is 32 * 1024 kB, that is 32 MB of pixels. blitSymbol gives the cost of an
        // entry in the same unit, so the two must change together.
        cache = new QCache<SymbolPictureKey, SymbolPicture>(32 * 1024);
        // Pixmaps go while the application still stands.
        qAddPostRoutine([] {
            delete cache;
            // The pointer is reset so that a later call does not reach the deleted cache.
            cache = nullptr;
        });
    }
    return *cache;
}

// The smallest rectangle holding every pixel that is not fully transparent.
QRect paintedRect(const QImage& image)
{
    // The edges start outside the image on the wrong side, so the first painted pixel sets all
    // four. If right is still -1 at the end, no pixel was painted and the result is a null
    // rectangle.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x])) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Both lookId functions draw from this one counter, so an SVG look and a picture look can't get
// the same number. Numbers start at 0, which leaves negative values free to mean that no look is
// known yet.
int nextLookId()
{
    static int next = 0;
    return next++;
}

int lookId(const QString& look)
{
    static QHash<QString, int> ids;
    auto it = ids.constFind(look);
    if (it == ids.constEnd())
        it = ids.insert(look, nextLookId());
    return it.value();
}

// An SVG drawing: its description (and name, should the address come back for
// another), the renderer of one version of its symbol file, its box and hotspot.
struct DrawingKey
{
    quintptr desc, renderer;
    QString name;
    QRectF box;
    QPointF hotspot;
};

bool operator==(const DrawingKey& a, const DrawingKey& b)
{
    return a.desc == b.desc && a.renderer == b.renderer && a.name == b.name && a.box == b.box &&
           a.hotspot == b.hotspot;
}

// The hash takes the size of the box but not its corner. Boxes that differ only in position fall
// into one bucket, and operator== tells them apart.
uint qHash(const DrawingKey& k, uint seed = 0)
{
    return ::qHash(k.desc, seed) ^ (::qHash(k.renderer) * 31u) ^ (::qHash(k.name) * 7u) ^
           (::qHash(k.box.width()) * 13u) ^ (::qHash(k.box.height()) * 17u) ^ (::qHash(k.hotspot.x()) * 19u) ^
           (::qHash(k.hotspot.y()) * 23u);
}

int lookId(const DrawingKey& look)
{
    static QHash<DrawingKey, int> ids;
    auto it = ids.constFind(look);
    if (it == ids.constEnd())
        it = ids.insert(look, nextLookId());
    return it.value();
}

// Turns a matrix entry into a whole number in steps of 1/1048576, so that keys can be compared
// exactly. A scale of 1.5 becomes 1572864, and a scale that differs from it only by rounding noise
// normally gives the same number and finds the same picture.
qint64 matrixKey(double m)
{
    return qRound64(m * (1 << 20));
}
} // namespace

// The scene owns the item (the canvas deletes its items before a scene it does not own):
// no QObject parent, so that a deleted item is not looked for among every item's object.
CCircuitEditorElementItem::CCircuitEditorElementItem(CCircuitEditor* editor) : m_editor(editor)
{
    // ItemSendsGeometryChanges makes Qt report position changes to itemChange. Without it the
    // wires would not follow the item, and the check there that holds a wired element in place
    // would not run.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setZValue(1000);
    if (editor)
        editor->placeItem(this);
    // The item and its terminals get their cursors when the pointer first comes over
    // them (hoverEnterEvent): a large circuit would hold one per item and terminal.
    setAcceptHoverEvents(true);
    // The symbol is drawn once per look and zoom into a shared picture, then blitted (paint).
}

CCircuitEditorElementItem::~CCircuitEditorElementItem()
{
    const bool onCanvas = m_editor != nullptr;
    // The list is copied and emptied first, so whatever the node items do in noteDetached finds
    // this item with no attachments left, and the loops run over a list that can't change under
    // them.
    const QList<CCircuitEditorNodeItem*> attached = m_circuitNodeItems;
    m_circuitNodeItems.clear();
    for (CCircuitEditorNodeItem* n : attached)
        n->noteDetached(this);
    // Nodes lose their manual mark only when the item goes after a change of position, and not
    // while the whole canvas is being cleared.
    if (onCanvas && m_positionChanged && !m_editor->isClearing())
        for (CCircuitEditorNodeItem* n : attached)
            n->setManuallyConnected(false);
    if (onCanvas) {
        m_editor->forgetItem(this);
        for (CCircuitEditorElementNodeItem* t : qAsConst(m_nodeItems))
            m_editor->forgetItem(t);
    }
    deletePropertyBoxes();
}

void CCircuitEditorElementItem::setElement(ICircuitElement* element)
{
    if (element == m_element)
        return;
    const int g = m_editor ? m_editor->gridSize() : 10;
    // Everything taken from the old element goes before the new one is stored. The terminal items
    // are deleted before m_terminals is cleared because they belong to its entries by index. The
    // rectangle falls back to two grid cells each way, 20 by 20 for a grid of 10, until the new
    // symbol is loaded.
    if (m_element) {
        m_pixmap = QPixmap();
        deleteNodeItems();
        m_terminals.clear();
        prepareGeometryChange();
        m_bounds = QRectF();
        setRect(-g, -g, 2 * g, 2 * g);
    }
    m_element = element;
    // element() answers null when this object is null, so the rest of the class asks element() and
    // tests the result instead of using m_element directly.
    m_elementObject = element ? element->containerObject() : nullptr;
    m_svgRenderer = nullptr;
    if (!element)
        return;
    // Terminals are kept in name order without repeats: "2", "1", "1" become "1", "2". A name for
    // which the element returns no node gets no entry, so an index into m_terminals is not an
    // index into the element's own name list.
    QStringList names = element->elementNodeNames();
    names.sort();
    names.erase(std::unique(names.begin(), names.end()), names.end()); // sorted: repeats are neighbours
    m_terminals.reserve(names.size());
    for (const QString& name : qAsConst(names)) {
        ICircuitElementNode* terminal = element->elementNode(name);
        if (terminal)
            m_terminals.append(
                Terminal{terminal, terminal->nodePoint(), CCircuitEditorElementNodeItem::lookOf(terminal->nodeColor())});
    }
    // With the pointer already over the item, the hover event that would make the terminal items
    // has passed, so they are made here.
    if (m_hovered)
        makeNodeItems();
    // While a load or paste holds reloads, the item is drawn once when it ends (its
    // terminals already stand where the element puts them).
    if (m_editor)
        m_editor->reloadElementItem(this);
    else
        reloadElement();
}

ICircuitElement* CCircuitEditorElementItem::element() const
{
    return m_elementObject ? m_element : nullptr;
}

CCircuitEditor* CCircuitEditorElementItem::circuitEditor() const
{
    return m_editor;
}

// Reads the symbol, rotation, terminal positions and colours anew from the model. It must run
// again whenever one of these changes, since painting uses the copies kept here. Without an
// element it leaves the item as it is.
void CCircuitEditorElementItem::reloadElement()
{
    ICircuitElement* e = element();
    if (!e)
        return;
    ICircuitElementSymbol* symbol = e->symbol();
    m_svgRenderer = symbol ? symbol->svgRenderer() : nullptr;
    m_pixmap = symbol ? symbol->pixmap() : QPixmap();
    // White pixels of a picture symbol become transparent, so the canvas shows through its
    // background. An SVG symbol needs no mask.
    if (!m_svgRenderer && !m_pixmap.isNull())
        m_pixmap.setMask(m_pixmap.createMaskFromColor(Qt::white, Qt::MaskInColor));
    const QSizeF size = m_svgRenderer ? QSizeF(m_svgRenderer->viewBoxF().size()) : QSizeF(m_pixmap.size());
    const QPointF hot = symbol ? symbol->hotspot() : QPointF();
    // Elements of one description share the renderer of one version of its symbol
    // file; a picture symbol is its own.
    IElementDesc* desc = e->elementDesc();
    const QRectF vb = m_svgRenderer ? m_svgRenderer->viewBoxF() : QRectF();
    // When description, renderer, box and hotspot are the same as last time, the number of the
    // look is kept and no key has to be built and looked up. Picture symbols do not take this
    // shortcut: their look follows the item and the pixmap's cache key.
    const bool sameDrawing = m_look >= 0 && m_svgRenderer && desc && m_lookSource.desc == desc &&
                             m_lookSource.renderer == m_svgRenderer && m_lookSource.box == vb &&
                             m_lookSource.hotspot == hot;
    if (!sameDrawing) {
        m_look = m_svgRenderer && desc
                     ? lookId(DrawingKey{quintptr(desc), quintptr(m_svgRenderer), desc->name(), vb, hot})
                     : lookId(QStringLiteral("item %1 %2").arg(quintptr(this)).arg(m_pixmap.cacheKey()));
        m_lookSource = LookSource{desc, m_svgRenderer, vb, hot};
    }
    // The hotspot is the centre of the symbol in item coordinates. A 60 by 40 symbol with its
    // hotspot at (0, 0) covers x from -30 to 30 and y from -20 to 20.
    const QRectF symbolRect(hot.x() - size.width() / 2, hot.y() - size.height() / 2, size.width(), size.height());
    static const double angles[] = {0, 90, 180, 270};
    // Rotation counts quarter turns: 1 is 90 degrees and 3 is 270. A value outside 0 to 3 is drawn
    // upright and does not read past the table.
    const int r = e->rotation();
    // An upright item stores no transform.
    const QTransform turn = QTransform().rotate(r >= 0 && r < 4 ? angles[r] : 0);
    if (turn != transform())
        setTransform(turn);
    QRectF bounds = symbolRect;
    // Terminals can lie on or beyond the edge of the symbol, so the bounds grow by a 6 by 6 square
    // around each. A dot painted outside the bounds would be cut off or leave traces when the item
    // moves.
    for (Terminal& t : m_terminals) {
        t.pos = t.node->nodePoint();
        t.look = CCircuitEditorElementNodeItem::lookOf(t.node->nodeColor());
        bounds |= QRectF(t.pos - QPointF(3, 3), QSizeF(6, 6));
    }
    for (CCircuitEditorElementNodeItem* t : qAsConst(m_nodeItems))
        t->reloadNode();
    // One announcement of new bounds repaints old and new; else the look alone is repainted.
    if (symbolRect != rect() || bounds != m_bounds) {
        prepareGeometryChange();
        setRect(symbolRect);
        m_bounds = bounds;
    } else {
        update();
    }
    // Rotation or a new symbol may have moved the terminals, so the attached wires are brought up
    // to date last, when the transform and the positions are final.
    updateCircuitNodes();
}

QString CCircuitEditorElementItem::toolTipText() const
{
    ICircuitElement* e = element();
    if (!e)
        return QString();
    const QString descName = e->elementDesc() ? e->elementDesc()->name() : QString();
    // The tip is rich text, so names from the model are escaped. A name such as "R<1>" would
    // otherwise be read as markup.
    QString tip = QLatin1String("<font size=\"+1\"><b><font color=\"red\">") % e->elementName().toHtmlEscaped() %
                  QLatin1String("</font></b> (<b><i><font color=\"blue\">") % descName.toHtmlEscaped() %
                  QLatin1String("</font></i></b>)</font><br>");
    const QString model = e->assignedModelName();
    if (!model.isEmpty()) {
        tip += QStringLiteral("<b>Model: </b> %1<br>").arg(model.toHtmlEscaped());
        // The first model with a matching name gives the file. With no parent circuit or no match
        // the name stays empty, and the line is still shown.
        QString file;
        if (ICircuit* c = e->parentCircuit())
            for (int i = 0; i < c->modelCount(); ++i)
                if (c->modelName(i) == model) {
                    file = c->modelFile(i);
                    break;
                }
        tip += QStringLiteral("<b>Model File: </b> %1<br>").arg(file.toHtmlEscaped());
    }
    const QString refusal = elementRunRefusal(e);
    if (!refusal.isEmpty())
        tip += QStringLiteral("<b><font color=\"red\">Cannot be run: </font></b>%1<br>").arg(refusal.toHtmlEscaped());
    return tip;
}

// Attaching is recorded on both sides, here and through noteAttached in the node item. Null and
// repeated items are turned away, so a node is listed once. The arrow cursor shows that a wired
// element can no longer be dragged.
void CCircuitEditorElementItem::addCircuitNodeItem(CCircuitEditorNodeItem* item)
{
    if (!item || m_circuitNodeItems.contains(item))
        return;
    m_circuitNodeItems.append(item);
    item->noteAttached(this);
    setCursor2(Qt::ArrowCursor);
}

void CCircuitEditorElementItem::removeCircuitNodeItem(CCircuitEditorNodeItem* item)
{
    // The node item is told only if it was really in the list, so a second removal does not report
    // a second detachment.
    if (m_circuitNodeItems.removeAll(item) && item)
        item->noteDetached(this);
    if (m_circuitNodeItems.isEmpty())
        setCursor2(Qt::OpenHandCursor);
}

void CCircuitEditorElementItem::updateCircuitNodes()
{
    for (CCircuitEditorNodeItem* n : qAsConst(m_circuitNodeItems))
        n->updateNode();
}

int CCircuitEditorElementItem::circuitNodeItemCount() const
{
    return m_circuitNodeItems.count();
}

CCircuitEditorNodeItem* CCircuitEditorElementItem::circuitNodeItem(int index) const
{
    return index >= 0 && index < m_circuitNodeItems.count() ? m_circuitNodeItems.at(index) : nullptr;
}

// Looks for the terminal object itself first and then for one of the same name. A terminal named
// "2" that is not among this item's own thus still finds the entry named "2". Returns -1 for null
// or an unknown name.
int CCircuitEditorElementItem::terminalIndex(ICircuitElementNode* terminal) const
{
    if (!terminal)
        return -1;
    for (int i = 0; i < m_terminals.count(); ++i)
        if (m_terminals.at(i).node == terminal)
            return i;
    const QString name = terminal->nodeName();
    for (int i = 0; i < m_terminals.count(); ++i)
        if (m_terminals.at(i).node->nodeName() == name)
            return i;
    return -1;
}

// Makes the items for the terminals in one go and in the order of m_terminals. The list is
// therefore either empty or matches m_terminals index for index, which both nodeItem functions
// rely on. It is const because lookups call it, and making the items late doesn't change what the
// element is.
void CCircuitEditorElementItem::makeNodeItems() const
{
    if (!m_nodeItems.isEmpty() || m_terminals.isEmpty())
        return;
    auto* self = const_cast<CCircuitEditorElementItem*>(this);
    m_nodeItems.reserve(m_terminals.count());
    for (const Terminal& terminal : m_terminals) {
        auto* t = new CCircuitEditorElementNodeItem(self);
        t->setElementNode(terminal.node);
        if (m_hovered)
            t->setCursor(Qt::ArrowCursor);
        m_nodeItems.append(t);
    }
}

void CCircuitEditorElementItem::deleteNodeItems()
{
    // The member list is emptied before anything is deleted, so code reached from forgetItem or a
    // destructor can't find a terminal item that is already gone. The editor is told about an item
    // while it still exists.
    const QVector<CCircuitEditorElementNodeItem*> items = m_nodeItems;
    m_nodeItems.clear();
    for (CCircuitEditorElementNodeItem* t : items) {
        if (m_editor)
            m_editor->forgetItem(t);
        delete t;
    }
}

CCircuitEditorElementNodeItem* CCircuitEditorElementItem::nodeItem(ICircuitElementNode* terminal) const
{
    const int i = terminalIndex(terminal);
    if (i < 0)
        return nullptr;
    makeNodeItems();
    return m_nodeItems.value(i);
}

// The terminal items are made only once the name is found, so asking for an unknown name costs no
// items.
CCircuitEditorElementNodeItem* CCircuitEditorElementItem::nodeItem(const QString& name) const
{
    for (int i = 0; i < m_terminals.count(); ++i)
        if (m_terminals.at(i).node->nodeName() == name) {
            makeNodeItems();
            return m_nodeItems.value(i);
        }
    return nullptr;
}

QList<CCircuitEditorElementNodeItem*> CCircuitEditorElementItem::nodeItems() const
{
    makeNodeItems();
    return m_nodeItems.toList();
}

// An element with attached nodes stays where it is, except while the editor itself is moving
// items. The mouse handlers, moveBy and itemChange ask here, so the rule is changed in one place.
bool CCircuitEditorElementItem::isMovable() const
{
    return (m_editor && m_editor->isInternalMove()) || m_circuitNodeItems.isEmpty();
}

void CCircuitEditorElementItem::setCursor2(const QCursor& cursor)
{
    // Before the first hover there is no cursor to keep up to date, and attaching nodes during a
    // load must not create one for each element. Once a cursor is set, later changes are applied
    // even when the pointer is elsewhere.
    if (!hasCursor() && !m_hovered)
        return; // set when the pointer comes
    if (hasCursor())
        unsetCursor();
    setCursor(cursor);
}

QRectF CCircuitEditorElementItem::boundingRect() const
{
    // Until the first reload has set the bounds, the plain rectangle stands in for them.
    return m_bounds.isNull() ? rect() : m_bounds;
}

QRectF CCircuitEditorElementItem::shownRect() const
{
    // Adds a grid cell centred on each terminal. With a grid of 10, a terminal at (30, 0) adds the
    // square from (25, -5) to (35, 5).
    QRectF r = boundingRect();
    const double g = m_editor ? m_editor->gridSize() : 10;
    for (const Terminal& t : m_terminals)
        r |= QRectF(t.pos.x() - g / 2, t.pos.y() - g / 2, g, g);
    return r;
}

// Paints in item coordinates, either straight to the view or into the image that blitSymbol
// caches. It must therefore depend only on what the cache key covers: look, flip, terminal dots,
// transform and render hints. Selection and wires are left to paint for that reason.
void CCircuitEditorElementItem::paintSymbol(QPainter* painter) const
{
    const QRectF br = rect();
    if (!m_svgRenderer) {
        painter->drawPixmap(br.topLeft(), m_pixmap);
    } else {
        ICircuitElement* e = element();
        if (!SymbolPainting::paintSvgSymbol(painter, m_svgRenderer, br.topLeft(), e ? e->flip() : 0)) {
            qWarning("%s:Invalid renderer state", Q_FUNC_INFO);
            return;
        }
    }
    // The terminal dots belong to the picture: thousands of tiny items paint nothing.
    for (const Terminal& t : m_terminals)
        CCircuitEditorElementNodeItem::paintDot(painter, t.pos, t.look);
}

// Draws the symbol from the shared cache, making the picture on first use. It returns false when
// it has drawn nothing and the caller must paint directly: before the look is known, on a device
// that is not raster such as a printer, at an odd angle, or when the symbol is too large on screen
// to be worth keeping.
bool CCircuitEditorElementItem::blitSymbol(QPainter* painter) const
{
    if (m_look < 0 || !painter->paintEngine() || painter->paintEngine()->type() != QPaintEngine::Raster)
        return false;
    const QTransform wt = painter->worldTransform();
    // Accepts scaling with turns of 0, 90, 180 or 270 degrees. At these angles one pair of matrix
    // entries is exactly zero.
    const bool upright = (wt.m12() == 0 && wt.m21() == 0) || (wt.m11() == 0 && wt.m22() == 0);
    if (!upright || !wt.isAffine())
        return false;
    // The translation is left out, so items at different places on the canvas can share a picture.
    // What is left of it is only the fraction of a pixel worked out below.
    const QTransform linear(wt.m11(), wt.m12(), wt.m21(), wt.m22(), 0, 0);
    const QRectF device = linear.mapRect(boundingRect());
    if (device.isEmpty() || device.width() > 2048 || device.height() > 2048)
        return false;
    // The item's origin on the device: whole pixels, and the rest in quarters.
    double ox = std::floor(wt.dx()), oy = std::floor(wt.dy());
    // For example, an x of 10.3 gives pixel 10 and quarter 1. An x of 10.9 rounds to quarter 4,
    // which is carried over to pixel 11 and quarter 0, so fx and fy stay within 0 to 3.
    int fx = qRound((wt.dx() - ox) * 4), fy = qRound((wt.dy() - oy) * 4);
    if (fx == 4) {
        fx = 0;
        ox += 1;
    }
    if (fy == 4) {
        fy = 0;
        oy += 1;
    }
    // Positions are taken in eighths of a unit, together with the look of the dot. Items of one
    // type whose terminals differ in colour therefore get pictures of their own.
    uint dots = 0;
    for (const Terminal& t : m_terminals)
        dots = dots * 31u + ::qHash(qRound(t.pos.x() * 8)) * 7u + ::qHash(qRound(t.pos.y() * 8)) +
               uint(t.look + 1) * 0x9e3779b1u;
    ICircuitElement* e = element();
    const SymbolPictureKey key{m_look,
                               e ? e->flip() : 0,
                               dots,
                               matrixKey(wt.m11()),
                               matrixKey(wt.m12()),
                               matrixKey(wt.m21()),
                               matrixKey(wt.m22()),
                               fx,
                               fy,
                               int(painter->renderHints())};
    SymbolPicture* picture = symbolPictures().object(key);
    if (!picture) {
        // The margins place the origin inside the image, with room for the quarter shift. For a
        // device range of -20.5 to 20.5, mx is 22 and the image 45 pixels wide, so the symbol
        // starts at 1.5 and ends at 43.25 at most.
        const int mx = 1 - int(std::floor(device.left())), my = 1 - int(std::floor(device.top()));
        QImage made(int(std::ceil(device.right())) + mx + 2, int(std::ceil(device.bottom())) + my + 2,
                    QImage::Format_ARGB32_Premultiplied);
        made.fill(Qt::transparent);
        QPainter p(&made);
        p.setRenderHints(painter->renderHints());
        p.setWorldTransform(linear * QTransform::fromTranslate(mx + fx / 4.0, my + fy / 4.0));
        paintSymbol(&p);
        p.end();
        const QRect painted = paintedRect(made);
        // The offset is measured from the origin pixel, so that trimming does not shift the
        // symbol. A symbol without painted pixels is stored as a null pixmap, and the next paint
        // does not have to render it again to find that out.
        auto* entry = new SymbolPicture{painted.isEmpty() ? QPixmap() : QPixmap::fromImage(made.copy(painted)),
                                        painted.topLeft() - QPoint(mx, my)};
        // The cache owns the entry from here on and deletes it at once if it costs more than the
        // whole limit. That is why the picture is fetched again and the entry pointer is not used.
        symbolPictures().insert(key, entry, qMax(1, painted.width() * painted.height() * 4 / 1024));
        picture = symbolPictures().object(key);
        if (!picture)
            return false;
    }
    if (picture->pixmap.isNull())
        return true;
    // The picture is already scaled and turned, so it is drawn in device pixels with no transform.
    // The painter gets its own transform back, because paint goes on drawing in item coordinates.
    painter->setWorldTransform(QTransform());
    painter->drawPixmap(QPointF(ox + picture->offset.x(), oy + picture->offset.y()), picture->pixmap);
    painter->setWorldTransform(wt);
    return true;
}

void CCircuitEditorElementItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    const QRectF br = rect();
    if (!blitSymbol(painter))
        paintSymbol(painter);
    // A picture hides the wires under it: the element's own are drawn over it up to its
    // terminals (a straight wire from a terminal across the symbol stays in sight).
    if (!m_svgRenderer && !m_circuitNodeItems.isEmpty()) {
        painter->save();
        // The clip is set while the painter still works in item coordinates. The next transform
        // takes the item's own out of the painter's, which leaves scene coordinates, the ones that
        // the area passed to the wires is given in.
        painter->setClipRect(br, Qt::IntersectClip);
        const QRectF area = mapRectToScene(br);
        painter->setWorldTransform(sceneTransform().inverted() * painter->worldTransform());
        for (const CCircuitEditorNodeItem* n : qAsConst(m_circuitNodeItems))
            n->paintOver(painter, area);
        painter->restore();
    }
    if (option->state & QStyle::State_Selected) {
        QColor c1 = option->palette.color(QPalette::Highlight);
        QColor c2 = option->palette.color(QPalette::Light);
        // The fill is mostly transparent, so the symbol stays visible under the selection. The
        // outline uses the same colour at full strength.
        c1.setAlphaF(0.3);
        c2.setAlphaF(0.3);
        QLinearGradient gradient(br.topLeft(), br.bottomLeft());
        gradient.setColorAt(0, c1);
        gradient.setColorAt(0.6, c2);
        gradient.setColorAt(1, c1);
        painter->fillRect(br, gradient);
        QColor outline = c1;
        outline.setAlphaF(1.0);
        painter->setPen(QPen(outline, 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawRect(br);
        painter->setPen(Qt::black);
    }
}

void CCircuitEditorElementItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (!isMovable())
        return;
    // The start of the drag is kept for the undo command made on release.
    m_pressPos = m_releasePos = pos();
    QGraphicsRectItem::mousePressEvent(event);
    setCursor2(Qt::ClosedHandCursor);
}

void CCircuitEditorElementItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!isMovable()) {
        setCursor2(Qt::ForbiddenCursor);
        return;
    }
    QGraphicsRectItem::mouseMoveEvent(event);
}

void CCircuitEditorElementItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (!isMovable()) {
        setCursor2(Qt::ArrowCursor);
        return;
    }
    setCursor2(Qt::OpenHandCursor);
    QGraphicsRectItem::mouseReleaseEvent(event);
    // Set by itemChange whenever the position changed, so a plain click skips the undo step and
    // the search for connections.
    if (m_positionChanged) {
        updateCircuitNodes();
        // The move and the connections it makes are one step; the move ends on the grid.
        CCircuitEditStep step(m_editor);
        if (m_editor)
            m_editor->snapToGrid(this);
        // The position is read after snapping, so the undo command holds the place where the item
        // really ends. A drag that snaps back to its start makes no command, but its terminals are
        // still checked for connections.
        m_releasePos = pos();
        if (!samePoint(m_releasePos, m_pressPos) && m_editor) {
            m_editor->undoStack()->push(new CElementMoveCmd(this, m_pressPos, m_releasePos));
            m_pressPos = m_releasePos = QPointF();
        }
        connectDroppedTerminals();
        // Cleared last, because snapping moves the item too and sets the flag again through
        // itemChange.
        m_positionChanged = false;
    }
    if (m_editor && element()) {
        const QPointF p = event->pos();
        emit m_editor->elementClickEvent(element(), QPoint(qRound(p.x()), qRound(p.y())), event->button(),
                                         event->modifiers());
    }
}

// Connects each terminal to whatever lies under it after a drop. For one terminal the loop takes
// one untried item per pass, connects it and searches again. With a free terminal and a node
// underneath, it takes one in the first pass, the other in the second, and stops in the third.
void CCircuitEditorElementItem::connectDroppedTerminals()
{
    if (!m_editor || !scene())
        return;
    // Each connection may delete items under the terminal (a node merged into another):
    // the items there are looked up again after each one, and what was tried is kept
    // as model objects, never as items.
    QStringList names;
    for (const Terminal& t : qAsConst(m_terminals))
        names << t.node->nodeName();
    for (const QString& name : qAsConst(names)) {
        CCircuitEditorElementNodeItem* t = nodeItem(name);
        if (!t || !t->elementNode())
            continue;
        const QPointF P = t->pos();
        const QPointF S = mapToScene(P);
        // The scene search below finds only items that exist, so this call has to come before it.
        m_editor->makeNodeItemsNear(S);
        QSet<const void*> tried;
        for (;;) {
            QGraphicsItem* next = nullptr;
            const void* key = nullptr;
            for (QGraphicsItem* item : scene()->items(S)) {
                if (item == t)
                    continue;
                if (item->type() == CCircuitEditorElementNodeItem::Type) {
                    auto* x = static_cast<CCircuitEditorElementNodeItem*>(item);
                    // The item's own terminals give no key, so an element is not wired to itself
                    // when two of its terminals lie on one point.
                    key = x->elementItem() == this ? nullptr : x->elementNode();
                } else if (item->type() == CCircuitEditorNodeItem::Type) {
                    key = static_cast<CCircuitEditorNodeItem*>(item)->circuitNode();
                } else {
                    key = nullptr;
                }
                if (key && !tried.contains(key)) {
                    next = item;
                    break;
                }
            }
            if (!next || !m_editor->circuitSolver())
                break;
            // Marked before the attempt, so a connection that fails is not tried again and the
            // loop comes to an end.
            tried.insert(key);
            QPainterPath stub(S);
            stub.lineTo(mapToScene(P + QPointF(0.1, 0.1)));
            if (next->type() == CCircuitEditorElementNodeItem::Type) {
                auto* x = static_cast<CCircuitEditorElementNodeItem*>(next);
                // A new node only for two free terminals; else the wire joins a node.
                const bool fresh = m_editor->connectionTarget(x) == x && m_editor->connectionTarget(t) == t;
                if (ICircuitNode* node = m_editor->makeConnection(x, t))
                    if (CCircuitEditorNodeItem* n = m_editor->nodeItem(node))
                        n->addShape(stub, fresh);
            } else {
                auto* n = static_cast<CCircuitEditorNodeItem*>(next);
                // The node under the terminal stays when the terminal's own node merges into it.
                if (ICircuitNode* node = m_editor->makeConnection(n, t))
                    if (CCircuitEditorNodeItem* joined = m_editor->nodeItem(node))
                        joined->addShape(stub, false);
            }
        }
    }
}

void CCircuitEditorElementItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsRectItem::mouseDoubleClickEvent(event);
    if (m_editor && element()) {
        // The position is in item coordinates, rounded to whole units.
        const QPointF p = event->pos();
        emit m_editor->elementDoubleClickEvent(element(), QPoint(qRound(p.x()), qRound(p.y())), event->button(),
                                               event->modifiers());
    }
}

void CCircuitEditorElementItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    ICircuitElement* e = element();
    if (!e || !m_editor)
        return;
    QMenu menu;
    QAction* variables = menu.addAction(QStringLiteral("Output Variables"));
    QAction* remove = menu.addAction(QStringLiteral("Delete Element"));
    remove->setShortcut(QKeySequence::Delete);
    IElementDesc* desc = e->elementDesc();
    QAction* help =
        menu.addAction(QStringLiteral("%1 Help").arg(MenuText::shown(desc ? desc->completeName() : e->elementCaption())));
    help->setShortcut(QKeySequence::HelpContents);
    QAction* move = menu.addAction(QStringLiteral("Move Element"));
    move->setEnabled(m_circuitNodeItems.isEmpty());
    QAction* study = menu.addAction(QStringLiteral("Study Element"));
    // Study is offered for descriptions of type 5 only, and the default text boxes for the others
    // or for an element without a description.
    study->setEnabled(desc && desc->type() == 5);
    // ---- Property boxes
    QAction* defaultBoxes = menu.addAction(QStringLiteral("Add default property text boxes"));
    defaultBoxes->setEnabled(!e->elementDesc() || e->elementDesc()->type() != 5);
    QAction* caption = menu.addAction(QStringLiteral("Add Caption"));
    // ---- end of property boxes
    menu.addSeparator();
    // Listeners may add actions of their own here, before the menu opens. Such an action matches
    // none of the branches below.
    emit m_editor->elementContextMenuEvent(e, &menu, event->modifiers());
    QAction* chosen = Zef::Prompts::execMenu(&menu, QCursor::pos());
    if (chosen == variables) {
        CCircuitEditorElementConfigDialog dialog(m_editor);
        dialog.setCircuitElement(e);
        Zef::Prompts::execDialog(&dialog);
    } else if (chosen == remove) {
        m_editor->on_removeElementRequest(e);
    } else if (chosen == help) {
        showHelpFile();
    } else if (chosen == study) {
        // The call is queued, so the study dialog opens after this handler has returned and the
        // menu is gone. Qt drops the call if the item is deleted first.
        QMetaObject::invokeMethod(this, &CCircuitEditorElementItem::studySubCircuit, Qt::QueuedConnection);
    } else if (chosen == move) {
        CMoveElementDialog dialog(event->widget());
        dialog.setWindowTitle(QStringLiteral("Move %1").arg(e->elementCaption()));
        if (Zef::Prompts::execDialog(&dialog) == QDialog::Accepted) {
            const int g = m_editor->gridSize();
            // The dialog gives distances in grid cells: 3 cells on a grid of 10 move the item by
            // 30.
            moveBy(QPointF(dialog.xDistance() * g, dialog.yDistance() * g));
        }
    } else if (chosen == defaultBoxes) {
        createElementPropertyTextBoxesForDisplayProperties();
    } else if (chosen == caption) {
        createElementPropertyTextBoxForCaptionProperty();
    }
}

void CCircuitEditorElementItem::moveBy(const QPointF& offset)
{
    if (!isMovable())
        return;
    // The target is worked out once, before the command is pushed, and then set as an absolute
    // position. The item can't move twice, even if pushing the command has already moved it.
    const QPointF target = pos() + offset;
    if (!samePoint(target, pos()) && m_editor)
        m_editor->undoStack()->push(new CElementMoveCmd(this, pos(), target));
    setPos(target);
    m_positionChanged = true;
    updateCircuitNodes();
}

void CCircuitEditorElementItem::keyPressEvent(QKeyEvent* event)
{
    ICircuitElement* e = element();
    if (!isSelected() || !e)
        return;
    // Arrow keys move by one grid step, or by a single unit with Ctrl held for fine placement.
    const double s = (event->modifiers() & Qt::ControlModifier) ? 1.0 : (m_editor ? m_editor->gridSize() : 10);
    switch (event->key()) {
    case Qt::Key_R:
        // Rotation runs 0, 1, 2, 3 and back to 0. Flip below has three states and runs 0, 1, 2 and
        // back to 0.
        e->containerObject()->setProperty("Rotation", (e->rotation() + 1) % 4);
        break;
    case Qt::Key_F:
        e->containerObject()->setProperty("Flip", (e->flip() + 1) % 3);
        break;
    case Qt::Key_F1:
        showHelpFile();
        break;
    case Qt::Key_Delete:
        if (m_editor)
            m_editor->on_removeElementRequest(e);
        break;
    case Qt::Key_Left:
        moveBy(QPointF(-s, 0));
        break;
    case Qt::Key_Right:
        moveBy(QPointF(s, 0));
        break;
    case Qt::Key_Up:
        moveBy(QPointF(0, -s));
        break;
    case Qt::Key_Down:
        moveBy(QPointF(0, s));
        break;
    default:
        QGraphicsRectItem::keyPressEvent(event);
    }
}

// Qt takes the value returned for ItemPositionChange as the new position. Returning pos()
// therefore refuses the move, and that holds for setPos from code as well as for a drag. Code that
// must move a wired element needs the editor's internal move state.
QVariant CCircuitEditorElementItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemPositionChange) {
        if (!isMovable())
            return pos();
        m_positionChanged = true;
        const QPointF dp = value.toPointF() - pos();
        // Wires follow once the position has taken effect (below).
        if (m_editor)
            m_editor->scheduleModified();
        // Sent before the move takes effect, so a receiver that reads pos() still gets the old
        // place and should go by the offset.
        emit moved(dp);
        return value;
    }
    if (change == ItemPositionHasChanged) {
        for (CCircuitEditorNodeItem* n : qAsConst(m_circuitNodeItems))
            n->elementMoved(this);
        return value;
    }
    if (change == ItemSelectedChange && m_editor && element()) {
        if (value.toBool()) {
            m_editor->on_elementSelected(element());
            emit m_editor->elementSelected(element());
            // The item takes the focus when selected, because the scene sends key events to its
            // focus item and keyPressEvent depends on them.
            if (scene())
                scene()->setFocusItem(this, Qt::OtherFocusReason);
        } else {
            emit m_editor->elementUnselected(element());
            clearFocus();
        }
    }
    return QGraphicsRectItem::itemChange(change, value);
}

void CCircuitEditorElementItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsRectItem::hoverEnterEvent(event);
    // Set before the terminal items are made and before setCursor2, since both look at it to
    // decide whether a cursor is wanted. The loop then covers terminal items that were made
    // earlier, without the pointer.
    m_hovered = true;
    makeNodeItems();
    for (CCircuitEditorElementNodeItem* t : qAsConst(m_nodeItems))
        if (!t->hasCursor())
            t->setCursor(Qt::ArrowCursor);
    setCursor2(m_editor && m_editor->mode() == CCircuitEditor::ManualConnectionMode ? Qt::ArrowCursor
                                                                                    : Qt::OpenHandCursor);
    setPropertyBoxBackground(QColor(QStringLiteral("lightsteelblue")));
}

void CCircuitEditorElementItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsRectItem::hoverMoveEvent(event);
    // Checked on every move, so the cursor follows a change of mode made while the pointer rests
    // on the item.
    setCursor2(m_editor && m_editor->mode() == CCircuitEditor::ManualConnectionMode ? Qt::ArrowCursor
                                                                                    : Qt::OpenHandCursor);
}

void CCircuitEditorElementItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsRectItem::hoverLeaveEvent(event);
    m_hovered = false;
    setCursor2(Qt::OpenHandCursor);
    setPropertyBoxBackground(Qt::transparent);
}

// ---- Help and study view

void CCircuitEditorElementItem::showHelpFile()
{
    ICircuitElement* e = element();
    if (!e)
        return;
    const QString name = e->elementDesc() ? e->elementDesc()->completeName() : QString();
    CCircuitEditorComponent* comp = CCircuitEditorComponent::instance();
    // Without a component or a complete name there is nothing to look up, and the user gets the
    // same message as for a missing file.
    const QString file = comp && !name.isEmpty() ? comp->helpFileForElement(name) : QString();
    if (file.isEmpty()) {
        Zef::Prompts::information(m_editor, QStringLiteral("No help found"),
                                  QStringLiteral("No help was found for element %1").arg(name));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

namespace
{
// The context menu of the study view: nested subcircuits are studied in turn.
class StudyElementContextMenuHandler : public QObject
{
public:
    // The canvas is the parent, so the handler lives as long as the canvas it points to and is
    // deleted with it.
    explicit StudyElementContextMenuHandler(CCircuitEditor* canvas) : QObject(canvas), m_canvas(canvas) {}

    bool eventFilter(QObject* object, QEvent* event) override
    {
        // The type first: the canvas's destruction sends events here, and by then it is no scroll area.
        if (event->type() != QEvent::ContextMenu || object != m_canvas->viewport())
            return false;
        auto* ce = static_cast<QContextMenuEvent*>(event);
        QGraphicsItem* item = m_canvas->itemAt(ce->pos());
        if (!item || item->type() != CCircuitEditorElementItem::Type)
            return false;
        auto* ei = static_cast<CCircuitEditorElementItem*>(item);
        ICircuitElement* e = ei->element();
        // An element whose container object is itself a circuit can be studied. Others get no menu
        // from here.
        if (!e || !qobject_cast<ICircuit*>(e->containerObject()))
            return false;
        QMenu menu;
        QAction* study = menu.addAction(QStringLiteral("Study Element"));
        if (Zef::Prompts::execMenu(&menu, ce->globalPos()) == study)
            QMetaObject::invokeMethod(ei, &CCircuitEditorElementItem::studySubCircuit, Qt::QueuedConnection);
        // The event is not consumed, even when a menu was shown, and goes on to the canvas.
        return false;
    }

private:
    CCircuitEditor* m_canvas;
};

// The first exposed object answering the interface, with its name and component.
template <class T> bool firstExposed(QString* name, Zef::AbstractComponent** comp)
{
    // Name and component are read while the iterator still stands on the matching object. If
    // nothing matches, the caller's variables stay untouched.
    Zef::ObjectIterator it;
    for (QObject* o = it.firstObject(); o; o = it.nextObject())
        if (qobject_cast<T*>(o)) {
            *name = it.currentObjectName();
            *comp = it.currentObjectComponent();
            return true;
        }
    return false;
}
} // namespace

// Shows the inside of a subcircuit element in a modal dialog, with a canvas and a property editor
// made by the components that expose them. If one of them can't be found or made, or the element
// is no circuit, it returns without opening anything.
void CCircuitEditorElementItem::studySubCircuit()
{
    ICircuitElement* e = element();
    if (!e)
        return;
    QString canvasName, editorName;
    Zef::AbstractComponent* canvasComp = nullptr;
    Zef::AbstractComponent* editorComp = nullptr;
    if (!firstExposed<ICircuitEditor>(&canvasName, &canvasComp) ||
        !firstExposed<IPropertyEditor>(&editorName, &editorComp) || !canvasComp || !editorComp ||
        canvasName.isEmpty() || editorName.isEmpty())
        return;
    // The smart pointers delete the widgets on the early returns below. Once both casts and the
    // circuit have been checked, release() hands the widgets to the splitter, and they go with the
    // dialog.
    std::unique_ptr<QWidget> canvasWidget(canvasComp->createWidget(canvasName));
    std::unique_ptr<QWidget> editorWidget(editorComp->createWidget(editorName));
    if (!canvasWidget || !editorWidget)
        return;
    auto* canvas = qobject_cast<CCircuitEditor*>(canvasWidget.get());
    auto* circuit = qobject_cast<ICircuit*>(e->containerObject());
    auto* props = qobject_cast<IPropertyEditor*>(editorWidget.get());
    if (!canvas || !circuit || !props)
        return;
    QDialog dialog(QApplication::activeWindow(),
                   Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint |
                       Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(&dialog);
    auto* splitter = new QSplitter(&dialog);
    layout->addWidget(splitter);
    splitter->addWidget(canvasWidget.release());
    splitter->addWidget(editorWidget.release());
    // The sizes act as a ratio: of 800 pixels the canvas gets about 640 and the property editor
    // about 160.
    splitter->setSizes({80, 20});
    dialog.resize(800, 480);
    // The circuit must be set before centring and fitting, which need its items to work on.
    canvas->setCircuit(circuit);
    canvas->setPropertyEditor(props);
    canvas->bringToCenter();
    canvas->zoomFit();
    canvas->setReadOnly(true);
    props->containerObject()->setProperty("ReadOnly", true);
    // Context menu events reach the viewport and not the canvas itself, so the filter goes there.
    // Through it a subcircuit inside this one opens in a further dialog on top.
    canvas->viewport()->installEventFilter(new StudyElementContextMenuHandler(canvas));
    dialog.setWindowTitle(QStringLiteral("Studying %1 (%2) element")
                              .arg(e->elementCaption(), e->elementDesc() ? e->elementDesc()->name() : QString()));
    Zef::Prompts::execDialog(&dialog);
}
// ---- end of help and study view
