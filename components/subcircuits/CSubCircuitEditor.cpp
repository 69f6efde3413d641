/*
 * Draws a subcircuit's symbol as one box on a gridded scene, lets its picture and size be changed
 * through dialogs, and writes the result into an XML document. The box item holds the state:
 * rectangle, picture, alignment and ports are read back from it whenever they are needed, so the
 * view keeps no second copy. Sizes come in and go out in grid units and are turned into scene
 * units around the origin. Saving puts the ports under the element passed in and the symbol under
 * the document's root, which is where the edit dialog looks for them.
 */
#include "CSubCircuitEditor.h"

#include "CSubCircuitItem.h"
#include "CSubCircuitNodeItem.h"
#include "CSubCircuitPixmapDialog.h"
#include "ui_CSubCircuitSizeDialog.h"

#include <ICircuitElement.h>
#include <IXmlUtils.h>
#include <MissingProvider.h>
#include <Zef/ObjectIterator.h>
#include <Zef/Prompts.h>

#include <QGraphicsScene>
#include <QImage>

#include <cmath>

namespace
{
// Largest picture side written; the description reads no larger one.
const int MaxStoredSide = 2048;
} // namespace

CSubCircuitEditor::CSubCircuitEditor(QWidget* parent)
    : CZoomableGraphicsView(parent), m_scene(new QGraphicsScene(this)), m_item(new CSubCircuitItem)
{
    // The scene is centred on the origin and the box sits at 0, 0, so port positions, which are
    // relative to the box, are also distances from its centre.
    m_scene->setSceneRect(-300, -300, 600, 600);
    // The scene takes ownership of the box and is itself a child of the view, so the destructor
    // has nothing to delete.
    m_scene->addItem(m_item);
    m_item->setPos(0, 0);
    setScene(m_scene);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setBackgroundBrush(palette().brush(QPalette::Dark));
    setAcceptDrops(true);
}

CSubCircuitEditor::~CSubCircuitEditor() = default;

void CSubCircuitEditor::setCircuitEditor(ICircuitEditor* editor)
{
    if (editor == m_editor)
        return;
    m_editor = editor;
    m_item->setCircuitEditor(editor);
}

// Odd sides are rounded up to the next even number so that half a side is a whole number of grid
// steps and the edges stay on whole steps from the centre. A file without a stored size gives 5 by
// 5, which becomes 6 by 6 with edges 3 steps out. The edit dialog places its ports after this
// call, because sizing clears them.
void CSubCircuitEditor::setSubCircuitItemSize(const QPair<int, int>& size)
{
    const int w = size.first % 2 ? size.first + 1 : size.first;
    const int h = size.second % 2 ? size.second + 1 : size.second;
    const double width = w * m_gridSize, height = h * m_gridSize;
    m_item->setRect(QRectF(-width / 2, -height / 2, width, height));
    zoomFit();
}

QPair<int, int> CSubCircuitEditor::subCircuitItemSize() const
{
    const QRectF r = m_item->rect();
    return qMakePair(int(r.width() / m_gridSize), int(r.height() / m_gridSize));
}

QSize CSubCircuitEditor::sizeHint() const
{
    return QSize(150, 150);
}

QRectF CSubCircuitEditor::boundingRect() const
{
    return m_item->rect().adjusted(-20, -20, 20, 20);
}

// Panning may start on empty background or on the box itself; any other topmost item, such as a
// port, keeps the press for itself.
bool CSubCircuitEditor::canBeginPan(const QPoint& pos) const
{
    QGraphicsItem* item = itemAt(pos);
    return !item || item == m_item;
}

void CSubCircuitEditor::highlight(ICircuitElementNode* terminal)
{
    m_item->highlight(terminal);
}

void CSubCircuitEditor::highlight(ICircuitNode* node)
{
    m_item->highlight(node);
}

// Gives the picture as ARGB32 with neither side above the limit, keeping its proportions: 4096 by
// 1024 becomes 2048 by 512. The format is set again after scaling because smooth scaling may
// return another one, and saving counts on four bytes per pixel.
QImage CSubCircuitEditor::storedImage() const
{
    QImage image = m_item->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.width() > MaxStoredSide || image.height() > MaxStoredSide)
        image = image.scaled(MaxStoredSide, MaxStoredSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_ARGB32);
    return image;
}

