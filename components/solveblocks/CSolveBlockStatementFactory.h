#pragma once
// Knows every statement kind by its registered name: makes statements and tells
// each name's palette path and help document.
#include <ISolveBlockStatement.h>

#include <QObject>

class CSolveBlockStatementFactoryData;

class CSolveBlockStatementFactory : public QObject, virtual public ISolveBlockStatementFactory
{
    Q_OBJECT
    Q_INTERFACES(ISolveBlockStatementFactory)

public:
    explicit CSolveBlockStatementFactory(QObject* parent = nullptr);
    ~CSolveBlockStatementFactory() override;

    QObject* containerObject() override;
    QStringList statementNames() override;
    ISolveBlockStatement* createStatement(QString name) override;
    QString statementPath(QString name) override;
    QString statementHelpFile(QString name) override;

private:
    CSolveBlockStatementFactoryData* d;
};
