#pragma once
// A solve block (type, statements, comment) and the editor's list of blocks.
#include <IContainer.h>

#include <QList>
#include <QString>

class ISolveBlockStatement;

class ISolveBlock : virtual public IContainer
{
public:
    enum Type
    {
        DC = 0,
        AC = 1,
        Start_Up = 2,
        Transient = 3,
        SSW = 4
    };

    virtual Type type() const = 0;
    virtual int statementCount() const = 0;
    // Null for an index out of range.
    virtual ISolveBlockStatement* statement(int index) const = 0;
};

class ISolveBlockComment : virtual public IContainer
{
public:
    virtual void setComment(const QString& comment) = 0;
    virtual QString comment() const = 0;
};

class ICircuitSolveBlocks : virtual public IContainer
{
public:
    // Every block in list order.
    virtual QList<ISolveBlock*> solveBlocks() = 0;
};

Q_DECLARE_INTERFACE(ISolveBlock, "com.halvorix.ISolveBlock/1.0")
Q_DECLARE_INTERFACE(ISolveBlockComment, "com.halvorix.ISolveBlockComment/1.0")
Q_DECLARE_INTERFACE(ICircuitSolveBlocks, "com.halvorix.ICircuitSolveBlocks/1.0")
