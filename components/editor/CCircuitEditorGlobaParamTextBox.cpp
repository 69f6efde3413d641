/*
 * Shows one global variable of the circuit as text on the canvas and keeps it current. The
 * constructor subscribes to the circuit's container object, and the two slots ignore signals for
 * names other than the stored one. Each text change goes through setText, which resizes the box to
 * fit.
 */
#include "CCircuitEditorGlobaParamTextBox.h"

#include "CCircuitEditor.h"

#include <ICircuit.h>

#include <QFontMetrics>

CCircuitEditorGlobaParamTextBox::CCircuitEditorGlobaParamTextBox(CCircuitEditor* editor)
    : CCircuitEditorTextBox(editor)
{
    // The signals are connected only here, so a box built without an editor or a circuit does not
    // follow later changes.
    ICircuit* c = editor ? editor->circuit() : nullptr;
    QObject* o = c ? c->containerObject() : nullptr;
    if (o && qobject_cast<ICircuitGlobalVariableModifiedSignalSupport*>(o)) {
        connect(o, SIGNAL(globalVariableValueModified(QString,QString)), this,
                SLOT(onGlobalParamValueChanged(QString,QString)));
        connect(o, SIGNAL(globalVariableNameModified(QString,QString)), this,
                SLOT(onGlobalParamNameChanged(QString,QString)));
    }
}

CCircuitEditorGlobaParamTextBox::~CCircuitEditorGlobaParamTextBox()
{
    if (CCircuitEditor* c = qobject_cast<CCircuitEditor*>(parent()))
        c->removeGlobalParamTextBox(this);
}

void CCircuitEditorGlobaParamTextBox::setGlobalParameterName(const QString& name)
{
    // Only the name is stored; the shown text stays as it is until the next setText.
    if (name != m_name)
        m_name = name;
}

QString CCircuitEditorGlobaParamTextBox::globalParameterName() const
{
    return m_name;
}

void CCircuitEditorGlobaParamTextBox::setText(const QString& text)
{
    CCircuitEditorTextBox::setText(text);
    fitToText(15);
}

void CCircuitEditorGlobaParamTextBox::fitToText(double margin)
{
    // Text 60 wide with margin 15 gives a box 75 wide; the height gets no margin.
    const QRect r = QFontMetrics(font()).boundingRect(text());
    setRect(QRectF(pos(), QSizeF(r.width() + margin, r.height())));
}

void CCircuitEditorGlobaParamTextBox::onGlobalParamValueChanged(QString name, QString value)
{
    if (name == m_name)
        setText(name + QStringLiteral(" = ") + value);
}

void CCircuitEditorGlobaParamTextBox::onGlobalParamNameChanged(QString oldName, QString newName)
{
    if (oldName != m_name)
        return;
    m_name = newName;
    // The text is rebuilt from the circuit; a search and replace could hit the value.
    ICircuit* c = circuitEditor() ? circuitEditor()->circuit() : nullptr;
    // The value is looked up under the new name, so the circuit must already use that name when
    // the signal arrives.
    const QString value = c ? c->globalVariableValue(newName).toString() : QString();
    setText(newName + QStringLiteral(" = ") + value);
}

void CCircuitEditorGlobaParamTextBox::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    fitToText(10);
    CCircuitEditorTextBox::hoverLeaveEvent(event);
}
