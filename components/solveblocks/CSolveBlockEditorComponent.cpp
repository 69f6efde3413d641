/*
 * Builds the solve block editor, its palette and the statement factory as one component, and keeps
 * the editor's services in step with the components that supply them. The constructor links the
 * three parts; creationAnnounced() then looks the services up and remembers the owner of each, and
 * componentDestroyed() goes by those owners to withdraw a service again. The widgets are handed
 * out by name through fetchWidget(), while instance() and circuit() give other code a way to the
 * current circuit. Editor, palette and solver object are watched by QPointer, so callers must
 * expect null.
 */
#include "CSolveBlockEditorComponent.h"

#include "CSolveBlockEditor.h"
#include "CSolveBlockStatementFactory.h"
#include "CSolveBlockStatementFactoryExplorer.h"

#include <ICircuitSolver.h>
#include <IPropertyEditor.h>
#include <IQObjectLoadSave.h>
#include <IXmlUtils.h>
#include <Zef/ComponentFactory.h>

#include <QMainWindow>
#include <QPointer>

// The editor and palette can be deleted by a parent widget at any time, hence the QPointers; the
// factory is a plain member and lives exactly as long as this object.
class CSolveBlockEditorComponentData
{
public:
    QPointer<CSolveBlockEditor> editor;
    QPointer<CSolveBlockStatementFactoryExplorer> palette;
    CSolveBlockStatementFactory factory;
    // A bare pointer that does not notice destruction; circuitSolverObject is its guard, so the
    // two are set and cleared together.
    ICircuitSolver* circuitSolver = nullptr;
    QPointer<QObject> circuitSolverObject;
    // Found by component name and used for activation, whereas propertyEditorOwner is found
    // through the interface; each is therefore compared and cleared separately.
    Zef::AbstractComponent* propertyEditorComponent = nullptr;
    // The components that own the services handed to the editor.
    Zef::AbstractComponent* propertyEditorOwner = nullptr;
    Zef::AbstractComponent* circuitSolverOwner = nullptr;
    Zef::AbstractComponent* xmlUtilsOwner = nullptr;
    Zef::AbstractComponent* loadSaveOwner = nullptr;
};

static QPointer<CSolveBlockEditorComponent> s_instance;

// Returns the same component while it lives; the QPointer turns null on destruction, after which a
// call builds a new one.
Zef::AbstractComponent* CSolveBlockEditorComponent::CreateInstance()
{
    if (!s_instance)
        s_instance = new CSolveBlockEditorComponent;
    return s_instance;
}

CSolveBlockEditorComponent* CSolveBlockEditorComponent::instance()
{
    // A null answer is not kept: the component may come later. A component that has
    // gone is not made anew by a statement that asks for the circuit.
    if (!s_instance)
        s_instance = qobject_cast<CSolveBlockEditorComponent*>(
            Zef::ComponentFactory::instance()->findComponent(QStringLiteral("CSolveBlockEditorComponent")));
    return s_instance;
}

CSolveBlockEditorComponent::CSolveBlockEditorComponent() : d(new CSolveBlockEditorComponentData)
{
    // Set before the parts are built, so that instance() already answers this component while
    // their constructors run.
    s_instance = this;
    d->editor = new CSolveBlockEditor;
    d->palette = new CSolveBlockStatementFactoryExplorer;
    d->palette->addFactory(&d->factory);
    d->editor->setStatementFactoryExplorer(qobject_cast<ISolveBlockStatementFactoryExplorer*>(d->palette));
}

CSolveBlockEditorComponent::~CSolveBlockEditorComponent()
{
    // The palette and editor belong to the widgets that hold them; ones never placed go here.
    if (d->editor && !d->editor->parent())
        delete d->editor.data();
    if (d->palette && !d->palette->parent())
        delete d->palette.data();
    // Goes last, since the palette was given the address of the factory inside d.
    delete d;
}

// Turns null as soon as the solver's object is destroyed, even if componentDestroyed() has not
// been called for its owner.
ICircuitSolver* CSolveBlockEditorComponent::circuitSolver() const
{
    return d->circuitSolverObject ? d->circuitSolver : nullptr;
}

ICircuit* CSolveBlockEditorComponent::circuit() const
{
    ICircuitSolver* solver = circuitSolver();
    return solver ? solver->circuit() : nullptr;
}

CSolveBlockEditor* CSolveBlockEditorComponent::editor() const { return d->editor; }
CSolveBlockStatementFactoryExplorer* CSolveBlockEditorComponent::palette() const { return d->palette; }
CSolveBlockStatementFactory* CSolveBlockEditorComponent::factory() const { return &d->factory; }

QObject* CSolveBlockEditorComponent::fetchObject(const QString& completeName) const
{
    // The text after the last dot decides: "a.b.controller" and plain "controller" both give
    // "controller".
    const QString last = completeName.section(QLatin1Char('.'), -1);
    if (last == QLatin1String("controller"))
        return const_cast<CSolveBlockEditorComponent*>(this);
    if (last == QLatin1String("solveBlockStatementFactory"))
        return &d->factory;
    return nullptr;
}

QWidget* CSolveBlockEditorComponent::fetchWidget(const QString& completeName) const
{
    const QString last = completeName.section(QLatin1Char('.'), -1);
    if (last == QLatin1String("solveBlockEditor"))
        return d->editor;
    if (last == QLatin1String("statementFactoryExplorer"))
        return d->palette;
    return nullptr;
}

