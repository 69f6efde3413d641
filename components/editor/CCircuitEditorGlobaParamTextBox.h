#pragma once
// A text box showing one global parameter as name " = " value; it follows the
// circuit's value changes and renames of that parameter and fits itself to its text.
#include "CCircuitEditorTextBox.h"

class CCircuitEditorGlobaParamTextBox : public CCircuitEditorTextBox
{
    Q_OBJECT

public:
    explicit CCircuitEditorGlobaParamTextBox(CCircuitEditor* editor);
    ~CCircuitEditorGlobaParamTextBox() override;

    void setGlobalParameterName(const QString& name);
    QString globalParameterName() const;
    // The base text, then the rectangle fitted to it.
    void setText(const QString& text);

public slots:
    void onGlobalParamValueChanged(QString name, QString value);
    void onGlobalParamNameChanged(QString oldName, QString newName);

protected:
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    void fitToText(double margin);

    QString m_name;
};
