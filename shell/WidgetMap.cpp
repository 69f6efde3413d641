#include "WidgetMap.h"

#include <ICanvasItemToolTips.h>
#include <TimingTrace.h>

#include <Zef/SaveFile.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <functional>

namespace
{
// Menu texts without their mnemonic marks ("&&" stays one "&").
QString plain(QString text)
{
    text.replace(QLatin1String("&&"), QString(QChar(1)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(1), QLatin1Char('&'));
    return text;
}

QString ownerName(const QWidget* widget)
{
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (!w->objectName().isEmpty())
            return w->objectName();
    return QString();
}

QJsonObject entry(const QString& kind, const QWidget* widget, const QString& text, const QRect& global)
{
    return QJsonObject{{"kind", kind},
                       {"class", QString::fromLatin1(widget->metaObject()->className())},
                       {"name", widget->objectName()},
                       {"owner", kind == QLatin1String("widget") ? ownerName(widget) : widget->objectName()},
                       {"window", widget->window()->windowTitle()},
                       {"text", text},
                       {"enabled", widget->isEnabled()},
                       {"x", global.x()},
                       {"y", global.y()},
                       {"w", global.width()},
                       {"h", global.height()}};
}

QRect globalRect(const QWidget* widget, const QRect& local)
{
    return QRect(widget->mapToGlobal(local.topLeft()), local.size());
}

QString widgetText(const QWidget* w)
{
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return plain(b->text());
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return plain(g->title());
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* bar = qobject_cast<const QStatusBar*>(w))
        return bar->currentMessage();
    return QString();
}

void addActions(const QWidget* bar, const QList<QAction*>& actions, QJsonArray& out)
{
    for (QAction* a : actions) {
        QRect r;
        if (auto* menu = qobject_cast<const QMenu*>(bar))
            r = menu->actionGeometry(a);
        else if (auto* menuBar = qobject_cast<const QMenuBar*>(bar))
            r = menuBar->actionGeometry(a);
        if (a->isSeparator() || !a->isVisible() || r.isEmpty())
            continue;
        QJsonObject e = entry(QStringLiteral("action"), bar, plain(a->text()), globalRect(bar, r));
        e.insert("enabled", a->isEnabled());
        e.insert("checked", a->isChecked());
        e.insert("owner", qobject_cast<const QMenu*>(bar) ? plain(static_cast<const QMenu*>(bar)->title())
                                                          : QStringLiteral("menubar"));
        out.append(e);
    }
}

void addItems(const QAbstractItemView* view, QJsonArray& out)
{
    QAbstractItemModel* model = view->model();
    if (!model)
        return;
    const QWidget* viewport = view->viewport();
    const QRect shown = viewport->rect();
    const auto* tree = qobject_cast<const QTreeView*>(view);
    int budget = 2000;
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < model->rowCount(parent) && budget > 0; ++row, --budget) {
            const QModelIndex index = model->index(row, 0, parent);
            const QRect r = view->visualRect(index).intersected(shown);
            if (!r.isEmpty()) {
                QJsonObject e = entry(QStringLiteral("item"), view, index.data().toString(), globalRect(viewport, r));
                e.insert("selected", view->selectionModel() && view->selectionModel()->isSelected(index));
                if (model->columnCount(parent) > 1)
                    e.insert("value", model->index(row, 1, parent).data().toString());
                out.append(e);
            }
            if (tree && tree->isExpanded(index))
                walk(index);
        }
    };
    walk(view->rootIndex());
}

// Marks input as a window receives it, and the end of each painted frame.
class TraceFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            // Once per event: the window's, not its copies for the widgets.
            if (watched->isWindowType())
                TimingTrace::mark(event->type() == QEvent::MouseButtonPress   ? "press"
                                  : event->type() == QEvent::MouseButtonRelease ? "release"
                                                                                : "move");
            return false;
        case QEvent::UpdateRequest:
            if (m_inFrame || !watched->isWidgetType() || !static_cast<QWidget*>(watched)->isWindow())
                return false;
            m_inFrame = true;
            QCoreApplication::sendEvent(watched, event);
            m_inFrame = false;
            TimingTrace::mark("frame");
            return true;
        default:
            return false;
        }
    }

