#pragma once
// The statements that repeat their block's analysis while one parameter steps
// through a range or a table: of a circuit element (by number of points or by
// division) or of a real global variable.
#include "CEditableStatementBase.h"

#include <ISolveBlockStatementKinds.h>

class QTextStream;

// Form, number of points and division of a sweep, and its line.
class CSweepStatementBase : public CEditableStatementBase
{
public:
    int form() const;
    int points() const;
    QString step() const;

protected:
    using CEditableStatementBase::CEditableStatementBase;
    // Each stores the setting and tells that the written line may have changed.
    void storeForm(int form);
    void storePoints(int points);
    void storeDivision(const QString& division);
    // The head, then the range or table, then the line end.
    void writeSweep(QTextStream& out, const QString& head, bool byDivision);

private:
    int m_form = 0;
    int m_points = 10;
    QString m_division = QStringLiteral("0.1");
};

class CVaryParameterStatement : public CSweepStatementBase, virtual public IVaryParamStatement
{
    Q_OBJECT
    Q_INTERFACES(IVaryParamStatement)
    Q_CLASSINFO("SectionName", "Vary Param")
    Q_PROPERTY(VaryType VaryType READ varyType WRITE setVaryType)
    Q_PROPERTY(int NPoints READ numberOfValues WRITE setNumberOfValues)

public:
    enum VaryType
    {
        Linear = 0,
        Log = 1,
        Table = 2
    };
    Q_ENUM(VaryType)

    CVaryParameterStatement();
    static ISolveBlockStatement* CreateStatement();

    void write(QTextStream& out) override;
    QString description() override;
    ICircuitElement* element() override;
    QString parameterName() override;
    QStringList paramValues() override;
    int numberOfValues() override;

    VaryType varyType() const;
    void setVaryType(VaryType type);
    void setNumberOfValues(int points);
};

class CVaryParameterDivStatement : public CSweepStatementBase, virtual public IVaryParamStatement
{
    Q_OBJECT
    Q_INTERFACES(IVaryParamStatement)
    Q_CLASSINFO("SectionName", "Vary Param Div")
    Q_PROPERTY(VaryType VaryType READ varyType)
    Q_PROPERTY(QString Div READ division WRITE setDivision)

public:
    enum VaryType
    {
        Linear = 0,
        Log = 1,
        Table = 2
    };
    Q_ENUM(VaryType)

    CVaryParameterDivStatement();
    static ISolveBlockStatement* CreateStatement();

    void write(QTextStream& out) override;
    QString description() override;
    ICircuitElement* element() override;
    QString parameterName() override;
    QStringList paramValues() override;
    // Always 1.
    int numberOfValues() override;

    // Always Linear.
    VaryType varyType() const;
    QString division() const;
    void setDivision(const QString& division);
};

class CVaryParameterGlobalStatement : public CSweepStatementBase, virtual public IVaryParamGlobalStatement
{
    Q_OBJECT
    Q_INTERFACES(IVaryParamGlobalStatement)
    Q_CLASSINFO("SectionName", "Vary Param Global")
    Q_PROPERTY(VaryType VaryType READ varyType WRITE setVaryType)
    Q_PROPERTY(int NPoints READ numberOfValues WRITE setNumberOfValues)

public:
    enum VaryType
    {
        Linear = 0,
        Log = 1,
        Table = 2
    };
    Q_ENUM(VaryType)

    CVaryParameterGlobalStatement();
    static ISolveBlockStatement* CreateStatement();

    void write(QTextStream& out) override;
    QString description() override;
    QString parameterName() override;
    QStringList paramValues() override;
    int numberOfValues() override;

    VaryType varyType() const;
    void setVaryType(VaryType type);
    void setNumberOfValues(int points);
};
