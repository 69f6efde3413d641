/*
 * Exports CElementDescDictComponent as a Zef plugin and names the interfaces it provides.
 */
#include "CElementDescDictComponent.h"

#include <IComponentPlugin.h>

ZEF_COMPONENT_PLUGIN(CElementDescDictComponent)
ZEF_PLUGIN_PROVIDES("IElementDescDict IElementDescSnapshotReader IElementDescReader IElementDescDictExt")
