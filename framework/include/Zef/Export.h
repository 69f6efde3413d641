#pragma once
// Marks what libZef2 gives the program and the plug-ins when they are built with
// hidden symbols (the plug-ins are): ZEF_EXPORT on a class or a function.
#include <QtGlobal>

#if defined(ZEF2_LIBRARY)
#define ZEF_EXPORT Q_DECL_EXPORT
#else
#define ZEF_EXPORT Q_DECL_IMPORT
#endif
