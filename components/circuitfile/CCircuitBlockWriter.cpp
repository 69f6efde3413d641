/*
 * Turns a circuit into the text of its block by walking the models, the elements and the output
 * variables in that order. writePart fetches the default-value records and drives three passes
 * that write straight into the caller's stream; the element pass calls itself for the circuit
 * inside a subcircuit element. Faults do not stop a pass: they are reported to the circuit file
 * through error(), and writing mostly goes on, because CCircuitFile drops the whole text once an
 * error is recorded. Elements and files that offer extra interfaces are asked for them through
 * their QObject, and elements with hooks add their own text.
 */
#include "CCircuitBlockWriter.h"
#include "CircuitFileText.h"

#include <ICircuit.h>
#include <ICircuitBlockWriter.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <ICircuitOutputVariable.h>
#include <IDefaultPropertyManager.h>
#include <IEditableProperties.h>
#include <IElementDesc.h>
#include <OutputVariableKeyword.h>
#include <ElementRunRefusal.h>
#include <SubCircuitLimits.h>

#include <QPointer>
#include <QTextStream>

using CircuitFileText::shown;
using CircuitFileText::tokenFault;

namespace
{
// Guards s_defaults, which is a plain interface pointer and would dangle. This one turns null when
// the manager's object is destroyed, and defaultPropertyManager() then answers null.
QPointer<QObject> s_defaultsObject;
IDefaultPropertyManager* s_defaults = nullptr;

// Each prefix ends in "type=" so that the type name can follow directly. A type not listed gives
// an empty prefix.
const char* elementPrefix(int type)
{
    switch (type) {
    case ElementDescType::Explicit: return "xelement type=";
    case ElementDescType::ElectricalCompound: return "eelement type=";
    case ElementDescType::DigitalCompound: return "delement type=";
    case ElementDescType::GeneralCompound: return "gelement type=";
    case ElementDescType::ThermalCompound: return "telement type=";
    case ElementDescType::GeneralMixed: return "gmelement type=";
    default: return "";
    }
}

// Asks an object for another interface by way of its QObject, since the interface need not be
// related to the pointer at hand. Null goes in and comes out as null, so callers test only the
// result.
template <class T> T* face(QObject* object) { return object ? qobject_cast<T*>(object) : nullptr; }
template <class T> T* face(IContainer* c) { return c ? face<T>(c->containerObject()) : nullptr; }

// The elements inside a subcircuit element at every level, counted until more than
// budget are found.
qint64 inlinedCount(ICircuit* circuit, qint64 budget)
{
    // The inner call gets only what is left of the budget, so the result is exact up to the budget
    // and otherwise budget + 1. With a budget of 5, a plain element and then a subcircuit of ten
    // make 1, 2, then 4 from the inner call, which stops above 3: the result is 6. A subcircuit
    // element counts as one besides its contents.
    qint64 total = 0;
    const int count = circuit ? circuit->elementCount() : 0;
    for (int i = 0; i < count && total <= budget; ++i) {
        ++total;
        ICircuitElement* element = circuit->element(i);
        IElementDesc* desc = element ? element->elementDesc() : nullptr;
        if (desc && desc->type() == ElementDescType::SubCircuit)
            total += inlinedCount(face<ICircuit>(element), budget - total);
    }
    return total;
}

QString descName(ICircuitElement* element)
{
    IElementDesc* desc = element ? element->elementDesc() : nullptr;
    return desc ? desc->name() : QString();
}

int descType(ICircuitElement* element)
{
    IElementDesc* desc = element ? element->elementDesc() : nullptr;
    // -2 marks a missing element or one without a descriptor.
    return desc ? desc->type() : -2;
}

int elementPointerType()
{
    // Registered once, on first use. findPowerPair compares a variant's type with this id before
    // taking the pointer out of it.
    static const int id = qRegisterMetaType<ICircuitElement*>("ICircuitElement*");
    return id;
}
} // namespace

class CCircuitBlockWriterData
{
public:
    // Neither pointer is owned. file must be set before anything here reports an error or looks up
    // a circuit, and defaults is set only while writePart runs.
    ICircuitFile* file = nullptr;
    IDefaultPropertyManager* defaults = nullptr;

    void error(const QString& text) { file->notifyError(text); }
    // Reports a name or value that cannot stand in the file; true when it can.
    bool checkToken(const QString& text, const QString& what)
    {
        // Callers write the text even after a fault, so a false result needs no special handling:
        // the recorded error is what keeps the file from being used.
        const QString fault = tokenFault(text);
        if (fault.isEmpty())
            return true;
        error(QStringLiteral("%1 %2 holds %3.").arg(what, shown(text), fault));
        return false;
    }

