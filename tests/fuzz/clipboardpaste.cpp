// The canvas's paste reader: any clipboard text is either refused, changing nothing,
// or pasted into a live canvas over the shipped element library, whose items then
// agree with its circuit.
#include "CanvasAgreement.h"
#include "FuzzSupport.h"

#include "CCircuitEditorClipboard.h"
#include "CClipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::app();
    static CClipboard* board = new CClipboard;
    static EditorFixture::Bench* bench = [] {
        auto* b = new EditorFixture::Bench;
        b->canvas->setClipboard(board);
        return b;
    }();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    QDomDocument doc;
    const bool accepted = CCircuitEditorClipboard::read(text, &doc);
    board->clearData();
    board->addData(ClipboardData(QIcon(), text, QString()));
    const QRectF pasted = bench->canvas->groupSelection()->paste(QPointF(100, 100), 0);
    CCircuitEditor* canvas = bench->canvas.get();
    const int added = bench->circuit()->elementCount() + canvas->textBoxCount() + canvas->elementPropertyTextBoxCount();
    if (!accepted && (added || !pasted.isEmpty()))
        std::abort();
    if (!CanvasAgreement::disagreement(*bench).isEmpty())
        std::abort();
    canvas->clearEditor();
    EditorFixture::Bench::settle();
    return 0;
}
