#include "CCircuitSolverComponent.h"

#include <IComponentPlugin.h>

ZEF_COMPONENT_PLUGIN(CCircuitSolverComponent)
// Plug-ins that add element factories and symbol loaders answer the same interfaces:
// the circuit model's own are found first.
ZEF_PLUGIN_LOAD_ORDER(Zef::ProviderLoadOrder)
ZEF_PLUGIN_PROVIDES("ICircuitSolver ICircuitSolverEx ICircuitSolverCreator INameService "
                    "ICircuitElementFactoryCollection ICircuitElementSymbolLoaderCollection ICircuitSymbolFileChecks")
