/*
 * Runs the solver on a project's input in a folder of its own and draws the output files as plots.
 * solverOutput() and plotGraph() both go through runSolver(), which writes tmp.in, starts the
 * process and waits in a local event loop while the slots fill the log. A finish, an error, a stop
 * or the time limit ends the wait and leaves runOver set, so later calls use the results of that
 * one run. The project owns the run object and may be deleted during the wait, so runSolver()
 * checks for that before it touches its data again.
 */
#include "CircuitGraphs.h"

#include <Zef/RegularFile.h>

#include "CircuitFile.h"

#include <OutputBlocks.h>
#include <SolverOutputFile.h>
#include <SolverProcess.h>
#include <SolverProgram.h>
#include <WritableFolder.h>

#include <Zef/Application.h>
#include <Zef/SaveFile.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QTimer>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_scale_widget.h>

#include <algorithm>
#include <qwt_text.h>

namespace Server
{
// Draws each segment of its points as a polyline of its own.
class TarvelCurve : public QwtPlotCurve
{
public:
    // The ends are exclusive point indexes in ascending order, as readPoints() makes them.
    explicit TarvelCurve(const QList<int>& segmentEnds) : m_segmentEnds(segmentEnds) {}

    // With ends {3, 5} this draws points 0 to 2 and then 3 to 4, so no line joins point 2 to point
    // 3. Each segment is also cut to the range from..to, and one that lies outside it is skipped.
    void drawSeries(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap, const QRectF& canvasRect,
                    int from, int to) const override
    {
        // Qwt passes a negative value for "up to the last point".
        if (to < 0)
            to = int(dataSize()) - 1;
        int start = 0;
        for (int end : m_segmentEnds) {
            const int first = qMax(start, from);
            const int last = qMin(end - 1, to);
            if (first <= last)
                QwtPlotCurve::drawSeries(painter, xMap, yMap, canvasRect, first, last);
            start = end;
        }
    }

private:
    QList<int> m_segmentEnds;
};
} // namespace Server

namespace
{
// Counts the runs of all projects that got as far as starting the process, including those where
// the engine then failed to start.
int s_runsStarted = 0;
// The run that is waiting in its event loop, for stopRunning(). It turns null by itself if the run
// object is deleted meanwhile, a case in which runSolver() returns without clearing it.
QPointer<CircuitGraphs> s_running;

// A name inside the run directory: no directory part, no "..".
bool isPlainFileName(const QString& name)
{
    // Names come from clients and from the solver input, and are used for reading and for
    // deleting. "out.txt" passes; "a/b" and "../x" do not, nor does "a..b", since two dots are
    // refused anywhere.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1String("..")) && !name.contains(QChar(0));
}
} // namespace

QString ServerSideSimulationRoot()
{
    // The installation's folder where it can be written, else the per-user one.
    return WritableFolder::choose(QCoreApplication::applicationDirPath()
                                  + QStringLiteral("/ZefAppServerGUIXML/ServerSideSimulation"))
           + QLatin1Char('/');
}

class CircuitGraphsData
{
public:
    // The parent of the run object, so it is not owned here.
    CircuitFile* file = nullptr;
    // Output file name to its list of column names, filled by the first outputVariables() call
    // that finds any.
    QVariantMap outputVariables;
    QString log;
    // Owned; set from just before the start until releaseProcess(), and null at other times.
    SolverProcess* process = nullptr;
    QEventLoop* loop = nullptr;  // the run's, while it waits
    // Once true it stays true: runSolver() returns at its first line from then on.
    bool runOver = false;
    double runTimeLimit = 600;

    QString runDirectoryPath() const
    {
        return QStringLiteral("%1/%2").arg(ServerSideSimulationRoot(), CircuitGraphs::runDirectoryName(file->circuitFileName()));
    }
    QDir circuitFileDirectory() const;
    static QString writeFile(const QString& path, const QString& text);
    void removeOldResults(const QDir& dir, const QString& text) const;
    void releaseProcess();
};

QDir CircuitGraphsData::circuitFileDirectory() const
{
    const QString path = runDirectoryPath();
    // A failed mkdir is not reported here; runSolver() tests the returned folder with exists().
    if (!QFileInfo(path).isDir())
        QDir(ServerSideSimulationRoot()).mkdir(CircuitGraphs::runDirectoryName(file->circuitFileName()));
    return QDir(path);
}

// Empty when written, else why not.
QString CircuitGraphsData::writeFile(const QString& path, const QString& text)
{
    // Latin-1, as the desktop writes the solver input.
    return Zef::saveFile(path, text.toLatin1(), Zef::LinkPolicy::Refuse);
}

