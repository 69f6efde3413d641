// The subcircuit file writer of the save-as-subcircuit wizard.
#include "CSubCircuit.h"
#include "CSubCircuitComponent.h"
#include "CSubCircuitEditor.h"
#include "CSubCircuitSaveDialogData.h"

#include <ElementRunRefusal.h>
#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <IEditableProperties.h>
#include <IElementDesc.h>
#include <IProject.h>
#include <IQObjectLoadSave.h>
#include <IXmlUtils.h>
#include <Zef/ObjectIterator.h>
#include <Zef/SaveFile.h>
#include <Zef/XmlWrite.h>

#include <QBuffer>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <QTreeWidgetItem>

namespace
{
// Names the dynamic property that saveElementInfo sets on an element's container object and
// elementIdOf reads back. Both must use the same name, or exposed items would be written with ID
// 0.
const char* const IndexProperty = "_ElementListIndex_";

IProject* projectObject()
{
    return ZEF_FIND_FIRST(IProject);
}

// Null for a null element, and also when the container object does not offer the interface, so
// callers test only the result.
IEditableProperties* editableProperties(ICircuitElement* element)
{
    return element ? qobject_cast<IEditableProperties*>(element->containerObject()) : nullptr;
}
} // namespace

// The name is joined in as given; isValidName states which names are fit for it. saveSubCircuit
// takes the empty result as a missing library.
QString CSubCircuitSaveDialogData::libraryFile(const QString& name)
{
    CSubCircuitComponent* component = CSubCircuitComponent::instance();
    return component ? component->subCircuitsDirectory() + QLatin1Char('/') + name + QStringLiteral(".subckt") : QString();
}

// Puts one refusal on each line below the heading, so two refused elements give a text of three
// lines when each refusal is a single line.
QString CSubCircuitSaveDialogData::unusableReason(ICircuit* circuit)
{
    const QStringList refusals = circuitRunRefusals(circuit);
    if (refusals.isEmpty())
        return QString();
    return QObject::tr("The circuit cannot be saved as a sub-circuit while elements of it cannot be run:\n%1")
        .arg(refusals.join(QLatin1Char('\n')));
}

