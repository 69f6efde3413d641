#pragma once
// How far one placed subcircuit element may expand: the internal elements at every
// level of nesting together (nested subcircuit elements count themselves too).
// Loading, the solver input writer and the server all hold to it.
namespace SubCircuitLimits
{
constexpr int MaxInternalElements = 100000;
} // namespace SubCircuitLimits
