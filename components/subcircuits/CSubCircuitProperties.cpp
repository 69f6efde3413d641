// The editable properties of a subcircuit element: its ports' node names and its
// exposed parameters; the property editor's faces.
#include "CSubCircuit.h"

#include <KeptValueText.h>

#include "CSubCircuitData.h"
#include "CSubCircuitElementNode.h"

#include <ICircuitOutputVariable.h>
#include <IElementDesc.h>
#include <IPropertyEditor.h>
#include <NodeNameRule.h>

#include <QComboBox>
#include <QMetaProperty>
#include <QTextStream>

namespace
{
// The "Nodes" property of a terminal, checked again before use: a property list may
// have grown since the port was bound.
int nodesIndex(IEditableProperties* properties, ICircuitElementNode* terminal, int known)
{
    // The result -1 means that there is nothing to write to, and callers test for it.
    if (!properties || !terminal)
        return -1;
    const QString name = terminal->nodeName();
    if (known >= 0 && known < properties->propertyCount() && properties->propertyGroup(known) == CSubCircuitElementNode::nodesGroup() &&
        properties->propertyName(known) == name)
        return known;
    return CSubCircuitElementNode::nodesPropertyOf(properties, name);
}

// These two groups get a combo box listing the circuit's global variables; other groups have no
// editor of their own.
bool hasGlobalsEditor(const QString& group)
{
    return group == QLatin1String("iparams") || group == QLatin1String("rparams");
}
} // namespace

// Carries a port's new node name down to the inner terminal it is bound to. If the inner element
// has a "Nodes" property for that terminal, the value goes there. Otherwise a nested subcircuit
// element is searched for the terminal with the port's name. If neither is found, nothing is
// written below and the name stays in this element's record.
void CSubCircuitData::writePortName(const SSubCircuitElementProperty& record, const QVariant& value)
{
    CSubCircuitElementNode* port = record.port;
    if (!port || !port->internalElement)
        return;
    IEditableProperties* target = CSubCircuitElementNode::propertiesOf(port->internalElement);
    const int index = nodesIndex(target, port->internalTerminal, port->nodesPropertyIndex);
    if (index >= 0) {
        // The index found is remembered, so the next write can skip the search while the list is
        // unchanged.
        port->nodesPropertyIndex = index;
        target->setPropertyValue(index, value);
        return;
    }
    // A nested subcircuit element: its port that the port's name stands for.
    if (!CSubCircuit::fromElement(port->internalElement) || !target)
        return;
    ICircuitElementNode* nested = CSubCircuitElementNode::findTerminal(port->internalElement, port->name);
    // Passing -1 as the known index forces a search, as none is remembered for the nested
    // terminal.
    const int nestedIndex = nodesIndex(target, nested, -1);
    if (nestedIndex >= 0)
        target->setPropertyValue(nestedIndex, value);
}

int CSubCircuit::propertyCount() { return d->properties.count(); }

QString CSubCircuit::propertyName(int index)
{
    return index >= 0 && index < d->properties.count() ? d->properties.at(index).name : QString();
}

QString CSubCircuit::propertyGroup(int index)
{
    return index >= 0 && index < d->properties.count() ? d->properties.at(index).group : QString();
}

QVariant CSubCircuit::propertyValue(int index)
{
    // An index out of range gives a valid variant holding an empty string, not an invalid variant.
    return index >= 0 && index < d->properties.count() ? d->properties.at(index).value : QVariant(QString());
}

