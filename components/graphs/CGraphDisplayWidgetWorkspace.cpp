/*
 * Runs an area of graph windows that share one set of display settings. A request to graph is
 * checked first, then a window is built, drawn, given the recorded settings and placed in a
 * sub-window. The visibility setters pass a change to the windows already open and then record it
 * for those opened later.
 */
#include "CGraphDisplayWidgetWorkspace.h"

#include "CGraphDisplayWidget.h"
#include "SolverOutputFile.h"

#include <QFileInfo>
#include <QMdiSubWindow>
#include <QStyleFactory>

// Both colours start out invalid and stay so until set, and graph() hands them to a new window
// even then.
class CGraphDisplayWidgetWorkspaceData
{
public:
    bool hGridVisible = true;
    bool vGridVisible = true;
    bool chartTitleVisible = false;
    bool axisTitleVisible = true;
    bool legendVisible = true;
    QColor majorGridColor;
    QColor minorGridColor;
};

// The proxy takes ownership of the Fusion style created here.
MdiWindowFrameStyle::MdiWindowFrameStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int MdiWindowFrameStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // Only the title bar height is fixed; every other metric comes from the base style.
    if (metric == QStyle::PM_TitleBarHeight)
        return 28;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

static MdiWindowFrameStyle* sharedFrameStyle()
{
    // One style for every workspace, kept to the end of the program.
    static MdiWindowFrameStyle* style = new MdiWindowFrameStyle;
    return style;
}

CGraphDisplayWidgetWorkspace::CGraphDisplayWidgetWorkspace(QWidget* parent)
    : QMdiArea(parent), d(new CGraphDisplayWidgetWorkspaceData)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // setStyle() does not take ownership, so a workspace that is destroyed leaves the shared style
    // intact for the others.
    setStyle(sharedFrameStyle());
}

CGraphDisplayWidgetWorkspace::~CGraphDisplayWidgetWorkspace()
{
    // The base class destroys the remaining sub-windows after this body, so their teardown must
    // not ask the workspace for its settings.
    delete d;
    d = nullptr;
}

Qt::WindowFlags CGraphDisplayWidgetWorkspace::subWindowFlags()
{
    // CustomizeWindowHint turns off the default hints, so only those listed apply; maximize and
    // close are not among them.
    return Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
           | Qt::WindowMinimizeButtonHint;
}

CGraphDisplayWidget* CGraphDisplayWidgetWorkspace::graph(const QString& fileName, AxisInfo x, const QString& xTitle,
                                                         const QList<AxisInfo>& yLeft, const QStringList& yLeftNames,
                                                         const QList<AxisInfo>& yRight,
                                                         const QStringList& yRightNames)
{
    // Every Y column needs a name, and at least one Y column must be given on either side. A
    // negative X column such as -1 passes only if isRunColumn() accepts it.
    if (fileName.isEmpty() || yLeftNames.size() != yLeft.size() || yRightNames.size() != yRight.size()
        || (yLeft.isEmpty() && yRight.isEmpty()) || (x.column < 0 && !SolverOutputFile::isRunColumn(x.column)))
        return nullptr;
    const QFileInfo info(fileName);
    if (!info.exists() || !info.isReadable())
        return nullptr;
    const QStringList names = QStringList{xTitle} + yLeftNames + yRightNames;

    auto* window = new CGraphDisplayWidget;
    window->setMdiArea(this);
    window->graph(fileName, x, xTitle, yLeft, yLeftNames, yRight, yRightNames);
    // The window is deleted when closed, so a caller that keeps the returned pointer must allow
    // for that.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // baseName() stops at the first dot: "run.1.out" with X "Time" and Y "V1" gives "run : Time,
    // V1". Both values go in with one arg() call, so a "%2" within the file name is not replaced.
    window->setWindowTitle(QStringLiteral("%1 : %2").arg(info.baseName(), names.join(QStringLiteral(", "))));
    window->setHGridVisible(d->hGridVisible);
    window->setVGridVisible(d->vGridVisible);
    window->setChartTitleVisible(d->chartTitleVisible);
    window->setAxisTitleVisible(d->axisTitleVisible);
    window->setLegendVisible(d->legendVisible);
    window->setMajorGridColor(d->majorGridColor);
    window->setMinorGridColor(d->minorGridColor);

    // Until here the window has no parent; the new sub-window takes it over, and the area owns
    // that sub-window.
    QMdiSubWindow* sub = addSubWindow(window, subWindowFlags());
    sub->setMinimumSize(300, 300);
    // A parent of 1000 by 700 gives 800 by 560. One 350 wide gives 280, which the minimum size
    // raises to 300.
    if (QWidget* p = parentWidget())
        sub->resize(int(p->width() * 0.8), int(p->height() * 0.8));
    return window;
}

