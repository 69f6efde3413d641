#pragma once
// The in-memory circuit shared by every component: elements, nodes, global variables
// (group "Global Parameters"), models, output variables, title and realtime flag.
#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <ICircuitOutputVariable.h>
#include <IEditableProperties.h>

#include <QObject>
#include <QPointer>

class CCircuitData;
class CCircuitElementNode;
class CCircuitOutputVariable;

class CCircuit : public QObject,
                 virtual public ICircuit,
                 virtual public IEditableProperties,
                 virtual public ICircuitTitle,
                 virtual public IRealtimeCircuit,
                 virtual public ICircuitOutputVariableReorderSupport,
                 virtual public ICircuitStringGlobalVariableSupport,
                 virtual public ICircuitGlobalVariableChangeNameSupport,
                 virtual public ICircuitGlobalVariableModifiedSignalSupport
{
    Q_OBJECT
    Q_INTERFACES(ICircuit IEditableProperties ICircuitTitle IRealtimeCircuit
                     ICircuitOutputVariableReorderSupport ICircuitStringGlobalVariableSupport
                         ICircuitGlobalVariableChangeNameSupport
                             ICircuitGlobalVariableModifiedSignalSupport)
    Q_CLASSINFO("SectionName", "Circuit")
    Q_PROPERTY(QString Title READ title WRITE setTitle)

public:
    explicit CCircuit(QObject* parent = nullptr);
    ~CCircuit() override;

    // Called once by the owning solver.
    void setCircuitSolver(ICircuitSolver* solver);
    // True when the terminal is joined in one of this circuit's nodes.
    bool isCircuitNode(ICircuitElementNode* terminal);
    bool isCircuitNode(CCircuitElementNode* terminal);
    // Whether the circuit lists the element or node (one circuit per element and node).
    bool listsElement(ICircuitElement* element) const;
    bool listsNode(ICircuitNode* node) const;
    // Orders the listed nodes as the node list does (0 for a node not listed).
    quint64 nodePlace(ICircuitNode* node) const;
    // The output variables of a node merged into another are made again on that one.
    void nodeMerged(ICircuitNode* from, ICircuitNode* to);

    // IContainer
    QObject* containerObject() override;

    // ICircuit
    ICircuitSolver* solver() override;
    void addElement(ICircuitElement* element) override;
    void removeElement(ICircuitElement* element) override;
    int elementCount() override;
    ICircuitElement* element(int index) override;
    void addNode(ICircuitNode* node) override;
    void removeNode(ICircuitNode* node) override;
    int nodeCount() override;
    ICircuitNode* node(int index) override;
    QList<ICircuitNode*> circuitNodesByName(const QString& name) const override;
    void clearCircuit() override;
    void addGlobalVariable(QString name, QVariant value, bool isReal) override;
    void removeGlobalVariable(QString name) override;
    void setGlobalVariable(QString name, QString value) override;
    QVariant globalVariableValue(QString name) override;
    int globalVariableCount() override;
    QString globalVariableName(int index) override;
    bool globalVariableIsReal(int index) override;
    QVariant globalVariableValue(int index) override;
    ICircuitOutputVariable* addOutputVariable(ICircuitElement* element, QString variableName) override;
    ICircuitOutputVariable* addOutputVariable(ICircuitElement* element, ICircuitElementNode* terminal) override;
    ICircuitOutputVariable* addOutputVariable(ICircuitNode* node) override;
    void removeOutputVariable(ICircuitOutputVariable* variable) override;
    int outputVariableCount() override;
    ICircuitOutputVariable* outputVariable(int index) override;
    void addModel(QString name, QString file) override;
    void removeModel(QString name) override;
    int modelCount() override;
    QString modelName(int index) override;
    QString modelFile(int index) override;

    // IEditableProperties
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

    // ICircuitTitle
    void setTitle(QString title) override;
    QString title() const override;

    // IRealtimeCircuit
    void setRealtime(bool realtime) override;
    bool isRealtime() const override;

    // ICircuitOutputVariableReorderSupport
    void moveOutputVariable(ICircuitOutputVariable* variable, int newIndex) override;
    void moveOutputVariable(int oldIndex, int newIndex) override;

    // ICircuitStringGlobalVariableSupport
    void addStringGlobalVariable(QString name, QString value) override;
    bool globalVariableIsString(int index) const override;

    // ICircuitGlobalVariableChangeNameSupport
    bool changeGlobalVariableName(const QString& oldName, const QString& newName) override;
    bool changeGlobalVariableName(int index, const QString& newName) override;

    // Used by the output variables it made.
    void emitOutputVariableEdited(ICircuitOutputVariable* variable);
    // Gives one of its variables the name (raising nothing); later made names pass it.
    void outputVariableNamed(CCircuitOutputVariable* variable, const QString& name);
    // Called by elements and nodes of this model while they are still whole, before
    // their QObject part announces destroyed(): their output variables leave every circuit.
    static void objectGoing(QObject* object);
    // Called by an element of this model that is being destroyed while still listed.
    void elementGoing(ICircuitElement* element);
    // Called by a listed element of this model when its caption changes.
    void captionEdited(ICircuitElement* element, const QString& caption);

signals:
    void elementAdded(ICircuitElement* element) override;
    void elementRemoved(ICircuitElement* element) override;
    void nodeAdded(ICircuitNode* node) override;
    void nodeRemoved(ICircuitNode* node) override;
    void globalVariableAdded(QString name) override;
    void globalVariableRemoved(QString name) override;
    void outputVariableAdded(ICircuitOutputVariable* variable) override;
    void outputVariableRemoved(ICircuitOutputVariable* variable) override;
    void outputVariableEdited(ICircuitOutputVariable* variable) override;
    void propertyConfigurationChanged() override;
    void outputVariableMoved(ICircuitOutputVariable* variable, int oldIndex, int newIndex) override;
    void globalVariableValueModified(QString name, QString value) override;
    void globalVariableNameModified(QString oldName, QString newName) override;

public slots:
    void on_object_destroyed(QObject* object);

private:
    void removeListedElement(ICircuitElement* element);
    void dropNamesAtOnce();
    static void deleteInParentOrder(const QList<QPointer<QObject>>& objects);
    ICircuitOutputVariable* addVariable(int kind, ICircuitElement* element, ICircuitElementNode* terminal,
                                        ICircuitNode* node, const QString& variableName,
                                        const QString& givenName = QString(),
                                        const ICircuitOutputVariable* likeAC = nullptr);
    CCircuitData* d;
};