    void writeModels(QTextStream& out);
    void writeElements(QTextStream& out, ICircuit* circuit);
    // Levels of subcircuit elements being written inline.
    int inlineDepth = 0;
    void writeProperties(QString& line, ICircuitElement* element, IEditableProperties* props);
    // The node of an "assign_power" element's terminal among the nodes of the circuit
    // it belongs to, and the element that node assigns.
    bool findPowerPair(ICircuit* circuit, ICircuitElement* power, ICircuitNode** node, ICircuitElement** element);
    void writeOutputVars(QTextStream& out, ICircuit* circuit);
    QString outputVariableText(ICircuitOutputVariable* variable, QString* fault);
    static QVariant findPropertyValue(IEditableProperties* props, const QString& name);
    QString externalNodeName(ICircuitElement* element, ICircuitElementNode* terminal);
};

// Runs before writeElements so that the model texts stand ahead of the element lines that name
// them. The circuit must not be null, which writePart has checked.
void CCircuitBlockWriterData::writeModels(QTextStream& out)
{
    ICircuit* circuit = file->circuit();
    // Model folders are an optional interface of the file; without it the models are looked for
    // with an empty folder list.
    ICircuitFileModelFolders* places = face<ICircuitFileModelFolders>(file);
    const QStringList folders = places ? places->modelFolders() : QStringList();
    const int models = circuit->modelCount();
    for (int i = 0; i < models; ++i) {
        QString text, why;
        if (!CircuitFileText::readModelFile(circuit->modelFile(i), folders, &text, &why))
            error(QStringLiteral("The file %1 of the model %2 cannot be read: %3.")
                      .arg(shown(circuit->modelFile(i)), shown(circuit->modelName(i)), why));
        out << text << '\n';
    }
    const int count = circuit->elementCount();
    for (int i = 0; i < count; ++i)
        if (auto* hook = face<ICircuitBlockModelPartWriter>(circuit->element(i)))
            hook->writeModelPart(out, file);
}

