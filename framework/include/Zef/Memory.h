#pragma once
// The allocator's free memory handed back to the system.

namespace Zef
{
// After a large passing use (the document of a project opened or saved), gives the
// memory the allocator keeps free back to the system, so that it does not stay
// resident. Works with tcmalloc and with the C library's allocator.
void releaseFreeMemory();
} // namespace Zef
