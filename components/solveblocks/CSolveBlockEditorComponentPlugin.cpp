#include "CSolveBlockEditorComponent.h"

#include <IComponentPlugin.h>

ZEF_COMPONENT_PLUGIN(CSolveBlockEditorComponent)
