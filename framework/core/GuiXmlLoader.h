#pragma once
// Reads and applies components' GUI descriptions.
#include <QString>
#include <QVariant>

class QMetaProperty;

namespace Zef
{
class AbstractComponent;

class GuiXmlLoader
{
public:
    // Resolves the component's description file; empty when it has none.
    static QString descriptionFile(const AbstractComponent* comp);
    // Reads the description: exposed names, actions, menus, tool bars, extender tags.
    static void read(AbstractComponent* comp);
    // Connects trigger slots, places widgets, sets properties, calls methods,
    // initialises extender nodes.
    static void apply(AbstractComponent* comp);
    // Undoes what read and apply made (before the component is deleted).
    static void cleanup(AbstractComponent* comp);

    // Text with ${APPDIR}, ${DATADIR} and ${HOME} replaced.
    static QString substitute(const QString& text);
    // Converts a text to a value of the meta type; false when it does not convert.
    static bool convert(const QString& text, int typeId, QVariant* out);
};
} // namespace Zef
