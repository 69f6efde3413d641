// A request to the web service: the first byte picks the method and GET or POST, the
// input up to the first line feed is the query (name=value&...) and the rest the body.
// The input also stands as a run's kept exit code and standard error. Every reply is
// the reply form, and nothing in the runs folder is touched but the run's own.
#include <LocalBackend.h>
#include <RunStore.h>
#include <WebService.h>

#include <Zef/JSON.h>
#include <Zef/SaveFile.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace
{
const char* const Methods[] = {"runSolver",     "solverStatus", "solverResult", "solverCleanup",
                               "uploadProject", "projects",     "removeProject", "solverVersion"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    static QTemporaryDir scratch;
    Q_UNUSED(app);
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), int(size - 1));
    const QString root = scratch.path() + QStringLiteral("/runs");
    QString error;
    const QString folder = RunStore::make(root, &error);
    if (folder.isEmpty())
        abort();
    Zef::saveFile(folder + QStringLiteral("/.exitcode"), input.left(64));
    Zef::saveFile(folder + QStringLiteral("/.stderr"), input);

    LocalBackend::Options local;
    local.runRoot = root;
    WebServiceOptions options;
    options.runRoot = root;
    options.store = scratch.path() + QStringLiteral("/store");
    WebService service(options, new LocalBackend(local));

    WebService::Request request;
    request.method = (data[0] & 8) ? "POST" : "GET";
    request.path = QByteArray("/api/") + Methods[data[0] & 7];
    const int line = input.indexOf('\n');
    for (const QByteArray& item : input.left(line < 0 ? 0 : line).split('&')) {
        const int eq = item.indexOf('=');
        request.query.append({item.left(eq < 0 ? item.size() : eq), eq < 0 ? QByteArray() : item.mid(eq + 1)});
    }
    request.query.append({"procid", RunStore::idOf(folder).toLatin1()});
    request.body = input.mid(line + 1);
    WebService::Reply reply;
    if (service.handleRequest(1, request, &reply) && !reply.isStreamed()) {
        const QVariantMap map = JSON::parse(QString::fromUtf8(reply.body));
        if (!map.contains(QStringLiteral("code")))
            abort();
    }
    service.call(QStringLiteral("solverCleanup"), {{QStringLiteral("procid"), RunStore::idOf(folder)}}, "GET");
    QDir(root).removeRecursively();
    return 0;
}
