#include "Zef/Memory.h"

#include <dlfcn.h>
#include <malloc.h>

namespace Zef
{
void releaseFreeMemory()
{
    // tcmalloc, when the program allocates through it, keeps freed pages for reuse.
    using Release = void (*)();
    static const Release tcmalloc =
        reinterpret_cast<Release>(dlsym(RTLD_DEFAULT, "MallocExtension_ReleaseFreeMemory"));
    if (tcmalloc)
        tcmalloc();
    else
        malloc_trim(0);
}
} // namespace Zef
