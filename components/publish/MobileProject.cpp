// "circuit.json": the circuit, its editable variables and first results for the
// mobile viewer, positions relative to the schematic's bounding box.
#include "CircuitSolverProcessListener.h"
#include "PublishWizard.h"

#include <ICircuit.h>
#include <ICircuitEditor.h>
#include <ICircuitElement.h>
#include <ICircuitFile.h>
#include <ICircuitNode.h>
#include <IEditableProperties.h>
#include <IElementDesc.h>
#include <IGraphSystem.h>
#include <Zef/JSON.h>
#include <Zef/ObjectIterator.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QMetaProperty>
#include <QPainterPath>

namespace
{
// Each entry has the same three keys, so the "Type" entry, the Qt properties and the editable
// properties can share one flat list in which the group tells them apart.
QVariantMap propertyObject(const QString& name, const QVariant& value, const QString& group)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("value"), value}, {QStringLiteral("group"), group}};
}

// Values the JSON writer keeps as they are.
bool jsonHolds(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString:
        return true;
    default:
        return false;
    }
}

// arg() writes a double with up to six significant digits and a point as decimal sign whatever the
// locale: 0, 0, 1234.5678, 80 gives "0,0,1234.57,80".
QString numbers(double a, double b, double c, double d)
{
    return QStringLiteral("%1,%2,%3,%4").arg(a).arg(b).arg(c).arg(d);
}
} // namespace

// Appends to the list in two passes, first the Qt properties of the object's class, then those of
// IEditableProperties if the object has that interface. Entries already in the list stay in front,
// which is how an element's "Type" comes first.
void dumpProperties(QObject* object, QList<QVariant>& list)
{
    const QMetaObject* meta = object->metaObject();
    // Starting at propertyOffset() leaves out what the class inherits, such as QObject's
    // objectName.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        QVariant value = p.read(object);
        // An enum goes out as its number in text, so a value of 2 becomes "2".
        if (p.isEnumType())
            value = QString::number(value.toInt());
        // This pass turns its values into strings; the pass below keeps numbers and booleans as
        // such.
        list << propertyObject(QString::fromLatin1(p.name()), value.toString(), QStringLiteral("Basic"));
    }
    auto* editable = qobject_cast<IEditableProperties*>(object);
    if (!editable)
        return;
    for (int i = 0; i < editable->propertyCount(); ++i) {
        const QVariant value = editable->propertyValue(i);
        // A type outside jsonHolds() is replaced by the text the object itself gives for that
        // property, not by a QVariant conversion.
        list << propertyObject(editable->propertyName(i), jsonHolds(value) ? value : QVariant(editable->propertyValueString(i)),
                         editable->propertyGroup(i));
    }
}

