#include "StatementSupport.h"

#include "CSolveBlockEditorComponent.h"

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
} // namespace StatementSupport