private:
    bool m_inFrame = false;
};

// The item's tool tip, from its scene when the scene makes its items' tool tips when
// asked.
QString itemToolTip(const QGraphicsItem* item)
{
    if (auto* tips = qobject_cast<ICanvasItemToolTips*>(item->scene()))
        return tips->itemToolTip(item);
    return item->toolTip();
}

QString plainToolTip(const QGraphicsItem* item)
{
    const QString tip = itemToolTip(item);
    return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText().trimmed() : tip;
}

// The items of a graphics view that have a tool tip (its text), with a point
// where a press reaches the item itself ("px", "py") when there is one.
void addGraphicsItems(const QGraphicsView* view, QJsonArray& out)
{
    const QWidget* viewport = view->viewport();
    const QRect shown = viewport->rect();
    // A scene that makes some items only when they are needed makes those shown.
    if (auto* tips = qobject_cast<ICanvasItemToolTips*>(view->scene()))
        tips->makeItemsIn(view->mapToScene(shown).boundingRect());
    int budget = 500;
    for (QGraphicsItem* item : view->items(shown)) {
        if (!item->isVisible() || itemToolTip(item).isEmpty() || --budget < 0)
            continue;
        const QRect whole = view->mapFromScene(item->sceneBoundingRect()).boundingRect();
        const QRect r = whole.intersected(shown);
        if (r.isEmpty())
            continue;
        // The first item, top down, whose shape meets the pixel and that holds its corner.
        // Bounding boxes pick the candidates, and only one that holds the corner has its
        // shape tested: that test costs most on a large net.
        const auto reaches = [&](const QPoint& p) {
            const QPointF at = view->mapToScene(p);
            QPainterPath pixel;
            pixel.addPolygon(view->mapToScene(QRect(p, QSize(1, 1))));
            const QRectF box = pixel.boundingRect();
            for (QGraphicsItem* top : view->scene()->items(box, Qt::IntersectsItemBoundingRect, Qt::DescendingOrder,
                                                           view->viewportTransform()))
                if (top->contains(top->mapFromScene(at)) &&
                    top->collidesWithPath(top->mapFromScene(pixel), Qt::IntersectsItemShape))
                    return top == item;
            return false;
        };
        // The middle, else points along the item's outline (a wire's middle may be empty).
        QPoint hit = r.center();
        const QPainterPath outline = item->mapToScene(item->shape());
        for (int k = 1; k < 20 && !reaches(hit); ++k)
            hit = view->mapFromScene(outline.pointAtPercent(k / 20.0));
        QJsonObject e = entry(QStringLiteral("graphic"), view, plainToolTip(item), globalRect(viewport, r));
        // An item that draws nothing and only holds others (a canvas keeps its items in
        // such holders) is nobody's owner.
        const QGraphicsItem* owner = item->parentItem();
        while (owner && (owner->flags() & QGraphicsItem::ItemHasNoContents))
            owner = owner->parentItem();
        e.insert("owner", owner ? plainToolTip(owner) : view->objectName());
        e.insert("type", item->type());
        e.insert("selected", item->isSelected());
        e.insert("whole", shown.contains(whole)); // not cut by the view's edges
        if (reaches(hit)) {
            const QPoint global = viewport->mapToGlobal(hit);
            e.insert("px", global.x());
            e.insert("py", global.y());
        }
        out.append(e);
    }
}