// A failed run must not show the results of an earlier one.
void CircuitGraphsData::removeOldResults(const QDir& dir, const QString& text) const
{
    // Only the output files named in the present input are deleted, and only those directly in the
    // run folder, because entries with a path in their name are skipped.
    QFile::remove(dir.filePath(QStringLiteral("tmp.in")));
    for (const OutputFileEntry& entry : scanOutputBlocks(text, dir.absolutePath()))
        if (isPlainFileName(entry.fileName))
            QFile::remove(dir.filePath(entry.fileName));
}

void CircuitGraphsData::releaseProcess()
{
    if (!process)
        return;
    SolverProcess* p = process;
    // Cleared first, so that anything called from here on finds no process and a second call does
    // nothing.
    process = nullptr;
    // Without this, killing the engine would still reach on_finished() or on_error() and add lines
    // to the log. It also cuts the connections to the waiting loop, so whoever calls this during a
    // wait has to end the loop by other means.
    p->disconnect();
    p->killGroup();
    delete p;
}

CircuitGraphs::CircuitGraphs(CircuitFile* file) : QObject(file), d(new CircuitGraphsData)
{
    d->file = file;
}

CircuitGraphs::~CircuitGraphs()
{
    // runSolver() may still be waiting further up the stack. Its loop ends on the destroyed
    // signal, which QObject's destructor sends after this body, when d is already gone.
    d->releaseProcess();
    delete d;
}

CircuitGraphs* CircuitGraphs::of(CircuitFile* file)
{
    if (!file)
        return nullptr;
    // One run object per project, made on first use and found again as its direct child, so
    // clients sharing a project share the run, the log and the results.
    auto* graphs = file->findChild<CircuitGraphs*>(QString(), Qt::FindDirectChildrenOnly);
    return graphs ? graphs : new CircuitGraphs(file);
}

CircuitFile* CircuitGraphs::circuitFile() const { return d->file; }
void CircuitGraphs::setRunTimeLimit(double seconds) { d->runTimeLimit = seconds; }
double CircuitGraphs::runTimeLimit() const { return d->runTimeLimit; }
int CircuitGraphs::runsStarted() { return s_runsStarted; }

bool CircuitGraphs::stopRunning()
{
    CircuitGraphs* graphs = s_running;
    if (!graphs || !graphs->d->process || graphs->d->runOver)
        return false;
    graphs->d->log += QStringLiteral("ERROR: the server stops: the run was stopped\n");
    // Has to be set before the loop quits, or runSolver() would enter the loop again. It also
    // means that a stopped run is not started anew by a later call.
    graphs->d->runOver = true;
    graphs->d->releaseProcess();
    // releaseProcess() has disconnected the process from the loop, so the loop has to be ended
    // here.
    if (graphs->d->loop)
        graphs->d->loop->quit();
    return true;
}

QString CircuitGraphs::runDirectoryName(const QString& projectName)
{
    QString name = projectName;
    // Both "lab/amp" and "lab.amp" become "lab_amp"; the hash keeps their folders apart.
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('.'), QLatin1Char('_'));
    name.truncate(200);  // a file name has at most 255 bytes
    // Taken from the full name, not the shortened one, so long names that differ only after the
    // cut still get different hashes. The result has at most 200 + 1 + 8 = 209 characters.
    const QByteArray hash = QCryptographicHash::hash(projectName.toUtf8(), QCryptographicHash::Sha256).toHex();
    return name + QLatin1Char('-') + QString::fromLatin1(hash.left(8));
}

QString CircuitGraphs::runDirectory() const { return d->runDirectoryPath(); }

