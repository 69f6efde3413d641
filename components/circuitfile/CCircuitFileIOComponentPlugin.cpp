/*
 * Registers CCircuitFileIOComponent as a plugin and names the interfaces it provides and requires.
 */
#include "CCircuitFileIOComponent.h"

#include <IComponentPlugin.h>

ZEF_COMPONENT_PLUGIN(CCircuitFileIOComponent)
ZEF_PLUGIN_PROVIDES("ICircuitFile ICircuitFileExt ICircuitFileCreator ICircuitSolverProcess ISolverOutputPane")
ZEF_PLUGIN_REQUIRES("ICircuitSolver")
