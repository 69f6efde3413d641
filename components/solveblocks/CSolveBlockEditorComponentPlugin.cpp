/*
 * Exports the component as a plugin and declares its interfaces.
 */
#include "CSolveBlockEditorComponent.h"

#include <IComponentPlugin.h>

ZEF_COMPONENT_PLUGIN(CSolveBlockEditorComponent)
ZEF_PLUGIN_PROVIDES("ICircuitSolveBlocks ISolveBlockStatementFactory")
ZEF_PLUGIN_REQUIRES("ICircuitSolver")
