/*
 * Turns command-line options into a ServiceSetup and runs the HTTP daemon until a signal or
 * idleness ends the event loop. A program calls take() per argument, then defaultFolders() and
 * defaultEngine() to fill what was left empty, and serve() last. defaultFolders() has to come
 * before a LocalBackend is built from the setup, because that constructor reads local.runRoot.
 * Stop signals reach the event loop through signalPipe: the handler writes a byte and a socket
 * notifier in serve() answers it with quit().
 */
#include "ServiceCommandLine.h"

#include <Zef/RegularFile.h>

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace
{
// The read end is at index 0, the write end at 1. It is global because a signal handler gets no
// context of its own.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // A handler may call only async-signal-safe functions; write() is one, while quitting the Qt
    // application is not. The result can be ignored: if the pipe is full, bytes that will wake the
    // loop are already in it.
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM, and SIGINT unless it was ignored when the program started (a background
// job of a shell without job control), end the event loop.
bool catchStopSignals()
{
    // O_NONBLOCK keeps the handler from hanging on a full pipe, and O_CLOEXEC keeps both ends out
    // of the engines started later. The pipe must exist before the handlers are installed.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls that the signal interrupts are restarted where the system allows it, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    struct sigaction previous = {};
    // The first call only asks for the present action and changes nothing.
    if (::sigaction(SIGINT, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
        ::sigaction(SIGINT, &action, nullptr);
    return ::sigaction(SIGTERM, &action, nullptr) == 0;
}

QByteArray readAll(const QString& path, bool* ok)
{
    QByteArray bytes;
    // The opener's text is dropped; callers learn only from *ok and give a message of their own.
    // The cap is 1 MiB.
    QString problem;
    *ok = Zef::RegularFile::read(path, &bytes, &problem, 1 << 20);
    return bytes;
}

// The processors this process may run on.
int usableProcessors()
{
    // The affinity mask can be smaller than the machine: bound to 2 of 8 processors, this gives 2
    // and so two engines at once by default. The call fails when the kernel's mask does not fit
    // cpu_set_t, hence the fallback.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return qMax(1, CPU_COUNT(&set));
    return QThread::idealThreadCount();
}
} // namespace

ServiceSetup::ServiceSetup()
{
    http.maxBody = qint64(256) * 1024 * 1024;
    http.idleTimeoutSeconds = 60;
    // scratch is constructed before this body runs, so its path is ready. QTemporaryDir deletes
    // its folder when destroyed, so the setup must outlive whatever uses the default folders.
    service.runRoot = scratch.path() + QStringLiteral("/runs");
    local.jobs = usableProcessors();
}

namespace ServiceCommandLine
{
int usage(const char* name, const QString& why)
{
    // The 2 is meant as the program's exit code; serve() passes it on when it cannot start.
    std::fprintf(stderr, "%s: %s\n", name, qPrintable(why));
    return 2;
}

Outcome take(const QString& arg, QStringList& rest, ServiceSetup* setup, QString* error)
{
    // Each call handles one option, so this has to outlast the call: it tells the first
    // --engine-arg from later ones. It is shared by all setups of the process.
    static bool customArgs = false;
    // A missing value comes out as an empty string. The numeric options refuse it, as it does not
    // parse, and so does --address.
    auto value = [&]() -> QString { return rest.isEmpty() ? QString() : rest.takeFirst(); };
    auto bytes = [&](qint64* to) {
        bool ok = false;
        const qint64 n = value().toLongLong(&ok);
        if (!ok || n < 1) {
            *error = QStringLiteral("%1 takes a number of bytes").arg(arg);
            return false;
        }
        *to = n;
        return true;
    };
    // The target is written only when the number is in range; otherwise it keeps its value and
    // *error is set. Both bounds are included.
    auto number = [&](int min, int max, int* to) {
        bool ok = false;
        const int n = value().toInt(&ok);
        if (!ok || n < min || n > max) {
            *error = QStringLiteral("%1 takes a number from %2 to %3").arg(arg).arg(min).arg(max);
            return false;
        }
        *to = n;
        return true;
    };
    bool ok = true;
    if (arg == QLatin1String("--address")) {
        const QString text = value();
        // QHostAddress does not look names up, so "localhost" gives a null address and is refused.
        setup->http.address = QHostAddress(text);
        if (setup->http.address.isNull()) {
            *error = QStringLiteral("--address takes an IP address, not \"%1\"").arg(text);
            return Outcome::Bad;
        }
        // anyAddress has to be set before this option is taken, as it is not checked again later.
        if (!setup->anyAddress && !setup->http.address.isLoopback()) {
            *error = QStringLiteral("only a loopback address may be bound");
            return Outcome::Bad;
        }
    } else if (arg == QLatin1String("--host-name")) {
        setup->http.hostNames << value();
    } else if (arg == QLatin1String("--port")) {
        // With port 0 the system picks a free one, and serve() prints the port actually bound.
        ok = number(0, 65535, &setup->port);
    } else if (arg == QLatin1String("--tls")) {
        // The order matters: the certificate is taken from rest first, the key second.
        const QString certFile = value(), keyFile = value();
        bool keyOk = false;
        setup->http.tlsCertPem = readAll(certFile, &ok);
        setup->http.tlsKeyPem = readAll(keyFile, &keyOk);
        if (!ok || !keyOk) {
            *error = QStringLiteral("cannot read the certificate or its key");
            return Outcome::Bad;
        }
    } else if (arg == QLatin1String("--engine")) {
        setup->local.engine = value();
    } else if (arg == QLatin1String("--engine-arg")) {
        // The first custom argument replaces the default "tmp.in", later ones are added:
        // "--engine-arg a --engine-arg b" gives a and b.
        if (!customArgs)
            setup->local.engineArguments.clear();
        customArgs = true;
        setup->local.engineArguments << value();
    } else if (arg == QLatin1String("--runs")) {
        setup->service.runRoot = value();
    } else if (arg == QLatin1String("--store")) {
        setup->service.store = value();
    } else if (arg == QLatin1String("--key-file")) {
        // Trimming keeps the newline at the end of a text file from becoming part of the key.
        setup->service.key = readAll(value(), &ok).trimmed();
        if (!ok) {
            *error = QStringLiteral("cannot read the key file");
            return Outcome::Bad;
        }
    } else if (arg == QLatin1String("--engine-limit")) {
        int seconds = 0;
        // The upper bound is 24 days, 2073600 s, or 2073600000 ms, which still fits the int of
        // engineLimitMs; 25 days would pass its maximum of 2147483647.
        ok = number(1, 24 * 3600 * 24, &seconds);
        setup->local.engineLimitMs = seconds * 1000;
    } else if (arg == QLatin1String("--keep-finished")) {
        int seconds = 0;
        ok = number(1, 365 * 24 * 3600, &seconds);
        // A year is 31536000000 ms, more than an int holds, so the factor is widened before
        // multiplying.
        setup->service.keepFinishedMs = qint64(seconds) * 1000;
    } else if (arg == QLatin1String("--max-run-disk")) {
        ok = bytes(&setup->service.maxRunDisk);
    } else if (arg == QLatin1String("--max-run-output")) {
        ok = bytes(&setup->local.maxRunBytes);
    } else if (arg == QLatin1String("--max-body")) {
        ok = bytes(&setup->http.maxBody);
    } else if (arg == QLatin1String("--request-timeout")) {
        int seconds = 0;
        // A limit of 90 s raises the idle timeout from 60 to 91 s, while 30 s leaves it at 60. The
        // idle timeout is only ever raised here, so a smaller value given later does not bring it
        // back down.
        ok = number(1, 24 * 3600, &seconds);
        setup->http.requestTimeoutMs = qint64(seconds) * 1000;
        // a stalled request gets its 408 at the deadline, not a close when idle
        setup->http.idleTimeoutSeconds = qMax(setup->http.idleTimeoutSeconds, unsigned(seconds) + 1);
    } else if (arg == QLatin1String("--idle-exit")) {
        ok = number(0, 1000000, &setup->idleExitSeconds);
    } else if (arg == QLatin1String("--jobs")) {
        ok = number(1, 4096, &setup->local.jobs);
    } else if (arg == QLatin1String("--max-queued")) {
        ok = number(0, 1000000, &setup->local.maxQueued);
    } else {
        // Neither rest nor *error was touched, so the caller can try the argument against its own
        // options.
        return Outcome::NotMine;
    }
    return ok ? Outcome::Taken : Outcome::Bad;
}

void defaultFolders(ServiceSetup* setup, bool userData)
{
    if (setup->service.store.isEmpty())
        setup->service.store = userData ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                              + QStringLiteral("/tarvel/webservice/projects")
                                        : setup->scratch.path() + QStringLiteral("/store");
    // The backend gets a copy, so this has to run after the last option: a --runs taken later
    // would change service.runRoot alone.
    setup->local.runRoot = setup->service.runRoot;
}

void defaultEngine(ServiceSetup* setup, const QString& programFolder)
{
    if (!setup->local.engine.isEmpty())
        return;
    // The engine starts with the run folder as its working directory, so a relative path would not
    // do; canonicalFilePath() gives an absolute one with ".." and links resolved. When nothing
    // executable is there, engine stays empty and LocalBackend refuses runs with E_NO_ENGINE.
    const QFileInfo staged(programFolder + QStringLiteral("/../engine/runtrvcpp_fixed"));
    if (staged.isExecutable())
        setup->local.engine = staged.canonicalFilePath();
}

int serve(const char* name, ServiceSetup& setup, ZefAppServer::HttpHandler* handler,
          const std::function<qint64()>& idleMs, const std::function<void(ZefAppServer::HttpDaemon*)>& started)
{
    // Signals are caught before the port opens. One that arrives before the loop runs leaves its
    // byte in the pipe, and the notifier finds it as soon as exec() starts.
    if (!catchStopSignals())
        return usage(name, QStringLiteral("cannot catch SIGTERM"));
    ZefAppServer::HttpDaemon daemon(handler);
    setup.http.port = quint16(setup.port);
    QString error;
    if (!daemon.start(setup.http, &error))
        return usage(name, error);
    // A program that started this one can read the port from standard output. Output to a pipe is
    // buffered, so without the flush the line could stay unseen while the service runs.
    std::printf("port %d\n", int(daemon.port()));
    std::fflush(stdout);
    QString host = setup.http.address.toString();
    // An IPv6 address needs brackets in a URL to keep its colons apart from the port, as in
    // [::1]:8080.
    if (setup.http.address.protocol() == QAbstractSocket::IPv6Protocol)
        host = QLatin1Char('[') + host + QLatin1Char(']');
    std::fprintf(stderr, "%s: serving http%s://%s:%d/api until SIGINT or SIGTERM\n", name,
                 setup.http.tlsCertPem.isEmpty() ? "" : "s", qPrintable(host), int(daemon.port()));
    if (started)
        started(&daemon);
    QSocketNotifier stopSignal(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopSignal, &QSocketNotifier::activated, qApp, [] { qApp->quit(); });
    QTimer idle;
    if (setup.idleExitSeconds > 0) {
        // The idle time is polled twice a second, so with a limit of 30 the loop ends at the first
        // tick that sees 30000 ms or more. The references captured here stay valid because exec()
        // returns before this function does.
        QObject::connect(&idle, &QTimer::timeout, qApp, [&] {
            if (idleMs() >= qint64(setup.idleExitSeconds) * 1000)
                qApp->quit();
        });
        idle.start(500);
    }
    const int code = qApp->exec();
    // The daemon stops only after the loop has ended, while the caller's handler still exists.
    daemon.stop();
    return code;
}
} // namespace ServiceCommandLine
