#pragma once
#include <QString>

namespace Zef
{
class AbstractComponent;
class AbstractComponentData;

// Access to component internals for the factory's helpers.
class ComponentFactoryPrivate
{
public:
    static AbstractComponentData* data(const AbstractComponent* comp);
    static QString registeredName(const AbstractComponent* comp);
    // Called from ~AbstractComponent: forget a component deleted by anyone.
    static void componentGone(AbstractComponent* comp);
    // A component that reported failure is unloaded with the components of the
    // plug-ins that require what only its plug-in provided. True when it had failed.
    static bool unloadIfFailed(AbstractComponent* comp);
};
} // namespace Zef
