// The subcircuit file writer of the save-as-subcircuit wizard.
#include "CSubCircuit.h"
#include "CSubCircuitComponent.h"
#include "CSubCircuitEditor.h"
#include "CSubCircuitSaveDialogData.h"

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

#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <QTreeWidgetItem>

namespace
{
const char* const IndexProperty = "_ElementListIndex_";

IProject* projectObject()
{
    return ZEF_FIND_FIRST(IProject);
}

IEditableProperties* editableProperties(ICircuitElement* element)
{
    return element ? qobject_cast<IEditableProperties*>(element->containerObject()) : nullptr;
}

QDomElement appendElement(QDomDocument& doc, QDomElement& parent, const QString& tag)
{
    QDomElement e = doc.createElement(tag);
    parent.appendChild(e);
    return e;
}
} // namespace

QString CSubCircuitSaveDialogData::libraryFile(const QString& name)
{
    CSubCircuitComponent* component = CSubCircuitComponent::instance();
    return component ? component->subCircuitsDirectory() + QLatin1Char('/') + name + QStringLiteral(".subckt") : QString();
}

bool CSubCircuitSaveDialogData::saveSubCircuit(const QString& name)
{
    const QString path = libraryFile(name);
    if (!circuit || path.isEmpty())
        return false;
    // Resolving global variables changes the live circuit: nothing is begun that
    // cannot be finished.
    if (!ZEF_FIND_FIRST(IQObjectLoadSave) || !ZEF_FIND_FIRST(IXmlUtils) || !projectObject())
        return false;
    {
        QTemporaryFile probe(QFileInfo(path).absolutePath() + QStringLiteral("/.save-XXXXXX"));
        if (!probe.open())
            return false;
    }
    QDomDocument doc;
    if (!buildDocument(&doc))
        return false;
    return Zef::saveFile(path, doc.toByteArray(1)).isEmpty();
}

bool CSubCircuitSaveDialogData::buildDocument(QDomDocument* out)
{
    QDomDocument doc(QDomImplementation().createDocumentType(QStringLiteral("SubCircuit"), QString(), QString()));
    QDomElement root = doc.createElement(QStringLiteral("SubCircuit"));
    doc.appendChild(root);
    QDomElement circuitInfo = appendElement(doc, root, QStringLiteral("CircuitInfo"));
    // Order matters: the element pass numbers the elements that the node pass names
    // and resolves the values that the embedded project then holds.
    if (!saveElementInfo(doc, circuitInfo) || !saveNodeInfo(doc, circuitInfo) || !saveCircuitEditorInfo(doc, circuitInfo))
        return false;
    QDomElement subCircuitInfo = appendElement(doc, root, QStringLiteral("SubCircuitInfo"));
    ui.subCircuitView->saveSubCircuitInfo(doc, subCircuitInfo);
    saveExposedOutputVariables(doc, subCircuitInfo);
    saveExposedParameters(doc, subCircuitInfo);
    if (root.firstChildElement(QStringLiteral("Pixmap")).isNull()
        || root.firstChildElement(QStringLiteral("Dimensions")).isNull())
        return false;
    *out = doc;
    return true;
}

bool CSubCircuitSaveDialogData::saveElementInfo(QDomDocument doc, QDomElement circuitInfo)
{
    auto* saver = ZEF_FIND_FIRST(IQObjectLoadSave);
    if (!saver || !circuit)
        return false;
    QDomElement elements = appendElement(doc, circuitInfo, QStringLiteral("Elements"));
    QSet<QString> globals;
    for (int i = 0; i < circuit->globalVariableCount(); ++i)
        globals.insert(circuit->globalVariableName(i));

    for (int i = 0; i < circuit->elementCount(); ++i) {
        ICircuitElement* element = circuit->element(i);
        if (!element)
            continue;
        if (IEditableProperties* props = editableProperties(element); props && !globals.isEmpty()) {
            for (int p = 0; p < props->propertyCount(); ++p) {
                if (props->propertyGroup(p) != QLatin1String("rparams"))
                    continue;
                const QString value = props->propertyValue(p).toString();
                if (globals.contains(value))
                    props->setPropertyValue(p, circuit->globalVariableValue(value));
            }
        }
        QObject* object = element->containerObject();
        object->setProperty(IndexProperty, i);
        QDomElement e = appendElement(doc, elements, QStringLiteral("Element"));
        IElementDesc* desc = element->elementDesc();
        e.setAttribute(QStringLiteral("ElementType"), desc ? desc->completeName() : QString());
        e.setAttribute(QStringLiteral("ID"), i);
        e.setAttribute(QStringLiteral("ModelName"), element->assignedModelName());
        saver->saveProperties(object, doc, e);
    }
    return true;
}

