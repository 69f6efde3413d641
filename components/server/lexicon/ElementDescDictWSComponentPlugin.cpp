/*
 * Exports the component as a plugin that requires the element description dictionary.
 */
#include "ElementDescDictWSComponent.h"

#include <IComponentPlugin.h>

ZEF_COMPONENT_PLUGIN(ElementDescDictWSComponent)
ZEF_PLUGIN_REQUIRES("IElementDescDict")
