/*
 * Carries a subcircuit from plain lists in memory to a live circuit element. A test fills a
 * Document, which is turned into XML and saved; Session::define registers the file's description
 * with the dictionary, and create or make then asks the model, which has the Session's
 * SubCircuitFactory under the key subckt. That factory uses the same begin and addPorts steps that
 * tests can call one at a time. Element numbers tie a Document together: nodes, ports, parameters
 * and output variables refer to an element by its id. The component instances can be used only
 * while a session is running.
 */
#pragma once
// Subcircuit documents written for the tests, and a session of the real circuit
// model, dictionary and framework services over the shipped library (plus a test
// element whose terminals have "_" in their names).
#include "CCircuitSolver.h"
#include "CCircuitSolverComponent.h"
#include "CElementDescDictComponent.h"
#include "CSubCircuit.h"
#include "CSubCircuitComponent.h"
#include "CSubCircuitDesc.h"
#include "CSubCircuitElementNode.h"
#include "CSubCircuitInternalNode.h"
#include "ServiceComponents.h"
#include "TestSupport.h"

#include <ICircuitSolver.h>
#include <INameService.h>
#include <IXmlUtils.h>
#include <Zef/ComponentFactory.h>
#include <Zef/ObjectIterator.h>

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

namespace SubcircuitFixtures
{
struct Port
{
    Port(const QString& name = QString(), const QString& type = QStringLiteral("e"), int elementId = 0,
         const QString& originalName = QString(), double x = 0, double y = 0)
        : name(name), type(type), elementId(elementId), originalName(originalName), x(x), y(y)
    {
    }
    QString name;
    QString type;
    int elementId;
    // The caption of the inner element, an underscore and its terminal, such as R0_p for terminal
    // p of R0. The port's own name is separate and may be different, such as in.
    QString originalName;
    double x;
    double y;
    QString color = QStringLiteral("#0000ff");
};

struct Parameter
{
    Parameter(int elementId = 0, const QString& type = QString(), const QString& name = QString(),
              const QString& elementParameter = QString(), const QString& value = QString(),
              const QString& group = QStringLiteral("0"))
        : elementId(elementId), type(type), name(name), elementParameter(elementParameter), value(value), group(group)
    {
    }
    int elementId = 0;
    QString type;
    QString name;
    QString elementParameter;
    QString value;
    QString group; // text: missing or unreadable values are tried too
};

struct OutputVariable
{
    int elementId = 0;
    QString name;
    QString outVarType; // empty: no attribute
    QString outVarName;
};

struct Element
{
    Element(const QString& type = QString(), int id = 0, const QString& caption = QString())
        : type(type), id(id), caption(caption)
    {
    }
    QString type;
    // The number that the other lists refer to. It is written as given and not checked against
    // them, so a test can also point at an element that does not exist.
    int id;
    QString caption; // saved "Caption" property; empty: none
};

struct Node
{
    QString name;
    QList<QPair<int, QString>> terminals; // element ID, terminal name
};

struct GlobalVariable
{
    QString name;
    QString type; // empty: no attribute
    QString value;
};

// A .subckt document as the save-as wizard writes it.
class Document
{
public:
    QList<Element> elements;
    QList<Node> nodes;
    QList<Port> ports;
    QList<Parameter> parameters;
    QList<OutputVariable> outputVariables;
    QList<GlobalVariable> globals;
    // Decides alone whether the Pixmap element is written. Size and bytes are written as they are,
    // so a test can make them disagree.
    bool pixmap = false;
    int pixmapWidth = 0;
    int pixmapHeight = 0;
    QByteArray pixmapBytes;
    bool dimensions = false;
    QString gridWidth, gridHeight, alignment; // empty: no attribute
    QByteArray project; // the embedded project file (stored compressed); empty: none
    bool projectStoredAsIs = false; // project holds the stored bytes themselves

