/*
 * Builds the solver's vary_parm lines for sweep statements and keeps the settings behind them. The
 * chosen parameter, the values and, where there is one, the element come from
 * CEditableStatementBase, while CSweepStatementBase holds form, number of points and division.
 * Property setters go through the store functions, which save the value and emit modified(). On
 * write() a statement puts together its head from the chosen names, and writeSweep() adds the tail
 * made by StatementSupport::sweepTail(). An element statement whose head is empty writes nothing,
 * so it leaves no line in the output.
 */
#include "CSweepStatements.h"

#include "StatementSupport.h"

#include <ICircuitElement.h>

#include <QTextStream>

int CSweepStatementBase::form() const { return m_form; }
int CSweepStatementBase::points() const { return m_points; }
QString CSweepStatementBase::step() const { return m_division; }

// The value is saved as given, without a range check or a comparison with the old one, so setting
// the same form again emits modified() too. It is stored before the signal, so a slot that asks
// for the line again already gets the new form.
void CSweepStatementBase::storeForm(int form)
{
    m_form = form;
    emit modified();
}

void CSweepStatementBase::storePoints(int points)
{
    m_points = points;
    emit modified();
}

void CSweepStatementBase::storeDivision(const QString& division)
{
    m_division = division;
    emit modified();
}

void CSweepStatementBase::writeSweep(QTextStream& out, const QString& head, bool byDivision)
{
    // With 10 points the step is "n_points=10", with division 0.1 it is "div=0.1". For head
    // "vary_parm r_of_R1", linear form and values 1 and 5, the first gives "vary_parm r_of_R1 from
    // 1 to 5 type=linear n_points=10".
    const QString step = byDivision ? QStringLiteral("div=") + m_division : QStringLiteral("n_points=%1").arg(m_points);
    out << head << StatementSupport::sweepTail(m_form, valueList(), step) << '\n';
}

static QVector<CEditableStatementBase::Property> elementSweepProperties()
{
    return {{"Element", CEditableStatementBase::ElementProperty},
            {"Parameter", CEditableStatementBase::ElementParameterProperty},
            {"Values", CEditableStatementBase::ValuesProperty}};
}

// "vary_parm <parameter>_of_<element>" once element and parameter are chosen; empty otherwise.
static QString elementHead(const CEditableStatementBase& s)
{
    ICircuitElement* e = s.chosenElement();
    if (!e || s.chosenParameter().isEmpty())
        return QString();
    return QStringLiteral("vary_parm ") + s.chosenParameter() + QStringLiteral("_of_") + e->elementName();
}

CVaryParameterStatement::CVaryParameterStatement()
    : CSweepStatementBase(elementSweepProperties(), QStringLiteral("Parameter"), true)
{
}

ISolveBlockStatement* CVaryParameterStatement::CreateStatement()
{
    return StatementSupport::created<CVaryParameterStatement>();
}

void CVaryParameterStatement::write(QTextStream& out)
{
    const QString head = elementHead(*this);
    if (!head.isEmpty())
        writeSweep(out, head, false);
}

QString CVaryParameterStatement::description() { return QStringLiteral("Vary Parameter"); }
ICircuitElement* CVaryParameterStatement::element() { return chosenElement(); }
QString CVaryParameterStatement::parameterName() { return chosenParameter(); }
QStringList CVaryParameterStatement::paramValues() { return valueList(); }
int CVaryParameterStatement::numberOfValues() { return points(); }
// The base stores the enum's number, so Linear, Log and Table must keep the values that
// StatementSupport::sweepTail() compares the form with.
CVaryParameterStatement::VaryType CVaryParameterStatement::varyType() const { return VaryType(form()); }
void CVaryParameterStatement::setVaryType(VaryType type) { storeForm(type); }
void CVaryParameterStatement::setNumberOfValues(int points) { storePoints(points); }

CVaryParameterDivStatement::CVaryParameterDivStatement()
    : CSweepStatementBase(elementSweepProperties(), QStringLiteral("Parameter"), true)
{
}

ISolveBlockStatement* CVaryParameterDivStatement::CreateStatement()
{
    return StatementSupport::created<CVaryParameterDivStatement>();
}

void CVaryParameterDivStatement::write(QTextStream& out)
{
    const QString head = elementHead(*this);
    if (!head.isEmpty())
        writeSweep(out, head, true);
}

QString CVaryParameterDivStatement::description() { return QStringLiteral("Vary Parameter Div"); }
ICircuitElement* CVaryParameterDivStatement::element() { return chosenElement(); }
QString CVaryParameterDivStatement::parameterName() { return chosenParameter(); }
QStringList CVaryParameterDivStatement::paramValues() { return valueList(); }
int CVaryParameterDivStatement::numberOfValues() { return 1; }
// This class never calls storeForm(), so the form keeps its initial 0, which matches the Linear
// returned here.
CVaryParameterDivStatement::VaryType CVaryParameterDivStatement::varyType() const { return Linear; }
QString CVaryParameterDivStatement::division() const { return step(); }
void CVaryParameterDivStatement::setDivision(const QString& division) { storeDivision(division); }

CVaryParameterGlobalStatement::CVaryParameterGlobalStatement()
    : CSweepStatementBase({{"Parameter", RealGlobalVariableProperty}, {"Values", ValuesProperty}},
                          QStringLiteral("Parameter"), false)
{
}

ISolveBlockStatement* CVaryParameterGlobalStatement::CreateStatement()
{
    return StatementSupport::created<CVaryParameterGlobalStatement>();
}

void CVaryParameterGlobalStatement::write(QTextStream& out)
{
    // A global variable has no element to name, so the fixed ending "_of_glbl" stands where the
    // element statements put "_of_" and the element's name.
    if (isComplete())
        writeSweep(out, QStringLiteral("vary_parm ") + chosenParameter() + QStringLiteral("_of_glbl"), false);
}

QString CVaryParameterGlobalStatement::description() { return QStringLiteral("Vary Parameter Global"); }
QString CVaryParameterGlobalStatement::parameterName() { return chosenParameter(); }
QStringList CVaryParameterGlobalStatement::paramValues() { return valueList(); }
int CVaryParameterGlobalStatement::numberOfValues() { return points(); }
CVaryParameterGlobalStatement::VaryType CVaryParameterGlobalStatement::varyType() const { return VaryType(form()); }
void CVaryParameterGlobalStatement::setVaryType(VaryType type) { storeForm(type); }
void CVaryParameterGlobalStatement::setNumberOfValues(int points) { storePoints(points); }
