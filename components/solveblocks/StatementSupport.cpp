/*
 * Turns statement data into solver text and preview markup, and looks up circuit elements by name.
 * Value lists come in through storedValues() or typedValues(), depending on whether they were
 * saved or typed, and sweepTail() makes the range or table part of a line from such a list. No
 * state is kept here between calls: the circuit is asked from the editor component each time, so a
 * lookup follows whichever circuit it returns at that moment.
 */
#include "StatementSupport.h"

#include "CSolveBlockEditorComponent.h"

#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ISolveBlockStatement.h>

#include <QTextStream>

namespace StatementSupport
{
QString statementName(const QObject* statement)
{
    return statement ? statement->property("_StatementName_").toString() : QString();
}

QString preview(ISolveBlockStatement* statement)
{
    QString text;
    {
        QTextStream out(&text);
        statement->write(out);
    }
    // Both branches escape the text before markup goes around it, so a < in a value shows as
    // typed. A statement that writes nothing shows its description in italics instead.
    if (text.isEmpty())
        text = QStringLiteral("<center><i>%1</i></center>").arg(statement->description().toHtmlEscaped());
    else
        text = text.toHtmlEscaped();
    return QStringLiteral("<pre>%1</pre>").arg(text);
}

ICircuit* currentCircuit()
{
    CSolveBlockEditorComponent* component = CSolveBlockEditorComponent::instance();
    return component ? component->circuit() : nullptr;
}
ICircuitElement* findElement(const QString& name)
{
    ICircuit* circuit = currentCircuit();
    const int count = circuit ? circuit->elementCount() : 0;
    for (int i = 0; i < count; ++i)
        if (ICircuitElement* e = circuit->element(i))
            if (e->elementName() == name)
                return e;
    return nullptr;
}

void registerElementType()
{
    if (!QMetaType::isRegistered(QMetaType::type("ICircuitElement*")))
        qRegisterMetaType<ICircuitElement*>("ICircuitElement*");
}

QStringList storedValues(const QVariant& value)
{
    QStringList parts;
    if (value.userType() == QMetaType::QString)
        parts = value.toString().split(QLatin1Char(','));
    else
        for (const QVariant& item : value.toList())
            parts << item.toString();
    QStringList result;
    for (const QString& part : qAsConst(parts)) {
        const QString simple = part.simplified();
        if (!simple.isEmpty())
            result << simple;
    }
    return result;
}

// Unlike in storedValues(), empty entries stay: "1,,3" gives three values here and two there, and
// empty text gives one empty value.
QStringList typedValues(const QString& text)
{
    QStringList parts = text.split(QLatin1Char(','));
    for (QString& part : parts)
        part = part.simplified();
    return parts;
}

QVariantList toVariantList(const QStringList& values)
{
    QVariantList list;
    for (const QString& v : values)
        list << QVariant(v);
    return list;
}

QString sweepTail(int form, const QStringList& values, const QString& step)
{
    const QString type = form == Linear ? QStringLiteral("linear") : QStringLiteral("log");
    // Only the first and last values count: 1, 5, 9 with "n_points=10" gives " from 1 to 9
    // type=linear n_points=10". The four-argument arg() fills all places in one pass, so a "%2"
    // inside a value is not replaced in turn.
    if ((form == Linear || form == Log) && values.size() >= 2)
        return QStringLiteral(" from %1 to %2 type=%3 %4").arg(values.first().simplified(), values.last().simplified(), type, step);
    // One entry holding several words ("0 9" for "0, 9") goes to the solver as typed,
    // which refuses it, rather than as a sweep without values.
    if ((form == Linear || form == Log) && values.size() == 1 && values.first().simplified().contains(QLatin1Char(' ')))
        return QStringLiteral(" from %1 type=%2 %3").arg(values.first().simplified(), type, step);
    // One value is a range of one point, so the solver runs at it rather than at the
    // element's own value.
    if ((form == Linear || form == Log) && values.size() == 1 && !values.first().simplified().isEmpty()) {
        // A single value 5 with "n_points=10" becomes " from 5 to 5 type=linear n_points=1"; a
        // division step is kept as it is.
        const QString one = step.startsWith(QLatin1String("n_points=")) ? QStringLiteral("n_points=1") : step;
        return QStringLiteral(" from %1 to %1 type=%2 %3").arg(values.first().simplified(), type, one);
    }
    if (form == Table && !values.isEmpty()) {
        QStringList simple;
        for (const QString& v : values)
            simple << v.simplified();
        return QStringLiteral(" type=table ") + simple.join(QLatin1Char(' '));
    }
    return QString();
}
} // namespace StatementSupport
