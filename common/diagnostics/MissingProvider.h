#pragma once
// A plug-in that goes without a component it needs says so: who goes without what, for
// want of which interface. Logged once per process for each of them, however often the
// plug-in finds it missing.
namespace MissingProvider
{
void warn(const char* who, const char* provider, const char* lost);
}
