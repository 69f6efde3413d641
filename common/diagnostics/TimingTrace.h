#pragma once
// Timestamps of the program's own steps, for benchmarks that drive it from outside.
// With TARVEL_TIMING_TRACE=<file> set, mark("event") appends the line
// "<seconds> <event>" to <file>, in seconds of the monotonic clock (the clock a
// driver's time.monotonic() reads). Without the variable a mark costs one test.
namespace TimingTrace
{
bool enabled();
void mark(const char* event);
} // namespace TimingTrace