// Relies on earlier steps of runSteps(): the staged circuit.in must exist for the graph list,
// m_outputFileNames must be filled by the simulation step, and the properties are read from the
// live circuit before removeEditableVariables() is called.
void PW_PublishPage::writeMobileAppProject(const QString& path)
{
    ICircuit* circuit = PublishWizard::currentCircuit();
    auto* editor = ZEF_FIND_FIRST(ICircuitEditor);
    auto* items = editor ? qobject_cast<ICircuitEditorExt*>(editor->containerObject()) : nullptr;
    QGraphicsScene* scene = editor && editor->canvas() ? editor->canvas()->graphicsScene() : nullptr;
    // writeFailed() sets m_failed, so the run goes on and still packs the folder, but
    // publishToServer() keeps the package local.
    if (!circuit || !items || !scene) {
        writeFailed(QFileInfo(path).fileName());
        return;
    }
    PublishWizard* w = PublishWizard::of(this);
    const QRectF box = scene->itemsBoundingRect();
    // Subtracted from each position below. With a box starting at (-40, 25), an item at (10, 75)
    // is written at 50, 50.
    const QPointF origin = box.topLeft();

    QVariantMap root;
    root.insert(QStringLiteral("name"), w ? w->outputPage()->projectName() : QString());
    root.insert(QStringLiteral("date"), QDateTime::currentDateTime().toString(Qt::TextDate));
    root.insert(QStringLiteral("editableVars"), m_editableVariables);
    root.insert(QStringLiteral("circuitArea"), numbers(0, 0, box.width(), box.height()));
    root.insert(QStringLiteral("outputs"), m_outputFileNames);

    QVariantList objects;
    for (int i = 0; i < circuit->elementCount(); ++i) {
        ICircuitElement* element = circuit->element(i);
        IElementDesc* desc = element->elementDesc();
        // An element without a description gets an empty "Type" and is still listed.
        QVariantList properties {
            propertyObject(QStringLiteral("Type"), desc ? desc->completeName() : QString(), QStringLiteral("Basic"))};
        dumpProperties(element->containerObject(), properties);
        // Mapping to the scene gives a polygon, and its bounding rectangle is upright again: a 20
        // x 10 item turned by 90 degrees is written as 10 x 20. An element without a graphics item
        // keeps zero width and height.
        QRectF rect;
        if (QGraphicsItem* item = items->itemFor(element))
            rect = item->mapToScene(item->boundingRect()).boundingRect();
        objects << QVariantMap {{QStringLiteral("properties"), properties},
                                {QStringLiteral("type"), QStringLiteral("element")},
                                {QStringLiteral("shape"), QStringLiteral("rect")},
                                {QStringLiteral("shapeData"), numbers(rect.x() - origin.x(), rect.y() - origin.y(),
                                                                      rect.width(), rect.height())}};
    }
    for (int i = 0; i < circuit->nodeCount(); ++i) {
        ICircuitNode* node = circuit->node(i);
        QVariantList properties;
        dumpProperties(node->containerObject(), properties);
        QVariantList outline;
        if (QGraphicsItem* item = items->itemFor(node)) {
            // shape() is in the item's own coordinates; the scene transform brings in its
            // position, rotation and parents, so that the points fit the same origin as the
            // element rectangles.
            const QPainterPath shape = item->sceneTransform().map(item->shape());
            for (int e = 0; e < shape.elementCount(); ++e) {
                const QPainterPath::Element at = shape.elementAt(e);
                // A path element that is not a move is written as "line", curve points included.
                // With the origin at (5, 5), a stroke from (5, 5) to (15, 5) becomes a move to "0,
                // 0" and a line to "10, 0".
                outline << QVariantMap {
                    {QStringLiteral("type"), at.isMoveTo() ? QStringLiteral("move") : QStringLiteral("line")},
                    {QStringLiteral("pos"), QStringLiteral("%1, %2").arg(at.x - origin.x()).arg(at.y - origin.y())}};
            }
        }
        objects << QVariantMap {{QStringLiteral("properties"), properties},
                                {QStringLiteral("type"), QStringLiteral("node")},
                                {QStringLiteral("shape"), QStringLiteral("path")},
                                {QStringLiteral("shapeData"), outline}};
    }
    root.insert(QStringLiteral("circuit"), objects);

    // Stays an empty list when there is no graph system, so the "graphs" key is present in either
    // case.
    QVariantList graphs;
    if (auto* graphSystem = ZEF_FIND_FIRST(IGraphSystem)) {
        // The graphs offered depend on the loaded input file, so the staged circuit.in is loaded
        // before they are asked for.
        graphSystem->loadCircuitFile(QFileInfo(path).absoluteDir().absoluteFilePath(QStringLiteral("circuit.in")));
        if (auto* ext = qobject_cast<IGraphSystemExt*>(graphSystem->containerObject()))
            for (const auto& graph : ext->availableGraphs())
                graphs << QVariantMap {{QStringLiteral("file"), graph.first}, {QStringLiteral("vars"), graph.second}};
        // the published copy goes away with the staging folder: the graphs go back to
        // the run directory's input file, which the first simulation gave them
        auto* creator = ZEF_FIND_FIRST(ICircuitFileCreator);
        // The path is read as a Qt property by name. If the runner lacks it, the text is empty and
        // QDir takes the current directory, so the exists() check below decides whether something
        // is loaded.
        QObject* runner = creator ? creator->containerObject() : nullptr;
        const QString runInput = runner ? QDir(runner->property("CircuitFilePath").toString())
                                               .absoluteFilePath(QStringLiteral("tmp.in"))
                                         : QString();
        if (!runInput.isEmpty() && QFileInfo::exists(runInput))
            graphSystem->loadCircuitFile(runInput);
    }
    root.insert(QStringLiteral("graphs"), graphs);
    // No result is checked here because saveLogged() logs a failure and sets m_failed itself.
    saveLogged(path, JSON::serialize(root, 0).toLatin1());
}
