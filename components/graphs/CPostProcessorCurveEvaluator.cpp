/*
 * Runs external programs on the curves of a graph window and shows what they return as new curves.
 * RegisterPostProcessors() reads the registry, resolves each entry to a program and, where named,
 * an interpreter, and hands one evaluator per accepted entry to the graph system. process() then
 * writes the window's curves to a point file in a temporary folder, runs the program there, parses
 * the output file it leaves and plots the columns in a dialog. The base folder, the run timeout,
 * the interpreter lookups and the evaluators are process-wide state, so the base folder has to be
 * set before the first lookup or registration.
 */
#include "CPostProcessorCurveEvaluator.h"

#include "CCurveEvaluators.h"
#include "CEvaluatedCurveDisplayDialog.h"
#include "CGraphDisplayWidget.h"
#include "SolverOutputFile.h"
#include "TarvelCurve.h"

#include <IGraphSystem.h>
#include <Zef/RegularFile.h>
#include <IGraphWindow.h>
#include <Zef/Application.h>
#include <Zef/Prompts.h>
#include <Zef/SaveFile.h>
#include <Zef/XmlScan.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPen>
#include <SolverProcess.h>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <qwt_plot_curve.h>
#include <qwt_text.h>

#include <cmath>
#include <memory>

namespace
{
// Empty until PPBaseDir() fills it or setPPBaseDir() sets it. A function-local static is built on
// first use, so it does not depend on the initialization order of other static objects.
QString& baseDir()
{
    static QString dir;
    return dir;
}

// Milliseconds, one value for all evaluators. process() reads it at run time, so a change reaches
// evaluators that are already registered.
int& timeoutMs()
{
    static int ms = 30000;
    return ms;
}

const QString kError = QStringLiteral("PostProcessor Execution Error");
// Far above what a registry of the installation holds.
const qint64 MaxRegistrySize = 4 * 1024 * 1024;

QString quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// A registry count: a decimal integer, else 0.
int count(const QDomElement& e, const char* attribute, const char* fallback)
{
    // The fallback covers only a missing attribute. One that is present but empty or not a number
    // gives 0: without maxCurveCount the limit is 10, with maxCurveCount="abc" it is 0 and
    // process() then turns down every graph that has curves.
    const QString text = e.hasAttribute(QLatin1String(attribute)) ? e.attribute(QLatin1String(attribute))
                                                                  : QString::fromLatin1(fallback);
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

// Whether path names an entry inside dir (after following links).
bool liesInside(const QString& path, const QString& dir)
{
    // canonicalFilePath() resolves links and ".." and is empty for a path that does not exist, so
    // a missing file or folder counts as outside.
    const QString canonicalDir = QFileInfo(dir).canonicalFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The added slash keeps sibling folders out: with dir /opt/pp, the path /opt/pp-old/run shares
    // the prefix /opt/pp but not /opt/pp/. The folder itself does not count as inside either.
    return !canonicalDir.isEmpty() && !canonical.isEmpty()
           && canonical.startsWith(canonicalDir + QLatin1Char('/'));
}

// Ties the override cursor to a scope, so it is restored on every way out of that scope. Qt stacks
// override cursors, which is why each set needs exactly one restore.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

// Works out the default under the application root on the first call that finds no folder set, and
// keeps it from then on.
QString PPBaseDir()
{
    if (baseDir().isEmpty())
        baseDir() = QStringLiteral("%1/PostProcessors").arg(Zef::Application::applicationRoot());
    return baseDir();
}

// An empty dir brings the default back at the next PPBaseDir(). The search list of
// InterpreterPath() copies the folder once, so a later change does not reach it.
void setPPBaseDir(const QString& dir) { baseDir() = dir; }

// Looks a bare program name up in the folders of PATH, then the application root, then the
// post-processor folder. The first executable regular file wins; an empty result means not found.
QString InterpreterPath(const QString& name)
{
    // Misses are cached as empty strings too, so an interpreter installed while the application
    // runs is not found until it restarts.
    static QHash<QString, QString> cache;
    static QStringList searchList;
    static bool listBuilt = false;
    const auto cached = cache.constFind(name);
    if (cached != cache.constEnd())
        return *cached;
    // Built once, at the first name that is not in the cache, and shared by all later lookups.
    if (!listBuilt) {
        listBuilt = true;
        for (const QString& entry : QProcess::systemEnvironment()) {
            if (entry.startsWith(QLatin1String("PATH="))) {
                searchList = entry.mid(5).split(QLatin1Char(':'), Qt::SkipEmptyParts);
                break;
            }
        }
        // Appended after PATH, so an interpreter of the system takes precedence over one of the
        // same name in these folders.
        searchList << Zef::Application::applicationRoot() << PPBaseDir();
    }
    QString found;
    // A bare name only: a name with a folder part would leave the search list.
    if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String("..")) {
        for (const QString& dir : qAsConst(searchList)) {
            const QFileInfo info(QDir(dir).filePath(name));
            if (info.isFile() && info.isExecutable()) {
                qDebug().noquote() << "Found interpreter " + quoted(name) + " in " + quoted(dir);
                found = info.absoluteFilePath();
                break;
            }
        }
    }
    // A refused name is stored here as well, with an empty path.
    cache.insert(name, found);
    return found;
}

bool SystemHasInterpreter(const QString& name) { return !InterpreterPath(name).isEmpty(); }

// Collects the PostProcessor elements directly below the root. The list is cleared first, so it is
// empty whenever this returns false. Names and programs are taken as they stand;
// RegisterPostProcessors() does the checks.
bool PostProcessorRegistry::parse(const QByteArray& text, QList<Entry>* entries)
{
    entries->clear();
    QDomDocument doc;
    if (!Zef::parseXml(text, MaxRegistrySize, &doc) ||
        doc.documentElement().tagName() != QLatin1String("PostProcessorRegistry"))
        return false;
    for (QDomElement e = doc.documentElement().firstChildElement(QStringLiteral("PostProcessor")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("PostProcessor"))) {
        Entry entry;
        entry.name = e.attribute(QStringLiteral("name"));
        // Only a missing program attribute falls back to the name. An empty one stays empty and
        // then resolves to the base folder itself, which registration skips.
        entry.program = e.hasAttribute(QStringLiteral("program")) ? e.attribute(QStringLiteral("program")) : entry.name;
        entry.interpreter = e.attribute(QStringLiteral("interpreter"));
        entry.minCurveCount = count(e, "minCurveCount", "1");
        entry.maxCurveCount = count(e, "maxCurveCount", "10");
        entries->append(entry);
    }
    return true;
}

// Turns the program's text into columns of equal length, one value per column for each data line.
// The first line fixes the column count. On any status but Ok the columns are left empty.
PostProcessorResult::Status PostProcessorResult::parse(const QByteArray& text, QVector<QVector<double>>* columns)
{
    columns->clear();
    // Text from the first zero byte on is ignored.
    const int zero = text.indexOf('\0');
    const QByteArray bytes = zero < 0 ? text : text.left(zero);
    const QList<QByteArray> lines = bytes.split('\n');
    QList<QByteArray> parts;
    // Lines of no bytes at all are dropped here and do no harm. Lines holding just white space
    // stay, and the loop below judges them.
    for (const QByteArray& line : lines)
        if (!line.isEmpty())
            parts.append(line);
    if (parts.isEmpty())
        return NoOutput;
    int columnCount = 0;
    // Splits at spaces only, and skipping empty fields lets runs of spaces count as one separator:
    // "1  2 3" has 3 columns, while "1" and a tab and "2" is a single field and so invalid.
    for (const QByteArray& field : parts.first().split(' '))
        if (!field.isEmpty())
            ++columnCount;
    // The first column is x, so at least one more is needed to draw a curve.
    if (columnCount < 2)
        return InvalidOutput;
    columns->resize(columnCount);
    bool afterBlank = false;
    for (const QByteArray& line : qAsConst(parts)) {
        const QByteArray simple = line.simplified();
        // Blank lines are accepted at the end of the output. One that is followed by more data
        // makes the whole output EmptyLines.
        if (simple.isEmpty()) {
            afterBlank = true;
            continue;
        }
        if (afterBlank) {
            columns->clear();
            return EmptyLines;
        }
        // C-locale numbers, "nan", "-nan", "inf" and "-inf" as their values; any
        // other field reads as 0.
        const QList<QByteArray> fields = simple.split(' ');
        // After a first line "0 1 2", a line "3 4" is stored as 3, 4, 0 and a line "5 6 7 8" as 5,
        // 6, 7. Padding short lines keeps the columns equally long, which process() relies on when
        // it pairs them by index.
        for (int j = 0; j < columnCount; ++j) {
            double v = 0.0;
            if (j < fields.size())
                v = SolverOutputFile::toNumber(fields.at(j).constData(), fields.at(j).constData() + fields.at(j).size());
            (*columns)[j].append(v); // fields beyond the column count are ignored
        }
    }
    return Ok;
}

class CPostProcessorCurveEvaluatorData
{
public:
    QString name;
    QString program;
    // Empty when the program is started directly.
    QString interpreter;
    int minCurveCount = 1;
    int maxCurveCount = 10;
};

CPostProcessorCurveEvaluator::CPostProcessorCurveEvaluator(const QString& name, const QString& program,
                                                           int minCurveCount, int maxCurveCount,
                                                           const QString& interpreter)
    : d(new CPostProcessorCurveEvaluatorData)
{
    d->name = name;
    d->program = program;
    d->interpreter = interpreter;
    d->minCurveCount = minCurveCount;
    d->maxCurveCount = maxCurveCount;
}

CPostProcessorCurveEvaluator::~CPostProcessorCurveEvaluator() { delete d; }

void CPostProcessorCurveEvaluator::setRunTimeout(int ms) { timeoutMs() = ms; }
int CPostProcessorCurveEvaluator::runTimeout() { return timeoutMs(); }

// Reads the registry anew on each call. A missing or unreadable registry is logged and registers
// nothing; an entry that fails a check is skipped and the others go on.
void CPostProcessorCurveEvaluator::RegisterPostProcessors(IGraphSystem* graphSystem)
{
    // Evaluators made by earlier runs, by entry: a second run registers the same ones.
    // The cache owns them for the life of the process.
    struct Made : QHash<QString, CPostProcessorCurveEvaluator*> {
        ~Made() { qDeleteAll(*this); }
    };
    static Made made;
    if (!graphSystem)
        return;
    const QString path = QStringLiteral("%1/PostProcessorRegistry.xml").arg(PPBaseDir());
    if (!QFileInfo::exists(path)) {
        qDebug().noquote() << quoted(path) + " does not exist";
        return;
    }
    QByteArray registry;
    QString problem;
    if (!Zef::RegularFile::read(path, &registry, &problem, MaxRegistrySize)) {
        qWarning().noquote() << "Cannot read " + quoted(path) + ": " + problem;
        return;
    }
    QList<PostProcessorRegistry::Entry> entries;
    if (!PostProcessorRegistry::parse(registry, &entries)) {
        qDebug().noquote() << "Invalid PostProcessorRegistry XML File";
        return;
    }
    // Counts identical entries within this run only, so the numbering starts at 0 again next time
    // and leads to the same keys.
    QHash<QString, int> seen;
    for (const PostProcessorRegistry::Entry& entry : qAsConst(entries)) {
        QString interpreter;
        if (!entry.interpreter.isEmpty()) {
            interpreter = InterpreterPath(entry.interpreter);
            if (interpreter.isEmpty()) {
                qDebug().noquote() << "Interpreter " + quoted(entry.interpreter) + " not found in this system";
                continue;
            }
        }
        const QString program = QStringLiteral("%1/%2").arg(PPBaseDir(), entry.program);
        const QFileInfo info(program);
        if (!info.exists()) {
            qDebug().noquote() << "Program " + quoted(program) + " not found";
            continue;
        }
        // Only programs of the post-processor folder run, and a program without an
        // interpreter must be executable.
        if (!liesInside(program, PPBaseDir()) || !info.isFile() || (interpreter.isEmpty() && !info.isExecutable())) {
            qDebug().noquote() << "Program " + quoted(program) + " is no program of " + quoted(PPBaseDir());
            continue;
        }
        if (entry.name.isEmpty())
            continue;
        // The evaluator keeps the path with links resolved, the same form that liesInside()
        // compared.
        const QString absolute = info.canonicalFilePath();
        QString key = QStringList{entry.name, absolute, interpreter, QString::number(entry.minCurveCount),
                                  QString::number(entry.maxCurveCount)}
                          .join(QLatin1Char('\n'));
        // Two identical entries get the suffixes 0 and 1 and thus an evaluator each. The next run
        // builds the same two keys and finds the same two objects.
        key += QLatin1Char('\n') + QString::number(seen[key]++);
        // A reference into the hash: a new key starts with a null pointer, and the assignment
        // below stores the new evaluator in the cache.
        CPostProcessorCurveEvaluator*& evaluator = made[key];
        if (!evaluator)
            evaluator = new CPostProcessorCurveEvaluator(entry.name, absolute, entry.minCurveCount,
                                                         entry.maxCurveCount, interpreter);
        qDebug().noquote() << "Registering PostProcessor: " + quoted(entry.name) + "- " + quoted(evaluator->executable());
        graphSystem->registerEvaluator(evaluator);
    }
}

// For display: process() passes interpreter and program separately, so a space in either path does
// not matter there.
QString CPostProcessorCurveEvaluator::executable() const
{
    return d->interpreter.isEmpty() ? d->program : d->interpreter + QLatin1Char(' ') + d->program;
}
int CPostProcessorCurveEvaluator::minCurveCount() const { return d->minCurveCount; }
int CPostProcessorCurveEvaluator::maxCurveCount() const { return d->maxCurveCount; }

// Puts results back at the rows their input came from. With rows = 5 and kept = {0, 1, 3, 4},
// result 2 goes to row 3 and row 2 stays NaN, which breaks the drawn line there.
QVector<QPointF> CPostProcessorCurveEvaluator::withGaps(const QVector<QPointF>& result, const QVector<int>& kept,
                                                        int rows)
{
    // With another number of results than input lines there is no telling which row a result
    // belongs to, so it is returned unchanged. The same goes when no row was left out.
    if (result.size() != kept.size() || kept.size() == rows)
        return result;
    QVector<QPointF> out(rows, QPointF(qQNaN(), qQNaN()));
    for (int j = 0; j < kept.size(); ++j)
        if (kept.at(j) >= 0 && kept.at(j) < rows)
            out[kept.at(j)] = result.at(j);
    return out;
}

// Writes one line per row: x of the first curve, then y of each curve in order, so two curves with
// y 2 and 0.5 at x 1 give "1.000000000 2.000000000 0.500000000". Curves are matched by point
// index; the x values of the others are not looked at. Both out parameters may be null.
QByteArray CPostProcessorCurveEvaluator::pointFile(const QList<const QwtPlotCurve*>& curves, int* leftOut,
                                                   QVector<int>* kept)
{
    QByteArray text;
    if (leftOut)
        *leftOut = 0;
    if (kept)
        kept->clear();
    if (curves.isEmpty())
        return text;
    // The shortest curve sets the row count, so sample() is not asked for a point beyond a curve's
    // end.
    size_t rows = curves.first()->dataSize();
    for (const QwtPlotCurve* c : curves)
        rows = qMin(rows, c->dataSize());
    QByteArray line;
    for (size_t i = 0; i < rows; ++i) {
        // The programs read numbers only: a point without a value is no line.
        const double x = curves.first()->sample(int(i)).x();
        bool finite = qIsFinite(x);
        line = QByteArray::number(x, 'f', 9);
        for (const QwtPlotCurve* c : curves) {
            const double y = c->sample(int(i)).y();
            finite = finite && qIsFinite(y);
            line += ' ';
            line += QByteArray::number(y, 'f', 9);
        }
        // One missing value in any curve drops the row for all of them. Each row ends up either in
        // kept or in leftOut, so together they add up to the row count.
        if (!finite) {
            if (leftOut)
                ++*leftOut;
            continue;
        }
        text += line;
        text += '\n';
        if (kept)
            kept->append(int(i));
    }
    return text;
}

bool CPostProcessorCurveEvaluator::queryInterface(const QString& name, void** out)
{
    return CurveEvaluation::query(this, "CPostProcessorCurveEvaluator", name, out);
}
bool CPostProcessorCurveEvaluator::destroySelf()
{
    delete this;
    return true;
}
QString CPostProcessorCurveEvaluator::name() const { return d->name; }
QIcon CPostProcessorCurveEvaluator::icon() const { return QIcon(); }
void CPostProcessorCurveEvaluator::registeredWith(IGraphWindow*) {}
void CPostProcessorCurveEvaluator::unregisteredWith(IGraphWindow*) {}

// Each failure shows a message and returns before the dialog is built. The call blocks while the
// program runs, for up to the run timeout once it has started.
void CPostProcessorCurveEvaluator::process(IGraphWindow* window)
{
    QWidget* parent = CurveEvaluation::parentWidget(window);
    const int n = window->curveCount();
    // Tested apart from the minimum because a registry entry can carry a minimum of 0.
    if (n == 0) {
        Zef::Prompts::information(parent, QStringLiteral("No curves found"),
                                  QStringLiteral("No curves found in the selected graph. Please select a graph\n"
                                                 "with just one curve in it."));
        return;
    }
    if (n < d->minCurveCount) {
        Zef::Prompts::information(parent, QStringLiteral("Curve count mismatch"),
                                  QStringLiteral("Atleast %1 curves must be present in the graph").arg(d->minCurveCount));
        return;
    }
    if (n > d->maxCurveCount) {
        Zef::Prompts::information(parent, QStringLiteral("Curve count mismatch"),
                                  QStringLiteral("Atmost %1 curves can be present in the graph").arg(d->maxCurveCount));
        return;
    }
    QList<const QwtPlotCurve*> curves;
    // Null curves are passed over, so the list can be shorter than n, on which the limits above
    // were checked.
    for (int i = 0; i < n; ++i)
        if (const QwtPlotCurve* c = window->curve(i))
            curves.append(c);
    if (curves.isEmpty() || CurveEvaluation::refuseEmptyCurve(parent, curves.first()))
        return;
    size_t shortest = curves.first()->dataSize();
    for (const QwtPlotCurve* c : qAsConst(curves))
        shortest = qMin(shortest, c->dataSize());
    if (shortest == 0) {
        for (const QwtPlotCurve* c : qAsConst(curves))
            if (CurveEvaluation::refuseEmptyCurve(parent, c))
                return;
    }
    // Only a notice: processing goes on after it. Curves of 100 and 80 points are cut to the first
    // 80, and the break keeps it to one message however many curves differ.
    for (const QwtPlotCurve* c : qAsConst(curves)) {
        if (c->dataSize() != shortest) {
            Zef::Prompts::information(parent, QStringLiteral("Curves of unequal length"),
                                      QStringLiteral("The curves have different numbers of points: %1 processes "
                                                     "the first %2 points of each.")
                                          .arg(d->name)
                                          .arg(qulonglong(shortest)));
            break;
        }
    }

    int leftOut = 0;
    QVector<int> kept;
    const QByteArray points = pointFile(curves, &leftOut, &kept);
    if (points.isEmpty()) {
        Zef::Prompts::information(parent, QStringLiteral("No points found"),
                                  QStringLiteral("The curves have no points with a value: %1 has nothing to process.")
                                      .arg(d->name));
        return;
    }
    // The folder and its files are removed when work goes out of scope, on every return below, so
    // the output has to be read before that.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/tarvel-pp-XXXXXX"));
    if (!work.isValid() || !Zef::saveFile(work.filePath(QStringLiteral("pp_input.dat")), points).isEmpty()) {
        Zef::Prompts::information(parent, kError, QStringLiteral("%1 could not write the point file").arg(d->name));
        return;
    }
    // The program gets no file names as arguments: it has to read pp_input.dat from its working
    // directory and leave pp_output.dat there.
    const QString outputPath = work.filePath(QStringLiteral("pp_output.dat"));
    QFile::remove(outputPath);

    bool finished = false;
    bool timedOut = false;
    {
        // The enclosing block ends before any message is shown, so the boxes below appear with the
        // normal cursor.
        WaitCursor wait;
        SolverProcess process;
        process.setWorkingDirectory(work.path());
        // What the program prints goes to the application's own output and is not parsed; results
        // come from the output file alone.
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        if (d->interpreter.isEmpty())
            process.start(d->program, QStringList());
        else
            process.start(d->interpreter, QStringList{d->program});
        if (process.waitForStarted(-1)) {
            if (!process.waitForFinished(timeoutMs())) {
                // waitForFinished() also returns false when the process has already ended, so the
                // state decides whether this was a timeout. It has to be read before the kill,
                // which changes it.
                timedOut = process.state() != QProcess::NotRunning;
                process.killGroup(); // and every process it started
            }
            finished = !timedOut && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        }
    }
    // Comes before the test of finished, which is false after a timeout too and would give the
    // less exact message.
    if (timedOut) {
        Zef::Prompts::information(parent, kError,
                                  QStringLiteral("%1 did not finish within %2 seconds and was stopped")
                                      .arg(d->name)
                                      .arg(timeoutMs() / 1000.0));
        return;
    }
    // Reached when the program could not be started, crashed or returned a non-zero exit code.
    if (!finished) {
        Zef::Prompts::information(parent, kError,
                                  QStringLiteral("%1 could not post-process the current set of values").arg(d->name));
        return;
    }
    QByteArray output;
    QString problem;
    // A program can exit with 0 without writing its file; this tells that case from a file that
    // cannot be read.
    if (!QFileInfo::exists(outputPath)) {
        Zef::Prompts::information(parent, kError, QStringLiteral("%1 did not generate any output").arg(d->name));
        return;
    }
    if (!Zef::RegularFile::read(outputPath, &output, &problem, SolverOutputFile::MaxFileSize)) {
        Zef::Prompts::information(parent, kError,
                                  QStringLiteral("The output %1 of %2 cannot be read: %3.").arg(outputPath, d->name, problem));
        return;
    }
    QVector<QVector<double>> columns;
    // NoOutput here means that the file exists but is empty or has nothing but line breaks.
    switch (PostProcessorResult::parse(output, &columns)) {
    case PostProcessorResult::NoOutput:
        Zef::Prompts::information(parent, kError, QStringLiteral("%1 did not generate any output").arg(d->name));
        return;
    case PostProcessorResult::InvalidOutput:
        Zef::Prompts::information(parent, kError, QStringLiteral("%1 generated invalid output").arg(d->name));
        return;
    case PostProcessorResult::EmptyLines:
        Zef::Prompts::information(parent, kError, QStringLiteral("Cannot process output files with empty lines"));
        return;
    case PostProcessorResult::Ok:
        break;
    }

    CEvaluatedCurveDisplayDialog dialog(parent);
    dialog.setWindowTitle(d->name);
    // With 100 rows and 3 of them left out, the text reads "processed 97 of 100 points".
    if (leftOut > 0) {
        dialog.setDescription(QStringLiteral("<html><p>%1 processed %2 of %3 points%4</p></html>")
                                  .arg(d->name)
                                  .arg(qulonglong(shortest) - qulonglong(leftOut))
                                  .arg(qulonglong(shortest))
                                  .arg(CurveEvaluation::leftOutNote(leftOut)));
    }
    const QList<QColor>& colors = CGraphDisplayWidget::ColorTable();
    // Column 0 is x for every curve, and each further column becomes a curve named c1, c2 and so
    // on. After an Ok parse there are at least two columns, hence at least one curve.
    for (int k = 1; k < columns.size(); ++k) {
        QVector<QPointF> samples;
        samples.reserve(columns.at(0).size());
        for (int i = 0; i < columns.at(0).size(); ++i)
            samples.append(QPointF(columns.at(0).at(i), columns.at(k).at(i)));
        // Points without a finite value break the line and stay out of the bounds: the
        // result breaks where the points left out were.
        auto* c = new TarvelCurve(QList<int>(), nullptr);
        c->setTitle(QStringLiteral("c%1").arg(k));
        c->setSamples(withGaps(samples, kept, int(shortest)));
        // k starts at 1, so c1 takes the first colour; the modulo starts the table over when there
        // are more curves than colours.
        c->setPen(QPen(QBrush(colors.at((k - 1) % colors.size()), Qt::SolidPattern), 2, Qt::SolidLine,
                       Qt::SquareCap, Qt::BevelJoin));
        c->setStyle(QwtPlotCurve::Lines);
        c->setRenderHint(QwtPlotItem::RenderAntialiased, true);
        dialog.addCurve(c);
    }
    Zef::Prompts::execDialog(&dialog);
}
