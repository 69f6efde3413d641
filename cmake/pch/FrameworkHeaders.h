// The framework and interface headers most plug-in sources include.
#include "QtHeaders.h"

#include <ICircuit.h>
#include <ICircuitElement.h>
#include <IEditableProperties.h>
#include <IElementDesc.h>
#include <Zef/AbstractComponent.h>
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>
#include <Zef/ObjectIterator.h>
#include <Zef/Prompts.h>
