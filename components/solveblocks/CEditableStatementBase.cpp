/*
 * Holds the state of an editable statement and exposes it as a list of typed properties, each with
 * a matching editor. The state is one element, one parameter name, one text and one list of
 * values; the property table given to the constructor decides which of them appear and at which
 * index. An editor is made by createEditor(), filled by setEditorValue() and read by
 * editorValue(), whose result goes to setPropertyValue(), which stores it and emits modified().
 * Choosing an element clears the parameter, so the element has to be set first. The element is not
 * owned, and its destruction resets the choice.
 */
#include "CEditableStatementBase.h"

#include "StatementSupport.h"

#include <ICircuit.h>
#include <ICircuitElement.h>
#include <IElementDesc.h>

#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QToolTip>


CEditableStatementBase::CEditableStatementBase(const QVector<Property>& properties, const QString& group,
                                               bool lossClearsValues)
    : QObject(nullptr), m_properties(properties), m_group(group), m_lossClearsValues(lossClearsValues)
{
    StatementSupport::registerElementType();
}

CEditableStatementBase::~CEditableStatementBase() = default;

QObject* CEditableStatementBase::containerObject() { return this; }
QString CEditableStatementBase::statementName() { return StatementSupport::statementName(this); }
QString CEditableStatementBase::toHtml() { return StatementSupport::preview(this); }

// The pointer is handed out only while the element's QObject is also known, because that object is
// what reports the element's destruction.
ICircuitElement* CEditableStatementBase::chosenElement() const { return m_elementObject ? m_element : nullptr; }
QString CEditableStatementBase::chosenParameter() const { return m_parameter; }
QString CEditableStatementBase::valueText() const { return m_text; }
QStringList CEditableStatementBase::valueList() const { return m_values; }

void CEditableStatementBase::setValueText(const QString& text)
{
    m_text = text;
    emit modified();
}

// A parameter name is always needed, an element only when the property table has an element entry.
// A statement on a global variable is thus complete with the name alone.
bool CEditableStatementBase::isComplete() const
{
    if (m_parameter.isEmpty())
        return false;
    for (const Property& p : m_properties)
        if (p.kind == ElementProperty)
            return chosenElement() != nullptr;
    return true;
}

// Any index outside the table maps to NoProperty, which lets the other methods take an unchecked
// index.
CEditableStatementBase::PropertyKind CEditableStatementBase::kindOf(int index) const
{
    return index >= 0 && index < m_properties.size() ? m_properties.at(index).kind : NoProperty;
}

// This is a range test on the enum's order: a kind placed between these two is treated as a choice
// and gets a combo box.
static bool isChoice(int kind)
{
    return kind >= CEditableStatementBase::ElementProperty && kind <= CEditableStatementBase::RealGlobalVariableProperty;
}

int CEditableStatementBase::propertyCount() { return m_properties.size(); }

QString CEditableStatementBase::propertyName(int index)
{
    return kindOf(index) == NoProperty ? QString() : QLatin1String(m_properties.at(index).name);
}

QString CEditableStatementBase::propertyGroup(int index) { return kindOf(index) == NoProperty ? QString() : m_group; }

QVariant CEditableStatementBase::propertyValue(int index)
{
    switch (kindOf(index)) {
    case ElementProperty:
        return QVariant::fromValue(chosenElement());
    case TextProperty:
        return m_text;
    case ValuesProperty:
        return StatementSupport::toVariantList(m_values);
    // These four kinds share m_parameter, so a table with two of them would show the same name in
    // both.
    case ElementParameterProperty:
    case StartupParameterProperty:
    case GlobalVariableProperty:
    case RealGlobalVariableProperty:
        return m_parameter;
    case NoProperty:
        break;
    }
    return QString();
}

void CEditableStatementBase::setElement(const QVariant& value)
{
    // Without this, the destruction of the previously chosen element would still clear the new
    // choice.
    if (m_elementObject)
        disconnect(m_elementObject, nullptr, this, nullptr);
    // A variant of any other type, including an invalid one, means that no element is chosen.
    m_element = value.userType() == qMetaTypeId<ICircuitElement*>() ? value.value<ICircuitElement*>() : nullptr;
    m_elementObject = m_element ? m_element->containerObject() : nullptr;
    // The direct connection runs the slot inside the element's destruction, before anything else
    // can use the stale pointer.
    if (m_elementObject)
        connect(m_elementObject, SIGNAL(destroyed(QObject*)), this, SLOT(on_element_destroyed()),
                Qt::DirectConnection);
    else
        m_element = nullptr;
    // The name belonged to the previous element. It is cleared even when the same element is set
    // again, so a parameter must be stored after its element.
    m_parameter.clear();
}

