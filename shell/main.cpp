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
    QStringList files;
    for (const QString& argument : app.arguments().mid(1))
        if (!argument.startsWith(QLatin1Char('-')))
            files << argument;
    Shell::startMainWindow(files);
    return app.exec();
}
