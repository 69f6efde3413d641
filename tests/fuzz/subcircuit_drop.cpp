// The symbol designer's drop of a terminal payload: any bytes under the payload's MIME
// type make a port only when they name a live terminal or node of the shown circuit;
// no other address is followed. Inputs of 21 bytes splice the address of a live
// terminal (chosen by the first byte) into the terminal field, so the accepted path
// is fuzzed too.
#include "DesignerFixture.h"
#include "FuzzSupport.h"

#include <QDataStream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::app();
    struct Setup
    {
        EditorFixture::Bench bench;
        CSubCircuitEditor designer;
        QWidget source;
        QList<ICircuitElementNode*> terminals;
        Setup()
        {
            ICircuitElement* r1 = bench.place(QStringLiteral("resistor.ece"), QPointF(0, 0));
            ICircuitElement* r2 = bench.place(QStringLiteral("resistor.ece"), QPointF(300, 0));
            bench.solver->makeConnection(r1->elementNode(QStringLiteral("n")), r2->elementNode(QStringLiteral("p")));
            for (ICircuitElement* e : {r1, r2})
                for (const QString& name : e->elementNodeNames())
                    terminals << e->elementNode(name);
            designer.setCircuitEditor(bench.canvas.get());
        }
    };
    static Setup* s = new Setup;

    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    if (bytes.size() == DragInfo::PayloadSize + 1) {
        ICircuitElementNode* t = s->terminals.value(uchar(bytes.at(0)) % s->terminals.size());
        QByteArray address;
        QDataStream(&address, QIODevice::WriteOnly) << quint64(reinterpret_cast<quintptr>(t));
        bytes = bytes.mid(1, 12) + address;
    }
    DragInfo info;
    const bool live = info.load(bytes) && info.namesLiveObject(s->bench.circuit());

    CSubCircuitItem* box = s->designer.subCircuitItem();
    const int before = box->subCircuitNodeItems().size();
    const bool accepted = DesignerFixture::drop(s->designer.scene(), QPointF(30, 0), bytes, &s->source);
    const int after = box->subCircuitNodeItems().size();
    if (accepted != live || (live && after < 1) || (!live && after != before))
        std::abort();
    // A drop off the band never makes a port.
    if (DesignerFixture::drop(s->designer.scene(), QPointF(0, 0), bytes, &s->source))
        std::abort();
    if (after > 3) {
        s->designer.setSubCircuitItemSize(qMakePair(8, 8));
        s->designer.setSubCircuitItemSize(qMakePair(6, 6));
    }
    if (accepted) // a port of the same payload goes after the event
        EditorFixture::Bench::settle();
    return 0;
}
