/*
 * Exports RemoteSolver as a component plugin that requires ICircuitFile.
 */
#include "RemoteSolver.h"

#include <IComponentPlugin.h>

ZEF_COMPONENT_PLUGIN(RemoteSolver)
ZEF_PLUGIN_REQUIRES("ICircuitFile")
