// tarvel_ws_standin: a web service on the loopback address for tests and for trying
// remote solving and publishing. Runs until SIGINT or SIGTERM (or after --idle-exit
// seconds without a request); it never reads its input.
//   tarvel_ws_standin [--address 127.0.0.1] [--port 8080] [--tls CERT KEY]
//                     [--engine PROGRAM [--engine-arg ARG]...] [--runs DIR] [--store DIR]
//                     [--key-file FILE] [--idle-exit SECONDS] [--engine-limit SECONDS]
// With --port 0 a free port is taken; the first line printed is "port <number>".
// Without --engine the engine of its installation (../engine/runtrvcpp_fixed) runs the
// circuits.
#include "StandinService.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// The failure paths of main() return through here, so the process ends with status 2 and the
// reason goes to stderr. The standard output stays free for the port line that a starting program
// reads.
int usage(const QString& why)
{
    std::fprintf(stderr, "tarvel_ws_standin: %s\n", qPrintable(why));
    return 2;
}

// Carries a stop signal from the handler into the event loop: onSignal() writes to end 1, and the
// notifier in main() watches end 0. Both are -1 until catchStopSignals() has made the pipe.
int signalPipe[2] = {-1, -1};

// A handler may call only async-signal-safe functions. write() is one and QCoreApplication::quit()
// is not, so quitting is left to the event loop.
void onSignal(int)
{
    const char byte = 0;
    // The result can be ignored: if the pipe is full, unread bytes are already there and keep the
    // notifier's end readable.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM, and SIGINT unless it was ignored when the program started (a background
// job of a shell without job control), end the event loop.
bool catchStopSignals()
{
    // O_CLOEXEC keeps the pipe out of programs executed from here, and O_NONBLOCK keeps the
    // handler from hanging on a full pipe.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    struct sigaction previous = {};
    // With a null new action this call only reads the present disposition, so an ignored SIGINT
    // stays ignored.
    if (::sigaction(SIGINT, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
        ::sigaction(SIGINT, &action, nullptr);
    return ::sigaction(SIGTERM, &action, nullptr) == 0;
}

// An empty file gives true in ok and an empty array. Callers must look at ok to tell that from a
// file that could not be opened.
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
    // Declared before the service, so it is destroyed after it. Runs and projects kept at the
    // default places below vanish with this folder when main() returns.
    QTemporaryDir scratch;
    options.runRoot = scratch.path() + QStringLiteral("/runs");
    options.store = scratch.path() + QStringLiteral("/store");
    // The first --engine-arg drops the default argument list and later ones append, so
    // "--engine-arg a --engine-arg b" gives the list a, b.
    bool customArgs = false;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        // Takes the option's value off the list. At the end of the list it gives a null string,
        // which toInt() reports as a failure through ok.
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
            // Trimming removes the newline that usually ends a text file, so "the-key\n" gives the
            // key "the-key".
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
        // Catches the options above that set ok without a message of their own, such as a number
        // that does not parse.
        if (!ok)
            return usage(QStringLiteral("bad value for %1").arg(arg));
    }

    if (options.engine.isEmpty()) {
        const QString staged = app.applicationDirPath() + QStringLiteral("/../engine/runtrvcpp_fixed");
        if (QFileInfo(staged).isExecutable())
            options.engine = QFileInfo(staged).canonicalFilePath();
    }
    // Installed before the port line is printed, so whoever reads the port may send SIGTERM at
    // once. A byte written before the notifier exists waits in the pipe.
    if (!catchStopSignals())
        return usage(QStringLiteral("cannot catch SIGTERM"));
    StandinService service(options);
    ZefAppServer::HttpDaemon daemon(&service);
    // The two need each other: the daemon takes its handler at construction, and the service gets
    // the daemon afterwards, before any request can arrive.
    service.setHttp(&daemon);
    http.port = quint16(port);
    QString error;
    if (!daemon.start(http, &error))
        return usage(error);
    std::printf("port %d\n", int(daemon.port()));
    // Standard output is block-buffered when it is a pipe. Without the flush, a program waiting
    // for the port line would wait on.
    std::fflush(stdout);
    QString host = http.address.toString();
    if (http.address.protocol() == QAbstractSocket::IPv6Protocol)
        host = QLatin1Char('[') + host + QLatin1Char(']');
    std::fprintf(stderr, "tarvel_ws_standin: serving http%s://%s:%d/api until SIGINT or SIGTERM\n",
                 http.tlsCertPem.isEmpty() ? "" : "s", qPrintable(host), int(daemon.port()));

    QSocketNotifier stopSignal(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopSignal, &QSocketNotifier::activated, &app, [&app] { app.quit(); });
    QTimer idle;
    if (idleExit > 0) {
        QObject::connect(&idle, &QTimer::timeout, &app, [&] {
            if (service.idleMs() >= qint64(idleExit) * 1000)
                app.quit();
        });
        // Idle time is polled twice a second, so the exit can come up to about half a second after
        // the limit.
        idle.start(500);
    }
    const int code = app.exec();
    // The daemon stops while the service it calls still exists.
    daemon.stop();
    return code;
}
