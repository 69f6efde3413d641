/*
 * Starts the desktop program, then opens every argument that does not begin with a dash as a file.
 */
#include "Shell.h"
#include "WidgetMap.h"

#include <Zef/Application.h>

int main(int argc, char** argv)
{
    Shell::prepare();
    Zef::Application app(argc, argv);
    Shell::configure(app);
    Shell::startWidgetMap();
    Shell::startTimingTrace();
    Shell::startMainWindow();
    const QStringList files = app.arguments().mid(1);
    for (const QString& file : files)
        if (!file.startsWith(QLatin1Char('-')))
            Shell::openFile(file);
    // The widget map's timers fire only while an event loop runs.
    return app.exec();
}
