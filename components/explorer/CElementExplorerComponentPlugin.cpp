/*
 * Declares the component as a plugin, with the interfaces it provides and requires.
 */
#include "CElementExplorerComponent.h"

#include <IComponentPlugin.h>

ZEF_COMPONENT_PLUGIN(CElementExplorerComponent)
ZEF_PLUGIN_PROVIDES("IElementExplorer")
ZEF_PLUGIN_REQUIRES("IElementDescDict")
