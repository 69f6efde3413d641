#include "CCircuitEditorComponent.h"

#include <IComponentPlugin.h>

ZEF_COMPONENT_PLUGIN(CCircuitEditorComponent)
