// A project file in the server's projects folder, opened as a client opens it (which
// draws its diagram), with every summary and the diagram asked for.
#include "CircuitFile.h"
#include "CircuitFileWSComponent.h"
#include "FuzzSupport.h"
#include "TestSupport.h"
#include "../server/ServerProjectPlugins.h"

#include <ICircuit.h>
#include <IComponentPlugin.h>
#include <Zef/Application.h>

#include <QDir>
#include <QTemporaryDir>

// The process is prepared once here, and each run then reuses it: the input overwrites the same
// file in the projects folder, is opened by name, queried and released. The plug-ins must load
// before any project opens, so a failed load ends the process.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(FuzzSupport::dropMessage);
    // Static, as Qt's application classes need argc and argv to stay valid as long as they live.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static auto* app = new Zef::Application(argc, argv);
    Q_UNUSED(app)
    static QTemporaryDir root;
    QString missing;
    if (!loadServerProjectPlugins(root.path(), {}, &missing))
        std::abort();
    QDir().mkpath(CircuitFile::projectsFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZefTest::writeFile(CircuitFile::projectsFolder(), QStringLiteral("fuzz.trvproj"),
                       QByteArray(reinterpret_cast<const char*>(data), int(size)));
    if (CircuitFile* file = CircuitFile::GetCircuitFile(QStringLiteral("fuzz.trvproj"))) {
        file->ref();
        file->solveBlocks();
        file->nativeCircuitFile();
        file->circuitProperties();
        if (file->circuitDiagram().width() > 8192 || file->circuitDiagram().height() > 8192)
            std::abort();
        file->circuitDiagramMap();
        // A file without a circuit counts as zero elements, so the loop below is skipped.
        const int count = file->circuit() ? file->circuit()->elementCount() : 0;
        for (int i = 0; i < count; ++i)
            file->elementProperties(i);
        file->deref();
    }
    // No event loop runs between inputs, so objects given to deleteLater() would pile up without
    // this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
