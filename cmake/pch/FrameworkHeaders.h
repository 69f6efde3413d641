// The framework and interface headers most plug-in sources include.
#include "ZefHeaders.h"

#include <ICircuit.h>
#include <ICircuitElement.h>
#include <IElementDesc.h>