// Runs its checks from the circuit itself out to the disk and stops at the first that fails. The
// why string is assigned only on failure; after a success it still holds what the caller had in
// it.
bool CSubCircuitSaveDialogData::saveSubCircuit(const QString& name, QString* why)
{
    QString unused;
    // Bound to the caller's string or to the throwaway one, so the branches below can assign a
    // reason without testing why for null.
    QString& reason = why ? *why : unused;
    const QString path = libraryFile(name);
    if (!circuit || path.isEmpty()) {
        reason = QStringLiteral("there is no circuit or no sub-circuit library");
        return false;
    }
    const QString unusable = unusableReason(circuit);
    if (!unusable.isEmpty()) {
        reason = unusable;
        return false;
    }
    // Resolving global variables changes the live circuit: nothing is begun that
    // cannot be finished.
    if (!ZEF_FIND_FIRST(IQObjectLoadSave) || !ZEF_FIND_FIRST(IXmlUtils) || !projectObject()) {
        reason = QStringLiteral("the project services are missing");
        return false;
    }
    // The library writes only its own files: never through a link of that name.
    if (Zef::isSymbolicLink(path)) {
        reason = QStringLiteral("%1 is a symbolic link").arg(path);
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    {
        // Creating a uniquely named file in the target folder shows that the folder can be written
        // before buildText alters the circuit. The inner block ends the probe's life at once, and
        // its destructor removes the file from the library folder.
        QTemporaryFile probe(folder + QStringLiteral("/.save-XXXXXX"));
        if (!probe.open()) {
            reason = QStringLiteral("the folder %1 cannot be written: %2").arg(folder, probe.errorString());
            return false;
        }
    }
    QByteArray text;
    // This is the first step that alters the circuit, through saveElementInfo, which is why it
    // comes after all the checks above.
    if (!buildText(&text)) {
        reason = QStringLiteral("the circuit could not be described");
        return false;
    }
    // Never written through a link: the library writes only its own files.
    const QString error = Zef::saveFile(path, text, Zef::LinkPolicy::Refuse);
    // An empty error text means that the file was saved.
    if (!error.isEmpty())
        reason = QStringLiteral("%1 could not be written: %2").arg(path, error);
    return error.isEmpty();
}

// Builds the text in a local buffer and hands it over only at the end, so a false return leaves
// the caller's array as it was, and elements left open by an early return do not matter. Under the
// root come CircuitInfo, SubCircuitInfo, Pixmap and Dimensions, in that order.
bool CSubCircuitSaveDialogData::buildText(QByteArray* out)
{
    // The writer would put a line break before a document type of its own.
    QByteArray bytes("<!DOCTYPE SubCircuit>");
    Zef::XmlWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartElement(QStringLiteral("SubCircuit"));
    xml.writeStartElement(QStringLiteral("CircuitInfo"));
    // Order matters: the element pass numbers the elements that the node pass names
    // and resolves the values that the embedded project then holds.
    if (!saveElementInfo(xml) || !saveNodeInfo(xml) || !saveCircuitEditorInfo(xml))
        return false;
    xml.writeEndElement();

    // The designer's part: its ports go into "SubCircuitInfo", its picture and size
    // after it.
    QDomDocument designer;
    QDomElement root = designer.createElement(QStringLiteral("SubCircuit"));
    designer.appendChild(root);
    QDomElement ports = designer.createElement(QStringLiteral("SubCircuitInfo"));
    // The ports element has to hang under the root before the designer is called, because the
    // picture and the size are then looked for among the root's children.
    root.appendChild(ports);
    ui.subCircuitView->saveSubCircuitInfo(designer, ports);
    const QDomElement pixmap = root.firstChildElement(QStringLiteral("Pixmap"));
    const QDomElement dimensions = root.firstChildElement(QStringLiteral("Dimensions"));
    // Without a picture or a size the whole save is given up; nothing of the half-written text
    // reaches the caller.
    if (pixmap.isNull() || dimensions.isNull())
        return false;
    xml.writeStartElement(QStringLiteral("SubCircuitInfo"));
    // Only the children are copied. The writer has opened its own SubCircuitInfo, so that the
    // output variables and parameters below land in the same element as the ports.
    for (QDomNode c = ports.firstChild(); !c.isNull(); c = c.nextSibling())
        Zef::writeDomNode(xml, c);
    // Both calls take their element IDs from the property set during the element pass, so they
    // cannot move ahead of saveElementInfo.
    saveExposedOutputVariables(xml);
    saveExposedParameters(xml);
    xml.writeEndElement();
    Zef::writeDomNode(xml, pixmap);
    Zef::writeDomNode(xml, dimensions);
    xml.writeEndDocument();
    // The two writers of exposed items return nothing, so an error met while writing them is
    // noticed here.
    if (xml.hasError())
        return false;
    *out = bytes;
    return true;
}

// Writes each element with its index in the circuit as its ID and records that number in two
// places for the later passes. Null entries are skipped without renumbering: with a null at index
// 1 of three, the IDs are 0 and 2. On the way, parameters that name a global variable are given
// its value in the live circuit.
bool CSubCircuitSaveDialogData::saveElementInfo(Zef::XmlWriter& xml)
{
    auto* saver = ZEF_FIND_FIRST(IQObjectLoadSave);
    if (!saver || !circuit)
        return false;
    QSet<QString> globals;
    for (int i = 0; i < circuit->globalVariableCount(); ++i)
        globals.insert(circuit->globalVariableName(i));

    const QString elementTag = QStringLiteral("Element");
    const QString typeAttribute = QStringLiteral("ElementType");
    const QString idAttribute = QStringLiteral("ID");
    const QString modelAttribute = QStringLiteral("ModelName");
    const QString realParameters = QStringLiteral("rparams");
    // Drops the numbers of an earlier save, whose element objects may be gone or stand at another
    // index by now.
    elementIds.clear();
    xml.writeStartElement(QStringLiteral("Elements"));
    for (int i = 0; i < circuit->elementCount(); ++i) {
        ICircuitElement* element = circuit->element(i);
        if (!element)
            continue;
        // Only a value that is exactly a variable's name is replaced: with a global RL of 50, "RL"
        // becomes 50 while "2*RL" stays. This has to precede writeProperties below, or the element
        // record would still hold the variable's name.
        if (IEditableProperties* props = editableProperties(element); props && !globals.isEmpty()) {
            for (int p = 0; p < props->propertyCount(); ++p) {
                if (props->propertyGroup(p) != realParameters)
                    continue;
                const QString value = props->propertyValue(p).toString();
                if (globals.contains(value))
                    props->setPropertyValue(p, circuit->globalVariableValue(value));
            }
        }
        QObject* object = element->containerObject();
        object->setProperty(IndexProperty, i);
        // The hash serves saveNodeInfo, which starts from element objects; the property set above
        // serves elementIdOf, which starts from tree items.
        elementIds.insert(object, i);
        IElementDesc* desc = element->elementDesc();
        xml.writeStartElement(elementTag);
        xml.writeAttribute(typeAttribute, desc ? desc->completeName() : QString());
        xml.writeAttribute(idAttribute, QString::number(i));
        xml.writeAttribute(modelAttribute, element->assignedModelName());
        if (!saver->writeProperties(object, xml))
            return false;
        xml.writeEndElement();
    }
    xml.writeEndElement();
    return !xml.hasError();
}

// Describes each node by the terminals joined at it, a terminal being given by its own name and
// its element's ID: terminal "p" of element 3 is written with ElementNodeName "p" and ElementID 3.
// The IDs come from elementIds, so the element pass must have run on the same circuit. Null nodes
// and terminals are left out, and a null circuit gives an empty Nodes element.
bool CSubCircuitSaveDialogData::saveNodeInfo(Zef::XmlWriter& xml)
{
    const QString nodeTag = QStringLiteral("Node");
    const QString nameAttribute = QStringLiteral("Name");
    const QString terminalTag = QStringLiteral("ElementNode");
    const QString terminalAttribute = QStringLiteral("ElementNodeName");
    const QString idAttribute = QStringLiteral("ElementID");
    xml.writeStartElement(QStringLiteral("Nodes"));
    for (int i = 0; circuit && i < circuit->nodeCount(); ++i) {
        ICircuitNode* node = circuit->node(i);
        if (!node)
            continue;
        xml.writeStartElement(nodeTag);
        xml.writeAttribute(nameAttribute, node->nodeName());
        for (int j = 0; j < node->elementNodeCount(); ++j) {
            ICircuitElementNode* terminal = node->elementNode(j);
            if (!terminal)
                continue;
            ICircuitElement* owner = terminal->parentElement();
            xml.writeEmptyElement(terminalTag);
            xml.writeAttribute(terminalAttribute, terminal->nodeName());
            xml.writeAttribute(idAttribute, QString::number(owner ? elementIds.value(owner->containerObject()) : 0));
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    return !xml.hasError();
}

bool CSubCircuitSaveDialogData::saveCircuitEditorInfo(Zef::XmlWriter& xml)
{
    IProject* project = projectObject();
    auto* utils = ZEF_FIND_FIRST(IXmlUtils);
    if (!project || !utils)
        return false;
    // The project as its file would hold it, kept in memory.
    const QByteArray text = project->projectText();
    // An empty project text counts as a failure, so no subcircuit file is written with an empty
    // project in it.
    if (text.isEmpty())
        return false;
    // storeBinaryData works on a document model, while the file is streamed. The scratch document
    // only lends its element for the conversion and is dropped afterwards.
    QDomDocument scratch;
    QDomElement e = scratch.createElement(QStringLiteral("TarvelProjectFile"));
    // Level -1 is zlib's default compression. qCompress puts the uncompressed length before the
    // data, so the bytes are meant for qUncompress and are not a plain zlib stream.
    if (!utils->storeBinaryData(scratch, e, qCompress(text, -1)))
        return false;
    Zef::writeDomNode(xml, e);
    return !xml.hasError();
}

// Writes the checked items in the order of outvarItems. An item proposed as "v1" and renamed
// "Vout" gets Name "Vout" and OriginalName "v1", while OutVarName holds the key whatever the user
// typed.
void CSubCircuitSaveDialogData::saveExposedOutputVariables(Zef::XmlWriter& xml)
{
    xml.writeStartElement(QStringLiteral("OutputVariables"));
    for (QTreeWidgetItem* item : qAsConst(outvarItems)) {
        if (item->checkState(0) != Qt::Checked)
            continue;
        xml.writeEmptyElement(QStringLiteral("OutputVariable"));
        xml.writeAttribute(QStringLiteral("ElementID"), QString::number(elementIdOf(item)));
        xml.writeAttribute(QStringLiteral("Name"), item->text(0));
        xml.writeAttribute(QStringLiteral("OriginalName"), item->data(0, ProposedNameRole).toString());
        xml.writeAttribute(QStringLiteral("OutVarType"), item->data(0, OutVarTypeRole).toString());
        xml.writeAttribute(QStringLiteral("OutVarName"), item->data(0, KeyRole).toString());
    }
    xml.writeEndElement();
}

// Writes the checked parameters together with the value each has in its element now. As the
// element pass has already run, a parameter that named a global variable is written with the
// variable's value.
void CSubCircuitSaveDialogData::saveExposedParameters(Zef::XmlWriter& xml)
{
    xml.writeStartElement(QStringLiteral("Parameters"));
    for (QTreeWidgetItem* item : qAsConst(paramItems)) {
        if (item->checkState(0) != Qt::Checked)
            continue;
        const QString type = item->parent() ? item->parent()->text(0) : QString();
        const QVariant group = item->data(0, GroupRole);
        QString value;
        const QString key = item->toolTip(0);
        ICircuitElement* element = rootItem(item)->data(0, Qt::UserRole).value<ICircuitElement*>();
        if (IEditableProperties* props = editableProperties(element)) {
            // The group has to match as well as the name, so that a property of the same name in
            // another group is not taken. The first match wins; without one the value is written
            // empty.
            for (int i = 0; i < props->propertyCount(); ++i)
                if (props->propertyGroup(i) == type && props->propertyName(i) == key) {
                    value = props->propertyValueString(i);
                    break;
                }
        }
        xml.writeEmptyElement(QStringLiteral("Parameter"));
        xml.writeAttribute(QStringLiteral("ElementID"), QString::number(elementIdOf(item)));
        xml.writeAttribute(QStringLiteral("ParameterType"), type);
        xml.writeAttribute(QStringLiteral("Name"), item->text(0));
        xml.writeAttribute(QStringLiteral("OriginalName"), item->data(0, ProposedNameRole).toString());
        xml.writeAttribute(QStringLiteral("ElementParameter"), item->data(0, KeyRole).toString());
        // An invalid variant would convert to 0, which reads like a group number, so a parameter
        // without a group gets an empty attribute instead.
        xml.writeAttribute(QStringLiteral("Group"), group.isValid() ? QString::number(group.toInt()) : QString());
        xml.writeAttribute(QStringLiteral("ParameterValue"), value);
    }
    xml.writeEndElement();
}

QTreeWidgetItem* CSubCircuitSaveDialogData::rootItem(QTreeWidgetItem* item)
{
    while (item && item->parent())
        item = item->parent();
    return item;
}

// Gives 0 when the top-level item has no element, and also when the element was never numbered,
// since a missing property converts to 0. The result is therefore meaningful only after
// saveElementInfo.
int CSubCircuitSaveDialogData::elementIdOf(QTreeWidgetItem* item)
{
    QTreeWidgetItem* top = rootItem(item);
    ICircuitElement* element = top ? top->data(0, Qt::UserRole).value<ICircuitElement*>() : nullptr;
    return element ? element->containerObject()->property(IndexProperty).toInt() : 0;
}

// Compares an element's own type before descending into it, so a subcircuit type is found as well
// as what lies inside it. If the circuit holds A and A holds B, both names are found. The
// circuit's own type is not compared, and a null circuit gives false.
bool CSubCircuitSaveDialogData::holdsType(ICircuit* circuit, const QString& completeName)
{
    for (int i = 0; circuit && i < circuit->elementCount(); ++i) {
        ICircuitElement* element = circuit->element(i);
        if (!element)
            continue;
        IElementDesc* desc = element->elementDesc();
        if (desc && desc->completeName() == completeName)
            return true;
        if (CSubCircuit* inner = CSubCircuit::fromElement(element); inner && holdsType(inner, completeName))
            return true;
    }
    return false;
}
