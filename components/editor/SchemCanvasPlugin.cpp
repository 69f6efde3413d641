#include "CCircuitEditorComponent.h"

#include <IComponentPlugin.h>

ZEF_COMPONENT_PLUGIN(CCircuitEditorComponent)
// Ahead of the other plug-ins of the workspace: the editor's page is the first one
// (shown at start), and the circuit part is saved and loaded before the parts that
// refer to it (output variables, solve blocks).
ZEF_PLUGIN_LOAD_ORDER(Zef::DefaultLoadOrder - 100)
ZEF_PLUGIN_PROVIDES("ICircuitEditor ICircuitEditorExt ICircuitEditorExt2 ICircuitEditorHistory ICanvas "
                    "ICanvasItemToolTips")
ZEF_PLUGIN_REQUIRES("ICircuitSolver")