// Writes one circuit level in element order. Ground and power elements are only collected in the
// loop, and their lines follow after it. As these variables belong to one call, a subcircuit's
// reference and power lines come right after its own elements, in the middle of the outer
// circuit's.
void CCircuitBlockWriterData::writeElements(QTextStream& out, ICircuit* circuit)
{
    ICircuitElement* ground = nullptr;
    ICircuitElement* xGround = nullptr;
    QList<ICircuitElement*> powers;
    QString line;
    const int count = circuit->elementCount();
    // The limit holds for the circuit's subcircuit elements together, not for each.
    bool inlineNone = false;
    // Only the outermost call counts, because inlinedCount already covers every level below.
    if (inlineDepth == 0) {
        const qint64 limit = SubCircuitLimits::MaxInternalElements;
        qint64 total = 0;
        bool oneAbove = false;
        for (int i = 0; i < count && total <= limit; ++i) {
            ICircuitElement* element = circuit->element(i);
            // A refused subcircuit element is not expanded, so its contents do not use up the
            // shared limit.
            if (descType(element) != ElementDescType::SubCircuit || !elementRunRefusal(element).isEmpty())
                continue;
            const qint64 inner = inlinedCount(face<ICircuit>(element), limit);
            oneAbove = oneAbove || inner > limit;
            total += inner;
        }
        // Tells a shared excess from a single one. If the limit were 10, two subcircuits of 6 and
        // 5 would give 11 with neither above it alone, so the error is about the circuit. One of
        // 12 sets oneAbove, and the message is left to that element's own check below.
        if (total > limit && !oneAbove) {
            error(QStringLiteral("The subcircuit elements of the circuit hold more than %1 internal elements together.")
                      .arg(limit));
            inlineNone = true;
        }
    }
    for (int i = 0; i < count; ++i) {
        ICircuitElement* element = circuit->element(i);
        IElementDesc* desc = element ? element->elementDesc() : nullptr;
        if (!desc) {
            if (element)
                error(QStringLiteral("The element %1 has no element type.").arg(shown(element->elementCaption())));
            continue;
        }
        const QString name = desc->name();
        const int type = desc->type();
        // These elements give no line and no error. The test comes before the refusal check, so a
        // refused one is passed over silently too.
        if (name.startsWith(QLatin1String("connector_")))
            continue;
        if (type != ElementDescType::SubCircuit) {
            // An element whose saved record lost a connection is not run as if whole.
            const QString refusal = elementRunRefusal(element);
            if (!refusal.isEmpty()) {
                error(QStringLiteral("The element %1 (%2) cannot be used: %3")
                          .arg(shown(element->elementCaption()), shown(name), refusal));
                continue;
            }
        }
        // The hook's text comes ahead of the element's ordinary steps, which still follow below. A
        // subcircuit element with this hook is not expanded inline.
        if (auto* hook = face<ICircuitBlockElementPartWriter>(element)) {
            hook->writeElementPart(out, file);
        } else if (type == ElementDescType::SubCircuit) {
            const QString refusal = elementRunRefusal(element);
            if (!refusal.isEmpty()) {
                error(QStringLiteral("The subcircuit element %1 (%2) cannot be used: %3")
                          .arg(shown(element->elementCaption()), shown(name), refusal));
                continue;
            }
            // The error was reported once for the whole circuit, so the single elements are
            // skipped without another message.
            if (inlineNone)
                continue;
            ICircuit* inner = face<ICircuit>(element);
            // Deeper levels were counted as part of their outermost element, so they are not
            // counted again.
            if (inlineDepth == 0) {
                const qint64 limit = SubCircuitLimits::MaxInternalElements;
                if (inlinedCount(inner, limit) > limit) {
                    error(QStringLiteral("The subcircuit element %1 (%2) holds more than %3 internal elements.")
                              .arg(shown(element->elementCaption()), shown(name))
                              .arg(limit));
                    continue;
                }
            }
            out << "# SubCircuit: " << CircuitFileText::commentText(element->elementCaption()) << " ("
                << CircuitFileText::commentText(name) << ") \n";
            if (inner) {
                // The depth tells the inner call that it is not the outermost one, which switches
                // off both limit checks there. It must be lowered again before the next element of
                // this level.
                ++inlineDepth;
                writeElements(out, inner);
                --inlineDepth;
            }
            // An expanded subcircuit element has no line of its own; its contents stand in its
            // place.
            continue;
        }
        auto* commented = face<ICircuitElementComment>(element);
        const QString comment = commented ? commented->comment() : QString();
        // Of several grounds at one level the last one met is kept, and the same holds for
        // "e_ground". Power elements are all kept.
        if (name == QLatin1String("ground")) {
            ground = element;
            continue;
        }
        if (name == QLatin1String("e_ground")) {
            xGround = element;
            continue;
        }
        if (name == QLatin1String("assign_power")) {
            powers.append(element);
            continue;
        }
        if (!comment.isEmpty())
            out << "# " << CircuitFileText::commentText(comment) << '\n';
        // A type name t of the Explicit type with the name a1 and the model m gives "xelement
        // type=t name=a1 model=m", and writeProperties then adds its " name=value" pairs to the
        // same line.
        line = QLatin1String(elementPrefix(type));
        if (type != ElementDescType::SubCircuit) {
            checkToken(name, QStringLiteral("The element type name"));
            line += name;
            line += QLatin1String(" name=");
            line += element->elementName();
            checkToken(element->elementName(), QStringLiteral("The caption"));
        }
        const QString model = element->assignedModelName();
        if (!model.isEmpty()) {
            checkToken(model, QStringLiteral("The model name"));
            line += QLatin1String(" model=");
            line += model;
        }
        if (auto* props = face<IEditableProperties>(element))
            writeProperties(line, element, props);
        out << line << '\n';
    }

    // Writes the node named by the element's property behind the keyword, so that "ground" holding
    // n0 gives "refnode=n0". An element without the property gives neither a line nor an error,
    // while an empty value is reported.
    const auto referenceLine = [&](ICircuitElement* element, const char* property, const char* keyword) {
        auto* props = face<IEditableProperties>(element);
        const QVariant value = props ? findPropertyValue(props, QLatin1String(property)) : QVariant();
        if (!value.isValid())
            return;
        const QString node = value.toString();
        if (node.isEmpty())
            error(QStringLiteral("The reference node of %1 has no name.").arg(shown(element->elementCaption())));
        else
            checkToken(node, QStringLiteral("The reference node"));
        out << keyword << node << '\n';
    };
    if (ground)
        referenceLine(ground, "ground", "refnode=");
    if (xGround)
        referenceLine(xGround, "e_ground", "x_refnode=");
    for (ICircuitElement* power : qAsConst(powers)) {
        ICircuitNode* node = nullptr;
        ICircuitElement* target = nullptr;
        // An assignment that is not connected to a node, or whose node names no element, is left
        // out without an error.
        if (!findPowerPair(circuit, power, &node, &target))
            continue;
        const QString nodeName = node->nodeName();
        const QString targetName = target->elementName();
        if (nodeName.isEmpty())
            error(QStringLiteral("The node of the power assignment %1 has no name.")
                      .arg(shown(power->elementCaption())));
        checkToken(nodeName, QStringLiteral("The node name"));
        checkToken(targetName, QStringLiteral("The caption"));
        // Node n1 assigning element q1 gives "assign_power n1=power_of_q1".
        out << "assign_power " << nodeName << "=power_of_" << targetName << '\n';
    }
}

