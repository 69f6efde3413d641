#include "Shell.h"
#include "WidgetMap.h"

#include <Zef/Application.h>

int main(int argc, char** argv)
{
    Shell::prepare();
    Zef::Application app(argc, argv);
    Shell::configure(app);
    Shell::startWidgetMap();
    Shell::startMainWindow();
    return app.exec();
}
