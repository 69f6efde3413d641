// A subcircuit file made an element over the shipped library, placed with its output
// variables, and written into the solver input text.
#include "CCircuitBlockWriter.h"
#include "CCircuitFile.h"
#include "CCircuitFileHeaderPartWriter.h"
#include "FuzzSupport.h"
#include "SubcircuitFixtures.h"

// Registers the description, makes an element from it by file name, and writes the circuit holding
// it as solver text. The session outlives the run, so the end undoes the start in order: circuit
// cleared, deletions flushed, description unregistered, then destroyed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::app();
    using SubcircuitFixtures::Session;
    static Session* session = new Session;
    Session& s = *session;
    const QString path = FuzzSupport::file(QStringLiteral("fuzz.subckt"), data, size);
    auto* desc = new CSubCircuitDesc(path);
    s.dict()->registerDesc(desc);
    if (CSubCircuit* e = s.make(QStringLiteral("fuzz.subckt"))) {
        s.circuit()->addElement(e);
        QStringList exposed = desc->outputVariables().keys() + desc->outputVariables_AC().keys();
        // Tries one fixed name as well, so even a file exposing no variables reaches
        // addOutputVariable(); a null result is skipped.
        exposed << QStringLiteral("none");
        for (const QString& name : qAsConst(exposed))
            if (ICircuitOutputVariable* v = s.circuit()->addOutputVariable(e, name))
                v->setOutputVariableName(QStringLiteral("v%1").arg(s.circuit()->outputVariableCount()));
        for (int i = 0; i < e->propertyCount(); ++i)
            e->setPropertyValue(i, e->propertyValue(i));
        // Both writers are declared before the file that is given their addresses, so they are
        // destroyed after it.
        CCircuitFileHeaderPartWriter header;
        CCircuitBlockWriter block;
        CCircuitFile file;
        file.setCircuit(s.circuit());
        file.addPartWriter(&header);
        file.addPartWriter(&block);
        (void)file.circuitFileContents().size();
    }
    s.circuit()->clearCircuit();
    Session::flush();
    s.dict()->unregisterDesc(desc);
    desc->destroySelf();
    return 0;
}
