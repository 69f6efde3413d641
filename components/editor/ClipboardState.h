#pragma once
// What the canvas's cut, copy and paste can act on now: the actions and menus that
// offer them are enabled only when they can.
class CCircuitEditor;

namespace ClipboardState
{
// The canvas's group selection holds something to copy or cut.
bool canCopy(const CCircuitEditor* editor);
// The canvas's clipboard context holds an entry, or the system clipboard a circuit text.
bool canPaste(const CCircuitEditor* editor);
// The system clipboard holds a circuit text the canvas reads.
bool canPasteSystemClipboard();
} // namespace ClipboardState