CGraphDisplayWidget* CGraphDisplayWidgetWorkspace::activeGraphDisplay() const
{
    // Gives null when no sub-window is active or when the active one holds another kind of widget.
    QMdiSubWindow* sub = activeSubWindow();
    return sub ? qobject_cast<CGraphDisplayWidget*>(sub->widget()) : nullptr;
}

void CGraphDisplayWidgetWorkspace::setGraphDisplayActive(CGraphDisplayWidget*) {}

QList<CGraphDisplayWidget*> CGraphDisplayWidgetWorkspace::graphDisplayWidgetList() const
{
    QList<CGraphDisplayWidget*> list;
    for (QMdiSubWindow* sub : subWindowList(QMdiArea::CreationOrder))
        if (auto* w = qobject_cast<CGraphDisplayWidget*>(sub->widget()))
            list.append(w);
    return list;
}

// These getters answer from the workspace's record, so a window toggled on its own can differ from
// them.
bool CGraphDisplayWidgetWorkspace::isHGridVisible() const { return d->hGridVisible; }
bool CGraphDisplayWidgetWorkspace::isVGridVisible() const { return d->vGridVisible; }
bool CGraphDisplayWidgetWorkspace::isChartTitleVisible() const { return d->chartTitleVisible; }
bool CGraphDisplayWidgetWorkspace::isAxisTitleVisible() const { return d->axisTitleVisible; }
bool CGraphDisplayWidgetWorkspace::isLegendVisible() const { return d->legendVisible; }
QColor CGraphDisplayWidgetWorkspace::majorGridColor() const { return d->majorGridColor; }
QColor CGraphDisplayWidgetWorkspace::minorGridColor() const { return d->minorGridColor; }

void CGraphDisplayWidgetWorkspace::cascade() { cascadeSubWindows(); }
void CGraphDisplayWidgetWorkspace::tile() { tileSubWindows(); }

void CGraphDisplayWidgetWorkspace::tileVertical()
{
    // Stacks the windows in one column without resizing them, 3 pixels apart: heights of 400 and
    // 300 put the second at 403 and a third at 706.
    int y = 0;
    for (QMdiSubWindow* sub : subWindowList(QMdiArea::CreationOrder)) {
        sub->move(0, y);
        y += sub->height() + 3;
    }
}

void CGraphDisplayWidgetWorkspace::tileHorizontal()
{
    int x = 0;
    for (QMdiSubWindow* sub : subWindowList(QMdiArea::CreationOrder)) {
        sub->move(x, 0);
        x += sub->width() + 3;
    }
}

// Takes the setter as a member pointer, so one loop serves all five visibility settings.
void CGraphDisplayWidgetWorkspace::forEachWindow(void (CGraphDisplayWidget::*setter)(bool), bool val)
{
    for (CGraphDisplayWidget* w : graphDisplayWidgetList())
        (w->*setter)(val);
}

void CGraphDisplayWidgetWorkspace::setHGridVisible(bool val)
{
    // The value is passed on even when it equals the recorded one, which brings windows that were
    // toggled singly back in line.
    forEachWindow(&CGraphDisplayWidget::setHGridVisible, val);
    d->hGridVisible = val;
}
void CGraphDisplayWidgetWorkspace::setVGridVisible(bool val)
{
    forEachWindow(&CGraphDisplayWidget::setVGridVisible, val);
    d->vGridVisible = val;
}
void CGraphDisplayWidgetWorkspace::setChartTitleVisible(bool val)
{
    forEachWindow(&CGraphDisplayWidget::setChartTitleVisible, val);
    d->chartTitleVisible = val;
}
void CGraphDisplayWidgetWorkspace::setAxisTitleVisible(bool val)
{
    forEachWindow(&CGraphDisplayWidget::setAxisTitleVisible, val);
    d->axisTitleVisible = val;
}
void CGraphDisplayWidgetWorkspace::setLegendVisible(bool val)
{
    forEachWindow(&CGraphDisplayWidget::setLegendVisible, val);
    d->legendVisible = val;
}

static void recordColor(QColor& recorded, int red, int green, int blue)
{
    QColor c;
    // A component outside 0 to 255, such as 300, makes the colour invalid, and that then replaces
    // the recorded one.
    c.setRgb(red, green, blue, 255);
    if (c != recorded)
        recorded = c;
}

// Only the record changes here: open windows keep their grid colours, and the new one reaches
// windows that graph() creates afterwards.
void CGraphDisplayWidgetWorkspace::setMajorGridColorRGB(int red, int green, int blue)
{
    recordColor(d->majorGridColor, red, green, blue);
}

void CGraphDisplayWidgetWorkspace::setMinorGridColorRGB(int red, int green, int blue)
{
    recordColor(d->minorGridColor, red, green, blue);
}
