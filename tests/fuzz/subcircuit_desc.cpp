// A subcircuit file read as a description: every list, store and the picture, then
// the port of each "Node" of its port list made over an element with internal elements.
#include "CCircuitSolver.h"
#include "CCircuitSolverComponent.h"
#include "CElementDescDictComponent.h"
#include "CSubCircuit.h"
#include "CSubCircuitDesc.h"
#include "CSubCircuitElementNode.h"
#include "FuzzSupport.h"
#include "ServiceComponents.h"
#include "TestSupport.h"

#include <ICircuitSolver.h>
#include <Zef/ComponentFactory.h>

namespace
{
// The real circuit model, dictionary and services over the shipped library, for the run.
void startSession()
{
    // The initializer runs on the first call only, and later calls reuse the session. The three
    // classes are registered before the session is constructed, so their names are already known
    // to the factory when it starts.
    static ZefTest::ComponentSession* session = [] {
        Zef::ComponentFactory* f = Zef::ComponentFactory::instance();
        f->registerComponentInfo(QStringLiteral("CPropertyEditorComponent"), &CPropertyEditorComponent::CreateInstance,
                                 &CPropertyEditorComponent::staticMetaObject);
        f->registerComponentInfo(QStringLiteral("CElementDescDictComponent"), &CElementDescDictComponent::CreateInstance,
                                 &CElementDescDictComponent::staticMetaObject);
        f->registerComponentInfo(QStringLiteral("CCircuitSolverComponent"), &CCircuitSolverComponent::CreateInstance,
                                 &CCircuitSolverComponent::staticMetaObject);
        return new ZefTest::ComponentSession(QStringLiteral(TARVEL_SOURCE_DIR));
    }();
    Q_UNUSED(session)
}

// Converts every stored value to text and drops the result; only the reading matters.
void touch(const Zef::DataStore& store)
{
    for (const QString& key : store.keys())
        (void)store.value(key).toString().size();
}
} // namespace

// Works in two stages on one description: its getters are read first, then an element is built on
// it and given two inner resistors, the file's ports and a flip. The solver comes from the
// session, so startSession() has to run before it is fetched.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::app();
    startSession();
    const QString path = FuzzSupport::file(QStringLiteral("fuzz.subckt"), data, size);
    // Lives on the stack while the element below holds its address, so the element must be deleted
    // before this function returns.
    CSubCircuitDesc desc(path);
    for (const Zef::DataStore& s : {desc.stparams(), desc.iparams(), desc.rparams(), desc.igparams(), desc.sparams(),
                                    desc.outputVariables(), desc.outputVariables_AC()})
        touch(s);
    for (const QStringList& list : {desc.mainNodesAnalog(), desc.mainNodesDigital(), desc.mainTemperatureNodes(),
                                    desc.mainPowerNodes(), desc.mainVariables(), desc.requiredNodeNames()})
        for (const QString& name : list) {
            (void)desc.nodeType(name);
            (void)desc.nodeColor(name);
        }
    // A null picture is accepted and passed on to the element as it is.
    const QPixmap picture = desc.pixmap();
    if (!picture.isNull() && (picture.width() > 1010 || picture.height() > 1010))
        std::abort();

    // Ports over two resistors (IDs 0 and 1) of the shipped library.
    CCircuitSolver* solver = CCircuitSolverComponent::instance()->circuitSolver();
    auto* element = new CSubCircuit;
    element->setElementPixmap(picture);
    element->setElementDesc(&desc);
    element->setSymbol(&desc);
    for (int id = 0; id < 2; ++id)
        if (ICircuitElement* r = solver->createElement(QStringLiteral("resistor.ece"))) {
            // The ID and caption are set before the element is added: id 0 becomes R1 and id 1
            // becomes R2.
            r->containerObject()->setProperty("_UniqueId_", id);
            r->containerObject()->setProperty("__OriginalElementCaption__", QStringLiteral("R%1").arg(id + 1));
            element->addElement(r);
        }
    // A missing child gives a null QDomElement, and asking that for a child gives null again, so a
    // file without these tags simply yields no ports.
    const QDomElement nodes = desc.xmlDocument()
                                  .documentElement()
                                  .firstChildElement(QStringLiteral("SubCircuitInfo"))
                                  .firstChildElement(QStringLiteral("Nodes"));
    // Caps the work of one input: at most 1000 nodes become ports and later ones are ignored.
    int count = 0;
    for (QDomElement n = nodes.firstChildElement(QStringLiteral("Node")); !n.isNull() && count < 1000;
         n = n.nextSiblingElement(QStringLiteral("Node")), ++count)
        element->addElementNode(CSubCircuitElementNode::fromDocument(element, n));
    // Writes each property's own value back, which runs the setters on values taken from the
    // element itself.
    for (int i = 0; i < element->propertyCount(); ++i)
        element->setPropertyValue(i, element->propertyValue(i));
    element->setFlip(CSubCircuit::Horizontal);
    delete element;
    // Carries out pending deleteLater() calls while the description still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
