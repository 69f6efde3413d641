#pragma once
// The statement palette over one or more statement factories.
#include <IContainer.h>

#include <QString>
#include <QStringList>

class ISolveBlockStatement;
class ISolveBlockStatementFactory;

class ISolveBlockStatementFactoryExplorer : virtual public IContainer
{
public:
    // Null and repeated factories are ignored.
    virtual void addFactory(ISolveBlockStatementFactory* factory) = 0;
    virtual void removeFactory(ISolveBlockStatementFactory* factory) = 0;
    virtual int factoryCount() = 0;
    // Null for an index out of range.
    virtual ISolveBlockStatementFactory* factory(int index) = 0;
    // Every name of every factory, once each, ascending.
    virtual QStringList statementNames() = 0;
    // The registered name of the current row; empty when there is none.
    virtual QString currentStatement() = 0;
    // A new statement made by the factory that registered the name (the caller owns
    // it); null when no factory did.
    virtual ISolveBlockStatement* createStatement(QString name) = 0;
};

Q_DECLARE_INTERFACE(ISolveBlockStatementFactoryExplorer, "com.halvorix.ISolveBlockStatementFactoryExplorer/1.0")
