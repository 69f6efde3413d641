#pragma once
// The circuit: placed elements, the nodes joining their terminals, global variables,
// models, output variables, title and realtime flag. Every change is announced by a
// signal of the circuit object; the signals are listed here as pure virtual functions
// and implemented by the circuit class as Qt signals (connect them on containerObject()).
#include <IContainer.h>

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

class ICircuitElement;
class ICircuitElementNode;
class ICircuitNode;
class ICircuitOutputVariable;
class ICircuitSolver;

// One editable property: name, group, value. A circuit's global variables (group
// "Global Parameters") and an element's properties are lists of these.
struct SCircuitElementProperty
{
    QString name;
    QString group;
    QVariant value;
};

// One model of the circuit: its name and the file that defines it.
struct SModelInfo
{
    QString name;
    QString file;
};

class ICircuit : virtual public IContainer
{
public:
    virtual ICircuitSolver* solver() = 0;

    virtual void addElement(ICircuitElement* element) = 0;
    virtual void removeElement(ICircuitElement* element) = 0;
    virtual int elementCount() = 0;
    virtual ICircuitElement* element(int index) = 0;

    virtual void addNode(ICircuitNode* node) = 0;
    virtual void removeNode(ICircuitNode* node) = 0;
    virtual int nodeCount() = 0;
    virtual ICircuitNode* node(int index) = 0;
    // Nodes of that name in node-list order; an empty name gives an empty list.
    virtual QList<ICircuitNode*> circuitNodesByName(const QString& name) const = 0;

    virtual void clearCircuit() = 0;

    virtual void addGlobalVariable(QString name, QVariant value, bool isReal) = 0;
    virtual void removeGlobalVariable(QString name) = 0;
    virtual void setGlobalVariable(QString name, QString value) = 0;
    virtual QVariant globalVariableValue(QString name) = 0;
    virtual int globalVariableCount() = 0;
    virtual QString globalVariableName(int index) = 0;
    virtual bool globalVariableIsReal(int index) = 0;
    virtual QVariant globalVariableValue(int index) = 0;

    // Kind 2: an element's own output variable; kind 1: a terminal; kind 0: a node.
    virtual ICircuitOutputVariable* addOutputVariable(ICircuitElement* element, QString variableName) = 0;
    virtual ICircuitOutputVariable* addOutputVariable(ICircuitElement* element, ICircuitElementNode* terminal) = 0;
    virtual ICircuitOutputVariable* addOutputVariable(ICircuitNode* node) = 0;
    virtual void removeOutputVariable(ICircuitOutputVariable* variable) = 0;
    virtual int outputVariableCount() = 0;
    virtual ICircuitOutputVariable* outputVariable(int index) = 0;

    virtual void addModel(QString name, QString file) = 0;
    virtual void removeModel(QString name) = 0;
    virtual int modelCount() = 0;
    virtual QString modelName(int index) = 0;
    virtual QString modelFile(int index) = 0;

    // signals
    virtual void elementAdded(ICircuitElement* element) = 0;
    virtual void elementRemoved(ICircuitElement* element) = 0;
    virtual void nodeAdded(ICircuitNode* node) = 0;
    virtual void nodeRemoved(ICircuitNode* node) = 0;
    virtual void globalVariableAdded(QString name) = 0;
    virtual void globalVariableRemoved(QString name) = 0;
    virtual void outputVariableAdded(ICircuitOutputVariable* variable) = 0;
    virtual void outputVariableRemoved(ICircuitOutputVariable* variable) = 0;
    virtual void outputVariableEdited(ICircuitOutputVariable* variable) = 0;
};

class ICircuitTitle : virtual public IContainer
{
public:
    virtual void setTitle(QString title) = 0;
    virtual QString title() const = 0;
};

class IRealtimeCircuit : virtual public IContainer
{
public:
    virtual void setRealtime(bool realtime) = 0;
    virtual bool isRealtime() const = 0;
};

class ICircuitOutputVariableReorderSupport : virtual public IContainer
{
public:
    virtual void moveOutputVariable(ICircuitOutputVariable* variable, int newIndex) = 0;
    virtual void moveOutputVariable(int oldIndex, int newIndex) = 0;
    // signal: the variable, the index it left, the index it has now
    virtual void outputVariableMoved(ICircuitOutputVariable* variable, int oldIndex, int newIndex) = 0;
};

class ICircuitStringGlobalVariableSupport : virtual public IContainer
{
public:
    // An empty value is stored as "none".
    virtual void addStringGlobalVariable(QString name, QString value) = 0;
    virtual bool globalVariableIsString(int index) const = 0;
};

class ICircuitGlobalVariableChangeNameSupport : virtual public IContainer
{
public:
    virtual bool changeGlobalVariableName(const QString& oldName, const QString& newName) = 0;
    virtual bool changeGlobalVariableName(int index, const QString& newName) = 0;
};

class ICircuitGlobalVariableModifiedSignalSupport : virtual public IContainer
{
public:
    // signals
    virtual void globalVariableValueModified(QString name, QString value) = 0;
    virtual void globalVariableNameModified(QString oldName, QString newName) = 0;
};

Q_DECLARE_METATYPE(SCircuitElementProperty)
Q_DECLARE_METATYPE(SModelInfo)

Q_DECLARE_INTERFACE(ICircuit, "com.halvorix.ICircuit/1.0")
Q_DECLARE_INTERFACE(ICircuitTitle, "com.halvorix.ICircuitTitle/1.0")
Q_DECLARE_INTERFACE(IRealtimeCircuit, "com.halvorix.IRealtimeCircuit/1.0")
Q_DECLARE_INTERFACE(ICircuitOutputVariableReorderSupport, "com.halvorix.ICircuitOutputVariableReorderSupport/1.0")
Q_DECLARE_INTERFACE(ICircuitStringGlobalVariableSupport, "com.halvorix.ICircuitStringGlobalVariableSupport/1.0")
Q_DECLARE_INTERFACE(ICircuitGlobalVariableChangeNameSupport, "com.halvorix.ICircuitGlobalVariableChangeNameSupport/1.0")
Q_DECLARE_INTERFACE(ICircuitGlobalVariableModifiedSignalSupport,
                    "com.halvorix.ICircuitGlobalVariableModifiedSignalSupport/1.0")