void CSolveBlockEditorComponent::addChildWidget(QWidget*, QWidget* child, const QString&)
{
    if (child)
        child->setParent(nullptr);
}

// The tests are independent rather than chained with else, because one component may own several
// services and all of them must be withdrawn.
void CSolveBlockEditorComponent::componentDestroyed(Zef::AbstractComponent* comp)
{
    if (!comp)
        return;
    if (comp == d->propertyEditorComponent)
        d->propertyEditorComponent = nullptr;
    if (comp == d->propertyEditorOwner) {
        d->propertyEditorOwner = nullptr;
        if (d->editor)
            d->editor->setPropertyEditor(nullptr);
    }
    if (comp == d->circuitSolverOwner) {
        d->circuitSolverOwner = nullptr;
        d->circuitSolver = nullptr;
        d->circuitSolverObject = nullptr;
    }
    if (comp == d->xmlUtilsOwner) {
        d->xmlUtilsOwner = nullptr;
        if (d->editor)
            d->editor->setXmlUtils(nullptr);
    }
    if (comp == d->loadSaveOwner) {
        d->loadSaveOwner = nullptr;
        if (d->editor)
            d->editor->setQObjectLoadSave(nullptr);
    }
}

void CSolveBlockEditorComponent::creationAnnounced()
{
    if (!d->editor)
        return;
    QString completeName;
    Zef::AbstractComponent* owner = nullptr;
    // Finds one service; on success it stores the owner in the field passed in and declares the
    // dependency on it.
    auto lookUp = [&](const char* name, Zef::AbstractComponent*& ownerOut) -> QObject* {
        // Reset so that the owner from the previous lookup cannot be mistaken for this one's.
        owner = nullptr;
        QObject* o = findObject(QLatin1String(name), completeName, &owner);
        if (!o)
            return nullptr;
        ownerOut = owner;
        addDependency(this, owner);
        return o;
    };
    // A service that is not found reaches the editor as null, since qobject_cast passes null
    // through.
    d->editor->setPropertyEditor(qobject_cast<IPropertyEditor*>(lookUp("IPropertyEditor", d->propertyEditorOwner)));
    d->circuitSolver = qobject_cast<ICircuitSolver*>(lookUp("ICircuitSolver", d->circuitSolverOwner));
    d->circuitSolverObject = d->circuitSolver ? d->circuitSolver->containerObject() : nullptr;
    d->editor->setXmlUtils(qobject_cast<IXmlUtils*>(lookUp("IXmlUtils", d->xmlUtilsOwner)));
    d->editor->setQObjectLoadSave(qobject_cast<IQObjectLoadSave*>(lookUp("IQObjectLoadSave", d->loadSaveOwner)));
    d->propertyEditorComponent = findComponent(QStringLiteral("CPropertyEditorComponent"));
}

void CSolveBlockEditorComponent::initializeComponent()
{
    // The signal is named as text because QMainWindow does not declare it; renaming it or the slot
    // breaks the link at run time, not at compile time.
    if (QMainWindow* window = mainWindow())
        connect(window, SIGNAL(workspaceWidgetActivated(QWidget*)), this, SLOT(on_workspaceWidgetActivated(QWidget*)));
}

void CSolveBlockEditorComponent::finalizeComponent() {}

void CSolveBlockEditorComponent::on_workspaceWidgetActivated(QWidget* widget)
{
    // The null test matters: once the editor is gone, a null widget would equal the empty QPointer
    // and count as the editor.
    setActive(widget && widget == d->editor.data());
    if (d->propertyEditorComponent && isActive()) {
        // Switched off and on again, so the property editor component gets an activation even when
        // it was already active.
        d->propertyEditorComponent->setActive(false);
        d->propertyEditorComponent->setActive(true);
    }
}

QObject* CSolveBlockEditorComponent::containerObject() { return this; }
QString CSolveBlockEditorComponent::productName() const { return QStringLiteral("Solve Block Editor"); }
QString CSolveBlockEditorComponent::organization() const { return QStringLiteral("Halvorix"); }
QImage CSolveBlockEditorComponent::programLogo() const { return QImage(); }
QString CSolveBlockEditorComponent::version() const { return QStringLiteral("2.0"); }
QString CSolveBlockEditorComponent::shortDescription() const
{
    return QStringLiteral("Helps in constructing solve blocks for the current circuit.");
}
QString CSolveBlockEditorComponent::homepage() const { return QStringLiteral("https://www.halvorix.com"); }
// Follows homepage(), so changing that address changes this one too.
QString CSolveBlockEditorComponent::bugAddress() const { return homepage(); }
QList<Zef::AboutPerson> CSolveBlockEditorComponent::authors() const
{
    return {Zef::AboutPerson(QStringLiteral("TarvelGUI developers"), QStringLiteral("Solve block editor"))};
}
QList<Zef::AboutPerson> CSolveBlockEditorComponent::credits() const { return {}; }
QString CSolveBlockEditorComponent::license() const
{
    return QStringLiteral("Distributed with TarvelGUI under its licence.");
}
QString CSolveBlockEditorComponent::copyrightStatement() const { return QString(); }
