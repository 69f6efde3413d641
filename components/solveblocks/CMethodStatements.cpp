/*
 * Implements the solver method lines and generates one class for each catalogue entry. The common
 * base writes the line from string1() and string2(); the two derived bases supply the value, one
 * from a switch and the other from a global variable name edited in a combo box. The macros at the
 * end give each class its keyword and, for variables, its value type, before the statement is
 * handed out. Both have to be set by then, because neither setter signals a change.
 */
#include "CMethodStatements.h"

#include "StatementSupport.h"

#include <ICircuit.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTextStream>

CMethodStatementBase::CMethodStatementBase() : QObject(nullptr) {}
CMethodStatementBase::~CMethodStatementBase() = default;

QObject* CMethodStatementBase::containerObject() { return this; }
QString CMethodStatementBase::statementName() { return StatementSupport::statementName(this); }

void CMethodStatementBase::write(QTextStream& stream)
{
    // string2() is virtual, so the derived base chooses the text. For a keyword abc and a switch
    // turned off the line is "method: abc=no".
    stream << "method: " << string1() << '=' << string2() << '\n';
}

QString CMethodStatementBase::toHtml() { return StatementSupport::preview(this); }
QString CMethodStatementBase::string1() { return m_keyword; }
void CMethodStatementBase::setString1(const QString& keyword) { m_keyword = keyword; }

bool CBooleanMethodBase::booleanValue() const { return m_value; }

void CBooleanMethodBase::setBooleanValue(bool value)
{
    m_value = value;
    emit modified();
}

QString CBooleanMethodBase::string2() { return m_value ? QStringLiteral("yes") : QStringLiteral("no"); }

// createEditor reads the type when it fills its list, so it must be set first; a combo box already
// made is not filled again.
void CGlobalVariableMethodBase::setValueType(int valueType) { m_valueType = valueType; }
int CGlobalVariableMethodBase::valueType() const { return m_valueType; }
QString CGlobalVariableMethodBase::string2() { return m_variableName; }
QObject* CGlobalVariableMethodBase::containerObject() { return this; }

int CGlobalVariableMethodBase::propertyCount() { return 1; }
// The property is named by the keyword, so a Parameter element with the keyword as its name sets
// the variable.
QString CGlobalVariableMethodBase::propertyName(int index) { return index == 0 ? string1() : QString(); }
QString CGlobalVariableMethodBase::propertyGroup(int index) { return index == 0 ? QStringLiteral("Method") : QString(); }
QVariant CGlobalVariableMethodBase::propertyValue(int index) { return index == 0 ? m_variableName : QString(); }

// Any text is accepted, also a name the circuit does not have, as the editor allows free typing.
void CGlobalVariableMethodBase::setPropertyValue(int index, const QVariant& value)
{
    if (index != 0)
        return;
    m_variableName = value.toString();
    emit modified();
}

bool CGlobalVariableMethodBase::hasEditor(int index) { return index == 0; }

QWidget* CGlobalVariableMethodBase::createEditor(int index)
{
    if (index != 0)
        return nullptr;
    // Made without a parent, so the caller has to place it in a widget or delete it. Without a
    // circuit it is still returned, empty but open to typing.
    auto* combo = new QComboBox;
    combo->setEditable(true);
    ICircuit* circuit = StatementSupport::currentCircuit();
    if (!circuit)
        return combo;
    // Only variables of the matching kind are listed; any type other than RealValue lists the
    // integer ones.
    const bool wantReal = m_valueType == RealValue;
    const int count = circuit->globalVariableCount();
    for (int i = 0; i < count; ++i)
        if (circuit->globalVariableIsReal(i) == wantReal)
            combo->addItem(circuit->globalVariableName(i));
    return combo;
}

void CGlobalVariableMethodBase::setEditorValue(int index, QWidget* editor, const QVariant& value)
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (index != 0 || !combo)
        return;
    const QString text = value.toString();
    // Case counts, so "Vdc" does not select an item "vdc". A name that is not listed goes into the
    // edit field and is not lost.
    const int found = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0)
        combo->setCurrentIndex(found);
    else
        combo->setEditText(text);
}

QVariant CGlobalVariableMethodBase::editorValue(int index, QWidget* editor)
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (index != 0 || !combo)
        return QVariant();
    // An editable combo box shows the current item's text in its edit field, or the typed text.
    return combo->currentIndex() >= 0 ? combo->currentText() : combo->lineEdit()->text();
}

void CGlobalVariableMethodBase::connectEditor(int index, QWidget* editor, QObject* receiver, const char* member)
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (index != 0 || !combo)
        return;
    // Picking an item and typing are reported by different signals. One pick can raise both, so
    // the receiver must cope with being called twice for one change.
    connect(combo, SIGNAL(currentIndexChanged(int)), receiver, member);
    connect(combo, SIGNAL(editTextChanged(QString)), receiver, member);
}

QString CGlobalVariableMethodBase::propertyValueString(int index) { return index == 0 ? m_variableName : QString(); }

QVariant CGlobalVariableMethodBase::propertyValueFromString(int index, const QString& text)
{
    return index == 0 ? QVariant(text) : QVariant();
}

// One setup macro for each kind letter. The Y form is empty, as a switch needs no value type; the
// other two bring their own semicolon, which is why none follows the call in the next macro.
#define TARVEL_METHOD_SETUP_Y(object)
#define TARVEL_METHOD_SETUP_I(object) object->setValueType(CGlobalVariableMethodBase::IntegerValue);
#define TARVEL_METHOD_SETUP_R(object) object->setValueType(CGlobalVariableMethodBase::RealValue);
// Pasting the kind letter onto the macro name selects the setup at compile time, and #keyword
// turns the catalogue's token into the text written in the line. A keyword abc gives the class
// CabcMethodStatement and the description "(method) abc".
#define TARVEL_DEFINE_METHOD_STATEMENT(keyword, kind, group)                                       \
    ISolveBlockStatement* C##keyword##MethodStatement::CreateStatement()                           \
    {                                                                                              \
        auto* s = new C##keyword##MethodStatement;                                                 \
        s->setString1(QStringLiteral(#keyword));                                                   \
        TARVEL_METHOD_SETUP_##kind(s) return qobject_cast<ISolveBlockStatement*>(s);               \
    }                                                                                              \
    C##keyword##MethodStatement::~C##keyword##MethodStatement() = default;                         \
    QString C##keyword##MethodStatement::description() { return QStringLiteral("(method) " #keyword); }
// The catalogue drives both this expansion and the one in the header, so a new entry there gets
// its declaration and its definition together.
TARVEL_METHOD_STATEMENTS(TARVEL_DEFINE_METHOD_STATEMENT)
