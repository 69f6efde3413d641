#pragma once
// The plug-in protocol. Every component plug-in exports
//     extern "C" IComponentPlugin* GetComponentPlugin();
// returning a new plug-in object that the framework owns. The framework refuses a
// plug-in whose buildKey() differs from its own.
//
// A plug-in may also export its place in the load order (ZEF_PLUGIN_LOAD_ORDER):
//     extern "C" int GetComponentPluginLoadOrder();
// The plug-ins of a folder register their components in ascending load order, and
// components are created, described and found by lookups in that order; file
// names only break ties. A plug-in that declares nothing has DefaultLoadOrder.
//
// A plug-in states what it provides and what it requires (ZEF_PLUGIN_PROVIDES,
// ZEF_PLUGIN_REQUIRES): interface names or names of contracts, separated by spaces,
//     extern "C" const char* GetComponentPluginProvides();
//     extern "C" const char* GetComponentPluginRequires();
// A plug-in comes after the providers of what it requires (the load order and file
// names order the rest). One whose requirement no plug-in provides, or whose
// requirements form a cycle, is refused with the reason, and so is one requiring
// what only a refused or failed plug-in provides; the others load.
#include <QString>
#include <QtGlobal>

struct QMetaObject;

namespace Zef
{
class AbstractComponent;
typedef AbstractComponent* (*CreateComponentFunction)();

// The framework's own service plug-ins.
constexpr int FrameworkLoadOrder = 0;
// Plug-ins whose services others extend or answer as well: the interfaces they
// implement are found on them first.
constexpr int ProviderLoadOrder = 100;
constexpr int DefaultLoadOrder = 500;
} // namespace Zef

#define ZEF_BUILD_KEY "ZEF2Q515"

// An entry point the framework resolves from a plug-in. Plug-ins are built with hidden
// symbols, so these are the only names a plug-in exports.
#define ZEF_PLUGIN_EXPORT extern "C" Q_DECL_EXPORT

class IComponentPlugin
{
public:
    virtual ~IComponentPlugin() = default;
    virtual QString componentName() const = 0;
    virtual void registerComponent() = 0;
    virtual const QMetaObject* componentMeta() const = 0;
    virtual QString buildKey() const = 0;

    static void registerComponentInfo(const QString& name, Zef::CreateComponentFunction creator,
                                      const QMetaObject* meta);
};

typedef IComponentPlugin* (*GetComponentPluginFunction)();
typedef int (*GetComponentPluginLoadOrderFunction)();
typedef const char* (*GetComponentPluginNamesFunction)();

// Exports the plug-in's place in the load order, e.g. ZEF_PLUGIN_LOAD_ORDER(Zef::ProviderLoadOrder).
#define ZEF_PLUGIN_LOAD_ORDER(order)                                                     \
    ZEF_PLUGIN_EXPORT int GetComponentPluginLoadOrder()                                  \
    {                                                                                    \
        return (order);                                                                  \
    }

// What the plug-in provides and requires, e.g. ZEF_PLUGIN_REQUIRES("ICircuitSolver IElementDescDict").
#define ZEF_PLUGIN_PROVIDES(names)                                                       \
    ZEF_PLUGIN_EXPORT const char* GetComponentPluginProvides()                           \
    {                                                                                    \
        return (names);                                                                  \
    }
#define ZEF_PLUGIN_REQUIRES(names)                                                       \
    ZEF_PLUGIN_EXPORT const char* GetComponentPluginRequires()                           \
    {                                                                                    \
        return (names);                                                                  \
    }

// Declares ClassName_Plugin and the exported entry point for a component class that
// has static CreateInstance() and staticMetaObject. CreateInstance keeps its object
// in a QPointer, so that a component deleted at shut-down is made anew if asked again. Name is the registered component
// name (usually the class name).
#define ZEF_COMPONENT_PLUGIN_NAMED(ClassName, Name)                                      \
    class ClassName##_Plugin : public IComponentPlugin                                   \
    {                                                                                    \
    public:                                                                              \
        QString componentName() const override { return QStringLiteral(Name); }          \
        void registerComponent() override                                                \
        {                                                                                \
            IComponentPlugin::registerComponentInfo(componentName(),                     \
                                                    &ClassName::CreateInstance,          \
                                                    &ClassName::staticMetaObject);       \
        }                                                                                \
        const QMetaObject* componentMeta() const override                                \
        {                                                                                \
            return &ClassName::staticMetaObject;                                         \
        }                                                                                \
        QString buildKey() const override { return QStringLiteral(ZEF_BUILD_KEY); }      \
    };                                                                                   \
    ZEF_PLUGIN_EXPORT IComponentPlugin* GetComponentPlugin()                             \
    {                                                                                    \
        return new ClassName##_Plugin;                                                   \
    }

#define ZEF_COMPONENT_PLUGIN(ClassName) ZEF_COMPONENT_PLUGIN_NAMED(ClassName, #ClassName)