    // A picture stored as the symbol designer stores it: ARGB words, rows from the top.
    void setPicture(const QImage& image)
    {
        // ARGB32 has four bytes per pixel and so no padding at the end of a row: a 2 by 3 picture
        // gives 24 bytes.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        pixmap = true;
        pixmapWidth = argb.width();
        pixmapHeight = argb.height();
        // Copies the bytes, as argb is gone when the method returns. Each word is in the byte
        // order of the machine.
        pixmapBytes = QByteArray(reinterpret_cast<const char*>(argb.constBits()), int(argb.sizeInBytes()));
    }

    // Builds the tree from the top down, appending each element to its parent before its
    // attributes are set. With a null xml no project is written, and a Pixmap element has its size
    // but no data.
    QByteArray toXml(IXmlUtils* xml) const
    {
        QDomDocument doc;
        QDomElement root = doc.createElement(QStringLiteral("SubCircuit"));
        doc.appendChild(root);
        QDomElement info = child(doc, root, "CircuitInfo");
        QDomElement list = child(doc, info, "Elements");
        for (const Element& e : elements) {
            QDomElement x = child(doc, list, "Element");
            x.setAttribute(QStringLiteral("ElementType"), e.type);
            x.setAttribute(QStringLiteral("ID"), e.id);
            x.setAttribute(QStringLiteral("ModelName"), QString());
            // An empty caption writes no Property element at all, which is not the same as a saved
            // caption that is empty.
            if (!e.caption.isEmpty()) {
                QDomElement p = child(doc, x, "Property");
                p.setAttribute(QStringLiteral("Name"), QStringLiteral("Caption"));
                p.setAttribute(QStringLiteral("Value"), e.caption);
            }
        }
        list = child(doc, info, "Nodes");
        for (const Node& n : nodes) {
            QDomElement x = child(doc, list, "Node");
            x.setAttribute(QStringLiteral("Name"), n.name);
            for (const auto& t : n.terminals) {
                QDomElement y = child(doc, x, "ElementNode");
                y.setAttribute(QStringLiteral("ElementNodeName"), t.second);
                y.setAttribute(QStringLiteral("ElementID"), t.first);
            }
        }
        // Left out when empty, unlike the lists of elements, nodes, ports, output variables and
        // parameters, which are written even with no entries.
        if (!globals.isEmpty()) {
            list = child(doc, info, "GlobalVariables");
            for (const GlobalVariable& g : globals) {
                QDomElement x = child(doc, list, "GlobalVariable");
                x.setAttribute(QStringLiteral("Name"), g.name);
                if (!g.type.isEmpty())
                    x.setAttribute(QStringLiteral("Type"), g.type);
                x.setAttribute(QStringLiteral("Value"), g.value);
            }
        }
        if (!project.isEmpty() && xml) {
            QDomElement x = child(doc, info, "TarvelProjectFile");
            // qCompress puts the uncompressed length in front of its data, as qUncompress expects.
            // With projectStoredAsIs the bytes skip this step, so a test can store data that does
            // not unpack.
            xml->storeBinaryData(doc, x, projectStoredAsIs ? project : qCompress(project));
        }
        QDomElement sub = child(doc, root, "SubCircuitInfo");
        list = child(doc, sub, "Nodes");
        for (const Port& p : ports) {
            QDomElement x = child(doc, list, "Node");
            x.setAttribute(QStringLiteral("X"), p.x);
            x.setAttribute(QStringLiteral("Y"), p.y);
            x.setAttribute(QStringLiteral("ElementID"), p.elementId);
            x.setAttribute(QStringLiteral("ElementNodeOriginalName"), p.originalName);
            x.setAttribute(QStringLiteral("ElementNodeName"), p.name);
            x.setAttribute(QStringLiteral("ElementNodeType"), p.type);
            x.setAttribute(QStringLiteral("Color"), p.color);
        }
        list = child(doc, sub, "OutputVariables");
        for (const OutputVariable& v : outputVariables) {
            QDomElement x = child(doc, list, "OutputVariable");
            x.setAttribute(QStringLiteral("ElementID"), v.elementId);
            x.setAttribute(QStringLiteral("Name"), v.name);
            x.setAttribute(QStringLiteral("OriginalName"), v.name);
            if (!v.outVarType.isEmpty())
                x.setAttribute(QStringLiteral("OutVarType"), v.outVarType);
            x.setAttribute(QStringLiteral("OutVarName"), v.outVarName);
        }
        list = child(doc, sub, "Parameters");
        for (const Parameter& p : parameters) {
            QDomElement x = child(doc, list, "Parameter");
            x.setAttribute(QStringLiteral("ElementID"), p.elementId);
            x.setAttribute(QStringLiteral("ParameterType"), p.type);
            x.setAttribute(QStringLiteral("Name"), p.name);
            // Same text as Name: a Document has no field for a parameter renamed on saving.
            x.setAttribute(QStringLiteral("OriginalName"), p.name);
            x.setAttribute(QStringLiteral("ElementParameter"), p.elementParameter);
            x.setAttribute(QStringLiteral("Group"), p.group);
            x.setAttribute(QStringLiteral("ParameterValue"), p.value);
        }
        if (pixmap) {
            QDomElement x = child(doc, root, "Pixmap");
            x.setAttribute(QStringLiteral("Width"), pixmapWidth);
            x.setAttribute(QStringLiteral("Height"), pixmapHeight);
            if (xml)
                xml->storeBinaryData(doc, x, pixmapBytes);
        }
        if (dimensions) {
            QDomElement x = child(doc, root, "Dimensions");
            if (!gridWidth.isEmpty())
                x.setAttribute(QStringLiteral("Width"), gridWidth);
            if (!gridHeight.isEmpty())
                x.setAttribute(QStringLiteral("Height"), gridHeight);
            if (!alignment.isEmpty())
                x.setAttribute(QStringLiteral("Alignment"), alignment);
        }
        return doc.toByteArray();
    }

