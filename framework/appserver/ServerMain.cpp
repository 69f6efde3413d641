/*
 * Starts the server program and runs it until a signal ends it. One option table drives the
 * defaults, the command line parser and the usage text, so each option's name, default and check
 * stand in one place. runServer parses the options, loads the components, and joins the
 * application server, the ServerFront and the HttpDaemon before it starts listening. SIGINT and
 * SIGTERM travel through a socket pair into the event loop, where shutDown lets the front finish;
 * its stopped signal then stops the daemon and quits the application.
 */
#include "ServerMain.h"

#include "HttpDaemon.h"
#include "ServerFront.h"

#include <QDir>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <Zef/AbstractComponent.h>
#include <Zef/Application.h>
#include <Zef/ApplicationServer.h>
#include <Zef/ComponentFactory.h>
#include <Zef/Prompts.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace ZefAppServer {

namespace {

// Nobody answers a prompt on the server: each is logged and answered as Escape.
class LoggingResponder : public Zef::PromptResponder {
    static void log(const Zef::PromptRecord& rec)
    {
        qWarning("TarvelServer: prompt \"%s\": %s (answered as Escape)", qPrintable(rec.title), qPrintable(rec.text));
    }

public:
    // Like the overrides below, it only adds the log line; the base class chooses the answer, so
    // the calling component goes on without a user.
    QMessageBox::StandardButton message(const Zef::PromptRecord& rec, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override
    {
        log(rec);
        return PromptResponder::message(rec, buttons, defaultButton);
    }
    QString fileName(const Zef::PromptRecord& rec, const QString& dir, const QString& filter) override
    {
        log(rec);
        return PromptResponder::fileName(rec, dir, filter);
    }
    QStringList fileNames(const Zef::PromptRecord& rec, const QString& dir, const QString& filter) override
    {
        log(rec);
        return PromptResponder::fileNames(rec, dir, filter);
    }
    QString text(const Zef::PromptRecord& rec, const QString& value, bool* ok) override
    {
        log(rec);
        return PromptResponder::text(rec, value, ok);
    }
    QString item(const Zef::PromptRecord& rec, const QStringList& items, int current, bool* ok) override
    {
        log(rec);
        return PromptResponder::item(rec, items, current, ok);
    }
    int integer(const Zef::PromptRecord& rec, int value, bool* ok) override
    {
        log(rec);
        return PromptResponder::integer(rec, value, ok);
    }
    double real(const Zef::PromptRecord& rec, double value, bool* ok) override
    {
        log(rec);
        return PromptResponder::real(rec, value, ok);
    }
    QAction* menu(const Zef::PromptRecord& rec, QMenu* menu) override
    {
        log(rec);
        return PromptResponder::menu(rec, menu);
    }
    int dialog(const Zef::PromptRecord& rec, QDialog* dialog) override
    {
        log(rec);
        return PromptResponder::dialog(rec, dialog);
    }
};

// The signal handler writes to end 1 and the event loop reads end 0. Both are -1 until runServer
// creates the pair, which it does before it installs the handler.
int signalPipe[2] = {-1, -1};

// Only write() is used because a signal may interrupt any code, even an allocation, and few
// functions may be called at such a moment. The real work happens later in the notifier's slot.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// Multiplies the number in the pattern's first group by the unit named in the second; -1 means the
// text does not match or the product is too large. For "30m" as a time, 30 * 60000 gives 1800000.
qint64 scaled(const QString& text, const QRegularExpression& pattern, const QHash<QString, qint64>& units)
{
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return -1;
    bool ok = false;
    const qint64 number = match.captured(1).toLongLong(&ok);
    const qint64 unit = units.value(match.captured(2).toLower(), -1);
    // Dividing the maximum by the unit tests for overflow without causing it. A size of
    // 10000000000000M is refused, as the limit for that unit is 8796093022207.
    if (!ok || unit < 0 || number > std::numeric_limits<qint64>::max() / unit)
        return -1;
    return number * unit;
}

}  // namespace

// The result is in milliseconds, or -1 for text that is no time. A bare number means seconds, so
// "90" gives 90000. Zero is returned as 0, and applyDuration refuses it.
qint64 parseDuration(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,12})\\s*(ms|s|m|min|h|)$"), QRegularExpression::CaseInsensitiveOption);
    return scaled(text, pattern, {{"ms", 1}, {"s", 1000}, {"", 1000}, {"m", 60000}, {"min", 60000}, {"h", 3600000}});
}

