/*
 * Has the canvas save itself into a scratch document, rewrites the records there in one pass and
 * joins them into one text that can be compared; the circuit itself is not changed. The pass
 * relies on the saved order: element records must come in the order of the circuit's own list, and
 * ahead of the nodes and text boxes, which look up captions gathered from them. Two elements with
 * the same caption cannot be told apart in the result.
 */
#pragma once
// The circuit part a canvas would save, in a form that two equal circuits share: record
// IDs replaced by element captions, the made-up names of free terminals left out,
// elements, nodes and the terminals of each node in sorted order; then the output
// variables in their order.
#include "EditorFixture.h"

#include <ICircuitOutputVariable.h>

#include <QDomDocument>

namespace CircuitState
{
inline QString text(const QDomElement& e)
{
    QString s;
    QTextStream out(&s);
    e.save(out, -1);
    return s;
}

inline QString of(EditorFixture::Bench& b)
{
    ICircuit* c = b.circuit();
    QDomDocument doc;
    QDomElement part = doc.createElement(QStringLiteral("TarvelCircuit"));
    doc.appendChild(part);
    b.canvas->saveProjectPart(doc, part);
    QHash<QString, QString> captionOf; // record ID -> caption
    QStringList captions;
    QStringList elements, nodes, rest;
    int index = 0;
    for (QDomElement e = part.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("CircuitElement")) {
            // Element record n is taken for the circuit's element n, so the index moves on for
            // these records only.
            ICircuitElement* element = c->element(index++);
            const QString caption = element->elementCaption();
            for (QDomElement p = e.firstChildElement(QStringLiteral("Property")); !p.isNull();
                 p = p.nextSiblingElement(QStringLiteral("Property")))
                if (p.attribute(QStringLiteral("Group")) == QLatin1String("Nodes") &&
                    !b.nodeOf(element->elementNode(p.attribute(QStringLiteral("Name")))))
                    p.setAttribute(QStringLiteral("Value"), QStringLiteral("(free)"));
            captionOf.insert(e.attribute(QStringLiteral("ID")), caption);
            captions << caption;
            e.removeAttribute(QStringLiteral("ID"));
            elements << text(e);
        } else if (e.tagName() == QLatin1String("CircuitNode")) {
            QStringList ends;
            // The first child is fetched anew each time, since removing it cuts its link to the
            // next. Ends saved as C2.p, C1.n come out as C1.n C2.p.
            while (!e.firstChildElement(QStringLiteral("ElementNode")).isNull()) {
                QDomElement en = e.firstChildElement(QStringLiteral("ElementNode"));
                ends << captionOf.value(en.attribute(QStringLiteral("ElementID"))) + "." +
                            en.attribute(QStringLiteral("Name"));
                e.removeChild(en);
            }
            ends.sort();
            nodes << text(e) + " @ " + ends.join(QLatin1Char(' '));
        } else if (e.tagName() == QLatin1String("EPTextBox")) {
            // A position in the saved order becomes a caption: with R1 and C1 saved, 1 gives C1. A
            // position outside the list gives an empty text, and one that is no number counts as
            // 0.
            const int at = e.attribute(QStringLiteral("ElementIndex")).toInt();
            e.setAttribute(QStringLiteral("ElementIndex"), captions.value(at));
            rest << text(e);
        } else {
            rest << text(e);
        }
    }
    elements.sort();
    nodes.sort();
    rest.sort();
    QStringList variables;
    for (int i = 0; i < c->outputVariableCount(); ++i) {
        ICircuitOutputVariable* v = c->outputVariable(i);
        const QString owner = v->circuitElement() ? v->circuitElement()->elementCaption()
                              : v->circuitNode()  ? v->circuitNode()->nodeName()
                                                  : QString();
        // The four names fill %2 to %5 in one call, leaving %6 for the flag, written as 0 or 1.
        variables << QStringLiteral("%1 %2 %3 %4 %5 %6")
                         .arg(v->outputVariableType())
                         .arg(owner,
                              v->circuitElementNode() ? v->circuitElementNode()->nodeName() : QString(),
                              v->elementOutputVariableName(), v->outputVariableName())
                         .arg(v->isACType());
    }
    return QStringList{elements.join('\n'), nodes.join('\n'), rest.join('\n'), variables.join('\n')}.join("\n--\n");
}
} // namespace CircuitState
