// A project file opened by the real project manager of the started program, with
// every plug-in of the installation (and so every project part there is).
#include "FuzzSupport.h"
#include "Shell.h"
#include "TestSupport.h"
#include <IProject.h>
#include <Zef/AbstractComponent.h>
#include <Zef/Application.h>

namespace
{
IProject* project = nullptr;
ZefTest::ScriptedResponder* answers = nullptr; // every prompt cancelled
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(FuzzSupport::dropMessage);
    Shell::prepare();
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static auto* app = new Zef::Application(argc, argv);
    Zef::Application::setApplicationRoot(QStringLiteral(TARVEL_STAGE_DIR));
    Shell::configure(*app);
    answers = new ZefTest::ScriptedResponder;
    Shell::startMainWindow();
    QObject* found = Zef::AbstractComponent::findObject(QStringLiteral("IProject"));
    project = found ? qobject_cast<IProject*>(found) : nullptr;
    if (!project)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzSupport::file(QStringLiteral("fuzz.trvproj"), data, size);
    project->openProject(path);
    QCoreApplication::processEvents();
    project->closeProject();
    answers->shown.clear();
    return 0;
}
