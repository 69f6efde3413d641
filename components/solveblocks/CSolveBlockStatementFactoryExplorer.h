#pragma once
// The statement palette: creates statements by name through the factories added to it.
#include <ISolveBlockStatementFactoryExplorer.h>

#include <QWidget>

class CSolveBlockStatementFactoryExplorerData;

class CSolveBlockStatementFactoryExplorer : public QWidget, virtual public ISolveBlockStatementFactoryExplorer
{
    Q_OBJECT
    Q_INTERFACES(ISolveBlockStatementFactoryExplorer)

public:
    explicit CSolveBlockStatementFactoryExplorer(QWidget* parent = nullptr);
    ~CSolveBlockStatementFactoryExplorer() override;

    QObject* containerObject() override;
    void addFactory(ISolveBlockStatementFactory* factory) override;
    void removeFactory(ISolveBlockStatementFactory* factory) override;
    int factoryCount() override;
    ISolveBlockStatementFactory* factory(int index) override;
    QStringList statementNames() override;
    QString currentStatement() override;
    ISolveBlockStatement* createStatement(QString name) override;

private:
    CSolveBlockStatementFactoryExplorerData* d;
};
