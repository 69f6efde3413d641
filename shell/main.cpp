#include "Shell.h"

#include <Zef/Application.h>

int main(int argc, char** argv)
{
    Shell::prepare();
    Zef::Application app(argc, argv);
    Shell::configure(app);
    Shell::startMainWindow();
    return app.exec();
}
