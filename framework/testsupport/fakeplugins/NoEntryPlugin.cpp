// A shared library that is no plug-in: it lacks GetComponentPlugin.
#include <QtGlobal>

extern "C" Q_DECL_EXPORT int SomethingElse()
{
    return 42;
}