    QString save(const QString& dir, const QString& fileName, IXmlUtils* xml) const
    {
        return ZefTest::writeFile(dir, fileName, toXml(xml));
    }

private:
    static QDomElement child(QDomDocument& doc, QDomElement& parent, const char* tag)
    {
        // QDomElement shares its node, so attributes set on the returned copy end up in the
        // document.
        QDomElement e = doc.createElement(QLatin1String(tag));
        parent.appendChild(e);
        return e;
    }
};

// n resistors R0 .. R<n-1> in series between the ports "in" and "out".
inline Document resistorChain(int n = 100)
{
    // With n = 3 the nodes are n1, joining n of R0 to p of R1, and n2, joining n of R1 to p of R2;
    // the ports then sit on R0_p and R2_n. n must be at least 1, since the last port refers to
    // element n - 1.
    Document chain;
    for (int i = 0; i < n; ++i) {
        chain.elements << Element{"resistor.ece", i, QStringLiteral("R%1").arg(i)};
        if (i > 0)
            chain.nodes << Node{QStringLiteral("n%1").arg(i), {{i - 1, "n"}, {i, "p"}}};
    }
    chain.ports = {{"in", "e", 0, "R0_p"}, {"out", "e", n - 1, QStringLiteral("R%1_n").arg(n - 1)}};
    return chain;
}

// The test element: terminals in_p and in_1 (no p).
inline const char* extraLibrary()
{
    // Both terminal names contain the separator used in names such as R0_p. A name like X_in_p can
    // therefore be split in two places, and only the terminal list tells which is right.
    return "ece name=inonly group=test\n"
           "mainnodes: in_p in_1\n"
           "rparms: r=1\n"
           "endece\n";
}

// Registers the components once per program.
inline void registerComponents()
{
    // One flag for the whole program even though the function is in a header, as the static of an
    // inline function is shared by all source files.
    static bool done = false;
    if (done)
        return;
    done = true;
    Zef::ComponentFactory* f = Zef::ComponentFactory::instance();
    f->registerComponentInfo(QStringLiteral("CPropertyEditorComponent"), &CPropertyEditorComponent::CreateInstance,
                             &CPropertyEditorComponent::staticMetaObject);
    f->registerComponentInfo(QStringLiteral("CElementDescDictComponent"), &CElementDescDictComponent::CreateInstance,
                             &CElementDescDictComponent::staticMetaObject);
    f->registerComponentInfo(QStringLiteral("CCircuitSolverComponent"), &CCircuitSolverComponent::CreateInstance,
                             &CCircuitSolverComponent::staticMetaObject);
}

// Makes subcircuit elements for the model's factory ("subckt"): picture, description
// (which builds the internal circuit), symbol, then a port per "Node" of the port list.
class SubCircuitFactory : public QObject, virtual public ICircuitElementFactory
{
public:
    QObject* containerObject() override { return this; }
    ICircuitElement* createElement(QString name) override;
    // Deletes nothing and says so; the element is left to its caller.
    bool deleteElement(ICircuitElement*) override { return false; }
};

// The real circuit model, dictionary and services, started as the program starts them.
class Session
{
public:
    QTemporaryDir dir;
    std::unique_ptr<ZefTest::ComponentSession> session;
    // The solver is given a plain pointer to this member, which is why the destructor removes it
    // there before the members are destroyed.
    SubCircuitFactory factory;

