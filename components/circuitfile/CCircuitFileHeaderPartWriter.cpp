/*
 * Writes the top of a circuit file: a title line, then lines for the global variables of the main
 * circuit and of the circuits nested in it. writePart() starts from the circuit of the file given
 * to setCircuitFile(), and writes nothing without a file or a circuit. A title, name or value that
 * does not fit its line is reported through notifyError() and still written, so the errors decide
 * whether the text can be used.
 */
#include "CCircuitFileHeaderPartWriter.h"
#include "CircuitFileText.h"

#include <ICircuit.h>
#include <ICircuitElement.h>
#include <IElementDesc.h>

#include <QTextStream>

using CircuitFileText::shown;
using CircuitFileText::tokenFault;

CCircuitFileHeaderPartWriter::CCircuitFileHeaderPartWriter(QObject* parent) : QObject(parent) {}

QObject* CCircuitFileHeaderPartWriter::containerObject() { return this; }
void CCircuitFileHeaderPartWriter::setCircuitFile(ICircuitFile* file) { m_file = file; }
int CCircuitFileHeaderPartWriter::priority() { return 0; }
QString CCircuitFileHeaderPartWriter::partName() { return QStringLiteral("Header"); }

// Each inner circuit is followed at once by its own nested ones: with B inside A and C beside A,
// the list is A, B, C. The circuit passed in is not part of it, and null gives an empty list.
QList<ICircuit*> CCircuitFileHeaderPartWriter::getAllSubCircuits(ICircuit* circuit)
{
    QList<ICircuit*> result;
    if (!circuit)
        return result;
    const int count = circuit->elementCount();
    for (int i = 0; i < count; ++i) {
        ICircuitElement* element = circuit->element(i);
        IElementDesc* desc = element ? element->elementDesc() : nullptr;
        if (!desc || desc->type() != ElementDescType::SubCircuit)
            continue;
        if (ICircuit* inner = qobject_cast<ICircuit*>(element->containerObject())) {
            result.append(inner);
            result.append(getAllSubCircuits(inner));
        }
    }
    return result;
}

void CCircuitFileHeaderPartWriter::writePart(QTextStream& out)
{
    ICircuit* main = m_file ? m_file->circuit() : nullptr;
    if (!main)
        return;
    ICircuitTitle* titled = qobject_cast<ICircuitTitle*>(main->containerObject());
    const QString title = titled ? titled->title() : QString();
    if (CircuitFileText::hasLineBreak(title))
        m_file->notifyError(QStringLiteral("The title %1 holds a line break.").arg(shown(title)));
    out << "title: " << title << '\n';

    // getAllSubCircuits() leaves out its argument, so main is put in front and its variables come
    // first.
    const QList<ICircuit*> circuits = QList<ICircuit*>{main} + getAllSubCircuits(main);
    for (ICircuit* circuit : circuits) {
        auto* strings = qobject_cast<ICircuitStringGlobalVariableSupport*>(circuit->containerObject());
        if (!strings)
            continue;
        const int count = circuit->globalVariableCount();
        for (int i = 0; i < count; ++i) {
            const QString name = circuit->globalVariableName(i);
            QString value = circuit->globalVariableValue(i).toString();
            // The integer kind is what remains when a variable is neither string nor real.
            const char* kind = "ginteger ";
            if (strings->globalVariableIsString(i)) {
                kind = "gstring ";
                // An empty string still needs a word after the equals sign: s becomes "gstring
                // s=none".
                if (value.isEmpty())
                    value = QStringLiteral("none");
            } else if (circuit->globalVariableIsReal(i)) {
                kind = "greal ";
            }
            const QString nameFault = tokenFault(name);
            if (!nameFault.isEmpty())
                m_file->notifyError(
                    QStringLiteral("The name of the global variable %1 holds %2.").arg(shown(name), nameFault));
            const QString valueFault = tokenFault(value);
            if (!valueFault.isEmpty())
                m_file->notifyError(
                    QStringLiteral("The value of the global variable %1 holds %2.").arg(shown(name), valueFault));
            out << kind << name << '=' << value << '\n';
        }
    }
}
