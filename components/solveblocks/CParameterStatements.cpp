/*
 * Writes single parameter settings into the solver input as "keyword parameter_of_element=value"
 * lines. The constructors tell CEditableStatementBase which properties to offer; write() and the
 * interface getters then read the choices back from that base, so both work from the same state.
 * The two element statements share one writer, while the global one puts glbl in the place of an
 * element name. Without the needed choices no line is written.
 */
#include "CParameterStatements.h"

#include "StatementSupport.h"

#include <ICircuitElement.h>
#include <ICircuitElementParameterTargets.h>

#include <QTextStream>

// The element statements differ here just in the kind of the second property. The value is not in
// this list; both classes declare it as the Qt property Value.
static QVector<CEditableStatementBase::Property> elementProperties(CEditableStatementBase::PropertyKind parameter)
{
    return {{"Element", CEditableStatementBase::ElementProperty}, {"Parameter", parameter}};
}

// "<keyword> <parameter>_of_<element>=<value>" once element and parameter are chosen;
// for an element written as others (a subcircuit element), one line per parameter of
// theirs that the parameter stands for.
static void writeElementLine(QTextStream& out, const char* keyword, const CEditableStatementBase& s)
{
    ICircuitElement* e = s.chosenElement();
    // chosenElement() can be null, so this test has to stay ahead of the uses of e below.
    if (!e || s.chosenParameter().isEmpty())
        return;
    // The cast gives null for an element without this interface, and the list of targets then
    // stays empty.
    auto* inlined = qobject_cast<ICircuitElementParameterTargets*>(e->containerObject());
    const QList<QPair<QString, QString>> targets =
        inlined ? inlined->parameterTargets(s.chosenParameter()) : QList<QPair<QString, QString>>();
    // An empty list, from an ordinary element or from one that names no targets for this
    // parameter, falls back to the element's own name: parameter r, element R1 and value 5 give
    // "set_parm r_of_R1=5".
    if (targets.isEmpty()) {
        out << keyword << ' ' << s.chosenParameter() << "_of_" << e->elementName() << '=' << s.valueText() << '\n';
        return;
    }
    // First is the parameter, second the element name. Targets (r, R1) and (r, R2) with value 5
    // give "set_parm r_of_R1=5" and "set_parm r_of_R2=5".
    for (const auto& t : targets)
        out << keyword << ' ' << t.first << "_of_" << t.second << '=' << s.valueText() << '\n';
}

CSetParameterStatement::CSetParameterStatement()
    : CEditableStatementBase(elementProperties(ElementParameterProperty), QStringLiteral("Parameter"), false)
{
}

ISolveBlockStatement* CSetParameterStatement::CreateStatement() { return StatementSupport::created<CSetParameterStatement>(); }
void CSetParameterStatement::write(QTextStream& out) { writeElementLine(out, "set_parm", *this); }
QString CSetParameterStatement::description() { return QStringLiteral("Set Parameter"); }
ICircuitElement* CSetParameterStatement::element() { return chosenElement(); }
QString CSetParameterStatement::parameterName() { return chosenParameter(); }
QString CSetParameterStatement::value() { return valueText(); }
// Same text as value(), but const, as the READ side of the Value property; setValueFromString() is
// the WRITE side.
QString CSetParameterStatement::valueString() const { return valueText(); }
void CSetParameterStatement::setValueFromString(const QString& value) { setValueText(value); }

// Asks for no element, and lists the value as a text property where the element statements have a
// Qt property for it.
CSetParameterGlobalStatement::CSetParameterGlobalStatement()
    : CEditableStatementBase({{"Parameter", GlobalVariableProperty}, {"Value", TextProperty}},
                             QStringLiteral("Parameter"), false)
{
}

ISolveBlockStatement* CSetParameterGlobalStatement::CreateStatement() { return StatementSupport::created<CSetParameterGlobalStatement>(); }

void CSetParameterGlobalStatement::write(QTextStream& out)
{
    // Parameter vin and value 12 give "set_parm vin_of_glbl=12".
    if (isComplete())
        out << "set_parm " << chosenParameter() << "_of_glbl=" << valueText() << '\n';
}

QString CSetParameterGlobalStatement::description() { return QStringLiteral("Set Parameter Global"); }
QString CSetParameterGlobalStatement::parameterName() { return chosenParameter(); }
QString CSetParameterGlobalStatement::value() { return valueText(); }

CSetStartupParameterStatement::CSetStartupParameterStatement()
    : CEditableStatementBase(elementProperties(StartupParameterProperty), QStringLiteral("Parameter"), false)
{
}

ISolveBlockStatement* CSetStartupParameterStatement::CreateStatement()
{
    return StatementSupport::created<CSetStartupParameterStatement>();
}
// Shares the expansion into targets with set_parm, so a change to writeElementLine() alters both
// statements.
void CSetStartupParameterStatement::write(QTextStream& out) { writeElementLine(out, "set_stparm", *this); }
QString CSetStartupParameterStatement::description() { return QStringLiteral("Set Startup Parameter"); }
ICircuitElement* CSetStartupParameterStatement::element() { return chosenElement(); }
QString CSetStartupParameterStatement::parameterName() { return chosenParameter(); }
QString CSetStartupParameterStatement::value() { return valueText(); }
QString CSetStartupParameterStatement::valueString() const { return valueText(); }
void CSetStartupParameterStatement::setValueFromString(const QString& value) { setValueText(value); }
