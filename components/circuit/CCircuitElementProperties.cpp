// The element's editors, text conversion, saving rule and property-editor hooks.
#include "CCircuit.h"
#include "CCircuitElement.h"
#include "CCircuitNode.h"
#include "CCircuitSolverComponent.h"
#include "ControlBranchesEditor.h"
#include "ControlNodesEditor.h"

#include <IElementDesc.h>
#include <NodeNameRule.h>
#include <INameService.h>
#include <IPropertyEditor.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMetaProperty>

namespace
{
// The group text of a property selects its treatment below: these two groups and the three
// parameter lists are matched by exact spelling.
const QString NodesGroup = QStringLiteral("Nodes");
const QString ControlGroup = QStringLiteral("Control Nodes/Branches");

bool isParameterListGroup(const QString& group)
{
    return group == QLatin1String("iparams") || group == QLatin1String("rparams") ||
           group == QLatin1String("sparams");
}

ICircuitNode* nodeOf(const QVariant& value)
{
    // The stored type is compared first because value<>() would otherwise try a conversion. A text
    // or an unset value gives null.
    return value.userType() == qMetaTypeId<ICircuitNode*>() ? value.value<ICircuitNode*>() : nullptr;
}

ICircuitElement* elementOf(const QVariant& value)
{
    return value.userType() == qMetaTypeId<ICircuitElement*>() ? value.value<ICircuitElement*>() : nullptr;
}

bool isReference(const QVariant& value)
{
    // Also true for a null pointer of either type, which nodeOf() and elementOf() cannot tell from
    // a value that is no reference.
    return value.userType() == qMetaTypeId<ICircuitNode*>() || value.userType() == qMetaTypeId<ICircuitElement*>();
}

// The global variables of the circuit that belong in a parameter group's list.
QStringList globalVariableChoices(ICircuit* circuit, const QString& group)
{
    QStringList names;
    if (!circuit)
        return names;
    ICircuitStringGlobalVariableSupport* strings = qobject_cast<ICircuitStringGlobalVariableSupport*>(
        circuit->containerObject());
    // Without the string interface no variable can be known as a string, so the list stays empty.
    // This also keeps the loop from using a null pointer in its last branch.
    if (group == QLatin1String("sparams") && !strings)
        return names;
    for (int i = 0; i < circuit->globalVariableCount(); ++i) {
        bool pass = false;
        if (group == QLatin1String("iparams"))
            pass = !circuit->globalVariableIsReal(i);
        else if (group == QLatin1String("rparams"))
            pass = circuit->globalVariableIsReal(i);
        else
            pass = strings->globalVariableIsString(i);
        if (pass)
            names.append(circuit->globalVariableName(i));
    }
    return names;
}
} // namespace

bool CCircuitElement::hasEditor(int index)
{
    if (index < 0 || index >= properties().count())
        return false;
    // Only the group counts here. A control property that the description lists neither as node
    // nor as branch passes this test and still gets null from createEditor().
    const QString& group = properties().at(index).group;
    return isParameterListGroup(group) || group == ControlGroup;
}

QWidget* CCircuitElement::createEditor(int index)
{
    if (!hasEditor(index))
        return nullptr;
    const SCircuitElementProperty& prop = properties().at(index);
    if (isParameterListGroup(prop.group)) {
        auto* combo = new QComboBox;
        // The variables are suggestions only: other text may be typed. The list is filled once, so
        // variables added while the editor is open do not appear in it.
        combo->setEditable(true);
        combo->addItems(globalVariableChoices(parentCircuit(), prop.group));
        return combo;
    }
    IElectricalCompoundElement* ece = nullptr;
    IElementDesc* desc = elementDesc();
    // Only a compound description can say which properties are controlling nodes and which are
    // branches, so an element of another kind gets no control editor.
    if (!desc || !desc->queryInterface(QStringLiteral("IElectricalCompoundElement"), reinterpret_cast<void**>(&ece)) ||
        !ece)
        return nullptr;
    // Nodes are asked first, so a name present in both lists gets the node editor.
    if (ece->independentNodes().contains(prop.name))
        return new ControlNodesEditor;
    if (ece->independentBranches().contains(prop.name))
        return new ControlBranchesEditor;
    return nullptr;
}