// The result is in bytes, or -1. Units are powers of 1024 and case does not matter, so "64K" gives
// 65536; "m" means 1048576 here but minutes in parseDuration.
qint64 parseSize(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,15})\\s*(k|kib|m|mib|b|)$"), QRegularExpression::CaseInsensitiveOption);
    return scaled(text, pattern, {{"", 1}, {"b", 1}, {"k", 1024}, {"kib", 1024}, {"m", 1 << 20}, {"mib", 1 << 20}});
}

namespace {

using Apply = bool (*)(ServerOptions*, const QString& name, const QString& value, QString* error);

// Always returns false, so a check can set its message and leave in one statement.
bool fail(QString* error, const QString& why)
{
    *error = why;
    return false;
}

// The field and the least value are template arguments, so each use in the table is a plain
// function that fits the Apply pointer.
template <int ServerOptions::*Field, int Least>
bool applyCount(ServerOptions* options, const QString& name, const QString& value, QString* error)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    // toInt also fails for a number beyond the range of int, so such a count is refused rather
    // than wrapped.
    if (!ok || n < Least)
        return fail(error, QStringLiteral("%1: not a count of at least %2: %3").arg(name).arg(Least).arg(value));
    options->*Field = n;
    return true;
}

template <qint64 ServerOptions::*Field>
bool applyDuration(ServerOptions* options, const QString& name, const QString& value, QString* error)
{
    const qint64 ms = parseDuration(value);
    // Covers both the -1 of unreadable text and a time of 0.
    if (ms <= 0)
        return fail(error, QStringLiteral("%1: not a time: %2").arg(name, value));
    options->*Field = ms;
    return true;
}

bool applyListen(ServerOptions* options, const QString&, const QString& value, QString* error)
{
    // The last colon parts host and port, because an IPv6 address has colons of its own:
    // "[::1]:8642" splits into "[::1]" and 8642, and the brackets are then taken off.
    const int colon = value.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const uint port = value.mid(colon + 1).toUInt(&ok);
    QString host = value.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    const QHostAddress address(host);
    // Without a colon the index is -1, and both mid(0) and left(-1) yield the whole text, so that
    // case needs its own test. Port 0 is accepted.
    if (colon < 0 || !ok || port > 65535 || address.isNull())
        return fail(error, QStringLiteral("--listen: not ADDRESS:PORT: %1").arg(value));
    options->address = address;
    options->port = quint16(port);
    return true;
}

bool applyMaxBody(ServerOptions* options, const QString&, const QString& value, QString* error)
{
    options->maxBody = parseSize(value);
    if (options->maxBody <= 0)
        return fail(error, QStringLiteral("--max-body: not a size: %1").arg(value));
    return true;
}

// A flag without a value; it cannot fail, which is why the parser may ignore its result.
bool applyAllowRemote(ServerOptions* options, const QString&, const QString&, QString*)
{
    options->allowRemote = true;
    return true;
}

bool applyHostName(ServerOptions* options, const QString&, const QString& value, QString* error)
{
    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9.-]{1,253}$"));
    if (!hostName.match(value).hasMatch())
        return fail(error, QStringLiteral("--host-name: not a host name: %1").arg(value));
    // Appended rather than replaced: the option may be given several times, and each name is kept.
    options->hostNames.append(value);
    return true;
}

struct SOption {
    ServerOptionInfo info;
    Apply apply;
};

// Every option of the program: the parser, the defaults and the usage text read it.
const QVector<SOption>& optionTable()
{
    // The columns are name, value name and default. An empty value name marks a flag, which takes
    // no following argument; an empty default means the constructor applies nothing. The table is
    // built on the first call, so it is ready whenever the first ServerOptions is constructed.
    static const QVector<SOption> table{
        {{"--listen", "ADDR:PORT", "127.0.0.1:8642"}, applyListen},
        {{"--allow-remote", "", ""}, applyAllowRemote},
        {{"--max-body", "SIZE", "64K"}, applyMaxBody},
        {{"--max-clients", "N", "1000"}, applyCount<&ServerOptions::maxClients, 1>},
        {{"--max-connections", "N", "256"}, applyCount<&ServerOptions::maxConnections, 1>},
        {{"--client-idle", "TIME", "30m"}, applyDuration<&ServerOptions::clientIdleMs>},
        {{"--queue", "N", "256"}, applyCount<&ServerOptions::queueLimit, 0>},
        {{"--queue-wait", "TIME", "60s"}, applyDuration<&ServerOptions::queueWaitMs>},
        {{"--run-limit", "TIME", "600s"}, applyDuration<&ServerOptions::runLimitMs>},
        {{"--idle-timeout", "TIME", "5s"}, applyDuration<&ServerOptions::idleTimeoutMs>},
        {{"--request-timeout", "TIME", "10s"}, applyDuration<&ServerOptions::requestTimeoutMs>},
        {{"--host-name", "NAME", ""}, applyHostName},
    };
    return table;
}

}  // namespace

