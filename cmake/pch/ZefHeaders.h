// The framework headers most framework sources include (no header of the application).
#include "QtHeaders.h"

#include <IEditableProperties.h>
#include <Zef/AbstractComponent.h>
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>
#include <Zef/ObjectIterator.h>
#include <Zef/Prompts.h>
