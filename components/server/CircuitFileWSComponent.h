#pragma once
// The application server's component for saved projects: each client opens at most
// one project by name and asks for its solve blocks, solver input and property
// tables. Clients naming the same project share it.
#include <IAboutData.h>
#include <Zef/AbstractComponent.h>

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QVariantMap>

class CircuitFile;
class CircuitGraphs;

class CircuitFileWSComponent : public Zef::AbstractComponent, virtual public IAboutData
{
    Q_OBJECT
    Q_INTERFACES(IAboutData)
    Q_CLASSINFO("ZefClientEnd", "closeFile")
    Q_CLASSINFO("ZefServerStop", "stopRuns")
    // Seconds a solver run may take (default: the server's --run-limit, else 600).
    Q_PROPERTY(double RunTimeLimit READ runTimeLimit WRITE setRunTimeLimit)

public:
    static Zef::AbstractComponent* CreateInstance();
    static CircuitFileWSComponent* instance();
    ~CircuitFileWSComponent() override;

    Q_INVOKABLE bool loadFile(const QString& circuitFile);
    Q_INVOKABLE int circuitDiagramWidth() const;
    Q_INVOKABLE int circuitDiagramHeight() const;
    Q_INVOKABLE QPixmap circuitDiagram() const;
    Q_INVOKABLE QVariantMap circuitDiagramMap() const;
    Q_INVOKABLE QString solveBlocks() const;
    Q_INVOKABLE QString nativeCircuitFile() const;
    Q_INVOKABLE QString elementProperties(int index) const;
    Q_INVOKABLE QString circuitProperties() const;
    Q_INVOKABLE void closeFile();
    Q_INVOKABLE QVariantMap outputVariables() const;
    Q_INVOKABLE QString solverOutput();
    Q_INVOKABLE QPixmap plotGraph(const QString& fileName, const QString& yAxisColumnName,
                                  const QString& xAxisColumnName, const QColor& backgroundColor);
    // Why the calling client's last loadFile failed; empty after a good one.
    Q_INVOKABLE QString loadError() const;

public slots:
    // The server stops: a running engine is stopped and its call ends.
    bool stopRuns();

public:
    // The calling client's open project, or null.
    CircuitFile* currentCircuitFile() const;
    double runTimeLimit() const;
    void setRunTimeLimit(double seconds);

    // Zef::AbstractComponent
    QObject* fetchObject(const QString& completeName) const override;
    QWidget* fetchWidget(const QString& completeName) const override;
    void initializeComponent() override;
    void finalizeComponent() override;
    void aboutToFinalize() override;

    // IContainer
    QObject* containerObject() override { return this; }

    // IAboutData
    QString productName() const override;
    QString organization() const override;
    QImage programLogo() const override;
    QString version() const override;
    QString shortDescription() const override;
    QString homepage() const override;
    QString bugAddress() const override;
    QList<Zef::AboutPerson> authors() const override;
    QList<Zef::AboutPerson> credits() const override;
    QString license() const override;
    QString copyrightStatement() const override;

protected:
    CircuitFileWSComponent();

private:
    QString clientKey() const;
    // The run object of the caller's valid project, or null.
    CircuitGraphs* currentGraphs() const;

    // A freed project leaves its pointer null, so a new one at the same address is
    // never taken for it.
    mutable QHash<QString, QPointer<CircuitFile>> m_clients;
    QHash<QString, QString> m_errors;
    double m_runTimeLimit = 0;
};
