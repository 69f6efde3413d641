#pragma once
// The quiet time a change of a subcircuit file waits before the circuit is rebuilt to
// follow it (150 ms). Not part of the component's interface: tests that write files
// faster than a user would shorten it here.
namespace SubCircuitFollowQuiet
{
int ms();
void set(int ms);
} // namespace SubCircuitFollowQuiet
