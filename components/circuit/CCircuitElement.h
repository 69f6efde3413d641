#pragma once
// One placed element: caption, comment, rotation and flip, symbol, terminals,
// editable properties with defaults, assigned model and control references.
#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <ICircuitSolver.h>
#include <IEditableProperties.h>

#include <QList>
#include <QMap>
#include <QObject>
#include <QSharedPointer>

class CCircuit;
class CCircuitElementNode;
class CCircuitElementData;
class CCircuitElementNode;
class IElementDesc;
class QSvgRenderer;

class CCircuitElement : public QObject,
                        virtual public ICircuitElement,
                        virtual public ICircuitElementSymbol,
                        virtual public IEditableProperties,
                        virtual public IDefaultProperty,
                        virtual public IEditablePropertiesExt,
                        virtual public ICircuitElementComment,
                        virtual public IObjectPropertyVisibility,
                        virtual public ICircuitElementEx,
                        virtual public IPropertyEditorNotifications
{
    Q_OBJECT
    Q_INTERFACES(ICircuitElement IEditableProperties IEditablePropertiesExt ICircuitElementComment
                     IObjectPropertyVisibility ICircuitElementEx IPropertyEditorNotifications)
    Q_CLASSINFO("SectionName", "Element")
    Q_PROPERTY(QString Comment READ comment WRITE setComment)
    Q_PROPERTY(QString Caption READ elementCaption WRITE setElementCaption)
    Q_PROPERTY(ERotation Rotation READ getRotation WRITE setRotation)
    Q_PROPERTY(EFlip Flip READ getFlip WRITE setFlip)

public:
    // Same values as ElementOrientation (ICircuitElement.h), registered for the Qt properties.
    enum ERotation : int // fixed type: an out-of-range value is defined, and refused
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

    explicit CCircuitElement(QObject* parent = nullptr);
    ~CCircuitElement() override;

    // Building (the factory calls these in this order).
    void setElementDesc(IElementDesc* desc);
    void setElementPixmap(const QPixmap& pixmap);
    void setElementFactory(ICircuitElementFactory* factory);
    ICircuitElementFactory* elementFactory() const;
    void setHotspot(const QPointF& hotspot);
    void setSvgRenderer(QSvgRenderer* renderer); // taken over as a child
    void setSharedSvgRenderer(const QSharedPointer<QSvgRenderer>& renderer);
    void addElementNode(CCircuitElementNode* terminal);
    void removeElementNode(CCircuitElementNode* terminal);

    ICircuitElementNode* elementNode(int index);
    using ICircuitElement::elementNode;
    int elementNodeCount() const;

    ERotation getRotation() const;
    void setRotation(ERotation rotation);
    EFlip getFlip() const;
    void setFlip(EFlip flip);

    // The caption counter of the whole process.
    static int& ElementCount();
    // The name-service holds made for the terminals and not yet dropped; forgotten
    // when the service dropped them all at once.
    int heldNameCount() const;
    void forgetHeldNames();

    // Read access for the property faces.
    const QList<SCircuitElementProperty>& properties() const;
    const QMap<QString, QVariant>& defaults() const;
    int connectionCount() const;
    // A blank "Nodes" value refused since the last call (then cleared).
    bool takeBlankRefusal(const QString& terminalName);
    // The "Nodes" value held before one with inner white space; empty when none.
    QString nameBeforeSpaces(const QString& terminalName) const;
    CCircuit* parentCCircuit() const;
    // Index of the "Nodes" property of a terminal, -1 when none.
    int nodePropertyIndex(const QString& terminalName) const;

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

    // IQueryable (ICircuitElementSymbol, IDefaultProperty)
    bool queryInterface(const QString& name, void** out) override;
    bool destroySelf() override;

    // ICircuitElementSymbol
    QPixmap pixmap() override;
    QPointF hotspot() override;
    QSvgRenderer* svgRenderer() override;

    // IEditableProperties: the list (this file)
    int propertyCount() override;
    QString propertyName(int index) override;
    QString propertyGroup(int index) override;
    QVariant propertyValue(int index) override;
    void setPropertyValue(int index, const QVariant& value) override;
    // IEditableProperties: editors and text (CCircuitElementProperties.cpp)
    bool hasEditor(int index) override;
    QWidget* createEditor(int index) override;
    void setEditorValue(int index, QWidget* editor, const QVariant& value) override;
    QVariant editorValue(int index, QWidget* editor) override;
    void connectEditor(int index, QWidget* editor, QObject* receiver, const char* member) override;
    QString propertyValueString(int index) override;
    QVariant propertyValueFromString(int index, const QString& text) override;

    // IDefaultProperty
    QObject* object() override;
    bool hasDefaultValue(const QString& name) override;
    QVariant defaultValue(const QString& name) override;

    // IEditablePropertiesExt (CCircuitElementProperties.cpp)
    bool canLoadSaveProperty(int index) override;

    // ICircuitElementComment
    void setComment(QString comment) override;
    QString comment() const override;

    // IObjectPropertyVisibility (CCircuitElementProperties.cpp)
    bool isQPropertyVisible(int index) const override;
    bool isEditablePropertyVisible(int index) const override;

    // ICircuitElementEx
    void setParentCircuit(ICircuit* circuit) override;

    // IPropertyEditorNotifications (CCircuitElementProperties.cpp)
    void editorCreatedNotification(IProperty* property, QWidget* editor) override;
    void editorEditedNotification(IProperty* property, QWidget* editor) override;
    void editorAboutToDestroyNotification(IProperty* property, QWidget* editor) override;

    Q_INVOKABLE void resolveControlNodesAndBranches();

signals:
    void elementChanged() override;
    void assignedModelChanged() override;
    void propertyChanged(QString propName);
    void propertyConfigurationChanged() override;
    void nodeNameChanged(ICircuitElementNode* node, QString nodeName);

private slots:
    void connectionNotify(ICircuitNode* node);
    void disconnectionNotify(ICircuitNode* node);
    void propValueObjectDestroyed(QObject* object);
    void on_parentCircuit_changed();
    void referenceChanged();

private:
    void watchReference(QObject* object, ICircuitNode* node, ICircuitElement* element);
    void watchCircuitForOrphans();
    void resolveNames(bool orphansOnly);
    // The terminal of that name, as this model holds it.
    CCircuitElementNode* terminalNamed(const QString& name) const;

    friend class CCircuitElementData;
    friend class CCircuitNode;
    CCircuitElementData* d;
};