    // The session has to be started first, since solver() and dict() go through component
    // instances. The symbols folder is complete before the solver is told its path.
    Session()
    {
        registerComponents();
        session.reset(new ZefTest::ComponentSession(QStringLiteral(TARVEL_SOURCE_DIR)));
        // Symbols are copied to the temporary folder so that one more can be added without
        // touching the source tree.
        const QString symbols = dir.path() + QStringLiteral("/symbols");
        QDir().mkpath(symbols);
        const QString shipped = QStringLiteral(TARVEL_SOURCE_DIR "/data/symbols");
        for (const QString& f : QDir(shipped).entryList(QDir::Files))
            QFile::copy(shipped + QLatin1Char('/') + f, symbols + QLatin1Char('/') + f);
        QByteArray symbol = ZefTest::readFile(shipped + QStringLiteral("/resistor.ece_symbol.xml"));
        // Turns the resistor's symbol into the test element's by text replacement. A pattern that
        // is not found changes nothing, so this depends on how the shipped file spells its Name
        // attributes.
        symbol.replace("resistor.ece", "inonly.ece")
            .replace("Name=\"p\"", "Name=\"in_p\"")
            .replace("Name=\"n\"", "Name=\"in_1\"");
        ZefTest::writeFile(symbols, QStringLiteral("inonly.ece_symbol.xml"), symbol);
        solver()->setSymbolFilesPath(symbols);
        dict()->captureSnapshot(ZefTest::writeFile(dir.path(), QStringLiteral("lib/ece.lib"), extraLibrary()));
        solver()->addFactory(QStringLiteral("subckt"), &factory);
    }
    ~Session()
    {
        // Pending deletions run while the solver and the factory still exist; the second flush
        // takes those posted when the session went down.
        flush();
        if (session)
            solver()->removeFactory(&factory);
        session.reset();
        flush();
    }

    // An object given to deleteLater() goes only when its event is delivered, and a test may have
    // no event loop running to do that. The null receiver means the events of all objects; other
    // kinds of event stay queued.
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    CCircuitSolver* solver() const { return CCircuitSolverComponent::instance()->circuitSolver(); }
    ICircuit* circuit() const { return solver()->circuit(); }
    CElementDescDictComponent* dict() const { return CElementDescDictComponent::instance(); }
    INameService* names() const { return Zef::findFirstObject<INameService>("com.halvorix.INameService/1.0"); }
    IXmlUtils* xml() const { return Zef::findFirstObject<IXmlUtils>("com.halvorix.IXmlUtils/1.0"); }