bool CSubCircuitSaveDialogData::saveNodeInfo(QDomDocument doc, QDomElement circuitInfo)
{
    QDomElement nodes = appendElement(doc, circuitInfo, QStringLiteral("Nodes"));
    for (int i = 0; circuit && i < circuit->nodeCount(); ++i) {
        ICircuitNode* node = circuit->node(i);
        if (!node)
            continue;
        QDomElement n = appendElement(doc, nodes, QStringLiteral("Node"));
        n.setAttribute(QStringLiteral("Name"), node->nodeName());
        for (int j = 0; j < node->elementNodeCount(); ++j) {
            ICircuitElementNode* terminal = node->elementNode(j);
            if (!terminal)
                continue;
            ICircuitElement* owner = terminal->parentElement();
            QDomElement t = appendElement(doc, n, QStringLiteral("ElementNode"));
            t.setAttribute(QStringLiteral("ElementNodeName"), terminal->nodeName());
            t.setAttribute(QStringLiteral("ElementID"),
                           owner ? owner->containerObject()->property(IndexProperty).toInt() : 0);
        }
    }
    return true;
}

bool CSubCircuitSaveDialogData::saveCircuitEditorInfo(QDomDocument doc, QDomElement circuitInfo)
{
    IProject* project = projectObject();
    auto* xml = ZEF_FIND_FIRST(IXmlUtils);
    if (!project || !xml)
        return false;
    // The project as its file would hold it, kept in memory.
    const QByteArray bytes = project->projectDocument().toByteArray(2);
    QDomElement e = appendElement(doc, circuitInfo, QStringLiteral("TarvelProjectFile"));
    return xml->storeBinaryData(doc, e, qCompress(bytes, -1));
}

void CSubCircuitSaveDialogData::saveExposedOutputVariables(QDomDocument doc, QDomElement subCircuitInfo)
{
    QDomElement list = appendElement(doc, subCircuitInfo, QStringLiteral("OutputVariables"));
    for (QTreeWidgetItem* item : qAsConst(outvarItems)) {
        if (item->checkState(0) != Qt::Checked)
            continue;
        QDomElement v = appendElement(doc, list, QStringLiteral("OutputVariable"));
        v.setAttribute(QStringLiteral("ElementID"), elementIdOf(item));
        v.setAttribute(QStringLiteral("Name"), item->text(0));
        v.setAttribute(QStringLiteral("OriginalName"), item->data(0, ProposedNameRole).toString());
        v.setAttribute(QStringLiteral("OutVarType"), item->data(0, OutVarTypeRole).toString());
        v.setAttribute(QStringLiteral("OutVarName"), item->data(0, KeyRole).toString());
    }
}

void CSubCircuitSaveDialogData::saveExposedParameters(QDomDocument doc, QDomElement subCircuitInfo)
{
    QDomElement list = appendElement(doc, subCircuitInfo, QStringLiteral("Parameters"));
    for (QTreeWidgetItem* item : qAsConst(paramItems)) {
        if (item->checkState(0) != Qt::Checked)
            continue;
        const QString type = item->parent() ? item->parent()->text(0) : QString();
        const QVariant group = item->data(0, GroupRole);
        QDomElement p = appendElement(doc, list, QStringLiteral("Parameter"));
        p.setAttribute(QStringLiteral("ElementID"), elementIdOf(item));
        p.setAttribute(QStringLiteral("ParameterType"), type);
        p.setAttribute(QStringLiteral("Name"), item->text(0));
        p.setAttribute(QStringLiteral("OriginalName"), item->data(0, ProposedNameRole).toString());
        p.setAttribute(QStringLiteral("ElementParameter"), item->data(0, KeyRole).toString());
        p.setAttribute(QStringLiteral("Group"), group.isValid() ? QString::number(group.toInt()) : QString());

        QString value;
        const QString key = item->toolTip(0);
        ICircuitElement* element = rootItem(item)->data(0, Qt::UserRole).value<ICircuitElement*>();
        if (IEditableProperties* props = editableProperties(element)) {
            for (int i = 0; i < props->propertyCount(); ++i)
                if (props->propertyGroup(i) == type && props->propertyName(i) == key) {
                    value = props->propertyValueString(i);
                    break;
                }
        }
        p.setAttribute(QStringLiteral("ParameterValue"), value);
    }
}

QTreeWidgetItem* CSubCircuitSaveDialogData::rootItem(QTreeWidgetItem* item)
{
    while (item && item->parent())
        item = item->parent();
    return item;
}

int CSubCircuitSaveDialogData::elementIdOf(QTreeWidgetItem* item)
{
    QTreeWidgetItem* top = rootItem(item);
    ICircuitElement* element = top ? top->data(0, Qt::UserRole).value<ICircuitElement*>() : nullptr;
    return element ? element->containerObject()->property(IndexProperty).toInt() : 0;
}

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
