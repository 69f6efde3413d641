#pragma once
// A statement of a solve block and the factory that makes statements by their
// registered name. A statement writes its own lines of the solver input file.
#include <IContainer.h>

#include <QString>
#include <QStringList>

class QTextStream;

class ISolveBlockStatement : virtual public IContainer
{
public:
    // The registered name the factory made the statement under; empty otherwise.
    virtual QString statementName() = 0;
    // Appends the statement's lines, each ended by "\n".
    virtual void write(QTextStream& stream) = 0;
    // The preview shown in the solve block.
    virtual QString toHtml() = 0;
    // The fixed title of the statement's class.
    virtual QString description() = 0;
    // A signal of the container object: a setting was stored.
    // Implementers declare it under "signals:".
    virtual void modified() = 0;
};

class ISolveBlockStatementFactory : virtual public IContainer
{
public:
    // Every registered name, in registration order.
    virtual QStringList statementNames() = 0;
    // A new statement owned by the caller; null for a name that is not registered.
    virtual ISolveBlockStatement* createStatement(QString name) = 0;
    // Group names joined by "/", outermost first.
    virtual QString statementPath(QString name) { return QString(); }
    virtual QString statementHelpFile(QString name) { return QString(); }
};

Q_DECLARE_INTERFACE(ISolveBlockStatement, "com.halvorix.ISolveBlockStatement/1.0")
Q_DECLARE_INTERFACE(ISolveBlockStatementFactory, "com.halvorix.ISolveBlockStatementFactory/1.0")
