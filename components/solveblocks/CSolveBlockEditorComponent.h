#pragma once
// The solve block editor component: creates and joins the statement factory, the
// statement palette and the editor, hands the framework's services to the editor and
// gives every statement the current circuit.
#include <IAboutData.h>
#include <Zef/AbstractComponent.h>

class CSolveBlockEditor;
class CSolveBlockEditorComponentData;
class CSolveBlockStatementFactory;
class CSolveBlockStatementFactoryExplorer;
class ICircuit;
class ICircuitSolver;

class CSolveBlockEditorComponent : public Zef::AbstractComponent, virtual public IAboutData
{
    Q_OBJECT
    Q_INTERFACES(IAboutData)

public:
    static Zef::AbstractComponent* CreateInstance();
    // The component, asked of the framework while it has none; null when there is none.
    static CSolveBlockEditorComponent* instance();
    ~CSolveBlockEditorComponent() override;

    ICircuitSolver* circuitSolver() const;
    // The current circuit; null without a circuit solver.
    ICircuit* circuit() const;

    CSolveBlockEditor* editor() const;
    CSolveBlockStatementFactoryExplorer* palette() const;
    CSolveBlockStatementFactory* factory() const;

    // Zef::AbstractComponent
    QObject* fetchObject(const QString& completeName) const override;
    QWidget* fetchWidget(const QString& completeName) const override;
    void addChildWidget(QWidget* parent, QWidget* child, const QString& hint) override;
    void componentDestroyed(Zef::AbstractComponent* comp) override;
    void creationAnnounced() override;
    void initializeComponent() override;
    void finalizeComponent() override;

    // IAboutData
    QObject* containerObject() override;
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

protected slots:
    void on_workspaceWidgetActivated(QWidget* widget);

protected:
    CSolveBlockEditorComponent();

private:
    CSolveBlockEditorComponentData* d;
};
