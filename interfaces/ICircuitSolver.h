#pragma once
// The circuit solver: owner of one circuit, its connection service, its element
// factory and symbol loader, and the registries of further factories and loaders.
#include <IContainer.h>

#include <QList>
#include <QString>

class ICircuit;
class ICircuitElement;
class ICircuitElementNode;
class ICircuitElementSymbol;
class ICircuitNode;
class IElementDesc;

class ICircuitSolver : virtual public IContainer
{
public:
    // Always "TarvelGUI".
    virtual QString circuitSolverName() = 0;
    virtual ICircuit* circuit() = 0;
    // Joins two free terminals into a new node of the circuit; null when refused.
    virtual ICircuitNode* makeConnection(ICircuitElementNode* first, ICircuitElementNode* second) = 0;
    // Joins a terminal to an existing node.
    virtual bool makeConnection(ICircuitElementNode* terminal, ICircuitNode* node) = 0;
    // Dissolves a node: every terminal leaves it.
    virtual bool breakConnection(ICircuitNode* node) = 0;
    // One terminal leaves a node.
    virtual bool breakConnection(ICircuitElementNode* terminal, ICircuitNode* node) = 0;
    // The element's terminals leave every node.
    virtual bool disconnectElement(ICircuitElement* element) = 0;
    // The two elements stop sharing any node.
    virtual bool disconnectElement(ICircuitElement* first, ICircuitElement* second) = 0;
};

class ICircuitSolverEx : virtual public IContainer
{
public:
    // Every terminal of the second node joins the first; the caller then dissolves
    // the second with breakConnection.
    virtual bool makeConnection(ICircuitNode* first, ICircuitNode* second) = 0;
};

class ICircuitSolverCreator : virtual public IContainer
{
public:
    // A new, unwired solver with an empty circuit; the caller owns it.
    virtual ICircuitSolver* createCircuitSolver() = 0;
};

class ICircuitElementFactory : virtual public IContainer
{
public:
    // name: a complete element name ("R.ece"); the element is in no circuit yet.
    virtual ICircuitElement* createElement(QString name) = 0;
    virtual bool deleteElement(ICircuitElement* element) = 0;
};

class ICircuitElementFactoryCollection : virtual public IContainer
{
public:
    virtual bool addFactory(QString name, ICircuitElementFactory* factory) = 0;
    virtual void removeFactory(ICircuitElementFactory* factory) = 0;
    virtual QList<ICircuitElementFactory*> factories() const = 0;
    // The factory registered under the name, else the solver's own factory.
    virtual ICircuitElementFactory* factory(const QString& name) const = 0;
};

class ICircuitElementSymbolLoader : virtual public IContainer
{
public:
    // A new symbol of the element type, owned by the caller (destroySelf()); null for
    // a null description or a missing or unreadable symbol file.
    virtual ICircuitElementSymbol* symbol(IElementDesc* desc) = 0;
};

class ICircuitElementSymbolLoaderCollection : virtual public IContainer
{
public:
    virtual bool addSymbolLoader(QString name, ICircuitElementSymbolLoader* loader) = 0;
    virtual void removeSymbolLoader(ICircuitElementSymbolLoader* loader) = 0;
    virtual QList<ICircuitElementSymbolLoader*> symbolLoaders() const = 0;
    // The loader registered under the name, null when none.
    virtual ICircuitElementSymbolLoader* symbolLoader(const QString& name) const = 0;
};

// No class implements element validators; the factory creates none.
class ICircuitElementValidator
{
public:
    virtual ~ICircuitElementValidator() = default;
};

class ICircuitElementValidatorFactory : virtual public IContainer
{
public:
    virtual ICircuitElementValidator* createValidator(ICircuitElement* element) = 0;
    virtual bool deleteValidator(ICircuitElementValidator* validator) = 0;
};

Q_DECLARE_INTERFACE(ICircuitSolver, "com.halvorix.ICircuitSolver/1.0")
Q_DECLARE_INTERFACE(ICircuitSolverEx, "com.halvorix.ICircuitSolverEx/1.0")
Q_DECLARE_INTERFACE(ICircuitSolverCreator, "com.halvorix.ICircuitSolverCreator/1.0")
Q_DECLARE_INTERFACE(ICircuitElementFactory, "com.halvorix.ICircuitElementFactory/1.0")
Q_DECLARE_INTERFACE(ICircuitElementFactoryCollection, "com.halvorix.ICircuitElementFactoryCollection/1.0")
// The loader is found under the symbol identifier (see ICircuitElement.h).
Q_DECLARE_INTERFACE(ICircuitElementSymbolLoader, "com.halvorix.ICircuitElementSymbol/1.0")
Q_DECLARE_INTERFACE(ICircuitElementSymbolLoaderCollection,
                    "com.halvorix.ICircuitElementSymbolLoaderCollection/1.0")
Q_DECLARE_INTERFACE(ICircuitElementValidatorFactory, "com.halvorix.ICircuitElementValidatorFactory/1.0")
