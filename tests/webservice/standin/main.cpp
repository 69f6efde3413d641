// tarvel_ws_standin: a web service on the loopback address for tests and for trying
// the remote solver. Runs until its input ends (or after --idle-exit seconds without
// a request).
//   tarvel_ws_standin [--address 127.0.0.1] [--port 8080] [--tls CERT KEY]
//                     [--engine PROGRAM [--engine-arg ARG]...] [--runs DIR] [--store DIR]
//                     [--key-file FILE] [--idle-exit SECONDS] [--engine-limit SECONDS]
// With --port 0 a free port is taken; the first line printed is "port <number>".
// Without --engine the build's staged engine runs the circuits.
#include "StandinService.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace
{
int usage(const QString& why)
{
    std::fprintf(stderr, "tarvel_ws_standin: %s\n", qPrintable(why));
    return 2;
}

QByteArray readAll(const QString& path, bool* ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    ZefAppServer::HttpDaemon::Options http;
    http.maxBody = qint64(256) * 1024 * 1024;
    http.idleTimeoutSeconds = 60;
    int port = 8080;
    int idleExit = 0;
    StandinOptions options;
    QTemporaryDir scratch;
    options.runRoot = scratch.path() + QStringLiteral("/runs");
    options.store = scratch.path() + QStringLiteral("/store");
    bool customArgs = false;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        auto value = [&]() -> QString { return args.isEmpty() ? QString() : args.takeFirst(); };
        bool ok = true;
        if (arg == QLatin1String("--address")) {
            http.address = QHostAddress(value());
            if (!http.address.isLoopback())
                return usage(QStringLiteral("only a loopback address may be bound"));
        } else if (arg == QLatin1String("--port")) {
            port = value().toInt(&ok);
            if (!ok || port < 0 || port > 65535)
                return usage(QStringLiteral("--port takes a number"));
        } else if (arg == QLatin1String("--tls")) {
            const QString certFile = value(), keyFile = value();
            bool keyOk = false;
            http.tlsCertPem = readAll(certFile, &ok);
            http.tlsKeyPem = readAll(keyFile, &keyOk);
            if (!ok || !keyOk)
                return usage(QStringLiteral("cannot read the certificate or its key"));
        } else if (arg == QLatin1String("--engine")) {
            options.engine = value();
        } else if (arg == QLatin1String("--engine-arg")) {
            if (!customArgs)
                options.engineArguments.clear();
            customArgs = true;
            options.engineArguments << value();
        } else if (arg == QLatin1String("--runs")) {
            options.runRoot = value();
        } else if (arg == QLatin1String("--store")) {
            options.store = value();
        } else if (arg == QLatin1String("--key-file")) {
            options.key = readAll(value(), &ok).trimmed();
            if (!ok)
                return usage(QStringLiteral("cannot read the key file"));
        } else if (arg == QLatin1String("--idle-exit")) {
            idleExit = value().toInt(&ok);
        } else if (arg == QLatin1String("--engine-limit")) {
            options.engineLimitMs = value().toInt(&ok) * 1000;
        } else {
            return usage(QStringLiteral("unknown argument %1").arg(arg));
        }
        if (!ok)
            return usage(QStringLiteral("bad value for %1").arg(arg));
    }

    if (options.engine.isEmpty()) {
        // the staged engine beside the build's bin/
        const QString staged = app.applicationDirPath() + QStringLiteral("/../stage/engine/runtrvcpp_fixed");
        if (QFileInfo(staged).isExecutable())
            options.engine = QFileInfo(staged).canonicalFilePath();
    }
    StandinService service(options);
    ZefAppServer::HttpDaemon daemon(&service);
    service.setHttp(&daemon);
    http.port = quint16(port);
    QString error;
    if (!daemon.start(http, &error))
        return usage(error);
    std::printf("port %d\n", int(daemon.port()));
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app, &input] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            app.quit();
        }
    });
    QTimer idle;
    if (idleExit > 0) {
        QObject::connect(&idle, &QTimer::timeout, &app, [&] {
            if (service.idleMs() >= qint64(idleExit) * 1000)
                app.quit();
        });
        idle.start(500);
    }
    const int code = app.exec();
    daemon.stop();
    return code;
}
