#pragma once
// The peak resident size of the tests that measure what a reply or a result costs.
#include <QFile>

#include <dlfcn.h>
#include <malloc.h>

// The peak starts again from the current size, what the allocator kept of earlier work
// given back first (with the program's allocator, or glibc's).
inline void resetPeak()
{
    if (auto release = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "MallocExtension_ReleaseFreeMemory")))
        release();
    else
        malloc_trim(0);
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}