void CCircuitBlockWriterData::writeProperties(QString& line, ICircuitElement* element, IEditableProperties* props)
{
    // The defaults are looked up for this element's own object. Without a manager or a record,
    // every property is written.
    IDefaultProperty* record = defaults ? defaults->defaultProperty(element->containerObject()) : nullptr;
    const QString caption = element->elementCaption();
    const QString type = descName(element);
    // Without a caption the messages below could not say which element they mean, so one error
    // stands for all its properties and none is written.
    if (caption.isEmpty()) {
        error(QStringLiteral("Ccaption for element of type %1 was not specified").arg(type));
        return;
    }
    const int count = props->propertyCount();
    for (int i = 0; i < count; ++i) {
        const QString name = props->propertyName(i);
        const QVariant value = props->propertyValue(i);
        // A property is left out only when a default is recorded for it and equals the value; one
        // without a recorded default is written whatever it holds.
        if (record && record->hasDefaultValue(name) && record->defaultValue(name) == value)
            continue;
        // A double is formatted from the number itself; for other types the object's own text is
        // taken.
        const QString text =
            value.userType() == QMetaType::Double ? CircuitFileText::realText(value.toDouble()) : props->propertyValueString(i);
        // Blank text gets its own message and skips the token check, so one value gives one error.
        // The pair is added to the line in either case.
        if (text.trimmed().isEmpty()) {
            error(QStringLiteral("Value of %1 in %2 of type %3 is empty.").arg(name, caption, type));
        } else {
            const QString fault = tokenFault(text);
            if (!fault.isEmpty())
                error(QStringLiteral("Value of %1 in %2 of type %3 holds %4: %5.")
                          .arg(name, caption, type, fault, shown(text)));
        }
        checkToken(name, QStringLiteral("The property name"));
        // Each pair brings its leading space, so it can follow whatever the line already holds.
        line += QLatin1Char(' ');
        line += name;
        line += QLatin1Char('=');
        line += text;
    }
}

// Works in two steps: find the node that the element's "power" terminal is joined to, then read
// from that node's "ECE_Element" property the element it assigns. The result is true only when
// both are found; after false, *node may still be set, so callers must go by the result.
bool CCircuitBlockWriterData::findPowerPair(ICircuit* circuit, ICircuitElement* power, ICircuitNode** node,
                                            ICircuitElement** element)
{
    *node = nullptr;
    *element = nullptr;
    const int nodes = circuit->nodeCount();
    for (int i = 0; i < nodes && !*node; ++i) {
        ICircuitNode* candidate = circuit->node(i);
        if (!candidate)
            continue;
        const int terminals = candidate->elementNodeCount();
        for (int t = 0; t < terminals; ++t) {
            ICircuitElementNode* terminal = candidate->elementNode(t);
            if (terminal && terminal->parentElement() == power && terminal->nodeName() == QLatin1String("power")) {
                *node = candidate;
                // Leaves only the terminal loop; the node loop ends by its own test of *node.
                break;
            }
        }
    }
    if (!*node)
        return false;
    if (auto* props = face<IEditableProperties>(*node)) {
        const QVariant value = findPropertyValue(props, QStringLiteral("ECE_Element"));
        // The type is compared first so that a property holding anything else counts as no
        // element.
        if (value.userType() == elementPointerType())
            *element = value.value<ICircuitElement*>();
    }
    return *element != nullptr;
}

// An invalid variant means that there is no such property, which referenceLine tells apart from a
// property with an empty value.
QVariant CCircuitBlockWriterData::findPropertyValue(IEditableProperties* props, const QString& name)
{
    const int count = props->propertyCount();
    for (int i = 0; i < count; ++i)
        if (props->propertyName(i) == name)
            return props->propertyValue(i);
    return QVariant();
}

