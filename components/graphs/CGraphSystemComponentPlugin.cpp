/*
 * Exports the component as a plugin, with the interface names it provides.
 */
#include "CGraphSystemComponent.h"

#include <IComponentPlugin.h>

ZEF_COMPONENT_PLUGIN(CGraphSystemComponent)
ZEF_PLUGIN_PROVIDES("IGraphSystem IGraphSystemExt")
