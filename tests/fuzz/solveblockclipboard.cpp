// The solve block editor's reader of clipboard text: any text pastes as a block or
// a statement without a crash, and a pasted block copies and pastes again the same.
#include "CSolveBlockWidget.h"
#include "SolveBlockFuzzEditor.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SolveBlockFuzzEditor* e = SolveBlockFuzzEditor::instance();
    const QString text = QString::fromUtf8(FuzzSupport::bytes(data, size));
    auto* container = qobject_cast<CSolveBlockWidgetContainer*>(e->editor.widget());

    if (CSolveBlockWidget* block = container->pasteSolveBlockText(text)) {
        if (container->activeSolveBlockWidget() != block)
            std::abort();
        const QString copied = container->solveBlockText();
        CSolveBlockWidget* again = container->pasteSolveBlockText(copied);
        if (!again || again->type() != block->type() || again->statementCount() != block->statementCount())
            std::abort();
    }

    // The same text as a statement, into a block of its own.
    auto* target = new CSolveBlockWidget(container, false);
    const bool pasted = target->pasteStatementText(text);
    if (pasted != (target->statementCount() == 1))
        std::abort();
    if (pasted) {
        target->setActiveStatementIndex(0);
        const QString copied = target->statementText();
        if (!target->pasteStatementText(copied) || target->statementCount() != 2)
            std::abort();
    }
    e->editor.newProjectPart();
    QCoreApplication::processEvents();
    return 0;
}
