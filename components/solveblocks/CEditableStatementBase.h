#pragma once
// The common part of the statements edited through a short list of editable
// properties: an element of the circuit, a parameter name (of the element, or a
// global variable), a value text and a list of value texts. Each class names its
// properties and writes its own line.
#include <IEditableProperties.h>
#include <ISolveBlockStatement.h>

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>

class ICircuitElement;

class CEditableStatementBase : public QObject, virtual public ISolveBlockStatement, virtual public IEditableProperties
{
    Q_OBJECT
    Q_INTERFACES(ISolveBlockStatement IEditableProperties)

public:
    enum PropertyKind
    {
        ElementProperty,          // the element, chosen from the circuit's elements
        ElementParameterProperty, // integer then real parameters of the element
        StartupParameterProperty, // start-up parameters of the element
        GlobalVariableProperty,   // any global variable
        RealGlobalVariableProperty,
        TextProperty,  // the value text, typed
        ValuesProperty, // the value list, typed separated by commas
        NoProperty = -1 // an index past the list
    };
    struct Property
    {
        const char* name;
        PropertyKind kind;
    };

    ~CEditableStatementBase() override;

    QObject* containerObject() override;
    QString statementName() override;
    QString toHtml() override;

    ICircuitElement* chosenElement() const;
    QString chosenParameter() const;
    QString valueText() const;
    // Never holds an empty entry.
    QStringList valueList() const;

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
    void modified() override;
    void propertyConfigurationChanged() override;

protected slots:
    void on_element_destroyed();

protected:
    // lossClearsValues: losing the element also forgets the values.
    CEditableStatementBase(const QVector<Property>& properties, const QString& group, bool lossClearsValues);
    void setValueText(const QString& text);
    // Writes the line when element (if the class has one) and parameter are set.
    bool isComplete() const;

private:
    PropertyKind kindOf(int index) const;
    void setElement(const QVariant& value);

    QVector<Property> m_properties;
    QString m_group;
    bool m_lossClearsValues;
    ICircuitElement* m_element = nullptr;
    QPointer<QObject> m_elementObject;
    QString m_parameter;
    QString m_text;
    QStringList m_values;
};
