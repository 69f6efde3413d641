#pragma once
// A circuit node: joins terminals of one node type and keeps their "Nodes" property
// values equal to its name. Optionally carries an "Assign Power" choice.
#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <IEditableProperties.h>

#include <QObject>

#include <functional>

class CCircuitNodeData;

class CCircuitNode : public QObject,
                     virtual public ICircuitNode,
                     virtual public IEditableProperties,
                     virtual public IPropertyEditorNotifications
{
    Q_OBJECT
    Q_INTERFACES(ICircuitNode IEditableProperties IPropertyEditorNotifications)
    Q_CLASSINFO("SectionName", "Node")
    Q_PROPERTY(QString NodeName READ nodeName WRITE setNodeName)

public:
    explicit CCircuitNode(QObject* parent = nullptr);
    ~CCircuitNode() override;

    void setParentCircuit(ICircuit* circuit);
    // Joining and leaving; the connection service calls these.
    void addElementNode(ICircuitElementNode* terminal);
    void removeElementNode(ICircuitElementNode* terminal);
    void setNodeType(const QString& type);
    void setBendDistance(int distance);
    bool hasElementNode(ICircuitElementNode* terminal) const;
    // Lets go of a terminal whose element is being destroyed, in every node holding it,
    // without renaming; a node left empty leaves its circuit and deletes itself later.
    static void detachTerminal(ICircuitElementNode* terminal);
    // An element of this model reports that a terminal's "Nodes" value changed; every
    // node holding the terminal follows.
    static void nameEdited(ICircuitElementNode* terminal, const QString& name);
    // Every node the terminal is joined to, in any circuit.
    static QList<CCircuitNode*> nodesOf(ICircuitElementNode* terminal);
    // Whether test holds for a node the terminal is joined to; no list is made.
    static bool anyNodeOf(ICircuitElementNode* terminal, const std::function<bool(CCircuitNode*)>& test);
    // A count that moves on whenever a terminal joins or leaves a node, or a circuit
    // lists or drops a node (noteMembershipChange), and the joinings there are now.
    static quint64 membershipChanges();
    static void noteMembershipChange();
    static int membershipCount();
    // Forgets every terminal without any signal or renaming (the circuit is being cleared).
    void releaseTerminals();
    // The same for every node given, at once when they hold every joining there is;
    // false (nothing done) otherwise.
    static bool releaseAllTerminals(const QList<CCircuitNode*>& nodes);

    // IContainer
    QObject* containerObject() override;

    // ICircuitNode
    bool isValid() override;
    ICircuit* parentCircuit() override;
    int elementNodeCount() override;
    ICircuitElementNode* elementNode(int index) override;
    void setNodeName(QString name) override;
    QString nodeName() override;
    int bendDistance() override;
    QString nodeType() override;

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

    // IPropertyEditorNotifications: a refused blank "NodeName" is told to the user.
    void editorCreatedNotification(IProperty* property, QWidget* editor) override;
    void editorEditedNotification(IProperty* property, QWidget* editor) override;
    void editorAboutToDestroyNotification(IProperty* property, QWidget* editor) override;

signals:
    void nodeChanged() override;
    void elementNodeAdded(ICircuitElementNode* terminal) override;
    void elementNodeRemoved(ICircuitElementNode* terminal) override;
    void propertyConfigurationChanged() override;

public slots:
    void on_nodeNameChanged(ICircuitElementNode* terminal, QString name);
    void on_eelement_destroyed(QObject* object);

private:
    CCircuitNodeData* d;
};
