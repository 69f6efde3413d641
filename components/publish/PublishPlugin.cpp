/*
 * Exports Publish as a component plugin, under the name Publish::instance() asks for, that
 * requires ICircuitEditor.
 */
#include "Publish.h"

#include <IComponentPlugin.h>

ZEF_COMPONENT_PLUGIN_NAMED(Publish, "Publish")
ZEF_PLUGIN_REQUIRES("ICircuitEditor")
