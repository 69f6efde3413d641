#pragma once
// Helpers every statement class shares.
#include <QString>

class ICircuit;
class ISolveBlockStatement;
class QObject;

namespace StatementSupport
{
// The registered name the factory stored on the statement; empty when unset.
QString statementName(const QObject* statement);
// The written text, HTML-escaped, in a pre element; the description centred in
// italics when the statement writes nothing.
QString preview(ISolveBlockStatement* statement);
// The component's current circuit, or null.
ICircuit* currentCircuit();
} // namespace StatementSupport
