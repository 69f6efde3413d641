// Any bytes as the project stored in a subcircuit file, taken twice: as the stored
// bytes (through the bounded decompression) and compressed (so that parsing and the
// study view's layout meet them too), laid out over a fixed internal circuit.
#include "CCircuitEditor.h"
#include "FuzzSupport.h"
#include "SubcircuitFixtures.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::app();
    using namespace SubcircuitFixtures;
    static Session* session = new Session;
    Session& s = *session;
    // Two resistors and a capacitor, every terminal in a node.
    static const Document inner = [] {
        Document d;
        d.elements = {Element(QStringLiteral("resistor.ece"), 1, QStringLiteral("R1")),
                      Element(QStringLiteral("resistor.ece"), 2, QStringLiteral("R2")),
                      Element(QStringLiteral("capacitor.ece"), 3, QStringLiteral("C1"))};
        d.nodes = {{QStringLiteral("a"), {{1, QStringLiteral("n")}, {2, QStringLiteral("p")}, {3, QStringLiteral("p")}}},
                   {QStringLiteral("b"), {{1, QStringLiteral("p")}, {2, QStringLiteral("n")}, {3, QStringLiteral("n")}}}};
        d.projectStoredAsIs = true;
        return d;
    }();
    const QByteArray input = FuzzSupport::bytes(data, size);
    for (const QByteArray& stored : {input, qCompress(input)}) {
        Document doc = inner;
        doc.project = stored;
        auto* desc = new CSubCircuitDesc(s.save(doc, QStringLiteral("study.subckt")));
        s.dict()->registerDesc(desc);
        std::unique_ptr<CSubCircuit> element(s.make(QStringLiteral("study.subckt")));
        if (element) {
            CCircuitEditor canvas;
            canvas.setXmlUtils(s.xml());
            canvas.setCircuit(element.get());
            canvas.zoomFit();
        }
        element.reset();
        Session::flush();
        s.dict()->unregisterDesc(desc);
        desc->destroySelf();
    }
    return 0;
}
