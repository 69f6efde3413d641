#pragma once
// A post-processor program of the registry as a curve evaluator: writes the
// window's curves into a point file, runs the program on it in a private folder
// and shows the curves of its result file.
#include <IGraphCurveEvaluator.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

class IGraphSystem;
class CPostProcessorCurveEvaluatorData;
class QwtPlotCurve;

// The post-processor folder: "PostProcessors" in the application's folder.
QString PPBaseDir();
void setPPBaseDir(const QString& dir);
// Whether an interpreter of that name is in PATH, the application's folder or
// the post-processor folder.
bool SystemHasInterpreter(const QString& name);
// Its absolute path there, empty when there is none.
QString InterpreterPath(const QString& name);

namespace PostProcessorRegistry
{
struct Entry
{
    QString name;
    QString program;
    QString interpreter;
    int minCurveCount = 1;
    int maxCurveCount = 10;
};
// The entries of a registry text; false (no entries) when it is not well-formed
// or its root is not "PostProcessorRegistry".
bool parse(const QByteArray& text, QList<Entry>* entries);
}

namespace PostProcessorResult
{
enum Status
{
    Ok,
    NoOutput,      // no line
    InvalidOutput, // first line of fewer than two columns
    EmptyLines     // a data line after a blank line
};
// The columns of a result text, each one value per data line.
Status parse(const QByteArray& text, QVector<QVector<double>>* columns);
}

class CPostProcessorCurveEvaluator : public IGraphCurveEvaluator
{
public:
    // program: the program's absolute path; interpreter: the absolute path of the
    // program that runs it, empty when it runs itself.
    CPostProcessorCurveEvaluator(const QString& name, const QString& program, int minCurveCount, int maxCurveCount,
                                 const QString& interpreter = QString());
    ~CPostProcessorCurveEvaluator() override;

    static void RegisterPostProcessors(IGraphSystem* graphSystem);
    // How long a program may run, in milliseconds (30 s).
    static void setRunTimeout(int ms);
    static int runTimeout();

    // The command line: the program, or the interpreter, a blank and the program.
    QString executable() const;
    int minCurveCount() const;
    int maxCurveCount() const;

    // The point file of the curves: x of the first curve, then each curve's y,
    // for the indices every curve has. A point where one of these values is not
    // finite is left out; leftOut (when given) counts those.
    // kept (when given) gets the indices of the points written, in order.
    static QByteArray pointFile(const QList<const QwtPlotCurve*>& curves, int* leftOut = nullptr,
                                QVector<int>* kept = nullptr);
    // A result of one point per point written, put back at the written points' places
    // among `rows` with a point without a value at each point left out (so the curve
    // breaks there); any other result as it is.
    static QVector<QPointF> withGaps(const QVector<QPointF>& result, const QVector<int>& kept, int rows);

    bool queryInterface(const QString& name, void** out) override;
    bool destroySelf() override;
    QString name() const override;
    QIcon icon() const override;
    void registeredWith(IGraphWindow* window) override;
    void unregisteredWith(IGraphWindow* window) override;
    void process(IGraphWindow* window) override;

private:
    CPostProcessorCurveEvaluatorData* d;
};
