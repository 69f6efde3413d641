/*
 * Gathers what happens to a circuit between a step's constructor and destructor into one undo
 * group. Steps may nest on an editor: the outermost records node states, kept connections and
 * output variables, and its destructor adds commands for what changed. Inner steps add no commands
 * of their own.
 */
#include "CCircuitEditorCmds.h"

#include "CCircuitEditor.h"

#include <ICircuit.h>
#include <ICircuitOutputVariable.h>
#include <ICircuitNode.h>

using namespace CCircuitEditorCmds;

// ---------------------------------------------------------------- edit step

namespace
{
QHash<const CCircuitEditor*, int>& openSteps()
{
    static QHash<const CCircuitEditor*, int> steps;
    return steps;
}

QHash<const CCircuitEditor*, CCircuitEditStep*>& outermostSteps()
{
    static QHash<const CCircuitEditor*, CCircuitEditStep*> steps;
    return steps;
}
} // namespace

CCircuitEditStep::CCircuitEditStep(CCircuitEditor* editor, const QString& text) : m_editor(editor)
{
    if (!editor || !editor->undoStack()) {
        m_editor = nullptr;
        return;
    }
    // The count before the increment decides: 0 makes this the outermost step, 1 or more a nested
    // one.
    m_outermost = openSteps()[editor]++ == 0;
    editor->undoStack()->beginGroup(text);
    ICircuit* c = m_outermost ? editor->circuit() : nullptr;
    if (m_outermost) {
        editor->nodeStateLog()->open(c);
        m_kept.open(c);
        outermostSteps().insert(editor, this);
    }
    m_variables = SOutputVariableState::listOf(c);
}

void CCircuitEditStep::nodeDeleted(CCircuitEditor* editor, ICircuitNode* node)
{
    // However deep the steps nest, the outermost holds the record; with none open the call does
    // nothing.
    if (CCircuitEditStep* step = outermostSteps().value(editor))
        step->m_kept.nodeDeleted(node);
}

CCircuitEditStep::~CCircuitEditStep()
{
    if (!m_editor)
        return;
    CUndoRedoStack* stack = m_editor->undoStack();
    CUndoRedoGroupCmd* group = stack->openGroup();
    ICircuit* c = m_editor->circuit();
    const QList<CCircuitNodesChangeCmd::Change> changes =
        m_outermost ? m_editor->nodeStateLog()->close() : QList<CCircuitNodesChangeCmd::Change>();
    if (m_outermost && group && c) {
        const QList<SOutputVariableState> variables = SOutputVariableState::listOf(c);
        // Deleted elements come back first on undo: the nodes and variables hold them.
        int at = group->commandCount();
        // Each insert at this index lands ahead of the previous one. With A, Delete, B, at is 1
        // and the group can become A, variables, nodes, kept before, Delete, B, kept after; undone
        // from the end, the elements are back before the rest is restored.
        for (int i = 0; i < group->commandCount(); ++i)
            if (dynamic_cast<CElementDeleteCmd*>(group->command(i))) {
                at = i;
                break;
            }
        // Kept connections as they were once the deleted elements are back, before
        // the nodes go back; as the step left them once everything is done again.
        if (m_kept.close()) {
            group->insert(at, new CKeptConnectionsCmd(m_kept.before, true));
            group->append(new CKeptConnectionsCmd(m_kept.after, false));
        }
        if (!changes.isEmpty())
            group->insert(at, new CCircuitNodesChangeCmd(changes));
        if (!(variables == m_variables))
            group->insert(at, new COutputVariablesChangeCmd(m_variables, variables));
    }
    if (m_outermost)
        outermostSteps().remove(m_editor);
    if (--openSteps()[m_editor] <= 0)
        openSteps().remove(m_editor);
    // Comes last, as the commands above go into the group while it is open.
    stack->endGroup();
}
