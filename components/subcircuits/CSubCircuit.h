#pragma once
// A subcircuit element: placed like any element, and at the same time a circuit
// holding a private copy of the circuit saved in its subcircuit file, joined to the
// outer circuit through its ports.
#include <ICircuit.h>
#include <ICircuitBlockWriter.h>
#include <ICircuitElement.h>
#include <ICircuitElementParameterTargets.h>
#include <ICircuitElementRunRefusal.h>
#include <ICircuitElementSavedTerminals.h>
#include <ICircuitNode.h>
#include <IEditableProperties.h>

#include <QDomElement>
#include <QObject>
#include <QPixmap>

class CSubCircuitData;
class CSubCircuitElementNode;
class ICircuitElementFactory;
class IElementDesc;
class INameService;
class IQObjectLoadSave;
class IXmlUtils;
class QSvgRenderer;

class CSubCircuit : public QObject,
                    virtual public ICircuitElement,
                    virtual public ICircuitElementSymbol,
                    virtual public IEditableProperties,
                    virtual public IDefaultProperty,
                    virtual public IEditablePropertiesExt,
                    virtual public ICircuitElementComment,
                    virtual public IObjectPropertyVisibility,
                    virtual public ICircuitElementEx,
                    virtual public ICircuit,
                    virtual public ICircuitStringGlobalVariableSupport,
                    virtual public ICircuitBlockOutputVariablesPartWriter,
                    virtual public IPropertyEditorNotifications,
                    virtual public ICircuitElementSavedTerminals,
                    virtual public ICircuitElementRunRefusal,
                    virtual public ICircuitElementParameterTargets
{
    Q_OBJECT
    Q_INTERFACES(ICircuitElement IEditableProperties IEditablePropertiesExt ICircuitElementComment
                     IObjectPropertyVisibility ICircuitElementEx ICircuit ICircuitStringGlobalVariableSupport
                         ICircuitBlockOutputVariablesPartWriter IPropertyEditorNotifications
                             ICircuitElementSavedTerminals ICircuitElementRunRefusal
                                 ICircuitElementParameterTargets)
    Q_CLASSINFO("SectionName", "Sub-Circuit Element")
    Q_PROPERTY(QString Comment READ comment WRITE setComment)
    Q_PROPERTY(QString Caption READ elementCaption WRITE setElementCaption)
    Q_PROPERTY(ERotation Rotation READ getRotation WRITE setRotation)
    Q_PROPERTY(EFlip Flip READ getFlip WRITE setFlip)
    // Written only while the element keeps connections; read back always.
    Q_PROPERTY(QString KeptConnections READ keptConnectionsText WRITE setKeptConnectionsText STORED
                   hasKeptConnections)
    Q_PROPERTY(QString KeptValues READ keptValuesText WRITE setKeptValuesText STORED hasKeptValues)

public:
    enum ERotation : int
    {
        Zero = ElementOrientation::Zero,
        Ninety = ElementOrientation::Ninety,
        OneEighty = ElementOrientation::OneEighty,
        TwoSeventy = ElementOrientation::TwoSeventy
    };
    Q_ENUM(ERotation)
    enum EFlip
    {
        None = ElementOrientation::None,
        Vertical = ElementOrientation::Vertical,
        Horizontal = ElementOrientation::Horizontal
    };
    Q_ENUM(EFlip)

    explicit CSubCircuit(QObject* parent = nullptr);
    ~CSubCircuit() override;

    // Building, in this order: picture, description (builds the internal circuit),
    // symbol, ports.
    void setElementPixmap(const QPixmap& pixmap);
    void setElementDesc(IElementDesc* desc);
    void setSymbol(ICircuitElementSymbol* symbol);
    // The factory that made the element (not owned).
    void setElementFactory(ICircuitElementFactory* factory);
    ICircuitElementFactory* elementFactory() const;
    // Adds a port (taken over); null, repeated and second ports of one name are refused.
    void addElementNode(CSubCircuitElementNode* port);
    // The caption alone, renaming nothing.
    void setElementName(QString name);

    ERotation getRotation() const;
    void setRotation(ERotation rotation);
    EFlip getFlip() const;
    void setFlip(EFlip flip);

    // The internal element loaded with that "ID", or null.
    ICircuitElement* circuitElement(int id) const;
    int connectionCount() const;
    // The solver-level name ("variable_of_caption") of the exposed output variable at
    // that position, when its internal element is a nested subcircuit element.
    QString resolveOutputVariable(int index) const;
    int portCount() const;
    CSubCircuitElementNode* port(int index) const;
    // The picture as given, before the flip.
    QPixmap unflippedPixmap() const;

    // Complete names of the subcircuit types whose elements are being built now (in
    // the process); an inner element of such a type would contain itself.
    static bool isBeingBuilt(const QString& completeName);
    // An element standing in for a saved record whose subcircuit file cannot be used
    // (reason): a plain box with the type's name and one port per port the record
    // names, holding the record's properties as they were, so that it saves back the
    // same record and keeps its wires; it is never run.
    static CSubCircuit* makeStandIn(IElementDesc* desc, const QDomElement& record, const QString& reason);
    bool isStandIn() const;
    // The saved connections named these ports, which the element does not have (the
    // log and the box "Subcircuit Connections Lost").
    void savedTerminalsMissing(const QStringList& names) override;
    // Saved connections of ports the file had lost, joined again now that it has them.
    void savedTerminalsJoined(const QStringList& names) override;
    // The connections no port shows, one per port, held with the element and saved
    // with it: the run is refused while it holds any. The editor's commands take one
    // away (its port reconnected, its node gone) and Undo puts it back; a load joins
    // it again once the file has the port.
    QList<SKeptConnection> keptConnections() override;
    void setKeptConnections(const QList<SKeptConnection>& kept) override;
    QStringList lostPortNames() override;
    QString keptConnectionsText() const;
    void setKeptConnectionsText(const QString& text);
    bool hasKeptConnections() const;
    // Values of exposed parameters the file has lost since they were set ("group/name" ->
    // value), saved with the element: one whose parameter the file has again (read
    // after the element's other values) takes that parameter's place and is no longer
    // kept.
    QString keptValuesText() const;
    void setKeptValuesText(const QString& text);
    bool hasKeptValues() const;
    void keepValues(const QMap<QString, QString>& values);
    // Inner terminals the internal circuit's saved connections name that are not there,
    // at every level ("X1: D3_a", "XM/X1: D3_a").
    QStringList innerLostPorts() const;
    // Whether the element or one inside it, at any depth, is of one of the types.
    bool holdsType(const QStringList& types) const;
    // Why the element cannot be run as it stands; empty when it can.
    QString runRefusal() override;
    // An exposed parameter: the inner parameters it is written behind (every member of
    // its group), through nested elements, as the inlined circuit names them.
    QList<QPair<QString, QString>> parameterTargets(const QString& parameter) override;

    // The element behind an interface, when it is a subcircuit element.
    static CSubCircuit* fromCircuit(ICircuit* circuit);
    static CSubCircuit* fromElement(ICircuitElement* element);

    // Process-wide service handles, found when an element gets its description.
    static IQObjectLoadSave* objectLoadSave();
    static IXmlUtils* xmlUtils();
    static INameService* nameService();
    // The number the next element's first caption gets.
    static int& elementCounter();

    // IQueryable
    bool queryInterface(const QString& name, void** out) override;
    bool destroySelf() override;

    // IContainer
    QObject* containerObject() override;

    // ICircuitElement
    bool isValid() override;
    QString elementName() override;
    QString elementCaption() override;
    void setElementCaption(QString caption) override;
    ICircuit* parentCircuit() override;
    ICircuitElementSymbol* symbol() override;
    IElementDesc* elementDesc() override;
    QStringList elementNodeNames() override;
    ICircuitElementNode* elementNode(QString name) override;
    int flip() override;
    int rotation() override;
    void assignModel(QString name) override;
    QString assignedModelName() override;

    // ICircuitElementSymbol
    QPixmap pixmap() override;
    QPointF hotspot() override;
    QSvgRenderer* svgRenderer() override;

    // IEditableProperties
    int propertyCount() override;
    QString propertyName(int index) override;
    QString propertyGroup(int index) override;
    QVariant propertyValue(int index) override;
    void setPropertyValue(int index, const QVariant& value) override;
    bool hasEditor(int index) override;
    QWidget* createEditor(int index) override;
    void setEditorValue(int index, QWidget* editor, const QVariant& value) override;
    QVariant editorValue(int index, QWidget* editor) override;
    void connectEditor(int index, QWidget* editor, QObject* receiver, const char* member) override;
    QString propertyValueString(int index) override;
    QVariant propertyValueFromString(int index, const QString& text) override;

    // IEditablePropertiesExt
    bool canLoadSaveProperty(int index) override;

    // ICircuitElementComment
    void setComment(QString comment) override;
    QString comment() const override;

    // IObjectPropertyVisibility
    bool isQPropertyVisible(int index) const override;
    bool isEditablePropertyVisible(int index) const override;

    // IDefaultProperty
    QObject* object() override;
    bool hasDefaultValue(const QString& name) override;
    QVariant defaultValue(const QString& name) override;

    // ICircuitElementEx
    void setParentCircuit(ICircuit* circuit) override;

    // ICircuit
    ICircuitSolver* solver() override;
    void addElement(ICircuitElement* element) override;
    void removeElement(ICircuitElement* element) override;
    int elementCount() override;
    ICircuitElement* element(int index) override;
    void addNode(ICircuitNode* node) override;
    void removeNode(ICircuitNode* node) override;
    int nodeCount() override;
    ICircuitNode* node(int index) override;
    QList<ICircuitNode*> circuitNodesByName(const QString& name) const override;
    void clearCircuit() override;
    void addGlobalVariable(QString name, QVariant value, bool isReal) override;
    void removeGlobalVariable(QString name) override;
    void setGlobalVariable(QString name, QString value) override;
    QVariant globalVariableValue(QString name) override;
    int globalVariableCount() override;
    QString globalVariableName(int index) override;
    bool globalVariableIsReal(int index) override;
    QVariant globalVariableValue(int index) override;
    ICircuitOutputVariable* addOutputVariable(ICircuitElement* element, QString variableName) override;
    ICircuitOutputVariable* addOutputVariable(ICircuitElement* element, ICircuitElementNode* terminal) override;
    ICircuitOutputVariable* addOutputVariable(ICircuitNode* node) override;
    void removeOutputVariable(ICircuitOutputVariable* variable) override;
    int outputVariableCount() override;
    ICircuitOutputVariable* outputVariable(int index) override;
    void addModel(QString name, QString file) override;
    void removeModel(QString name) override;
    int modelCount() override;
    QString modelName(int index) override;
    QString modelFile(int index) override;

    // ICircuitStringGlobalVariableSupport
    void addStringGlobalVariable(QString name, QString value) override;
    bool globalVariableIsString(int index) const override;

    // ICircuitBlockOutputVariablesPartWriter
    void writeOutputVariablesPart(QTextStream& out, ICircuitFile* file) override;
    void writeOutputVariableStatement(QTextStream& out, ICircuitOutputVariable* variable) override;

    // IPropertyEditorNotifications
    void editorCreatedNotification(IProperty* property, QWidget* editor) override;
    void editorEditedNotification(IProperty* property, QWidget* editor) override;
    void editorAboutToDestroyNotification(IProperty* property, QWidget* editor) override;

signals:
    void elementChanged() override;
    void assignedModelChanged() override;
    void propertyChanged(QString propName);
    void nodeNameChanged(ICircuitElementNode* node, QString nodeName);
    void propertyConfigurationChanged() override;
    void elementAdded(ICircuitElement* element) override;
    void elementRemoved(ICircuitElement* element) override;
    void nodeAdded(ICircuitNode* node) override;
    void nodeRemoved(ICircuitNode* node) override;
    void globalVariableAdded(QString name) override;
    void globalVariableRemoved(QString name) override;
    void outputVariableAdded(ICircuitOutputVariable* variable) override;
    void outputVariableRemoved(ICircuitOutputVariable* variable) override;
    void outputVariableEdited(ICircuitOutputVariable* variable) override;

private slots:
    void connectionNotify(ICircuitNode* node);
    void disconnectionNotify(ICircuitNode* node);
    void propValueObjectDestroyed(QObject* object);
    void on_parentCircuit_elementRemoved(ICircuitElement* element);
    void on_parentCircuit_destroyed();
    void on_internalObject_destroyed(QObject* object);

private:
    friend class CSubCircuitData;
    CSubCircuitData* d;
};
