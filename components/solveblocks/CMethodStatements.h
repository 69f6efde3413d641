/*
 * Declares a common base for the method lines, two bases for the kinds of value, and one small
 * class for each catalogue entry. The common base holds the keyword and leaves string2(), the
 * value, to the derived bases. The concrete classes add only CreateStatement and a description,
 * and all their state is in the bases.
 */
#pragma once
// Solver method statements: one "method: <keyword>=<value>" line each, the value
// a yes/no switch or the name of one of the circuit's global variables.
#include "MethodStatementCatalogue.h"

#include <IEditableProperties.h>
#include <ISolveBlockStatement.h>
#include <ISolveBlockStatementKinds.h>

#include <QObject>

class CMethodStatementBase : public QObject, virtual public ISolveBlockStatement, virtual public IMethodStatement
{
    Q_OBJECT
    Q_INTERFACES(ISolveBlockStatement IMethodStatement)
    Q_CLASSINFO("SectionName", "Method")

public:
    // Leaves the keyword empty, so an object made directly writes no usable line until setString1
    // is called.
    CMethodStatementBase();
    ~CMethodStatementBase() override;

    QObject* containerObject() override;
    QString statementName() override;
    void write(QTextStream& stream) override;
    QString toHtml() override;

    QString string1() override;

    // The keyword; set once by CreateStatement.
    void setString1(const QString& keyword);

signals:
    // Emitted by the value setters of the derived bases; setString1 does not emit it.
    void modified() override;

private:
    QString m_keyword;
};

// The switch is a Qt property named "Value", which the property system can set by name, so this
// base needs no editable property list.
class CBooleanMethodBase : public CMethodStatementBase
{
    Q_OBJECT
    Q_CLASSINFO("SectionName", "Boolean Method")
    Q_PROPERTY(bool Value READ booleanValue WRITE setBooleanValue)

public:
    bool booleanValue() const;
    void setBooleanValue(bool value);

    QString string2() override;

private:
    // A new statement starts switched on and writes "yes".
    bool m_value = true;
};

// Exposes its one value as an editable property at index 0, because the choices come from the
// current circuit. Other indexes give empty results or are ignored.
class CGlobalVariableMethodBase : public CMethodStatementBase, virtual public IEditableProperties
{
    Q_OBJECT
    Q_INTERFACES(IEditableProperties)
    Q_CLASSINFO("SectionName", "Global Variable")

public:
    // Selects which global variables the editor offers; the value itself is a name in both cases.
    enum ValueType : int
    {
        IntegerValue = 0,
        RealValue = 1
    };

    void setValueType(int valueType);
    int valueType() const;

    QString string2() override;
    QObject* containerObject() override;

    int propertyCount() override;
    QString propertyName(int index) override;
    QString propertyGroup(int index) override;
    QVariant propertyValue(int index) override;
    void setPropertyValue(int index, const QVariant& value) override;
    bool hasEditor(int index) override;
    QWidget* createEditor(int index) override;
    void setEditorValue(int index, QWidget* editor, const QVariant& value) override;
    QVariant editorValue(int index, QWidget* editor) override;
    void connectEditor(int index, QWidget* editor, QObject* receiver, const char* member) override;
    QString propertyValueString(int index) override;
    QVariant propertyValueFromString(int index, const QString& text) override;

signals:
    void propertyConfigurationChanged() override;

private:
    // Empty until set, and then the line ends right after the equals sign.
    QString m_variableName;
    qint32 m_valueType = IntegerValue;
};

#define TARVEL_METHOD_BASE_Y CBooleanMethodBase
#define TARVEL_METHOD_BASE_I CGlobalVariableMethodBase
#define TARVEL_METHOD_BASE_R CGlobalVariableMethodBase
// The generated classes carry no Q_OBJECT, so their metaObject() is that of the base, and signals
// or properties have to be declared there. The public inheritance lets CreateStatement return the
// object as ISolveBlockStatement.
#define TARVEL_DECLARE_METHOD_STATEMENT(keyword, kind, group)                                      \
    class C##keyword##MethodStatement : public TARVEL_METHOD_BASE_##kind                           \
    {                                                                                              \
    public:                                                                                        \
        static ISolveBlockStatement* CreateStatement();                                            \
        ~C##keyword##MethodStatement() override;                                                   \
        QString description() override;                                                           \
    };
TARVEL_METHOD_STATEMENTS(TARVEL_DECLARE_METHOD_STATEMENT)
#undef TARVEL_DECLARE_METHOD_STATEMENT