// The defaults pass through the same functions as the command line, so they obey the same checks.
// A default that fails is a programming error and ends the program at once.
ServerOptions::ServerOptions()
{
    QString error;
    for (const SOption& option : optionTable())
        if (!option.info.byDefault.isEmpty() && !option.apply(this, option.info.name, option.info.byDefault, &error))
            qFatal("TarvelServer: the default of %s is wrong: %s", qPrintable(option.info.name), qPrintable(error));
}

QVector<ServerOptionInfo> serverOptionTable()
{
    QVector<ServerOptionInfo> infos;
    for (const SOption& option : optionTable())
        infos.append(option.info);
    return infos;
}

QString serverUsage()
{
    const QString lead = QStringLiteral("Usage: TarvelServer");
    QString text = lead;
    int column = text.size();
    for (const SOption& option : optionTable()) {
        const ServerOptionInfo& o = option.info;
        QString word = QLatin1Char('[') + o.name + (o.valueName.isEmpty() ? QString() : QLatin1Char(' ') + o.valueName) +
                       QLatin1Char(']');
        // Marks the option that may be repeated.
        if (o.name == QLatin1String("--host-name"))
            word += QStringLiteral("...");
        // The 1 is the space before the word. The first line reaches column 93 after
        // --max-clients; the next word has 21 characters, and 93 + 1 + 21 = 115 passes 100, so it
        // opens a new line indented by the width of the lead.
        if (column + 1 + word.size() > 100) {
            text += QLatin1Char('\n') + QString(lead.size(), QLatin1Char(' '));
            column = lead.size();
        }
        text += QLatin1Char(' ') + word;
        column += 1 + word.size();
    }
    text += QStringLiteral("\nDefaults:");
    for (const SOption& option : optionTable())
        if (!option.info.byDefault.isEmpty())
            text += QStringLiteral(" %1 %2").arg(option.info.name, option.info.byDefault);
    return text + QLatin1Char('\n');
}

// Applies the arguments from left to right, so a later value replaces an earlier one. It stops at
// the first error, and options already applied stay changed; the caller should use them only after
// true.
bool parseServerOptions(const QStringList& arguments, ServerOptions* options, QString* error)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& name = arguments.at(i);
        const auto& table = optionTable();
        const auto option = std::find_if(table.begin(), table.end(),
                                         [&](const SOption& o) { return o.info.name == name; });
        if (option == table.end())
            return fail(error, QStringLiteral("unknown option %1").arg(name));
        if (option->info.valueName.isEmpty()) {
            option->apply(options, name, QString(), error);
            continue;
        }
        if (i + 1 >= arguments.size())
            return fail(error, QStringLiteral("%1 needs a value").arg(name));
        // The next argument is taken as the value whatever it looks like: in "--queue --listen"
        // the count check gets "--listen" and refuses it.
        if (!option->apply(options, name, arguments.at(++i), error))
            return false;
    }
    // Checked after the loop, so that --allow-remote may stand before or after --listen.
    if (!options->address.isLoopback() && !options->allowRemote)
        return fail(error, QStringLiteral("%1 is not a loopback address; add --allow-remote to listen there")
                               .arg(options->address.toString()));
    return true;
}