    // A .subckt file in the session's folder.
    QString save(const Document& doc, const QString& fileName) const { return doc.save(dir.path(), fileName, xml()); }
    // Saved and registered with the dictionary as an element type.
    void define(const Document& doc, const QString& fileName) const
    {
        // The file must be on disk before the description is made from its path, which save
        // returns.
        dict()->registerDesc(new CSubCircuitDesc(save(doc, fileName)));
    }
    // An element of a defined subcircuit type, made through the model's factory.
    CSubCircuit* make(const QString& type) const { return CSubCircuit::fromElement(create(type)); }

    // An element of the library, made by the model's factory.
    ICircuitElement* create(const QString& type) const { return solver()->createElement(type); }

    // An element added to a subcircuit element's internal circuit as loading adds it:
    // its file number and saved caption first.
    ICircuitElement* addInternal(CSubCircuit* owner, const QString& type, int id, const QString& savedCaption = QString()) const
    {
        ICircuitElement* e = create(type);
        if (!e)
            return nullptr;
        e->containerObject()->setProperty("_UniqueId_", id);
        // An empty caption leaves the property unset, so code that reads it gets an invalid
        // QVariant and not an empty text.
        if (!savedCaption.isEmpty())
            e->containerObject()->setProperty("__OriginalElementCaption__", savedCaption);
        owner->addElement(e);
        return e;
    }

    // An internal node joining terminals (element, terminal name), added to the owner.
    static CSubCircuitInternalNode* join(CSubCircuit* owner, const QList<QPair<ICircuitElement*, QString>>& terminals)
    {
        // The node has its circuit and all its terminals before the owner gets it. Elements in the
        // list must not be null, so check the result of create first when the type may be unknown.
        auto* node = new CSubCircuitInternalNode(owner);
        node->setParentCircuit(owner);
        for (const auto& t : terminals)
            node->addElementNode(t.first->elementNode(t.second));
        owner->addNode(node);
        return node;
    }

    // The factory's first steps: picture, description, symbol (ports come later).
    static CSubCircuit* begin(CSubCircuitDesc* desc)
    {
        // One description object supplies the picture, the description and the symbol. The ports
        // are not there yet, so a test can look at or change the internal circuit before addPorts.
        auto* element = new CSubCircuit;
        element->setElementPixmap(desc->pixmap());
        element->setElementDesc(desc);
        element->setSymbol(desc);
        return element;
    }

    // The factory's last step: one port per "Node" of the document's port list.
    static void addPorts(CSubCircuit* element, CSubCircuitDesc* desc) { CSubCircuitComponent::addPorts(element, desc); }

    // The "Nodes" property value of an element's terminal.
    static QString nodeNameOf(ICircuitElement* e, const QString& terminal)
    {
        auto* p = qobject_cast<IEditableProperties*>(e->containerObject());
        for (int i = 0; p && i < p->propertyCount(); ++i)
            if (p->propertyGroup(i) == QLatin1String("Nodes") && p->propertyName(i) == terminal)
                return p->propertyValue(i).toString();
        // A text of its own for a terminal that is not found, so it cannot be mistaken for a
        // terminal with an empty node name.
        return QStringLiteral("<none>");
    }
};
// Gives null for a name the dictionary does not know, for a description that is not a subcircuit's
// and when there is no dictionary component.
inline ICircuitElement* SubCircuitFactory::createElement(QString name)
{
    IElementDesc* desc = CElementDescDictComponent::instance() ? CElementDescDictComponent::instance()->desc(name) : nullptr;
    void* sub = nullptr;
    if (!desc || !desc->queryInterface(QStringLiteral("CSubCircuitDesc"), &sub) || !sub)
        return nullptr;
    // sub is an untyped pointer; the cast is valid only because queryInterface was asked for
    // exactly this class.
    auto* d = static_cast<CSubCircuitDesc*>(sub);
    // begin must come before addPorts: the ports refer to elements of the internal circuit, which
    // is built when the description is set.
    CSubCircuit* element = Session::begin(d);
    Session::addPorts(element, d);
    return element;
}
} // namespace SubcircuitFixtures
