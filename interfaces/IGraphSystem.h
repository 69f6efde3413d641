#pragma once
// The graph system: loads a solver input file, lists its output files and columns,
// closes, names and grabs its graph windows, and keeps the curve evaluators.
// Both faces belong to the graph system widget (containerObject()).
#include <IContainer.h>

#include <QList>
#include <QPair>
#include <QPixmap>
#include <QString>
#include <QStringList>

class IGraphCurveEvaluator;

class IGraphSystem : virtual public IContainer
{
public:
    virtual void closeAllOpenGraphWindows() = 0;
    virtual void loadCircuitFile(const QString& fileName) = 0;
    virtual QStringList graphNames() const = 0;
    virtual QPixmap graphPixmap(const QString& name) const = 0;
    virtual void registerEvaluator(IGraphCurveEvaluator* evaluator) = 0;
    virtual void unregisterEvaluator(IGraphCurveEvaluator* evaluator) = 0;
};

class IGraphSystemExt : virtual public IContainer
{
public:
    // Per output file of the loaded circuit file: its name and its column names.
    virtual QList<QPair<QString, QStringList>> availableGraphs() const = 0;
};

Q_DECLARE_INTERFACE(IGraphSystem, "com.halvorix.IGraphSystem/1.0")
Q_DECLARE_INTERFACE(IGraphSystemExt, "com.halvorix.IGraphSystemExt/1.0")
