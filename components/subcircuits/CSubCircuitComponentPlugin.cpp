/*
 * Exports the subcircuit component as a plugin and declares the interfaces it requires.
 */
#include "CSubCircuitComponent.h"

#include <IComponentPlugin.h>

ZEF_COMPONENT_PLUGIN(CSubCircuitComponent)
ZEF_PLUGIN_REQUIRES("ICircuitSolver ICircuitElementFactoryCollection IElementDescDict")