// Looks first for a property with the terminal's name, whose value is the node name: terminal t1
// with the property t1 = 5 gives "5". Only without such a property are the nodes of the enclosing
// circuit searched for this very terminal object. An empty result means no named node, and the
// caller reports it.
QString CCircuitBlockWriterData::externalNodeName(ICircuitElement* element, ICircuitElementNode* terminal)
{
    const QString terminalName = terminal->nodeName();
    if (auto* props = face<IEditableProperties>(element)) {
        const int count = props->propertyCount();
        for (int i = 0; i < count; ++i)
            if (props->propertyName(i) == terminalName)
                return props->propertyValueString(i);
    }
    // A port of a subcircuit element: the outer node it is joined to.
    ICircuit* outer = element->parentCircuit();
    // An element that knows no parent circuit is taken to be in the file's own circuit.
    if (!outer)
        outer = file->circuit();
    const int nodes = outer->nodeCount();
    for (int i = 0; i < nodes; ++i) {
        ICircuitNode* node = outer->node(i);
        const int terminals = node ? node->elementNodeCount() : 0;
        for (int t = 0; t < terminals; ++t)
            if (node->elementNode(t) == terminal)
                return node->nodeName();
    }
    return QString();
}

// Builds the statement "name=keyword_of_target" for a variable and sets *fault to the first reason
// why it cannot be used. *fault is left alone on success, so the caller must pass it in empty.
// Text comes back in both cases. With the name x, the keyword k and the node 5 it is "x=k_of_5".
QString CCircuitBlockWriterData::outputVariableText(ICircuitOutputVariable* variable, QString* fault)
{
    const QString name = variable->outputVariableName();
    const int kind = variable->outputVariableType();
    ICircuitElement* element = variable->circuitElement();
    if (kind == ICircuitOutputVariable::NodeVariable || kind == ICircuitOutputVariable::TerminalVariable) {
        ICircuitNode* node = variable->circuitNode();
        ICircuitElementNode* terminal = variable->circuitElementNode();
        // The node's type goes before the terminal's. With neither, the letter is empty.
        const QString letter = node ? node->nodeType() : terminal ? terminal->nodeType() : QString();
        const QString keyword = outputVariableKeyword(letter, variable->isACType());
        QString target;
        if (kind == ICircuitOutputVariable::NodeVariable)
            target = node ? node->nodeName() : QString();
        else if (element && terminal)
            target = externalNodeName(element, terminal);
        if (keyword.isEmpty())
            *fault = QStringLiteral("its node type %1 is none the solver watches").arg(shown(letter));
        else if (target.isEmpty())
            *fault = QStringLiteral("it is on no named node");
        else if (!tokenFault(target).isEmpty())
            *fault = QStringLiteral("its node name %1 holds %2").arg(shown(target), tokenFault(target));
        return name + QLatin1Char('=') + keyword + QLatin1String("_of_") + target;
    }
    // Reached for every kind that is not a node or terminal variable, and for an element variable
    // whose element is missing.
    if (kind != ICircuitOutputVariable::ElementVariable || !element) {
        *fault = QStringLiteral("it refers to nothing");
        return QString();
    }
    const int type = descType(element);
    // The descriptor is tested on its own because descType's -2 for a missing one must not pass as
    // an ordinary type in a comparison by order.
    if (element->elementDesc() && type < ElementDescType::SubCircuit) {
        const QString own = variable->elementOutputVariableName();
        const QString caption = element->elementName();
        if (own.isEmpty() || caption.isEmpty())
            *fault = QStringLiteral("it names no variable of an element");
        else if (!tokenFault(own).isEmpty())
            *fault = QStringLiteral("its element variable %1 holds %2").arg(shown(own), tokenFault(own));
        else if (!tokenFault(caption).isEmpty())
            *fault = QStringLiteral("the caption %1 holds %2").arg(shown(caption), tokenFault(caption));
        return name + QLatin1Char('=') + own + QLatin1String("_of_") + caption;
    }
    // From SubCircuit upwards only the element itself can say what its variable refers to, so it
    // must offer the hook.
    auto* hook = type >= ElementDescType::SubCircuit ? face<ICircuitBlockOutputVariablesPartWriter>(element) : nullptr;
    if (!hook) {
        *fault = QStringLiteral("the element %1 cannot write it").arg(shown(element->elementCaption()));
        return QStringLiteral("# TODO ");
    }
    QString statement;
    {
        // The stream lives in its own block and is flushed there, so statement is complete and no
        // longer written to when it is checked below.
        QTextStream inner(&statement, QIODevice::WriteOnly);
        hook->writeOutputVariableStatement(inner, variable);
        inner.flush();
    }
    // The text is split at its first "=" and both sides must be usable. "x=k_of_5" passes, while
    // "x=_of_5" lacks the variable and "x=k_of_" lacks the target, so both are faults.
    const int eq = statement.indexOf(QLatin1Char('='));
    const QString left = eq < 0 ? QString() : statement.left(eq);
    const QString right = eq < 0 ? QString() : statement.mid(eq + 1);
    if (left.isEmpty() || right.isEmpty() || !tokenFault(left).isEmpty() || !tokenFault(right).isEmpty() ||
        right == QLatin1String("Error!!!") || right.startsWith(QLatin1String("_of_")) ||
        right.endsWith(QLatin1String("_of_")))
        *fault = QStringLiteral("the subcircuit %1 does not resolve it (%2)")
                     .arg(shown(element->elementCaption()), shown(statement));
    return statement;
}

