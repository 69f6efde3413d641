/*
 * Writes three kinds of solve block statement, each as a single line: "set_freq", "vary_freq" and
 * "initial_sol". The first and last keep their own fields, and their setters store the value and
 * then emit modified(). The sweep keeps no state here and passes its values, form and point count
 * to CSweepStatementBase. StatementSupport gives the other two their name and preview from the
 * object itself.
 */
#include "CFrequencyStatements.h"

#include "StatementSupport.h"

#include <QTextStream>

CSetFrequencyStatement::CSetFrequencyStatement() : QObject(nullptr) {}

ISolveBlockStatement* CSetFrequencyStatement::CreateStatement()
{
    return StatementSupport::created<CSetFrequencyStatement>();
}

QObject* CSetFrequencyStatement::containerObject() { return this; }
QString CSetFrequencyStatement::statementName() { return StatementSupport::statementName(this); }
// The frequency is text and goes out unchanged, so "1e6" gives the line "set_freq 1e6" rather than
// a reformatted number.
void CSetFrequencyStatement::write(QTextStream& out) { out << "set_freq " << m_frequency << '\n'; }
QString CSetFrequencyStatement::toHtml() { return StatementSupport::preview(this); }
QString CSetFrequencyStatement::description() { return QStringLiteral("Set Frequency"); }
QString CSetFrequencyStatement::frequency() { return m_frequency; }

// The text is stored before the signal, so a listener that reads frequency() sees the new one.
// Setting an equal text signals too.
void CSetFrequencyStatement::setFrequency(const QString& frequency)
{
    m_frequency = frequency;
    emit modified();
}

// The value list is the one entry among the editable properties; form and point count are set
// through the Qt properties in the header.
CVaryFrequencyStatement::CVaryFrequencyStatement()
    : CSweepStatementBase({{"Values", ValuesProperty}}, QStringLiteral("Frequency"), false)
{
}

ISolveBlockStatement* CVaryFrequencyStatement::CreateStatement()
{
    return StatementSupport::created<CVaryFrequencyStatement>();
}

void CVaryFrequencyStatement::write(QTextStream& out) { writeSweep(out, QStringLiteral("vary_freq"), false); }
QString CVaryFrequencyStatement::description() { return QStringLiteral("Vary Frequency"); }
QStringList CVaryFrequencyStatement::frequencyValues() { return valueList(); }
int CVaryFrequencyStatement::numberOfValues() { return points(); }
// The cast takes over the form number held by the base, so the numbers of VaryType must agree with
// the ones the base uses.
CVaryFrequencyStatement::VaryType CVaryFrequencyStatement::varyType() const { return VaryType(form()); }
void CVaryFrequencyStatement::setVaryType(VaryType type) { storeForm(type); }
void CVaryFrequencyStatement::setNumberOfValues(int points) { storePoints(points); }

CInitialSolveStatement::CInitialSolveStatement() : QObject(nullptr) {}

ISolveBlockStatement* CInitialSolveStatement::CreateStatement()
{
    return StatementSupport::created<CInitialSolveStatement>();
}

QObject* CInitialSolveStatement::containerObject() { return this; }
QString CInitialSolveStatement::statementName() { return StatementSupport::statementName(this); }

// Only the file form adds the name: "start.sol" with type 0 gives "initial_sol file
// filename=start.sol", while type 1 gives "initial_sol previous" and ignores a stored name.
void CInitialSolveStatement::write(QTextStream& out)
{
    out << "initial_sol ";
    if (m_type == FileName)
        out << "file filename=" << m_fileName;
    else if (m_type == Previous)
        out << "previous";
    else if (m_type == Initialize)
        out << "initialize";
    // Kept outside the chain, so that each form ends its line and the next statement starts on a
    // new one.
    out << '\n';
}

QString CInitialSolveStatement::toHtml() { return StatementSupport::preview(this); }
QString CInitialSolveStatement::description() { return QStringLiteral("Initial Solution"); }
int CInitialSolveStatement::type() { return m_type; }
QString CInitialSolveStatement::fileName() { return m_fileName; }
CInitialSolveStatement::InitialSolveType CInitialSolveStatement::initialSolveType() const
{
    return InitialSolveType(m_type);
}

// The file name is left as it is, so changing to another type and back to FileName finds it again.
void CInitialSolveStatement::setInitialSolveType(InitialSolveType type)
{
    m_type = type;
    emit modified();
}

// Storing a name does not select the FileName type; that takes a separate call of
// setInitialSolveType.
void CInitialSolveStatement::setFileName(const QString& fileName)
{
    m_fileName = fileName;
    emit modified();
}
