#include "ElementDescDictWSComponent.h"

#include <IComponentPlugin.h>

ZEF_COMPONENT_PLUGIN(ElementDescDictWSComponent)