void CEditableStatementBase::setPropertyValue(int index, const QVariant& value)
{
    switch (kindOf(index)) {
    case ElementProperty:
        setElement(value);
        break;
    case TextProperty:
        m_text = value.toString();
        break;
    case ValuesProperty:
        m_values = StatementSupport::storedValues(value);
        break;
    case ElementParameterProperty:
    case StartupParameterProperty:
    case GlobalVariableProperty:
    case RealGlobalVariableProperty:
        m_parameter = value.toString();
        break;
    default:
        return;
    }
    // Sent for every stored value, even an unchanged one; an index without a property returns
    // above and sends nothing.
    emit modified();
}

bool CEditableStatementBase::hasEditor(int index) { return kindOf(index) != NoProperty; }

// The parameter names the element's description lists for the kind.
static QStringList parameterNames(ICircuitElement* element, int kind)
{
    // No element, no description, or a description without the basic parameters interface all give
    // an empty list.
    IElementDesc* desc = element ? element->elementDesc() : nullptr;
    void* found = nullptr;
    if (!desc || !desc->queryInterface(QStringLiteral("IElementBasicParametersDesc"), &found) || !found)
        return {};
    auto* params = static_cast<IElementBasicParametersDesc*>(found);
    if (kind == CEditableStatementBase::StartupParameterProperty)
        return params->stparams().keys();
    // Each map's keys come sorted, but the two lists are only joined: "b" in iparams and "a" in
    // rparams give "b", "a".
    return params->iparams().keys() + params->rparams().keys();
}

// Why a typed name is not taken, or empty when the list holds it.
static QString refusalOf(const QComboBox* combo)
{
    // Empty text is accepted, as it stands for no choice. The match is exact and case-sensitive,
    // as in editorValue(), so both agree on what is refused.
    const QString text = combo->currentText();
    if (text.isEmpty() || combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        return QString();
    if (combo->count() == 0)
        return QStringLiteral("\"%1\" is not taken: the list offers no name here.").arg(text);
    QStringList names;
    for (int i = 0; i < combo->count(); ++i)
        names << combo->itemText(i);
    return QStringLiteral("\"%1\" is not taken: pick one of %2.").arg(text, names.join(QStringLiteral(", ")));
}

// The editor is created without a parent, so the caller has to take ownership of it. The lists are
// filled once, here, and do not follow later changes to the circuit or the chosen element.
QWidget* CEditableStatementBase::createEditor(int index)
{
    const int kind = kindOf(index);
    if (kind == TextProperty || kind == ValuesProperty)
        return new QLineEdit;
    if (!isChoice(kind))
        return nullptr;
    auto* combo = new QComboBox;
    ICircuit* circuit = StatementSupport::currentCircuit();
    // Without a circuit the combo box stays empty and cannot be typed into.
    if (!circuit)
        return combo;
    if (kind == ElementProperty) {
        const int count = circuit->elementCount();
        for (int i = 0; i < count; ++i)
            if (ICircuitElement* e = circuit->element(i))
                combo->addItem(e->elementName(), QVariant::fromValue(e));
    } else if (kind == GlobalVariableProperty || kind == RealGlobalVariableProperty) {
        const int count = circuit->globalVariableCount();
        // GlobalVariableProperty offers every variable, RealGlobalVariableProperty only the real
        // ones: with an integer n and a real r, the first lists both and the second only r.
        for (int i = 0; i < count; ++i)
            if (kind == GlobalVariableProperty || circuit->globalVariableIsReal(i))
                combo->addItem(circuit->globalVariableName(i));
    } else {
        // The names come from the element chosen at this moment; with none chosen the list is
        // empty.
        combo->addItems(parameterNames(chosenElement(), kind));
    }
    // Nothing chosen shows nothing, not the list's first entry.
    combo->setCurrentIndex(-1);
    if (kind != ElementProperty) {
        // A name may be typed: one of the list's is taken at Return, any other refused.
        combo->setEditable(true);
        // Keeps Return from adding the typed text to the list, which would make any name count as
        // known.
        combo->setInsertPolicy(QComboBox::NoInsert);
        // The default completer ignores case, whereas names are compared with case here.
        if (QCompleter* completer = combo->completer())
            completer->setCaseSensitivity(Qt::CaseSensitive);
    }
    return combo;
}

// A value the combo box does not hold leaves its selection unchanged. For a values property the
// line shows the stored list, not the value passed in.
void CEditableStatementBase::setEditorValue(int index, QWidget* editor, const QVariant& value)
{
    const int kind = kindOf(index);
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (!isChoice(kind))
            return;
        // Elements are looked up by the pointer kept as item data, not by their displayed name.
        const int found = kind == ElementProperty ? combo->findData(value)
                                                  : combo->findText(value.toString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found >= 0)
            combo->setCurrentIndex(found);
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        if (kind == TextProperty)
            line->setText(value.toString());
        else if (kind == ValuesProperty)
            line->setText(propertyValueString(index));
    }
}

