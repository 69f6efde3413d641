#pragma once
// The circuit solver: holds one circuit by value, makes elements (element factory and
// symbol loader), keeps registries of further factories and loaders, and is the
// connection service of its circuit.
#include "CCircuit.h"

#include <ICircuitSolver.h>
#include <ICircuitSymbolFileChecks.h>

#include <QMap>
#include <QObject>
#include <QString>

class IElementDescDict;
class IXmlUtils;
class IDefaultPropertyManager;
class CCircuitSolverData;

class CCircuitSolver : public QObject,
                       virtual public ICircuitSolver,
                       virtual public ICircuitElementFactory,
                       virtual public ICircuitElementValidatorFactory,
                       virtual public ICircuitElementSymbolLoader,
                       virtual public ICircuitElementFactoryCollection,
                       virtual public ICircuitElementSymbolLoaderCollection,
                       virtual public ICircuitSolverEx,
                       virtual public ICircuitSymbolFileChecks
{
    Q_OBJECT
    Q_INTERFACES(ICircuitSolver ICircuitElementFactory ICircuitElementValidatorFactory
                     ICircuitElementSymbolLoader ICircuitElementFactoryCollection
                         ICircuitElementSymbolLoaderCollection ICircuitSolverEx ICircuitSymbolFileChecks)
    Q_CLASSINFO("SectionName", "Solver")
    Q_PROPERTY(QString SymbolFilesPath READ symbolFilesPath WRITE setSymbolFilesPath)

public:
    explicit CCircuitSolver(QObject* parent = nullptr);
    ~CCircuitSolver() override;

    void setSymbolFilesPath(const QString& path);
    QString symbolFilesPath() const;
    void setElementDescDict(IElementDescDict* dict);
    IElementDescDict* elementDescDict() const;
    void setXmlUtils(IXmlUtils* xmlUtils);
    IXmlUtils* xmlUtils() const;
    void setDefaultPropertyManager(IDefaultPropertyManager* manager);
    IDefaultPropertyManager* defaultPropertyManager() const;
    // Set by the circuit being cleared to the element it hands over and deletes at once:
    // deleteElement then schedules no deletion for it.
    void setDeletingAtOnce(ICircuitElement* element);

    // The circuit held by value.
    CCircuit* circuitObject();
    // Symbol files checked once stay as they were until released (CSymbolFileCache::hold);
    // the canvas holds them while it pastes or loads.
    void holdSymbolFileChecks(bool on) override;

    // IContainer
    QObject* containerObject() override;

    // ICircuitSolver
    QString circuitSolverName() override;
    ICircuit* circuit() override;
    ICircuitNode* makeConnection(ICircuitElementNode* first, ICircuitElementNode* second) override;
    bool makeConnection(ICircuitElementNode* terminal, ICircuitNode* node) override;
    bool breakConnection(ICircuitNode* node) override;
    bool breakConnection(ICircuitElementNode* terminal, ICircuitNode* node) override;
    bool disconnectElement(ICircuitElement* element) override;
    bool disconnectElement(ICircuitElement* first, ICircuitElement* second) override;

    // ICircuitSolverEx
    bool makeConnection(ICircuitNode* first, ICircuitNode* second) override;

    // ICircuitElementFactory
    ICircuitElement* createElement(QString name) override;
    bool deleteElement(ICircuitElement* element) override;

    // ICircuitElementValidatorFactory
    ICircuitElementValidator* createValidator(ICircuitElement* element) override;
    bool deleteValidator(ICircuitElementValidator* validator) override;

    // ICircuitElementSymbolLoader
    ICircuitElementSymbol* symbol(IElementDesc* desc) override;

    // ICircuitElementFactoryCollection
    bool addFactory(QString name, ICircuitElementFactory* factory) override;
    void removeFactory(ICircuitElementFactory* factory) override;
    QList<ICircuitElementFactory*> factories() const override;
    ICircuitElementFactory* factory(const QString& name) const override;

    // ICircuitElementSymbolLoaderCollection
    bool addSymbolLoader(QString name, ICircuitElementSymbolLoader* loader) override;
    void removeSymbolLoader(ICircuitElementSymbolLoader* loader) override;
    QList<ICircuitElementSymbolLoader*> symbolLoaders() const override;
    ICircuitElementSymbolLoader* symbolLoader(const QString& name) const override;

private:
    CCircuitSolverData* d;
};