// Stores a value in the record first, then hands it to the inner element and then signals, so a
// slot that reads the property back finds the new value. Node names go through writePortName(),
// other properties straight to their target, and a shared group is brought into line at the end.
void CSubCircuit::setPropertyValue(int index, const QVariant& value)
{
    if (index < 0 || index >= d->properties.count())
        return;
    // A blank node name changes nothing and emits nothing. The index is noted in blankRefused, so
    // that editorAboutToDestroyNotification() can tell the user when the editor closes.
    if (d->properties.at(index).group == CSubCircuitElementNode::nodesGroup() && isBlankNodeName(value.toString())) {
        qWarning("A node name cannot be empty; '%s' keeps '%s'", qPrintable(d->properties.at(index).name),
                 qPrintable(d->properties.at(index).value.toString()));
        d->blankRefused.insert(index);
        return;
    }
    d->properties[index].value = value;
    // A copy, so the fields used below stay valid even if a slot or the inner element changes the
    // property list meanwhile.
    const SSubCircuitElementProperty record = d->properties.at(index);
    if (record.group == CSubCircuitElementNode::nodesGroup()) {
        // A record without a bound port is looked up by name for the signal; writePortName() uses
        // the record's port alone.
        ICircuitElementNode* port = record.port ? record.port : elementNode(record.name);
        d->writePortName(record, value);
        emit nodeNameChanged(port, value.toString());
        emit elementChanged();
    } else if (record.target && record.targetIndex >= 0) {
        record.target->setPropertyValue(record.targetIndex, value);
    }
    emit propertyChanged(record.name);

    // One value for the whole group, written behind every member.
    if (!record.group.contains(QLatin1String("Group")))
        return;
    // Members are written directly into their records. Calling setPropertyValue() for them would
    // walk the same group again from each member and never end. A group without "Group" in its
    // name, such as "iparams", does not get here, so its properties stay independent.
    for (int i = 0; i < d->properties.count(); ++i) {
        if (i == index || d->properties.at(i).group != record.group)
            continue;
        d->properties[i].value = value;
        const SSubCircuitElementProperty& member = d->properties.at(i);
        if (member.target && member.targetIndex >= 0)
            member.target->setPropertyValue(member.targetIndex, value);
        emit propertyChanged(member.name);
    }
}

QString CSubCircuit::keptValuesText() const { return KeptValueText::toText(d->keptValues); }

void CSubCircuit::setKeptValuesText(const QString& text)
{
    bool ok = false;
    // Parsed into a local map first, so unreadable text cannot disturb the values already kept.
    const QMap<QString, QString> values = KeptValueText::fromText(text, &ok);
    if (!ok) {
        qWarning("Subcircuit element %s: its kept values cannot be read; they are left as they were",
                 qPrintable(d->caption));
        return;
    }
    d->keptValues = values;
    // Applies the values whose properties exist by now; the others stay in the map for a later
    // call.
    d->restoreKeptValues();
}

bool CSubCircuit::hasKeptValues() const { return !d->keptValues.isEmpty(); }

// Adds values without replacing any already kept: if "iparams/N" is kept as 1 and arrives here as
// 2, it stays 1.
void CSubCircuit::keepValues(const QMap<QString, QString>& values)
{
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        if (!d->keptValues.contains(it.key()))
            d->keptValues.insert(it.key(), it.value());
    d->restoreKeptValues();
}

// Moves kept values into the properties they belong to. The key is the group, a slash and the
// name, such as "rparams/R1_W". An entry without a matching property stays kept, and node names
// are never matched.
void CSubCircuitData::restoreKeptValues()
{
    for (auto it = keptValues.begin(); it != keptValues.end();) {
        int index = -1;
        for (int i = 0; i < properties.count() && index < 0; ++i)
            if (properties.at(i).group + QLatin1Char('/') + properties.at(i).name == it.key() &&
                properties.at(i).group != CSubCircuitElementNode::nodesGroup())
                index = i;
        if (index < 0) {
            ++it;
            continue;
        }
        const QString value = it.value();
        // Erasing first yields the next iterator, and slots called by setPropertyValue() no longer
        // find the value among the kept ones.
        it = keptValues.erase(it);
        owner->setPropertyValue(index, value);
    }
}

// Lists the inner parameters that a parameter of this element finally reaches, as pairs of
// parameter name and element name. For a shared group all members count: if two members drive W of
// T1 and W of T2, asking for either gives (W, T1) and (W, T2). An unknown name or a node name
// gives an empty list.
QList<QPair<QString, QString>> CSubCircuit::parameterTargets(const QString& parameter)
{
    QList<QPair<QString, QString>> targets;
    int index = -1;
    for (int i = 0; i < d->properties.count() && index < 0; ++i)
        if (d->properties.at(i).name == parameter && d->properties.at(i).group != CSubCircuitElementNode::nodesGroup())
            index = i;
    if (index < 0)
        return targets;
    const QString group = d->properties.at(index).group;
    for (int i = 0; i < d->properties.count(); ++i) {
        const SSubCircuitElementProperty& member = d->properties.at(i);
        // The parameter itself is taken in any case; others join by the same "Group" test that
        // setPropertyValue() uses, and the two must stay alike.
        if (i != index && (member.group != group || !group.contains(QLatin1String("Group"))))
            continue;
        if (!member.target || member.targetIndex < 0)
            continue;
        auto* inner = qobject_cast<ICircuitElement*>(member.target->containerObject());
        const QString name = member.target->propertyName(member.targetIndex);
        // A nested subcircuit element is asked in turn, under its own property name, so the pairs
        // name the elements at the bottom and not the steps between.
        if (CSubCircuit* nested = fromElement(inner))
            targets << nested->parameterTargets(name);
        else if (inner)
            targets << qMakePair(name, inner->elementName());
    }
    return targets;
}

