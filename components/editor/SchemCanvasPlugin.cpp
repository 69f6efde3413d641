// The plug-in entry of the schematic editor. It registers no component yet: the
// canvas, its items and undo commands are library code of this plug-in.
#include <IComponentPlugin.h>

namespace
{
class SchemCanvasPlugin : public IComponentPlugin
{
public:
    QString componentName() const override { return QString(); }
    void registerComponent() override {}
    const QMetaObject* componentMeta() const override { return nullptr; }
    QString buildKey() const override { return QStringLiteral(ZEF_BUILD_KEY); }
};
} // namespace

extern "C" Q_DECL_EXPORT IComponentPlugin* GetComponentPlugin()
{
    return new SchemCanvasPlugin;
}