void addWidget(const QWidget* w, QJsonArray& out)
{
    // Inner windows (graph windows, docks) by their titles.
    QString text = widgetText(w);
    if (text.isEmpty())
        text = w->windowTitle();
    const bool named = !w->objectName().isEmpty() || !text.isEmpty();
    auto* tabs = qobject_cast<const QTabBar*>(w);
    auto* bar = qobject_cast<const QMenuBar*>(w);
    auto* view = qobject_cast<const QAbstractItemView*>(w);
    // The visible region costs most: asked last, of widgets that show in the map.
    if ((!named && !tabs && !bar && !view) || w->visibleRegion().isEmpty())
        return;
    if (named) {
        QJsonObject e = entry(QStringLiteral("widget"), w, text, globalRect(w, w->rect()));
        e.insert("focus", w->hasFocus());
        // A canvas's selection, also of items the map does not list (no tool tip): each
        // as "type x y bx by bw bh", its scene position and scene bounding box.
        if (auto* canvas = qobject_cast<const QGraphicsView*>(w); canvas && canvas->scene()) {
            QJsonArray selection;
            for (const QGraphicsItem* item : canvas->scene()->selectedItems()) {
                const QRectF box = item->sceneBoundingRect();
                selection.append(QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                                     .arg(item->type())
                                     .arg(item->scenePos().x())
                                     .arg(item->scenePos().y())
                                     .arg(box.x())
                                     .arg(box.y())
                                     .arg(box.width())
                                     .arg(box.height()));
            }
            e.insert("selection", selection);
        }
        out.append(e);
    }
    if (tabs)
        for (int i = 0; i < tabs->count(); ++i)
            out.append(entry(QStringLiteral("tab"), w, plain(tabs->tabText(i)), globalRect(w, tabs->tabRect(i))));
    if (bar)
        addActions(bar, bar->actions(), out);
    if (view)
        addItems(view, out);
    if (auto* view = qobject_cast<const QGraphicsView*>(w))
        addGraphicsItems(view, out);
}

// The visible widgets of one window below `parent`: a hidden widget hides all it holds.
void addChildren(const QWidget* parent, QJsonArray& out)
{
    for (QObject* child : parent->children()) {
        if (!child->isWidgetType())
            continue;
        auto* w = static_cast<const QWidget*>(child);
        if (w->isWindow() || !w->isVisible())
            continue;
        addWidget(w, out);
        addChildren(w, out);
    }
}

// Keeps the map file: written soon after anything that changes what it shows.
class MapKeeper : public QObject
{
public:
    explicit MapKeeper(const QString& fileName) : QObject(qApp), m_fileName(fileName)
    {
        m_soon.setSingleShot(true);
        m_soon.setInterval(20);
        connect(&m_soon, &QTimer::timeout, this, &MapKeeper::write);
        // Now and then anyway, for a change no event announced.
        connect(&m_now, &QTimer::timeout, this, &MapKeeper::write);
        m_now.start(1000);
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Paint:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowTitleChange:
        case QEvent::EnabledChange:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::ActivationChange:
            if (!m_soon.isActive())
                m_soon.start();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void write()
    {
        TimingTrace::mark("widget map");
        const QJsonArray map = Shell::widgetMap();
        if (map != m_last) {
            m_last = map;
            Zef::saveFile(m_fileName, QJsonDocument(map).toJson(QJsonDocument::Indented)); // the next change tries again
        }
        TimingTrace::mark("widget map done");
    }

    const QString m_fileName;
    QJsonArray m_last;
    QTimer m_soon;
    QTimer m_now;
};
} // namespace

namespace Shell
{
QJsonArray widgetMap()
{
    QJsonArray out;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        auto* menu = qobject_cast<QMenu*>(window);
        QJsonObject e = entry(menu ? QStringLiteral("menu") : QStringLiteral("window"), window,
                              menu ? plain(menu->title()) : window->windowTitle(), window->frameGeometry());
        e.insert("active", window->isActiveWindow());
        out.append(e);
        if (menu)
            addActions(menu, menu->actions(), out);
        addChildren(window, out);
    }
    return out;
}

void startWidgetMap()
{
    const QString fileName = qEnvironmentVariable("TARVEL_WIDGET_MAP");
    if (fileName.isEmpty())
        return;
    new MapKeeper(fileName);
}

void startTimingTrace()
{
    if (TimingTrace::enabled())
        qApp->installEventFilter(new TraceFilter(qApp));
}
} // namespace Shell
