// tarvel_webservice: the web service for remote solving and publishing. Runs until
// SIGINT or SIGTERM; it never reads its input.
//   tarvel_webservice [--address 127.0.0.1] [--host-name NAME]... [--port 8080]
//                     [--tls CERT KEY] [--engine PROGRAM [--engine-arg ARG]...]
//                     [--runs DIR] [--store DIR] [--key-file FILE] [--engine-limit SECONDS]
//                     [--idle-exit SECONDS] [--max-body BYTES] [--request-timeout SECONDS]
//                     [--keep-finished SECONDS] [--max-run-disk BYTES]
//                     [--backend local] [--jobs N] [--max-queued N] [--max-run-output BYTES]
//                     [--backend slurm --spool DIR [--sbatch-arg ARG]... [--slurm-tools DIR]
//                      [--slurm-mode workers|jobs] [--max-workers N] [--cpus-per-worker N]
//                      [--worker-idle SECONDS] [--slurm-requeue] [--spool-reserve MB]]
//   tarvel_webservice --slurm-worker ...  (a worker job of the Slurm backend, see SlurmWorker.h)
// An option's value may also follow it after "=" (--sbatch-arg=--time=10).
// With --port 0 a free port is taken; the first line printed is "port <number>".
// Without --engine the engine of its installation (../engine/runtrvcpp_fixed) runs the
// circuits; without --address only the loopback address is served; without --store the
// published projects are kept in the user's data folder.
#include "ServiceCommandLine.h"
#include "SlurmBackend.h"
#include "SlurmWorker.h"

#include <QDir>

#include <QCoreApplication>

namespace
{
constexpr const char* Name = "tarvel_webservice";
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--slurm-worker"))
        return SlurmWorker::main(args.mid(1));
    ServiceSetup setup;
    setup.anyAddress = true;
    QString backend = QStringLiteral("local");
    SlurmBackend::Options slurm;
    QString spool;
    while (!args.isEmpty()) {
        QString arg = args.takeFirst();
        const int equals = arg.indexOf(QLatin1Char('='));
        if (arg.startsWith(QLatin1String("--")) && equals > 2) {
            args.prepend(arg.mid(equals + 1));
            arg.truncate(equals);
        }
        QString error;
        switch (ServiceCommandLine::take(arg, args, &setup, &error)) {
        case ServiceCommandLine::Outcome::Taken:
            continue;
        case ServiceCommandLine::Outcome::Bad:
            return ServiceCommandLine::usage(Name, error);
        case ServiceCommandLine::Outcome::NotMine:
            break;
        }
        if (arg == QLatin1String("--slurm-requeue")) {
            slurm.requeue = true;
            continue;
        }
        if (args.isEmpty())
            return ServiceCommandLine::usage(Name, QStringLiteral("unknown argument or no value: %1").arg(arg));
        const QString value = args.takeFirst();
        if (arg == QLatin1String("--backend")) {
            backend = value;
            if (backend != QLatin1String("local") && backend != QLatin1String("slurm"))
                return ServiceCommandLine::usage(Name, QStringLiteral("--backend takes \"local\" or \"slurm\""));
        } else if (arg == QLatin1String("--spool")) {
            spool = QDir(value).absolutePath();
        } else if (arg == QLatin1String("--sbatch-arg")) {
            slurm.sbatchArguments << value;
        } else if (arg == QLatin1String("--slurm-tools")) {
            slurm.toolFolder = value;
        } else if (arg == QLatin1String("--slurm-mode")) {
            if (value != QLatin1String("workers") && value != QLatin1String("jobs"))
                return ServiceCommandLine::usage(Name, QStringLiteral("--slurm-mode takes \"workers\" or \"jobs\""));
            slurm.jobPerRun = value == QLatin1String("jobs");
        } else if (arg == QLatin1String("--max-workers") || arg == QLatin1String("--cpus-per-worker")
                   || arg == QLatin1String("--worker-idle")) {
            bool ok = false;
            const int n = value.toInt(&ok);
            if (!ok || n < 1 || n > 100000)
                return ServiceCommandLine::usage(Name, QStringLiteral("%1 takes a number from 1").arg(arg));
            (arg == QLatin1String("--max-workers") ? slurm.maxWorkers
             : arg == QLatin1String("--cpus-per-worker") ? slurm.cpusPerWorker : slurm.workerIdleSeconds) = n;
        } else if (arg == QLatin1String("--spool-reserve")) {
            bool ok = false;
            const int megabytes = value.toInt(&ok);
            if (!ok || megabytes < 0)
                return ServiceCommandLine::usage(Name, QStringLiteral("--spool-reserve takes a number of MB"));
            slurm.spoolReserve = qint64(megabytes) << 20;
        } else {
            return ServiceCommandLine::usage(Name, QStringLiteral("unknown argument %1").arg(arg));
        }
    }
    ServiceCommandLine::defaultEngine(&setup, app.applicationDirPath());
    RunBackend* runs = nullptr;
    if (backend == QLatin1String("slurm")) {
        if (spool.isEmpty())
            return ServiceCommandLine::usage(Name, QStringLiteral("--backend slurm needs --spool DIR, a folder every node sees"));
        setup.service.runRoot = spool + QStringLiteral("/runs");
        slurm.engine = setup.local.engine;
        slurm.engineArguments = setup.local.engineArguments;
        slurm.engineLimitSeconds = setup.local.engineLimitMs / 1000;
        slurm.workerProgram = app.applicationFilePath();
        runs = new SlurmBackend(slurm, setup.service.runRoot);
    } else {
        ServiceCommandLine::defaultFolders(&setup, true);
        runs = new LocalBackend(setup.local);
    }
    ServiceCommandLine::defaultFolders(&setup, true);
    // large bodies (decks, packages) wait on the disk of the runs, not in memory
    setup.http.bodyFolder = setup.service.runRoot;
    WebService service(setup.service, runs);
    return ServiceCommandLine::serve(
        Name, setup, &service, [&service] { return service.idleMs(); },
        [&service](ZefAppServer::HttpDaemon* daemon) { service.setHttp(daemon); });
}