void CircuitGraphs::runSolver() const
{
    // The wait below lets events in, so a second call can arrive during a run. It returns at once,
    // and its caller works with the log and files as they are then.
    if (d->runOver || d->process)
        return;
    d->log.clear();
    const QDir dir = d->circuitFileDirectory();
    // This failure and the one of writing the input leave runOver false, so the next call tries
    // again and starts with an empty log.
    if (!dir.exists()) {
        const QString why = WritableFolder::problem(dir.absolutePath());
        d->log = QStringLiteral("ERROR: %1\n")
                     .arg(why.isEmpty() ? QStringLiteral("The run folder %1 is gone again.").arg(dir.absolutePath()) : why);
        return;
    }
    const QString input = dir.absoluteFilePath(QStringLiteral("tmp.in"));
    const QString text = d->file->nativeCircuitFilePlain();
    // Must come before the input is written, because it deletes tmp.in as well.
    d->removeOldResults(dir, text);
    const QString written = CircuitGraphsData::writeFile(input, text);
    if (!written.isEmpty()) {
        d->log = QStringLiteral("ERROR: the solver input %1 cannot be written: %2\n").arg(input, written);
        return;
    }

    // The slots are not const, while the queries that lead here are.
    auto* self = const_cast<CircuitGraphs*>(this);
    auto* process = new SolverProcess;
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), self, &CircuitGraphs::on_finished);
    connect(process, &QProcess::readyReadStandardError, self, &CircuitGraphs::on_readyReadStandardError);
    connect(process, &QProcess::readyReadStandardOutput, self, &CircuitGraphs::on_readyReadStandardOutput);
    connect(process, &QProcess::started, self, &CircuitGraphs::on_started);
    connect(process, &QProcess::errorOccurred, self, &CircuitGraphs::on_error);
    connect(process, &QProcess::stateChanged, self, &CircuitGraphs::on_stateChanged);
    process->setWorkingDirectory(QFileInfo(input).absolutePath());
    d->process = process;
    d->runOver = false;
    ++s_runsStarted;

    // Every event is let through, the engine's notifications included; the application
    // server keeps the calls of other clients apart meanwhile.
    QEventLoop loop;
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
    connect(process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    // The project, and this object with it, can be deleted during the wait; the loop must end then
    // too.
    connect(self, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    // Seconds become milliseconds within the range of int: 600 gives 600000, while 3000000 would
    // give 3000000000 and is cut to INT_MAX.
    limit.start(int(qBound(0.0, d->runTimeLimit * 1000.0, double(INT_MAX))));
    QPointer<CircuitGraphs> alive(self);
    QString program = SolverProgram::find(Zef::Application::applicationRoot());
    if (program.isEmpty())
        program = SolverProgram::fixedPath();
    // The input is named without its folder, which works because the working directory was set to
    // the run folder above.
    process->start(program, {QStringLiteral("tmp.in")}, QIODevice::ReadWrite);
    // Points to a local variable, so it has to be cleared before this method returns.
    d->loop = &loop;
    s_running = self;
    // The flags decide, not the quit: if start() fails at once, quit() comes before exec() and has
    // no effect, but runOver already keeps the loop from being entered. alive is tested first
    // because d is gone when it is null.
    while (alive && !d->runOver && !timedOut)
        loop.exec();
    // From here on not even d may be touched.
    if (!alive)
        return;
    d->loop = nullptr;
    s_running = nullptr;
    // Only the time limit leads here, since a finish, an error and a stop have all set runOver.
    if (!d->runOver) {
        d->log += QStringLiteral("ERROR: Timedout\n");
        d->runOver = true;
    }
    // After a time-out this kills the engine; after a stop the process is already released and
    // nothing happens.
    d->releaseProcess();
}

QString CircuitGraphs::solverOutput() const
{
    runSolver();
    return d->log;
}

void CircuitGraphs::on_started() { d->log += QStringLiteral("Started\n"); }

// Output is logged in the pieces in which it arrives, each closed with a line break.
void CircuitGraphs::on_readyReadStandardOutput()
{
    if (d->process)
        d->log += SolverProgram::decodeOutput(d->process->readAllStandardOutput()) + QLatin1Char('\n');
}

void CircuitGraphs::on_readyReadStandardError()
{
    if (d->process)
        d->log += QStringLiteral("WARNING: ") + SolverProgram::decodeOutput(d->process->readAllStandardError()) +
                  QLatin1Char('\n');
}

void CircuitGraphs::on_error(QProcess::ProcessError error)
{
    QString text;
    switch (error) {
    case QProcess::FailedToStart: text = QStringLiteral("Failed to start"); break;
    case QProcess::Crashed: text = QStringLiteral("Crashed"); break;
    case QProcess::Timedout: text = QStringLiteral("Timedout"); break;
    case QProcess::ReadError: text = QStringLiteral("Read error"); break;
    case QProcess::WriteError: text = QStringLiteral("Write Error"); break;
    case QProcess::UnknownError: text = QStringLiteral("Unknown"); break;
    }
    d->log += QStringLiteral("ERROR: %1\n").arg(text);
    // Any reported error ends the run, even one after which the engine is still alive;
    // releaseProcess() then kills it.
    d->runOver = true;
}

void CircuitGraphs::on_finished(int, QProcess::ExitStatus)
{
    d->log += QStringLiteral("Finished\n");
    d->runOver = true;
}

void CircuitGraphs::on_stateChanged(QProcess::ProcessState) {}

// Taken from the solver input, not from the results, so it needs no run. An empty result does not
// count as kept and is looked up again at the next call.
QVariantMap CircuitGraphs::outputVariables() const
{
    if (!d->outputVariables.isEmpty())
        return d->outputVariables;
    for (const OutputFileEntry& entry : scanOutputBlocks(d->file->nativeCircuitFilePlain(), QString()))
        d->outputVariables.insert(entry.fileName, entry.columns);
    return d->outputVariables;
}

// Loads just the two columns, x first. A file that cannot be loaded gives no points and no
// segments.
CircuitGraphs::Points CircuitGraphs::readPoints(const QString& path, int xColumn, int yColumn)
{
    Points points;
    SolverOutputFile file;
    if (!file.load(path, {xColumn, yColumn}))
        return points;
    points.x = file.columns().at(0);
    points.y = file.columns().at(1);
    // breaks() are line numbers among all lines: the k-th blank line follows
    // (line - k) data lines.
    int recorded = 0;
    for (int k = 0; k < file.breaks().size(); ++k) {
        // Take three data lines, a blank one and two data lines: breaks() is {3}, so before is 3 -
        // 0 = 3, and the last segment ends at the data line count 5, giving {3, 5}. A second blank
        // line right after the first gives 4 - 1 = 3 again and is skipped, so no segment is empty.
        const int before = file.breaks().at(k) - k;
        if (before > recorded)
            points.segmentEnds.append(recorded = before);
    }
    // Closes the last segment when the file does not end with a blank line.
    if (file.dataLineCount() > recorded)
        points.segmentEnds.append(file.dataLineCount());
    return points;
}

QString CircuitGraphs::plotTitle(const QString& xAxisColumnName, const QString& yAxisColumnName)
{
    return QStringLiteral("%1 vs %2").arg(xAxisColumnName, yAxisColumnName);
}

// Runs the solver first if needed, then checks the name, the columns and the file; if a check
// fails, the result is a null pixmap.
QPixmap CircuitGraphs::plotGraph(const QString& fileName, const QString& yAxisColumnName,
                                 const QString& xAxisColumnName, const QColor& backgroundColor) const
{
    runSolver();
    if (!isPlainFileName(fileName))
        return QPixmap();
    // Only files declared in the solver input can be plotted: an unknown name gives an empty list,
    // and both indexes become -1.
    const QStringList columns = outputVariables().value(fileName).toStringList();
    const int xColumn = columns.indexOf(xAxisColumnName);
    const int yColumn = columns.indexOf(yAxisColumnName);
    if (xColumn < 0 || yColumn < 0)
        return QPixmap();
    const QString path = QDir(d->runDirectoryPath()).filePath(fileName);
    const QFileInfo info(path);
    if (!info.isFile())
        return QPixmap();
    if (info.size() > MaxOutputFileSize) {
        qWarning("CircuitFileWS: the output file %s is larger than %lld bytes: no plot", qPrintable(fileName),
                 MaxOutputFileSize);
        return QPixmap();
    }
    QFile probe;
    // Opened only as a test and closed again; readPoints() loads the file by its path.
    if (!Zef::RegularFile::open(&probe, path, nullptr, MaxOutputFileSize))
        return QPixmap();
    probe.close();
    const Points points = readPoints(path, xColumn, yColumn);

    // A widget, so this needs the QApplication and its GUI thread. With no points the picture
    // still shows the axes and the title.
    QwtPlot plot;
    plot.resize(600, 400);
    plot.setAxisTitle(QwtPlot::yLeft, yAxisColumnName);
    plot.setAxisTitle(QwtPlot::xBottom, xAxisColumnName);
    plot.setTitle(plotTitle(xAxisColumnName, yAxisColumnName));
    if (auto* canvas = qobject_cast<QwtPlotCanvas*>(plot.canvas()))
        canvas->setFrameStyle(QFrame::NoFrame);
    auto* grid = new QwtPlotGrid;
    grid->enableX(false);
    grid->enableY(false);
    grid->enableXMin(false);
    grid->enableYMin(false);
    grid->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    grid->attach(&plot);
    auto* curve = new Server::TarvelCurve(points.segmentEnds);
    curve->setPen(QPen(QBrush(Qt::blue, Qt::SolidPattern), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    curve->setStyle(QwtPlotCurve::Lines);
    curve->setSamples(points.x, points.y);
    curve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    curve->attach(&plot);
    // name() gives the form #rrggbb, so the transparency of the given colour is dropped: red at
    // half opacity becomes #ff0000.
    plot.setStyleSheet(QStringLiteral("background-color: ") + backgroundColor.name());
    plot.updateLayout(); // never shown: laid out here
    // The X axis's last label reaches past the canvas's right end: room for it, so that
    // no label is cut at the picture's edge.
    int start = 0, end = 0;
    plot.axisWidget(QwtPlot::xBottom)->getBorderDistHint(start, end);
    const QMargins margins = plot.contentsMargins();
    // The right margin only grows: with a margin of 0 and a hint of 14 it becomes 16, while one
    // already larger stays.
    plot.setContentsMargins(margins.left(), margins.top(), std::max(margins.right(), end + 2), margins.bottom());
    // The first layout was made with the old margins, so it has to be done again before drawing.
    plot.updateLayout();
    plot.replot();
    QPixmap pixmap(plot.size());
    pixmap.fill(QColor(Qt::transparent));
    // The axes, the title and the canvas are child widgets, so DrawChildren is needed to get more
    // than the background.
    plot.render(&pixmap, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    // The plot deletes the grid and the curve attached to it.
    return pixmap;
}
