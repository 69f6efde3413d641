#include "ClipboardState.h"

#include "CCircuitEditor.h"
#include "CCircuitEditorClipboard.h"
#include "CCircuitEditorComponent.h"
#include "CCircuitEditorSelection.h"

#include <IClipboard.h>

#include <QApplication>
#include <QClipboard>

namespace ClipboardState
{
bool canCopy(const CCircuitEditor* editor)
{
    const CCircuitEditorSelection* selection = editor ? editor->groupSelection() : nullptr;
    return selection && !selection->itemList().isEmpty();
}

bool canPasteSystemClipboard()
{
    // Looked at once per change of the system clipboard: its text may be large and
    // come from any program, so only its root element is read.
    static int known = -1;
    static QMetaObject::Connection watch;
    if (!watch)
        watch = QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, [] { known = -1; });
    if (known < 0) {
        known = CCircuitEditorClipboard::hasPastableRoot(QApplication::clipboard()->text()) ? 1 : 0;
    }
    return known == 1;
}

bool canPaste(const CCircuitEditor* editor)
{
    if (!editor)
        return false;
    if (IClipboard* clipboard = editor->clipboard())
        if (clipboard->dataCount(CCircuitEditorComponent::CircuitEditorClipboardContext) > 0)
            return true;
    return canPasteSystemClipboard();
}
} // namespace ClipboardState
