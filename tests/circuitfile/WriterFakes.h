/*
 * Models a circuit as plain lists and fields that a test fills and the code under test reads
 * through the interfaces. A Scene builds the parts and owns them: it creates elements with their
 * descriptions, then nodes over the elements' terminals, then output variables. The fakes do not
 * keep each other in step, so a terminal's "Nodes" property and the terminal list of a node are
 * set separately and have to agree by the test's own doing. Many other calls do nothing or give an
 * empty answer.
 */
#pragma once
// Hand-built circuits for the circuit file tests: every object answers the model's
// interfaces with exactly what a test sets, so each case shows one rule.
#include <ICircuit.h>
#include <ICircuitBlockWriter.h>
#include <ICircuitElement.h>
#include <ICircuitFile.h>
#include <ICircuitNode.h>
#include <ICircuitOutputVariable.h>
#include <IDefaultPropertyManager.h>
#include <IEditableProperties.h>
#include <IElementDesc.h>

#include <QMap>
#include <QObject>
#include <QTextStream>
#include <QVariant>

#include <memory>
#include <vector>

namespace WriterFakes
{
class FakeDesc : public IElementDesc
{
public:
    FakeDesc(const QString& name, int type) : m_name(name), m_type(type) {}
    // Knows one interface name. For another name it sets the result to null and returns false, and
    // with no place for a result it only returns false.
    bool queryInterface(const QString& n, void** out) override
    {
        if (!out)
            return false;
        *out = n == QLatin1String("IElementDesc") ? static_cast<IElementDesc*>(this) : nullptr;
        return *out != nullptr;
    }
    // Refuses, because the Scene owns the description and frees it.
    bool destroySelf() override { return false; }
    QString name() override { return m_name; }
    // Derived from the short name: "R" becomes "R.lib".
    QString completeName() override { return m_name + QStringLiteral(".lib"); }
    int type() override { return m_type; }
    Zef::DataStore dataStore() override { return Zef::DataStore(); }
    QString m_name;
    int m_type;
};

// Offers no further interfaces and only points back to its element, which owns it and deletes it.
class FakeTerminal : public ICircuitElementNode
{
public:
    FakeTerminal(ICircuitElement* parent, const QString& name, const QString& type)
        : m_parent(parent), m_name(name), m_type(type) {}
    bool queryInterface(const QString&, void** out) override
    {
        if (out)
            *out = nullptr;
        return false;
    }
    bool destroySelf() override { return false; }
    bool isValid() override { return true; }
    ICircuitElement* parentElement() override { return m_parent; }
    QString nodeName() override { return m_name; }
    QString nodeType() override { return m_type; }
    QPointF nodePoint() override { return QPointF(); }
    QColor nodeColor() override { return QColor(); }
    ICircuitElement* m_parent;
    QString m_name, m_type;
};

// Editable properties as a plain list.
class FakeProps : virtual public IEditableProperties
{
public:
    struct Prop
    {
        QString name, group;
        QVariant value;
    };
    QList<Prop> props;
    int propertyCount() override { return props.size(); }
    // An index out of range reads as an empty property, with an empty name and an invalid value,
    // thanks to value().
    QString propertyName(int i) override { return props.value(i).name; }
    QString propertyGroup(int i) override { return props.value(i).group; }
    QVariant propertyValue(int i) override { return props.value(i).value; }
    // Unlike the readers, this needs an index inside the list.
    void setPropertyValue(int i, const QVariant& v) override { props[i].value = v; }
    bool hasEditor(int) override { return false; }
    QWidget* createEditor(int) override { return nullptr; }
    void setEditorValue(int, QWidget*, const QVariant&) override {}
    QVariant editorValue(int, QWidget*) override { return QVariant(); }
    void connectEditor(int, QWidget*, QObject*, const char*) override {}
    QString propertyValueString(int i) override { return props.value(i).value.toString(); }
    // Gives the text back as it is and stores nothing. A number sent through propertyValueString()
    // and back returns as a string: 5 becomes "5".
    QVariant propertyValueFromString(int, const QString& t) override { return t; }
    void propertyConfigurationChanged() override {}
};

// Joins the element, its editable properties and its comment in one object, so a cast from the
// QObject reaches each of them. It owns its terminals but not its description.
class FakeElement : public QObject,
                    virtual public ICircuitElement,
                    virtual public FakeProps,
                    virtual public ICircuitElementComment
{
    Q_OBJECT
    Q_INTERFACES(ICircuitElement IEditableProperties ICircuitElementComment)
public:
    FakeElement(FakeDesc* desc, const QString& caption) : m_desc(desc), m_caption(caption) {}
    // Nodes and output variables may still hold pointers to these terminals; they must not use
    // them once the element is gone.
    ~FakeElement() override { qDeleteAll(terminals); }
    // A terminal and its "Nodes" property naming the node it is on.
    FakeTerminal* addTerminal(const QString& name, const QString& node, const QString& type = QStringLiteral("e"))
    {
        terminals.append(new FakeTerminal(this, name, type));
        props.append({name, QStringLiteral("Nodes"), node});
        return terminals.last();
    }
    // Appends without looking for the name, so adding it twice gives two properties. Their order
    // is the order of the calls.
    void addProperty(const QString& name, const QVariant& value, const QString& group = QStringLiteral("rparams"))
    {
        props.append({name, group, value});
    }
    QObject* containerObject() override { return this; }
    bool isValid() override { return true; }
    // Name and caption are the same text here, so setElementCaption() changes both.
    QString elementName() override { return m_caption; }
    QString elementCaption() override { return m_caption; }
    void setElementCaption(QString c) override { m_caption = c; }
    ICircuit* parentCircuit() override { return m_parent; }
    ICircuitElementSymbol* symbol() override { return nullptr; }
    IElementDesc* elementDesc() override { return m_desc; }
    QStringList elementNodeNames() override
    {
        QStringList names;
        for (FakeTerminal* t : qAsConst(terminals))
            names << t->m_name;
        return names;
    }
    // Returns the first terminal of that name, or null when there is none.
    ICircuitElementNode* elementNode(QString name) override
    {
        for (FakeTerminal* t : qAsConst(terminals))
            if (t->m_name == name)
                return t;
        return nullptr;
    }
    int flip() override { return 0; }
    int rotation() override { return 0; }
    void assignModel(QString name) override { m_model = name; }
    QString assignedModelName() override { return m_model; }
    void elementChanged() override {}
    void assignedModelChanged() override {}
    void setComment(QString c) override { m_comment = c; }
    QString comment() const override { return m_comment; }

    FakeDesc* m_desc;
    QString m_caption, m_model, m_comment;
    ICircuit* m_parent = nullptr;
    QList<FakeTerminal*> terminals;
};

// Its terminals are whatever the test puts in the list; elementNodeAdded() and
// elementNodeRemoved() do not change it.
class FakeNode : public QObject, virtual public ICircuitNode, virtual public FakeProps
{
    Q_OBJECT
    Q_INTERFACES(ICircuitNode IEditableProperties)
public:
    FakeNode(const QString& name, const QString& type) : m_name(name), m_type(type) {}
    QObject* containerObject() override { return this; }
    bool isValid() override { return true; }
    // Stays null even for a node made by a Scene, which lists it in the circuit all the same.
    ICircuit* parentCircuit() override { return nullptr; }
    int elementNodeCount() override { return terminals.size(); }
    ICircuitElementNode* elementNode(int i) override { return terminals.value(i, nullptr); }
    void setNodeName(QString n) override { m_name = n; }
    QString nodeName() override { return m_name; }
    int bendDistance() override { return 30; }
    QString nodeType() override { return m_type; }
    void nodeChanged() override {}
    void elementNodeAdded(ICircuitElementNode*) override {}
    void elementNodeRemoved(ICircuitElementNode*) override {}
    QString m_name, m_type;
    QList<ICircuitElementNode*> terminals;
};

// Nothing ties kind to the three pointers. A test that sets a kind must also fill the element,
// terminal or node that goes with it, as they start out null.
class FakeOutVar : public ICircuitOutputVariable
{
public:
    bool queryInterface(const QString&, void** out) override
    {
        if (out)
            *out = nullptr;
        return false;
    }
    bool destroySelf() override { return false; }
    QString outputVariableName() override { return name; }
    void setOutputVariableName(QString n) override { name = n; }
    void setACType(bool a) override { ac = a; }
    bool isACType() override { return ac; }
    int outputVariableType() override { return kind; }
    ICircuitElement* circuitElement() override { return element; }
    ICircuitElementNode* circuitElementNode() override { return terminal; }
    ICircuitNode* circuitNode() override { return node; }
    QString elementOutputVariableName() override { return variable; }
    QString name, variable;
    bool ac = false;
    int kind = 0;
    ICircuitElement* element = nullptr;
    ICircuitElementNode* terminal = nullptr;
    ICircuitNode* node = nullptr;
};

// The circuit faces as plain lists; models, globals, output variables as set.
class FakeCircuitParts : virtual public ICircuit,
                         virtual public ICircuitTitle,
                         virtual public ICircuitStringGlobalVariableSupport
{
public:
    // At most one of the two flags is set by the adding functions below used for strings; with
    // both false the variable is neither real nor string.
    struct Global
    {
        QString name;
        QVariant value;
        bool real = false, string = false;
    };
    QList<ICircuitElement*> elements;
    QList<ICircuitNode*> nodes;
    QList<Global> globals;
    QList<SModelInfo> models;
    QList<ICircuitOutputVariable*> outputs;
    QString m_title;

    ICircuitSolver* solver() override { return nullptr; }
    // Only lists the element: its parent circuit is not set and no ownership is taken.
    // Scene::element() sets the parent as well.
    void addElement(ICircuitElement* e) override { elements.append(e); }
    void removeElement(ICircuitElement* e) override { elements.removeAll(e); }
    int elementCount() override { return elements.size(); }
    ICircuitElement* element(int i) override { return elements.value(i, nullptr); }
    void addNode(ICircuitNode* n) override { nodes.append(n); }
    void removeNode(ICircuitNode* n) override { nodes.removeAll(n); }
    int nodeCount() override { return nodes.size(); }
    ICircuitNode* node(int i) override { return nodes.value(i, nullptr); }
    // Finds nothing, even when nodes holds a node of that name.
    QList<ICircuitNode*> circuitNodesByName(const QString&) const override { return {}; }
    // Leaves all lists as they are.
    void clearCircuit() override {}
    void addGlobalVariable(QString n, QVariant v, bool real) override { globals.append({n, v, real, false}); }
    void removeGlobalVariable(QString) override {}
    void setGlobalVariable(QString, QString) override {}
    // The lookup by name gives an invalid value; the overload by index reads the list.
    QVariant globalVariableValue(QString) override { return QVariant(); }
    int globalVariableCount() override { return globals.size(); }
    QString globalVariableName(int i) override { return globals.value(i).name; }
    bool globalVariableIsReal(int i) override { return globals.value(i).real; }
    QVariant globalVariableValue(int i) override { return globals.value(i).value; }
    // This and the next two overloads create nothing and return null. Output variables come from
    // Scene::output() or are put in the list by the test.
    ICircuitOutputVariable* addOutputVariable(ICircuitElement*, QString) override { return nullptr; }
    ICircuitOutputVariable* addOutputVariable(ICircuitElement*, ICircuitElementNode*) override { return nullptr; }
    ICircuitOutputVariable* addOutputVariable(ICircuitNode*) override { return nullptr; }
    void removeOutputVariable(ICircuitOutputVariable*) override {}
    int outputVariableCount() override { return outputs.size(); }
    ICircuitOutputVariable* outputVariable(int i) override { return outputs.value(i, nullptr); }
    void addModel(QString n, QString f) override { models.append({n, f}); }
    void removeModel(QString) override {}
    int modelCount() override { return models.size(); }
    QString modelName(int i) override { return models.value(i).name; }
    QString modelFile(int i) override { return models.value(i).file; }
    void elementAdded(ICircuitElement*) override {}
    void elementRemoved(ICircuitElement*) override {}
    void nodeAdded(ICircuitNode*) override {}
    void nodeRemoved(ICircuitNode*) override {}
    void globalVariableAdded(QString) override {}
    void globalVariableRemoved(QString) override {}
    void outputVariableAdded(ICircuitOutputVariable*) override {}
    void outputVariableRemoved(ICircuitOutputVariable*) override {}
    void outputVariableEdited(ICircuitOutputVariable*) override {}
    void setTitle(QString t) override { m_title = t; }
    QString title() const override { return m_title; }
    // An empty text is stored as "none", so adding "s" with "" reads back as "none". Values given
    // to addGlobalVariable() are kept unchanged.
    void addStringGlobalVariable(QString n, QString v) override
    {
        globals.append({n, v.isEmpty() ? QStringLiteral("none") : v, false, true});
    }
    bool globalVariableIsString(int i) const override { return globals.value(i).string; }
};

class FakeCircuit : public QObject, virtual public FakeCircuitParts
{
    Q_OBJECT
    Q_INTERFACES(ICircuit ICircuitTitle ICircuitStringGlobalVariableSupport)
public:
    QObject* containerObject() override { return this; }
};

// A plain FakeCircuit does not answer a cast to IRealtimeCircuit, while this one does and starts
// out as realtime. A test can thus tell a missing interface from a flag that is off.
class FakeRealtimeCircuit : public FakeCircuit, virtual public IRealtimeCircuit
{
    Q_OBJECT
    Q_INTERFACES(IRealtimeCircuit)
public:
    void setRealtime(bool r) override { realtime = r; }
    bool isRealtime() const override { return realtime; }
    bool realtime = true;
};

// A subcircuit element: an element that is also a circuit, and writes the statements
// of its exposed output variables from a table (exposed name -> whole statement).
class FakeSubCircuit : public FakeElement,
                       virtual public FakeCircuitParts,
                       virtual public ICircuitBlockOutputVariablesPartWriter
{
    Q_OBJECT
    Q_INTERFACES(ICircuit ICircuitStringGlobalVariableSupport ICircuitBlockOutputVariablesPartWriter)
public:
    using FakeElement::FakeElement;
    // One answer for both faces: the element and the circuit are the same object.
    QObject* containerObject() override { return this; }
    // Writes nothing and only counts, so a test can see whether the whole part was asked for.
    void writeOutputVariablesPart(QTextStream&, ICircuitFile*) override { ++partCalls; }
    // Looks the statement up by the variable's own element variable name, not by its output name.
    // A name missing from the table writes nothing.
    void writeOutputVariableStatement(QTextStream& out, ICircuitOutputVariable* v) override
    {
        out << statements.value(v->elementOutputVariableName());
    }
    QMap<QString, QString> statements;
    int partCalls = 0;
};

class FakeRecord : public IDefaultProperty
{
public:
    bool queryInterface(const QString&, void** out) override
    {
        if (out)
            *out = nullptr;
        return false;
    }
    bool destroySelf() override { return false; }
    QObject* object() override { return nullptr; }
    // Tells a default that is absent from one that is present but invalid; defaultValue() returns
    // an invalid value for both.
    bool hasDefaultValue(const QString& n) override { return values.contains(n); }
    QVariant defaultValue(const QString& n) override { return values.value(n); }
    QMap<QString, QVariant> values;
};

class FakeDefaults : public QObject, virtual public IDefaultPropertyManager
{
    Q_OBJECT
    Q_INTERFACES(IDefaultPropertyManager)
public:
    QObject* containerObject() override { return this; }
    // Records are kept by object address and not owned. A second record for the same object
    // replaces the first, and an object without one reads as null.
    void setDefaultProperty(QObject* o, IDefaultProperty* d) override { records.insert(o, d); }
    IDefaultProperty* defaultProperty(QObject* o) const override { return records.value(o, nullptr); }
    QMap<QObject*, IDefaultProperty*> records;
};

// Owns what a test builds.
class Scene
{
public:
    FakeCircuit* circuit;
    // Takes over the circuit, which must come from new, such as a FakeRealtimeCircuit in place of
    // the default.
    explicit Scene(FakeCircuit* c = new FakeCircuit) : circuit(c) {}
    ~Scene()
    {
        // Output variables have no QObject parent and are deleted by hand, while the list in the
        // circuit still exists. Elements and nodes are children of the circuit and go with it.
        for (ICircuitOutputVariable* v : qAsConst(circuit->outputs))
            delete v;
        delete circuit;
    }
    // The returned pointer stays good when the vector grows, because only the owning pointers
    // move, not the descriptions.
    FakeDesc* desc(const QString& name, int type = 0)
    {
        descs.emplace_back(new FakeDesc(name, type));
        return descs.back().get();
    }
    template <class E = FakeElement> E* element(const QString& type, const QString& caption, FakeCircuitParts* in = nullptr,
                                                int code = 0)
    {
        E* e = new E(desc(type, code), caption);
        // The top circuit is the QObject parent even for an element inside a subcircuit, so it
        // frees them all. The model's own parent is set below: with a subcircuit passed as in, the
        // element appears in that subcircuit's list and parentCircuit() returns it.
        e->setParent(circuit);
        FakeCircuitParts* owner = in ? in : circuit;
        owner->elements.append(e);
        e->m_parent = owner;
        return e;
    }
    // Puts the node in the top circuit. The terminals' "Nodes" properties are not changed to name
    // it.
    FakeNode* node(const QString& name, const QList<ICircuitElementNode*>& terminals, const QString& type = QStringLiteral("e"))
    {
        FakeNode* n = new FakeNode(name, type);
        n->setParent(circuit);
        n->terminals = terminals;
        circuit->nodes.append(n);
        return n;
    }
    FakeOutVar* output(const QString& name, int kind)
    {
        FakeOutVar* v = new FakeOutVar;
        v->name = name;
        v->kind = kind;
        circuit->outputs.append(v);
        return v;
    }
    // Members are destroyed after the destructor body, so the descriptions outlive the elements
    // pointing to them.
    std::vector<std::unique_ptr<FakeDesc>> descs;
};
} // namespace WriterFakes
