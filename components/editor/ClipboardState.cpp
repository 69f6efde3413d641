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
    const QString text = QApplication::clipboard()->text();
    QDomDocument doc;
    return !text.isEmpty() && CCircuitEditorClipboard::read(text, &doc);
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
