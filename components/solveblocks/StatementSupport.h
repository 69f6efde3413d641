#pragma once
// Helpers every statement class shares.
#include <QString>
#include <QStringList>
#include <QVariant>

class ICircuit;
class ICircuitElement;
class ISolveBlockStatement;
class QObject;

namespace StatementSupport
{
// A new statement of the class, as its CreateStatement returns it.
template <class T> ISolveBlockStatement* created()
{
    auto* s = new T;
    return qobject_cast<ISolveBlockStatement*>(s);
}

// The registered name the factory stored on the statement; empty when unset.
QString statementName(const QObject* statement);
// The written text, HTML-escaped, in a pre element; the description centred in
// italics when the statement writes nothing.
QString preview(ISolveBlockStatement* statement);
// The component's current circuit, or null.
ICircuit* currentCircuit();
// The first element of the current circuit bearing the name exactly; null when none.
ICircuitElement* findElement(const QString& name);
// Registers "ICircuitElement*" with the meta-type system unless it is already.
void registerElementType();

// A value list as stored: a text is split at every ",", a list taken item by item;
// each part simplified, empty parts dropped.
QStringList storedValues(const QVariant& value);
// A typed value list: split at every ",", each part simplified, empty parts kept.
QStringList typedValues(const QString& text);
QVariantList toVariantList(const QStringList& values);

enum VaryForm
{
    Linear = 0,
    Log = 1,
    Table = 2
};
// What follows the head of a sweep line, without the line end: the range (first and
// last value) with the step ("n_points=10", "div=0.1"), or the table; empty when the
// values do not suffice for the form.
QString sweepTail(int form, const QStringList& values, const QString& step);
} // namespace StatementSupport
