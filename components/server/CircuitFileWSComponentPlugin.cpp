/*
 * Exports CircuitFileWSComponent as a plugin that requires ICircuitSolver and ICircuitFile.
 */
#include "CircuitFileWSComponent.h"

#include <IComponentPlugin.h>

ZEF_COMPONENT_PLUGIN(CircuitFileWSComponent)
ZEF_PLUGIN_REQUIRES("ICircuitSolver ICircuitFile")
