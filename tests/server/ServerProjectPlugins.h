#pragma once
// The server's project component registered from its objects, beside the staged
// plug-ins it works with (and any more named), in a private installation at root (its
// subcircuit library the folder SubCircuits there).
#include "CircuitFileWSComponent.h"
#include "TestSupport.h"

#include <IComponentPlugin.h>

#include <QDir>

inline bool loadServerProjectPlugins(const QString& root, const QStringList& more, QString* missing)
{
    IComponentPlugin::registerComponentInfo(QStringLiteral("CircuitFileWSComponent"),
                                            &CircuitFileWSComponent::CreateInstance,
                                            &CircuitFileWSComponent::staticMetaObject);
    return ZefTest::loadStagedPlugins(root,
                                      QStringList{"libzefservices.so", "libpartlexicon.so", "libnetmodel.so",
                                                  "libnetlistrun.so", "libstudyplan.so", "libmacronet.so"} +
                                          more,
                                      missing);
}