QVariant CEditableStatementBase::editorValue(int index, QWidget* editor)
{
    const int kind = kindOf(index);
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // With nothing selected the invalid variant, passed on to setPropertyValue(), clears the
        // element and with it the parameter.
        if (kind == ElementProperty)
            return combo->currentIndex() >= 0 ? combo->currentData() : QVariant();
        if (!isChoice(kind))
            return QVariant();
        const QString text = combo->currentText();
        // Empty text is returned as it is, so emptying the field clears the stored name.
        if (text.isEmpty() || combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
            return text;
        // Not one of the list's: the choice stays as it was (the editor says why at Return).
        return propertyValue(index);
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        if (kind == TextProperty)
            return line->text();
        if (kind == ValuesProperty)
            return StatementSupport::toVariantList(StatementSupport::typedValues(line->text()));
    }
    return QVariant();
}

// The receiver's member is a string from the SIGNAL or SLOT macro. Filling a line edit by code
// does not emit textEdited, but setCurrentIndex() does emit currentIndexChanged, so a combo box
// filled after this call notifies the receiver.
void CEditableStatementBase::connectEditor(int index, QWidget* editor, QObject* receiver, const char* member)
{
    const int kind = kindOf(index);
    auto* combo = qobject_cast<QComboBox*>(editor);
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (combo && isChoice(kind)) {
        connect(combo, SIGNAL(currentIndexChanged(int)), receiver, member);
        // Only an editable combo box has a line edit, so the element list, which cannot be typed
        // into, gets no refusal check. With the combo box as context, the connection ends when it
        // is destroyed.
        if (QLineEdit* typed = combo->lineEdit())
            connect(typed, &QLineEdit::editingFinished, combo, [combo] {
                const QString refusal = refusalOf(combo);
                // An accepted name gives an empty refusal, which also removes the tooltip left by
                // an earlier one.
                combo->setToolTip(refusal);
                if (!refusal.isEmpty() && combo->isVisible())
                    QToolTip::showText(combo->mapToGlobal(QPoint(0, combo->height())), refusal, combo);
            });
    }
    else if (line && (kind == TextProperty || kind == ValuesProperty))
        connect(line, SIGNAL(textEdited(QString)), receiver, member);
}

// Gives the display text; a list of "1", "2" and "5" becomes "1, 2, 5".
QString CEditableStatementBase::propertyValueString(int index)
{
    switch (kindOf(index)) {
    case ElementProperty:
        return chosenElement() ? chosenElement()->elementName() : QString();
    case TextProperty:
        return m_text;
    case ValuesProperty:
        return m_values.join(QStringLiteral(", "));
    case ElementParameterProperty:
    case StartupParameterProperty:
    case GlobalVariableProperty:
    case RealGlobalVariableProperty:
        return m_parameter;
    case NoProperty:
        break;
    }
    return QString();
}

// Only converts the text; nothing is stored until the result is passed to setPropertyValue().
QVariant CEditableStatementBase::propertyValueFromString(int index, const QString& text)
{
    const int kind = kindOf(index);
    if (kind == NoProperty)
        return QVariant();
    if (kind == ElementProperty)
        return QVariant::fromValue(StatementSupport::findElement(text));
    if (kind == ValuesProperty)
        return StatementSupport::toVariantList(StatementSupport::storedValues(text));
    return text;
}

// The element is already being destroyed, so its pointer is dropped without being used. The
// parameter goes with it, the values only if the constructor asked for that, and the text stays.
void CEditableStatementBase::on_element_destroyed()
{
    m_element = nullptr;
    m_elementObject = nullptr;
    m_parameter.clear();
    if (m_lossClearsValues)
        m_values.clear();
}
