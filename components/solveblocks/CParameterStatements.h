/*
 * Declares three statements that keep their choices in CEditableStatementBase and add an interface
 * through which other code reads the chosen parameter and value. A static CreateStatement() makes
 * the object, and write() puts the setting into the solver input. Each class names its own
 * interface in Q_INTERFACES, because qobject_cast finds it there.
 */
#pragma once
// The statements that set one parameter for their block's analysis: of a circuit
// element, of a global variable, or a start-up parameter of an element.
#include "CEditableStatementBase.h"

#include <ISolveBlockStatementKinds.h>

class CSetParameterStatement : public CEditableStatementBase, virtual public ISetParamStatement
{
    Q_OBJECT
    Q_INTERFACES(ISetParamStatement)
    Q_CLASSINFO("SectionName", "Set Param")
    Q_PROPERTY(QString Value READ valueString WRITE setValueFromString)

public:
    CSetParameterStatement();
    static ISolveBlockStatement* CreateStatement();

    void write(QTextStream& out) override;
    QString description() override;
    ICircuitElement* element() override;
    QString parameterName() override;
    QString value() override;

    // The const reader of the Value property, which works on the same text that value() returns.
    QString valueString() const;
    void setValueFromString(const QString& value);
};

// Has no element(): the written line names glbl instead. Its value is edited as a listed property,
// not through a Value property declared here.
class CSetParameterGlobalStatement : public CEditableStatementBase, virtual public ISetParamGlobalStatement
{
    Q_OBJECT
    Q_INTERFACES(ISetParamGlobalStatement)
    Q_CLASSINFO("SectionName", "Set Param Global")

public:
    CSetParameterGlobalStatement();
    static ISolveBlockStatement* CreateStatement();

    void write(QTextStream& out) override;
    QString description() override;
    QString parameterName() override;
    QString value() override;
};

// Built like CSetParameterStatement, but offers start-up parameters and writes the keyword
// set_stparm.
class CSetStartupParameterStatement : public CEditableStatementBase, virtual public ISetStartupParamStatement
{
    Q_OBJECT
    Q_INTERFACES(ISetStartupParamStatement)
    Q_CLASSINFO("SectionName", "Set Startup Parameter")
    Q_PROPERTY(QString Value READ valueString WRITE setValueFromString)

public:
    CSetStartupParameterStatement();
    static ISolveBlockStatement* CreateStatement();

    void write(QTextStream& out) override;
    QString description() override;
    ICircuitElement* element() override;
    QString parameterName() override;
    QString value() override;

    QString valueString() const;
    void setValueFromString(const QString& value);
};
