#include "CSubCircuitComponent.h"

#include <IComponentPlugin.h>

ZEF_COMPONENT_PLUGIN(CSubCircuitComponent)
