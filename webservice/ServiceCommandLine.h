#pragma once
// The command line and the life of a web-service program: the options every service
// takes, the default engine of the installation, serving until SIGINT or SIGTERM.
#include "LocalBackend.h"
#include "WebService.h"

#include <HttpDaemon.h>

#include <QTemporaryDir>

#include <functional>

struct ServiceSetup
{
    ZefAppServer::HttpDaemon::Options http;
    int port = 8080;
    WebServiceOptions service;
    LocalBackend::Options local;
    bool anyAddress = false; // a non-loopback address may be bound
    int idleExitSeconds = 0; // > 0: the service ends after so long without a request
    QTemporaryDir scratch;   // the runs and the store when not given

    ServiceSetup();
};

namespace ServiceCommandLine
{
enum class Outcome { Taken, NotMine, Bad };
// Takes `arg` (and its value from the front of `rest`) when it is an option every
// service knows.
Outcome take(const QString& arg, QStringList& rest, ServiceSetup* setup, QString* error);
// The store when none was given: the user's data folder (userData), else the scratch
// folder; the local backend takes over the runs of the run root.
void defaultFolders(ServiceSetup* setup, bool userData);
// The engine of the installation (../engine/runtrvcpp_fixed) when none was given.
void defaultEngine(ServiceSetup* setup, const QString& programFolder);
// Serves until SIGINT or SIGTERM, or until `idleMs` (the time since the handler's last
// request) reaches the idle limit; `started` is called once listening. The exit code.
// `name` starts the messages.
int serve(const char* name, ServiceSetup& setup, ZefAppServer::HttpHandler* handler,
          const std::function<qint64()>& idleMs,
          const std::function<void(ZefAppServer::HttpDaemon*)>& started = {});
int usage(const char* name, const QString& why);
} // namespace ServiceCommandLine