void CCircuitBlockWriterData::writeOutputVars(QTextStream& out, ICircuit* circuit)
{
    // Null stands for the file's own circuit, which is how writePart calls it.
    if (!circuit)
        circuit = file->circuit();
    const int count = circuit->outputVariableCount();
    for (int i = 0; i < count; ++i) {
        ICircuitOutputVariable* variable = circuit->outputVariable(i);
        if (!variable)
            continue;
        const QString name = variable->outputVariableName();
        QString fault;
        const QString text = outputVariableText(variable, &fault);
        // The name is checked only when the statement had no fault, so each variable gives at most
        // one error.
        if (name.isEmpty() && fault.isEmpty())
            fault = QStringLiteral("it has no name");
        else if (fault.isEmpty() && !tokenFault(name).isEmpty())
            fault = QStringLiteral("its name holds %1").arg(tokenFault(name));
        if (!fault.isEmpty())
            error(QStringLiteral("The output variable %1 cannot be written: %2.").arg(shown(name), fault));
        out << "outvar: " << text << '\n';
    }
    // Output variables inside subcircuits come after the circuit's own. Only this level's
    // subcircuit elements are asked, through their hook; their inner circuits are not walked here.
    const int elements = circuit->elementCount();
    for (int i = 0; i < elements; ++i) {
        ICircuitElement* element = circuit->element(i);
        if (descType(element) != ElementDescType::SubCircuit)
            continue;
        if (auto* hook = face<ICircuitBlockOutputVariablesPartWriter>(element))
            hook->writeOutputVariablesPart(out, file);
    }
}

CCircuitBlockWriter::CCircuitBlockWriter(QObject* parent) : QObject(parent), d(new CCircuitBlockWriterData) {}

CCircuitBlockWriter::~CCircuitBlockWriter() { delete d; }

// Shared by all writers and not owned. Both statics must change together, since the object pointer
// vouches for the interface pointer.
void CCircuitBlockWriter::setDefaultPropertyManager(IDefaultPropertyManager* manager)
{
    s_defaults = manager;
    s_defaultsObject = manager ? manager->containerObject() : nullptr;
}

IDefaultPropertyManager* CCircuitBlockWriter::defaultPropertyManager()
{
    return s_defaultsObject ? s_defaults : nullptr;
}

QObject* CCircuitBlockWriter::containerObject() { return this; }
void CCircuitBlockWriter::setCircuitFile(ICircuitFile* file) { d->file = file; }
// CCircuitFile puts parts with lower priorities first.
int CCircuitBlockWriter::priority() { return 1; }
QString CCircuitBlockWriter::partName() { return QStringLiteral("CircuitBlock"); }

void CCircuitBlockWriter::writePart(QTextStream& out)
{
    ICircuit* circuit = d->file ? d->file->circuit() : nullptr;
    // Without a circuit the part stays empty, with no error and no begin or end line.
    if (!circuit)
        return;
    // Fetched anew for each run and dropped at the end, because the manager may be destroyed
    // between runs.
    d->defaults = defaultPropertyManager();
    auto* realtime = face<IRealtimeCircuit>(circuit);
    out << (realtime && realtime->isRealtime() ? "begin_circuit realtime\n" : "begin_circuit\n");
    d->writeModels(out);
    d->writeElements(out, circuit);
    d->writeOutputVars(out, nullptr);
    out << "end_circuit\n";
    d->defaults = nullptr;
}