bool CSubCircuit::hasEditor(int index) { return hasGlobalsEditor(propertyGroup(index)); }

QWidget* CSubCircuit::createEditor(int index)
{
    const QString group = propertyGroup(index);
    if (!hasGlobalsEditor(group))
        return nullptr;
    // Created without a parent, so the caller has to give it one or delete it.
    auto* combo = new QComboBox;
    // Editable, so that a value other than a global variable's name can be typed, also when there
    // is no circuit to list names from.
    combo->setEditable(true);
    ICircuit* circuit = parentCircuit();
    if (!circuit)
        return combo;
    // "rparams" lists the real variables, "iparams" those that are not real.
    const bool real = group == QLatin1String("rparams");
    for (int i = 0; i < circuit->globalVariableCount(); ++i)
        if (circuit->globalVariableIsReal(i) == real)
            combo->addItem(circuit->globalVariableName(i));
    return combo;
}

void CSubCircuit::setEditorValue(int index, QWidget* editor, const QVariant& value)
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo || !hasEditor(index))
        return;
    const QString text = value.toString();
    // Case counts in the match: for the value "w" an item "W" is not selected, and "w" goes into
    // the edit field as typed text.
    const int item = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (item >= 0)
        combo->setCurrentIndex(item);
    else
        combo->setEditText(text);
}

QVariant CSubCircuit::editorValue(int index, QWidget* editor)
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo || !hasEditor(index))
        return QVariant();
    // For an editable box currentText() is the text in the edit field, so typed text wins over the
    // item selected before it.
    return QVariant(combo->currentIndex() < 0 ? combo->lineEdit()->text() : combo->currentText());
}

void CSubCircuit::connectEditor(int index, QWidget* editor, QObject* receiver, const char* member)
{
    if (!editor || !receiver || !member || !hasEditor(index))
        return;
    // Connected by signature text because the slot arrives as a string. The same slot serves an
    // int signal and a QString signal, so it must take no arguments.
    connect(editor, SIGNAL(currentIndexChanged(int)), receiver, member);
    connect(editor, SIGNAL(editTextChanged(const QString&)), receiver, member);
}

QString CSubCircuit::propertyValueString(int index) { return propertyValue(index).toString(); }
QVariant CSubCircuit::propertyValueFromString(int, const QString& text) { return QVariant(text); }

bool CSubCircuit::canLoadSaveProperty(int) { return true; }

bool CSubCircuit::isQPropertyVisible(int index) const
{
    const char* name = metaObject()->property(index).name();
    // These two are hidden in every state, while the two below are hidden only when
    // connectionCount is not zero.
    if (name && (qstrcmp(name, "KeptConnections") == 0 || qstrcmp(name, "KeptValues") == 0))
        return false;
    if (d->connectionCount.loadRelaxed() == 0)
        return true;
    return !name || (qstrcmp(name, "Rotation") != 0 && qstrcmp(name, "Flip") != 0);
}

bool CSubCircuit::isEditablePropertyVisible(int) const { return true; }

QObject* CSubCircuit::object() { return nullptr; }
bool CSubCircuit::hasDefaultValue(const QString&) { return false; }
QVariant CSubCircuit::defaultValue(const QString&) { return QVariant(); }

// Remembers the value at the opening of the editor; editorAboutToDestroyNotification() takes it
// out again and may put it back.
void CSubCircuit::editorCreatedNotification(IProperty* property, QWidget*)
{
    if (property && property->editablePropertyIndex() >= 0)
        d->valuesAtEdit.insert(property->editablePropertyIndex(), propertyValue(property->editablePropertyIndex()));
}

