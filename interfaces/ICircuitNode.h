#pragma once
// A circuit node: joins terminals of one node type under one name. Nodes are made and
// dissolved by the connection service (ICircuitSolver); the name of a node is also the
// "Nodes" property value of every joined terminal's element.
#include <IContainer.h>

#include <QMetaType>
#include <QString>

class ICircuit;
class ICircuitElementNode;

class ICircuitNode : virtual public IContainer
{
public:
    // True with a parent circuit and more than one terminal.
    virtual bool isValid() = 0;
    virtual ICircuit* parentCircuit() = 0;
    virtual int elementNodeCount() = 0;
    // Terminals in joining order; null outside the range.
    virtual ICircuitElementNode* elementNode(int index) = 0;
    // Renames the node and the "Nodes" property of every joined terminal.
    virtual void setNodeName(QString name) = 0;
    virtual QString nodeName() = 0;
    virtual int bendDistance() = 0;
    virtual QString nodeType() = 0;

    // signals
    virtual void nodeChanged() = 0;
    virtual void elementNodeAdded(ICircuitElementNode* terminal) = 0;
    virtual void elementNodeRemoved(ICircuitElementNode* terminal) = 0;
};

Q_DECLARE_METATYPE(ICircuitNode*)
Q_DECLARE_INTERFACE(ICircuitNode, "com.halvorix.ICircuitNode/1.0")
