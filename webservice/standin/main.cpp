// tarvel_ws_standin: the web service with hostile modes, on the loopback address, for
// tests. It takes the options of tarvel_webservice with its local backend (only a
// loopback --address). With --port 0 a free port is taken; the first line printed is
// "port <number>".
#include "StandinService.h"

#include <ServiceCommandLine.h>

#include <QCoreApplication>

namespace
{
constexpr const char* Name = "tarvel_ws_standin";
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    ServiceSetup setup;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        QString error;
        const auto outcome = ServiceCommandLine::take(arg, args, &setup, &error);
        if (outcome == ServiceCommandLine::Outcome::Bad)
            return ServiceCommandLine::usage(Name, error);
        if (outcome == ServiceCommandLine::Outcome::NotMine)
            return ServiceCommandLine::usage(Name, QStringLiteral("unknown argument %1").arg(arg));
    }
    ServiceCommandLine::defaultEngine(&setup, app.applicationDirPath());
    ServiceCommandLine::defaultFolders(&setup, false);
    StandinService service(setup.service, new LocalBackend(setup.local));
    return ServiceCommandLine::serve(
        Name, setup, &service, [&service] { return service.idleMs(); },
        [&service](ZefAppServer::HttpDaemon* daemon) { service.setHttp(daemon); });
}