void CCircuitElement::setEditorValue(int index, QWidget* editor, const QVariant& value)
{
    if (index < 0 || index >= properties().count() || !editor)
        return;
    const QString& group = properties().at(index).group;
    if (isParameterListGroup(group)) {
        auto* combo = qobject_cast<QComboBox*>(editor);
        if (!combo)
            return;
        // Case matters in the search: the value "r1" does not select an item "R1" but is shown as
        // typed text.
        const int item = combo->findText(value.toString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (item >= 0)
            combo->setCurrentIndex(item);
        else if (combo->lineEdit()) {
            // Changing the index also rewrites the edit text, so the index is cleared before the
            // text is set. With items A and B and the value "2*A", no item is chosen and "2*A" is
            // shown.
            combo->setCurrentIndex(-1);
            combo->lineEdit()->setText(value.toString());
        }
    } else if (group == ControlGroup) {
        if (auto* nodes = qobject_cast<ControlNodesEditor*>(editor)) {
            // A value of another type, such as an unset one, leaves the editor as it is.
            if (value.userType() == qMetaTypeId<ICircuitNode*>())
                nodes->setCircuitNode(nodeOf(value));
        } else if (auto* branches = qobject_cast<ControlBranchesEditor*>(editor)) {
            if (value.userType() == qMetaTypeId<ICircuitElement*>())
                branches->setElement(elementOf(value));
        }
    }
}

QVariant CCircuitElement::editorValue(int index, QWidget* editor)
{
    if (index < 0 || index >= properties().count() || !editor)
        return QVariant();
    const QString& group = properties().at(index).group;
    if (isParameterListGroup(group)) {
        auto* combo = qobject_cast<QComboBox*>(editor);
        if (!combo)
            return QVariant();
        // the text shown: the typed text, else the current item's
        return QVariant(combo->currentText());
    }
    if (group == ControlGroup) {
        // An editor without a choice gives an invalid value and not a wrapped null pointer, the
        // same form that propertyValueFromString() gives for empty text.
        if (auto* nodes = qobject_cast<ControlNodesEditor*>(editor))
            return nodes->circuitNode() ? QVariant::fromValue(nodes->circuitNode()) : QVariant();
        if (auto* branches = qobject_cast<ControlBranchesEditor*>(editor))
            return branches->element() ? QVariant::fromValue(branches->element()) : QVariant();
    }
    return QVariant();
}

void CCircuitElement::connectEditor(int index, QWidget* editor, QObject* receiver, const char* member)
{
    if (!hasEditor(index) || !editor || !receiver || !member)
        return;
    // Typing and choosing are separate signals, and choosing an item changes the text as well, so
    // one choice may call the member twice. One signal carries a number and the other a text; a
    // member without arguments fits both.
    if (qobject_cast<QComboBox*>(editor)) {
        QObject::connect(editor, SIGNAL(currentIndexChanged(int)), receiver, member);
        QObject::connect(editor, SIGNAL(editTextChanged(QString)), receiver, member);
    } else if (qobject_cast<ControlNodesEditor*>(editor) || qobject_cast<ControlBranchesEditor*>(editor)) {
        QObject::connect(editor, SIGNAL(changed()), receiver, member);
    }
}

QString CCircuitElement::propertyValueString(int index)
{
    if (index >= 0 && index < properties().count()) {
        const SCircuitElementProperty& prop = properties().at(index);
        // A reference is held as a pointer, which has no text of its own, so the node's name or
        // the element's caption stands for it; a null reference shows as empty. A control value
        // that is still plain text falls through and is shown as written.
        if (prop.group == ControlGroup && isReference(prop.value)) {
            if (ICircuitNode* node = nodeOf(prop.value))
                return node->nodeName();
            if (ICircuitElement* element = elementOf(prop.value))
                return element->elementCaption();
            return QString();
        }
    }
    return propertyValue(index).toString();
}

QVariant CCircuitElement::propertyValueFromString(int index, const QString& text)
{
    // Clearing the text of a control property means "no reference", which is an invalid value and
    // not an empty string. Other text is passed on unchanged; no node or element is looked up
    // here.
    if (index >= 0 && index < properties().count() && properties().at(index).group == ControlGroup &&
        text.isEmpty())
        return QVariant();
    return QVariant(text);
}

bool CCircuitElement::canLoadSaveProperty(int index)
{
    // Only the "Nodes" group can be held back. Other groups, and an index outside the list, answer
    // true.
    if (index < 0 || index >= properties().count())
        return true;
    const SCircuitElementProperty& prop = properties().at(index);
    if (prop.group != NodesGroup)
        return true;
    if (CCircuit* circuit = parentCCircuit()) {
        if (circuit->isCircuitNode(terminalNamed(prop.name)))
            return false; // the node carries the name
    }
    // A terminal outside the circuit's nodes has only this property to keep its name, so the name
    // is saved unless it equals the default.
    return prop.value != defaultValue(prop.name);
}

bool CCircuitElement::isQPropertyVisible(int index) const
{
    // The index counts inherited Qt properties too, so the name is compared and not a position.
    // Rotation and flip are shown only while the element has no connections.
    const QMetaProperty p = metaObject()->property(index);
    if (qstrcmp(p.name(), "Rotation") == 0 || qstrcmp(p.name(), "Flip") == 0)
        return connectionCount() == 0;
    return true;
}

bool CCircuitElement::isEditablePropertyVisible(int) const { return true; }

void CCircuitElement::editorCreatedNotification(IProperty*, QWidget*) {}

void CCircuitElement::editorEditedNotification(IProperty*, QWidget*) {}

void CCircuitElement::editorAboutToDestroyNotification(IProperty* property, QWidget*)
{
    if (!property)
        return;
    // From here on the check concerns the value the property holds, not the text in the editor, so
    // an edit must have been written before this call to be seen.
    const int index = property->editablePropertyIndex();
    if (index < 0 || index >= properties().count())
        return;
    const QString value = propertyValue(index).toString();
    const QString name = QString::fromUtf8(property->name());
    const bool nodes = properties().at(index).group == NodesGroup;
    // Asking also clears the mark, so one refusal is told once. The blank was never stored, so
    // there is nothing to reset and the white space test is skipped.
    if (nodes && takeBlankRefusal(properties().at(index).name)) {
        tellBlankNodeName(name, elementCaption(), value);
        return;
    }
    if (!hasInnerWhiteSpace(value))
        return;
    tellInnerWhiteSpace(name, elementCaption(), value);
    // The replacement is sought in this order: the default, then for "Nodes" the name held before
    // the edit, then a generated one. If "N1" was edited to "N 1" and there is no default, "N1"
    // comes back.
    QVariant reset = defaultValue(name);
    if (!reset.isValid() && nodes) {
        // "Nodes" have no default: the name before the edit stays, else a fresh one.
        const QString before = nameBeforeSpaces(properties().at(index).name);
        if (!before.trimmed().isEmpty())
            reset = before;
    }
    if (!reset.isValid() && nodes) {
        // A terminal must sit on a name: give it a fresh one rather than none.
        ICircuitElementNode* terminal = elementNode(properties().at(index).name);
        // The solver component may not exist; without it there is no name service and reset stays
        // invalid.
        INameService* names = CCircuitSolverComponent::instance() ? CCircuitSolverComponent::instance()->nameService()
                                                                   : nullptr;
        if (terminal && names)
            reset = names->generateName(terminal->nodeType() + QLatin1Char('$'));
    }
    // An invalid reset is written too: for a property outside "Nodes" without a default it
    // replaces the refused text.
    setPropertyValue(index, reset);
}
