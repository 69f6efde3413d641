#include "CElementExplorerComponent.h"

#include <IComponentPlugin.h>

ZEF_COMPONENT_PLUGIN(CElementExplorerComponent)
