/*
 * Keeps a circuit element as XML text so that undo and redo can take it out and build it again.
 * The constructor writes the text once; recreateElement makes a new element from it, and
 * removeElement takes the element out without refreshing the text. A non-null m_element means that
 * the element is in the circuit, and both directions check it first. A rebuilt element is a new
 * object, so its address is announced to the commands that refer to the old one.
 */
#include "CCircuitEditorCmds.h"
#include "CCircuitEditorKept.h"
#include "CCircuitEditorRecordProperties.h"

#include <CircuitRecordReader.h>

#include "CCircuitEditor.h"
#include "CCircuitEditorClipboard.h"
#include "CCircuitEditorElementItem.h"

#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitSolver.h>
#include <IElementDesc.h>
#include <IQObjectLoadSave.h>

#include <QDomDocument>
#include <QLocale>
#include <Zef/XmlWrite.h>

using namespace CCircuitEditorCmds;

// ---------------------------------------------------------------- create and delete

CElementSnapshotCmd::CElementSnapshotCmd(ICircuitElement* element, bool inCircuit, const QDomElement& record)
{
    if (!element)
        return;
    // A delete command starts with null here, so its first effective call is recreateElement, not
    // removeElement.
    m_element = inCircuit ? element : nullptr;
    m_elementObject = m_liveObject = element->containerObject();
    // Becomes entry 0, the index recreateElement later passes to notifyReferenceChange.
    m_referencedObjects << m_elementObject;
    if (IElementDesc* desc = element->elementDesc())
        m_descName = desc->completeName();
    // The snapshot then stays empty, and an element rebuilt from it gets no saved properties and
    // lands at (0, 0).
    if (!QObjectLoadSave)
        return;
    // Written as text straight away: no document is built for a record that is
    // read only if the element comes back.
    Zef::XmlWriter xml(&m_snapshot);
    xml.writeStartElement(QStringLiteral("NodeInfo"));
    CCircuitEditorElementItem* item = CircuitEditor ? CircuitEditor->elementItem(element) : nullptr;
    if (item) {
        // The shortest form that reads back as the same number; the default six digits would turn
        // 1234.5678 into 1234.57.
        xml.writeAttribute(QStringLiteral("X"), QString::number(item->pos().x(), 'g', QLocale::FloatingPointShortest));
        xml.writeAttribute(QStringLiteral("Y"), QString::number(item->pos().y(), 'g', QLocale::FloatingPointShortest));
    }
    if (!ElementRecordProperties::write(xml, element, record))
        QObjectLoadSave->writeProperties(m_elementObject, xml);
    if (item)
        CCircuitEditorClipboard::writePropertyBoxes(xml, item);
    xml.writeEndElement();
}

void CElementSnapshotCmd::removeElement()
{
    if (!m_element || !Circuit || !m_liveObject || m_element->parentCircuit() != Circuit)
        return;
    if (CircuitSolver)
        CircuitSolver->disconnectElement(m_element);
    // The caption is read before the removal, while the element is sure to exist.
    forgetInOthers(m_element->elementCaption());
    Circuit->removeElement(m_element);
    m_element = nullptr;
}

void CElementSnapshotCmd::forgetInOthers(const QString& caption)
{
    // Only the first call collects. A second would overwrite m_forgotten with a list lacking the
    // connections already dropped.
    if (m_forgetting || !Circuit)
        return;
    m_forgotten = KeptConnections::forgetOthers(Circuit, caption);
    m_forgetting = true;
}

void CElementSnapshotCmd::recreateElement()
{
    if (m_element || !CircuitElementFactory)
        return;
    QDomDocument doc;
    doc.setContent(m_snapshot);
    const QDomElement root = doc.documentElement();
    // A stand-in when its file cannot be used now.
    ICircuitElement* e = CircuitRecordReader::createElement(m_descName, root, CircuitElementFactory);
    if (!e)
        return;
    if (QObjectLoadSave && !root.isNull())
        QObjectLoadSave->loadProperties(e->containerObject(), doc, root);
    if (Circuit)
        Circuit->addElement(e);
    // The position can be restored only after addElement, since the canvas is asked for the item
    // of an element now in the circuit.
    if (CircuitEditor)
        if (CCircuitEditorElementItem* item = CircuitEditor->elementItem(e)) {
            item->setPos(root.attribute(QStringLiteral("X")).toDouble(), root.attribute(QStringLiteral("Y")).toDouble());
            CCircuitEditorClipboard::readPropertyBoxes(item, root);
        }
    // Done once the element is back, then cleared so that the next removal collects afresh.
    if (m_forgetting)
        KeptConnections::restoreOthers(Circuit, m_forgotten);
    m_forgetting = false;
    m_forgotten.clear();
    QObject* o = e->containerObject();
    notifyReferenceChange(0, o);
    m_element = e;
    m_elementObject = m_liveObject = o;
}

void CElementSnapshotCmd::referenceDestroyed(int, QObject*)
{
    // m_elementObject keeps the old address, so it must not be followed while m_liveObject is
    // null.
    m_element = nullptr;
    m_liveObject = nullptr;
}

void CElementSnapshotCmd::referenceChanged(int, QObject*, QObject* newObject)
{
    ICircuitElement* e = qobject_cast<ICircuitElement*>(newObject);
    m_elementObject = m_liveObject = newObject;
    // The element is in the circuit again: this command's removal applies to it.
    m_element = e && Circuit && e->parentCircuit() == Circuit ? e : nullptr;
}

CElementCreateCmd::CElementCreateCmd(ICircuitElement* element, const QDomElement& record)
    : CElementSnapshotCmd(element, true, record)
{
}

// Made as the element is removed: the others' kept connections forget it now.
CElementDeleteCmd::CElementDeleteCmd(ICircuitElement* element) : CElementSnapshotCmd(element, false)
{
    if (element)
        forgetInOthers(element->elementCaption());
}
