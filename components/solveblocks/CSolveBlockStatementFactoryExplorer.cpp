#include "CSolveBlockStatementFactoryExplorer.h"

#include <ISolveBlockStatement.h>

#include <QMap>

class CSolveBlockStatementFactoryExplorerData
{
public:
    QList<ISolveBlockStatementFactory*> factories;
    QMap<QString, ISolveBlockStatementFactory*> factoryOfName;
};

CSolveBlockStatementFactoryExplorer::CSolveBlockStatementFactoryExplorer(QWidget* parent)
    : QWidget(parent), d(new CSolveBlockStatementFactoryExplorerData)
{
}

CSolveBlockStatementFactoryExplorer::~CSolveBlockStatementFactoryExplorer() { delete d; }

QObject* CSolveBlockStatementFactoryExplorer::containerObject() { return this; }

void CSolveBlockStatementFactoryExplorer::addFactory(ISolveBlockStatementFactory* factory)
{
    if (!factory || d->factories.contains(factory))
        return;
    const QStringList names = factory->statementNames();
    for (const QString& name : names)
        d->factoryOfName.insert(name, factory);
    d->factories.append(factory);
}

void CSolveBlockStatementFactoryExplorer::removeFactory(ISolveBlockStatementFactory* factory)
{
    if (!factory || !d->factories.removeOne(factory))
        return;
    for (auto it = d->factoryOfName.begin(); it != d->factoryOfName.end();)
        it = it.value() == factory ? d->factoryOfName.erase(it) : it + 1;
}

int CSolveBlockStatementFactoryExplorer::factoryCount() { return d->factories.count(); }
ISolveBlockStatementFactory* CSolveBlockStatementFactoryExplorer::factory(int index) { return d->factories.value(index); }
QStringList CSolveBlockStatementFactoryExplorer::statementNames() { return d->factoryOfName.keys(); }
QString CSolveBlockStatementFactoryExplorer::currentStatement() { return QString(); }

ISolveBlockStatement* CSolveBlockStatementFactoryExplorer::createStatement(QString name)
{
    if (name == QLatin1String("parameter"))
        name = QStringLiteral("set parameter");
    ISolveBlockStatementFactory* factory = d->factoryOfName.value(name);
    return factory ? factory->createStatement(name) : nullptr;
}
