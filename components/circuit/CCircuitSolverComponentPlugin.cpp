#include "CCircuitSolverComponent.h"

#include <IComponentPlugin.h>

ZEF_COMPONENT_PLUGIN(CCircuitSolverComponent)
