#include "CElementDescDictComponent.h"

#include <IComponentPlugin.h>

ZEF_COMPONENT_PLUGIN(CElementDescDictComponent)