void CSubCircuit::editorEditedNotification(IProperty*, QWidget*) {}

void CSubCircuit::editorAboutToDestroyNotification(IProperty* property, QWidget*)
{
    if (!property)
        return;
    const int index = property->editablePropertyIndex();
    if (index < 0)
        return;
    const QVariant before = d->valuesAtEdit.take(index);
    const QString value = propertyValue(index).toString();
    const QString name = QString::fromUtf8(property->name());
    // Blank names refused during the edit are reported here, once, however many attempts there
    // were. The value shown is the one the port has kept.
    if (d->blankRefused.remove(index)) {
        tellBlankNodeName(name, elementCaption(), value);
        return;
    }
    if (!hasInnerWhiteSpace(value))
        return;
    tellInnerWhiteSpace(name, elementCaption(), value);
    // The value the parameter held when its editor opened comes back (a port whose
    // editor opened unseen has none and keeps its name).
    setPropertyValue(index, before);
    // A missing start value reads as an empty string, which a port refuses and notes in
    // blankRefused. Dropping the note keeps the next closing editor from reporting it.
    d->blankRefused.remove(index);
}

// ---- Exposed output variables in the solver input file ----

void CSubCircuit::writeOutputVariablesPart(QTextStream&, ICircuitFile*) {}

// Writes one assignment for an exposed variable, without a line end. With the output name G, the
// inner variable gain and an element captioned T1, it writes "G=gain_of_T1". The first record with
// the exposed name is used; if there is none, nothing is written.
void CSubCircuit::writeOutputVariableStatement(QTextStream& out, ICircuitOutputVariable* variable)
{
    if (!variable)
        return;
    const QString exposed = variable->elementOutputVariableName();
    for (int i = 0; i < d->outputVariables.count(); ++i) {
        const SSubOutputVariable& v = d->outputVariables.at(i);
        if (v.name != exposed)
            continue;
        if (v.variableName.isEmpty() || !v.element) {
            out << "# information about this out-var not available!";
        } else if (v.element->elementDesc() && v.element->elementDesc()->type() == ElementDescType::SubCircuit) {
            // A nested subcircuit's variable is itself an exposed name, so it is followed down to
            // the real element first.
            out << variable->outputVariableName() << '=' << d->resolveOutputVariable(i);
        } else {
            out << variable->outputVariableName() << '=' << v.variableName << "_of_" << v.element->elementCaption();
        }
        return;
    }
}

QString CSubCircuit::resolveOutputVariable(int index) const { return d->resolveOutputVariable(index); }

QString CSubCircuitData::resolveOutputVariable(int index) const
{
    // Down through the nested elements; a level whose record names no element or
    // variable is an error the writer reports.
    const CSubCircuitData* level = this;
    // Example: this record names b in a nested element, whose record b names c in a deeper one,
    // whose record c names gain of T1; the result is "gain_of_T1". An index out of range or an
    // element that is no CSubCircuit gives an empty string, a broken link gives "Error!!!". The
    // limit of 1000 levels ends the walk if the nesting loops.
    for (int depth = 0; depth < 1000; ++depth) {
        if (index < 0 || index >= level->outputVariables.count())
            return QString();
        const SSubOutputVariable& v = level->outputVariables.at(index);
        CSubCircuit* nested = CSubCircuit::fromElement(v.element);
        if (!nested)
            return QString();
        const QList<SSubOutputVariable>& inner = nested->d->outputVariables;
        int found = -1;
        for (int i = 0; i < inner.count() && found < 0; ++i)
            if (inner.at(i).name == v.variableName)
                found = i;
        if (found < 0)
            return QStringLiteral("Error!!!");
        const SSubOutputVariable& w = inner.at(found);
        if (!w.element || w.variableName.isEmpty())
            return QStringLiteral("Error!!!");
        if (!w.element->elementDesc() || w.element->elementDesc()->type() != ElementDescType::SubCircuit)
            return QStringLiteral("%1_of_%2").arg(w.variableName, w.element->elementCaption());
        // The variable belongs to yet another subcircuit element, so the next round starts from
        // the record just found.
        level = nested->d;
        index = found;
    }
    return QStringLiteral("Error!!!");
}