// The document and element are passed by value but are shared handles, so the nodes added here
// appear in the caller's document.
void CSubCircuitEditor::saveSubCircuitInfo(QDomDocument document, QDomElement parent)
{
    QDomElement nodes = document.createElement(QStringLiteral("Nodes"));
    parent.appendChild(nodes);
    for (CSubCircuitNodeItem* port : m_item->subCircuitNodeItems()) {
        QDomElement node = document.createElement(QStringLiteral("Node"));
        node.setAttribute(QStringLiteral("X"), port->pos().x());
        node.setAttribute(QStringLiteral("Y"), port->pos().y());
        // A port bound to no terminal is stored with its position alone.
        if (ICircuitElementNode* t = port->terminal()) {
            ICircuitElement* e = t->parentElement();
            // The element's index in the circuit's list identifies it in the file; on reopening,
            // the edit dialog passes this number to the circuit to find the element again, then
            // finds the terminal by its original name.
            const QVariant index = e ? e->containerObject()->property("_ElementListIndex_") : QVariant();
            node.setAttribute(QStringLiteral("ElementID"), index.toInt());
            node.setAttribute(QStringLiteral("ElementNodeOriginalName"), port->defaultName());
            node.setAttribute(QStringLiteral("ElementNodeName"), port->currentName());
            node.setAttribute(QStringLiteral("ElementNodeType"), t->nodeType());
            node.setAttribute(QStringLiteral("Color"), t->nodeColor().name());
        }
        nodes.appendChild(node);
    }

    auto* xml = ZEF_FIND_FIRST(IXmlUtils);
    if (!xml) {
        MissingProvider::warn("Subcircuit editor", "IXmlUtils", "the symbol's picture is not saved");
        return;
    }
    QDomElement root = document.documentElement();

    const QImage image = storedImage();
    QDomElement pixmap = document.createElement(QStringLiteral("Pixmap"));
    pixmap.setAttribute(QStringLiteral("Width"), image.width());
    pixmap.setAttribute(QStringLiteral("Height"), image.height());
    QByteArray bytes;
    // The side limit keeps this product within int: at most 2048 * 2048 * 4 = 16,777,216 bytes.
    bytes.reserve(image.width() * image.height() * 4);
    for (int y = 0; y < image.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
    xml->storeBinaryData(document, pixmap, bytes);
    root.appendChild(pixmap);

    const QPair<int, int> size = subCircuitItemSize();
    QDomElement dimensions = document.createElement(QStringLiteral("Dimensions"));
    dimensions.setAttribute(QStringLiteral("Width"), size.first);
    dimensions.setAttribute(QStringLiteral("Height"), size.second);
    dimensions.setAttribute(QStringLiteral("Alignment"),
                            m_item->pixmapAlignment() == CSubCircuitItem::Center ? QStringLiteral("Center")
                                                                                 : QStringLiteral("ZoomFit"));
    root.appendChild(dimensions);
}

void CSubCircuitEditor::showPixmapDialog()
{
    CSubCircuitPixmapDialog dialog(this);
    dialog.setPixmap(m_item->pixmap());
    const bool center = m_item->pixmapAlignment() == CSubCircuitItem::Center;
    dialog.setAlignCenter(center);
    dialog.setAlignZoomFit(!center);
    if (Zef::Prompts::execDialog(&dialog) != QDialog::Accepted)
        return;
    // An empty field or an unreadable file keeps the picture; only the placement changes.
    const QPixmap chosen = dialog.pixmap();
    if (!chosen.isNull())
        m_item->setPixmap(chosen);
    m_item->setPixmapAlignment(dialog.isAlignZoomFit() ? CSubCircuitItem::ZoomFit : CSubCircuitItem::Center);
}

void CSubCircuitEditor::showResizeDialog()
{
    QDialog dialog(this);
    Ui_CSubCircuitSizeDialog ui;
    ui.setupUi(&dialog);
    const QPair<int, int> size = subCircuitItemSize();
    ui.sbWidth->setValue(size.first);
    ui.sbHeight->setValue(size.second);
    if (Zef::Prompts::execDialog(&dialog) != QDialog::Accepted)
        return;
    // An unchanged size is not applied, since applying one would clear the ports.
    const QPair<int, int> chosen(ui.sbWidth->value(), ui.sbHeight->value());
    if (chosen != size)
        setSubCircuitItemSize(chosen);
}

void CSubCircuitEditor::drawBackground(QPainter* painter, const QRectF& rect)
{
    QGraphicsView::drawBackground(painter, rect);
    static const QColor gridColor(230, 230, 250);
    static const QColor darkColor = gridColor.darker(110);

    // Grid lines are mapped to device coordinates by hand while the painter's own transform is
    // reset, so the saved state must be restored before anything is drawn in scene units.
    const QRectF area = sceneRect();
    const QTransform toDevice = painter->worldTransform();
    painter->save();
    painter->resetTransform();
    const int columns = int(area.width() / m_gridSize);
    const int rows = int(area.height() / m_gridSize);
    auto lineRange = [this](double from, double to, double origin, int count) {
        int first = int(std::floor((from - origin) / m_gridSize));
        int last = int(std::floor((to - origin) / m_gridSize)) + 1;
        return qMakePair(qMax(first, 0), qMin(last, count));
    };
    const QPair<int, int> xs = lineRange(rect.left(), rect.right(), area.left(), columns);
    // The upper end is included because a given number of cells has one more line than cells; each
    // fifth line is darker.
    for (int i = xs.first; i <= xs.second; ++i) {
        const double x = area.left() + i * m_gridSize;
        painter->setPen(QPen(i % 5 ? gridColor : darkColor, 0));
        painter->drawLine(toDevice.map(QLineF(x, area.top(), x, area.bottom())));
    }
    const QPair<int, int> ys = lineRange(rect.top(), rect.bottom(), area.top(), rows);
    for (int i = ys.first; i <= ys.second; ++i) {
        const double y = area.top() + i * m_gridSize;
        painter->setPen(QPen(i % 5 ? gridColor : darkColor, 0));
        painter->drawLine(toDevice.map(QLineF(area.left(), y, area.right(), y)));
    }
    painter->restore();
    // Outlines the scene area, in scene units again after the restore.
    painter->drawRect(area);
}
