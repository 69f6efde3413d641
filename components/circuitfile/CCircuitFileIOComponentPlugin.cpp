#include "CCircuitFileIOComponent.h"

#include <IComponentPlugin.h>

ZEF_COMPONENT_PLUGIN(CCircuitFileIOComponent)
