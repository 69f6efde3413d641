#pragma once
// The circuit model component: owns the main circuit solver, wires the dictionary,
// XML utilities and default-property manager into it, creates further solvers on
// request and is the name service of the whole plug-in.
#include <IAboutData.h>
#include <ICircuitSolver.h>
#include <INameService.h>
#include <Zef/AbstractComponent.h>

class CCircuitSolver;
class ICircuitElementNode;
class CCircuitSolverComponentData;

class CCircuitSolverComponent : public Zef::AbstractComponent,
                                virtual public IAboutData,
                                virtual public INameService,
                                virtual public ICircuitSolverCreator
{
    Q_OBJECT
    Q_INTERFACES(IAboutData INameService ICircuitSolverCreator)

public:
    static Zef::AbstractComponent* CreateInstance();
    static CCircuitSolverComponent* instance();
    ~CCircuitSolverComponent() override;

    CCircuitSolver* circuitSolver() const;
    // The recorded name service: the component itself from construction on.
    INameService* nameService() const;

    // Bearer counts of the circuit model. A name borne by at least one terminal is
    // taken; it is freed when the last bearer drops it (and nobody took it through
    // takeName). The circuit parts use these instead of takeName/releaseName. Each
    // costs the same however many terminals bear the name; both say whether a hold
    // was recorded or dropped.
    bool holdName(const QString& name, ICircuitElementNode* bearer = nullptr);
    bool dropName(const QString& name, ICircuitElementNode* bearer = nullptr);
    int bearerCount(const QString& name) const;
    // The holds of all names together, and all of them dropped at once (for a circuit
    // whose terminals are known to make every hold).
    int holdCount() const;
    void dropAllBearers();
    // The terminals that bear the name (null entries for anonymous holds).
    QList<ICircuitElementNode*> bearers(const QString& name) const;
    // Whether the name has the form generateName gives a base ending in "$": base, "$",
    // a number ("e$0").
    static bool isGeneratedForm(const QString& name);
    // Forgets the per-base counters when no name at all is taken any more.
    void forgetCountersIfIdle();

    // Zef::AbstractComponent
    QObject* fetchObject(const QString& completeName) const override;
    void creationAnnounced() override;
    void initializeComponent() override;
    void finalizeComponent() override;

    // IContainer
    QObject* containerObject() override;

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

    // INameService
    bool validateName(QString name) override;
    QString generateName(QString base) override;
    void takeName(QString name) override;
    void releaseName(QString name) override;
    void releaseAllNames() override;

    // ICircuitSolverCreator
    ICircuitSolver* createCircuitSolver() override;

protected:
    CCircuitSolverComponent();

private:
    CCircuitSolverComponentData* d;
};