// Returns 2 for wrong options, 1 when the daemon or the socket pair cannot be set up, and
// otherwise the event loop's exit code.
int runServer(int argc, char** argv)
{
    // Qt picks its platform plugin when the application object is constructed, so this must come
    // first. The offscreen plugin needs no display; a platform set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Zef::Application app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin"));
    QCoreApplication::setApplicationName(QStringLiteral("TarvelServer"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.0"));

    ServerOptions options;
    QString error;
    if (!parseServerOptions(app.arguments().mid(1), &options, &error)) {
        std::fprintf(stderr, "TarvelServer: %s\n%s", qPrintable(error), qPrintable(serverUsage()));
        return 2;
    }
    if (options.allowRemote && !options.address.isLoopback())
        qWarning("TarvelServer: listening on %s without TLS and without authentication: anyone who reaches "
                 "the address can call the components", qPrintable(options.address.toString()));

    const QString root = Zef::Application::applicationRoot();
    for (const QString& folder : {QStringLiteral("TarvelGUIProjects"), QStringLiteral("ZefAppServerGUIXML/ServerSideSimulation")}) {
        const QString path = root + QLatin1Char('/') + folder;
        // A read-only installation: the components take folders of their own.
        if (!QDir().mkpath(path)) {
            const int error = errno;
            std::fprintf(stderr, "TarvelServer: cannot create the folder %s: %s\n",
                         qPrintable(QDir::toNativeSeparators(path)), std::strerror(error));
        }
    }
    // The solver run's time limit, read by the server's run component.
    app.setProperty("RunTimeLimit", options.runLimitMs / 1000.0);

    // In place before the components load, so a prompt raised during loading is logged and
    // answered too.
    LoggingResponder responder;
    Zef::Prompts::setResponder(&responder);
    Zef::Application::setPluginDirectory(root + QStringLiteral("/server/plugins"));
    app.loadComponents();

    QStringList served;
    for (Zef::AbstractComponent* component : Zef::ComponentFactory::instance()->components()) {
        const QString name = component->componentName();
        // Only components with a ".Core" object are served, and a name that occurs twice is taken
        // once.
        if (!served.contains(name) && Zef::AbstractComponent::findObject(name + QStringLiteral(".Core")))
            served.append(name);
    }
    Zef::ApplicationServer server(served);
    ServerFront::Options frontOptions;
    frontOptions.maxClients = options.maxClients;
    frontOptions.clientIdleMs = options.clientIdleMs;
    frontOptions.queueLimit = options.queueLimit;
    frontOptions.queueWaitMs = options.queueWaitMs;
    ServerFront front(&server, frontOptions);
    HttpDaemon daemon(&front);
    // The front and the daemon need each other: the daemon takes the front at construction, and
    // the front gets the daemon here, before start() can bring a request.
    front.setDaemon(&daemon);
    HttpDaemon::Options daemonOptions;
    daemonOptions.address = options.address;
    daemonOptions.port = options.port;
    daemonOptions.maxBody = options.maxBody;
    daemonOptions.maxConnections = unsigned(options.maxConnections);
    // The library counts whole seconds.
    daemonOptions.idleTimeoutSeconds = unsigned(qBound<qint64>(1, (options.idleTimeoutMs + 999) / 1000, 24 * 3600));
    daemonOptions.requestTimeoutMs = options.requestTimeoutMs;
    daemonOptions.hostNames = options.hostNames;
    if (!daemon.start(daemonOptions, &error)) {
        std::fprintf(stderr, "TarvelServer: %s\n", qPrintable(error));
        return 1;
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        std::perror("TarvelServer: socketpair");
        return 1;
    }
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &front, [&] {
        char byte;
        // The byte has to be read, or the notifier would fire again and again. A second signal is
        // harmless here, since shutDown returns at once when it is already stopping.
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
        front.shutDown();
    });
    // Comes when no call runs any more and the queued requests have been answered, so the daemon
    // can be stopped before the loop ends.
    QObject::connect(&front, &ServerFront::stopped, &app, [&] {
        daemon.stop();
        app.quit();
    });
    // Installed only now that the socket pair exists, so the handler never writes to descriptor
    // -1. SA_RESTART lets interrupted system calls that support it resume instead of failing with
    // EINTR.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    QString host = options.address.toString();
    if (options.address.protocol() == QAbstractSocket::IPv6Protocol)
        host = QLatin1Char('[') + host + QLatin1Char(']');
    std::printf("TarvelServer listening on http://%s:%u/\n", qPrintable(host), unsigned(daemon.port()));
    // Output to a pipe or file is buffered, and exec() blocks for the server's whole life; without
    // the flush, a program waiting for this line would not see it.
    std::fflush(stdout);
    const int code = app.exec();
    // The responder is a local object, so the shared pointer to it is cleared before it is
    // destroyed.
    Zef::Prompts::setResponder(nullptr);
    return code;
}

}  // namespace ZefAppServer
