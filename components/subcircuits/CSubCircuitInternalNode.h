#pragma once
// A node of a subcircuit element's internal circuit: joins terminals of internal
// elements under one name, kept written into each terminal's "Nodes" property, and
// follows a terminal whose name changes on its element. Joined to a terminal of an
// "assign_power" element it offers the "ECE_Element" property.
#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <IEditableProperties.h>

#include <QObject>

class CSubCircuitInternalNodeData;

class CSubCircuitInternalNode : public QObject, virtual public ICircuitNode, virtual public IEditableProperties
{
    Q_OBJECT
    Q_INTERFACES(ICircuitNode IEditableProperties)
    Q_CLASSINFO("SectionName", "Node")
    Q_PROPERTY(QString NodeName READ nodeName WRITE setNodeName)
    Q_PROPERTY(int BendDistance READ bendDistance WRITE setBendDistance)

public:
    explicit CSubCircuitInternalNode(QObject* parent);
    ~CSubCircuitInternalNode() override;

    void setParentCircuit(ICircuit* circuit);
    void setNodeType(const QString& type);
    void setBendDistance(int distance);
    void addElementNode(ICircuitElementNode* terminal);
    void removeElementNode(ICircuitElementNode* terminal);

    // IContainer
    QObject* containerObject() override;

    // ICircuitNode
    bool isValid() override;
    ICircuit* parentCircuit() override;
    int elementNodeCount() override;
    ICircuitElementNode* elementNode(int index) override;
    void setNodeName(QString name) override;
    QString nodeName() override;
    QString nodeType() override;
    int bendDistance() override;

    // IEditableProperties ("Assign Power")
    int propertyCount() override;
    QString propertyName(int index) override;
    QString propertyGroup(int index) override;
    QVariant propertyValue(int index) override;
    void setPropertyValue(int index, const QVariant& value) override;
    bool hasEditor(int index) override;
    QWidget* createEditor(int index) override;
    void setEditorValue(int index, QWidget* editor, const QVariant& value) override;
    QVariant editorValue(int index, QWidget* editor) override;
    void connectEditor(int index, QWidget* editor, QObject* receiver, const char* member) override;
    QString propertyValueString(int index) override;
    QVariant propertyValueFromString(int index, const QString& text) override;

signals:
    void nodeChanged() override;
    void elementNodeAdded(ICircuitElementNode* terminal) override;
    void elementNodeRemoved(ICircuitElementNode* terminal) override;
    void propertyConfigurationChanged() override;

private slots:
    void on_nodeNameChanged(ICircuitElementNode* terminal, QString name);
    void on_eelement_destroyed(QObject* object);

private:
    CSubCircuitInternalNodeData* d;
};
