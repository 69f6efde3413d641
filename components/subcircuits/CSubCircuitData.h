#pragma once
// The private record of a subcircuit element and the records it keeps.
#include "CSubCircuit.h"
#include "CSubCircuitElementNode.h"

#include <IQObjectLoadSave.h>
#include <KeptConnectionText.h>
#include <IXmlUtils.h>
#include <INameService.h>
#include <Zef/ObjectIterator.h>

#include <QAtomicInt>
#include <QHash>
#include <QSet>
#include <QMap>
#include <QPointer>

class CSubCircuitElementNode;

// An editable property of the element: a port, an exposed parameter or a global variable.
struct SSubCircuitElementProperty
{
    QString name;
    QString group;
    QVariant value;
    CSubCircuitElementNode* port = nullptr;
    IEditableProperties* target = nullptr;
    int targetIndex = -1;
};

// An exposed output variable.
struct SSubOutputVariable
{
    QString name;
    ICircuitElement* element = nullptr;
    QString variableName;
    QString proposedName;
};

struct SSubGlobalVariable
{
    QString name;
    bool real = false;
    bool string = false;
    int propertyIndex = -1;
};

struct SSubModelInfo
{
    QString name;
    QString file;
};

// A process-wide service handle: found once, found again when its object is gone.
template <class T> struct SubCircuitServiceHandle
{
    QPointer<QObject> object;
    T* face = nullptr;
    T* get() const { return object ? face : nullptr; }
    T* find()
    {
        if (!get()) {
            face = ZEF_FIND_FIRST(T);
            object = face ? face->containerObject() : nullptr;
        }
        return get();
    }
};

class CSubCircuitData
{
public:
    explicit CSubCircuitData(CSubCircuit* owner) : owner(owner) {}

    CSubCircuit::EFlip flip = CSubCircuit::None;
    CSubCircuit::ERotation rotation = CSubCircuit::Zero;
    IElementDesc* desc = nullptr;
    QString caption;
    ICircuitElementSymbol* symbol = nullptr;
    ICircuitElementFactory* factory = nullptr;
    ICircuit* parentCircuit = nullptr;
    QPixmap pixmap;
    QPixmap unflippedPixmap;
    QPointF hotspot;
    QPointF unflippedHotspot;
    QList<CSubCircuitElementNode*> ports;
    QList<SSubCircuitElementProperty> properties;
    QMap<int, int> groupNumbers;
    QList<ICircuitElement*> elements;
    QList<ICircuitNode*> nodes;
    QList<SSubOutputVariable> outputVariables;
    QList<SSubGlobalVariable> globals;
    QList<SSubCircuitElementProperty> globalProperties;
    QList<SSubModelInfo> models;
    QAtomicInt connectionCount;
    CSubCircuit* owner;

    // The objects of the internal elements and nodes, to forget one destroyed elsewhere.
    QHash<QObject*, ICircuitElement*> elementObjects;
    QHash<QObject*, ICircuitNode*> nodeObjects;
    // The parent circuit's object while it lives, and whether it lists this element.
    QPointer<QObject> parentObject;
    bool listedInParent = false;
    // Values of the properties whose editors are open, as they were when each opened.
    QHash<int, QVariant> valuesAtEdit;
    // Ports whose blank name was refused since the property editor last heard of it.
    QSet<int> blankRefused;
    // A stand-in for an element whose file cannot be used: why, as the run is refused.
    QString standInReason;
    // Connections no port shows (the file lacks the port), one per port. Only the
    // editor's commands change them.
    KeptConnectionText::Set kept;
    // Values of exposed parameters the file has lost: "group/name" -> value.
    QMap<QString, QString> keptValues;
    // Gives each kept value whose parameter the element has again its place.
    void restoreKeptValues();
    // Types of inner elements that could not be made when the internal circuit was built.
    QStringList innerMissing;
    // Saved connections of the internal circuit to terminals its inner elements do not
    // have (an inner subcircuit's file lost the port): "caption: terminal".
    QStringList innerLost;

    static inline SubCircuitServiceHandle<IQObjectLoadSave> qobjectLoadSave;
    static inline SubCircuitServiceHandle<IXmlUtils> xmlUtils;
    static inline SubCircuitServiceHandle<INameService> nameService;
    static inline int scElementCounter = 0;
    // Complete names of the subcircuit types being built, with how often.
    static inline QHash<QString, int> typesBeingBuilt;

    ICircuitElement* circuitElement(int id) const;
    void updatePixmapAndNodes();
    void findServices();
    // The name service's handle, looked for when still unknown.
    static INameService* names();
    void ensureInternalCircuitNodeNamesAreUnique();
    // Carries a port's node name to the internal terminal behind it.
    void writePortName(const SSubCircuitElementProperty& record, const QVariant& value);
    // Whether element is this one or encloses it.
    bool isSelfOrEncloser(ICircuitElement* element) const;
    void destroyInternals();

    // Loading the internal circuit (setElementDesc).
    void build(const QDomDocument& document);
    // An inner element made by the circuit's element factory (looked up once a build).
    void loadElement(const QDomElement& e, ICircuitElementFactory* elementFactory);
    void loadNode(const QDomElement& e);
    void loadOutputVariable(const QDomElement& e);
    void loadParameter(const QDomElement& e);
    // The internal terminal a saved "ElementNode" names, null when none.
    ICircuitElementNode* savedTerminal(const QDomElement& e) const;
    // The solver-level name of exposed output variable i over a nested element.
    QString resolveOutputVariable(int i) const;
};
