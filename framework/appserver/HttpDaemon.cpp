#include "HttpDaemon.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryFile>
#include <QSocketNotifier>
#include <QTimer>
#include <QtDebug>

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <limits>

#include <gnutls/gnutls.h>
#include <microhttpd.h>

namespace ZefAppServer {

namespace {

// How long a refused connection is kept draining at most, and how many at once.
constexpr qint64 LingerMilliseconds = 3000;
constexpr int MaxLingering = 64;
// While every connection is taken, the library is run this often so that it takes new
// ones as soon as one closes.
constexpr int AtLimitRunMilliseconds = 250;
// While connections are open a beat runs this often: it closes those past their
// request deadline, and a beat that comes much later than due shows that the thread
// was held (a long call), time that counts as no client's.
constexpr int BeatMilliseconds = 100;
constexpr qint64 HeldMilliseconds = 500;

// A Host or Origin value that holds a control character (NUL, CR, LF, …).
bool hasControl(const QByteArray& value)
{
    return std::any_of(value.begin(), value.end(), [](char c) { return uchar(c) < 0x20 || uchar(c) == 0x7f; });
}

int fieldCount(const HttpFields& fields, const char* name)
{
    return int(std::count_if(fields.begin(), fields.end(),
                             [&](const auto& field) { return qstricmp(field.first.constData(), name) == 0; }));
}

// Content-Length beside Transfer-Encoding, or lengths that differ.
bool ambiguousLength(const HttpFields& fields)
{
    QByteArray length;
    bool coded = false;
    for (const auto& field : fields) {
        if (qstricmp(field.first.constData(), "Transfer-Encoding") == 0)
            coded = true;
        if (qstricmp(field.first.constData(), "Content-Length") != 0)
            continue;
        for (const QByteArray& value : field.second.split(',')) {
            if (!length.isNull() && value.trimmed() != length)
                return true;
            length = value.trimmed();
        }
    }
    return coded && !length.isNull();
}

QByteArray fieldValue(const HttpFields& fields, const QByteArray& name, Qt::CaseSensitivity cs)
{
    for (const auto& field : fields) {
        if (cs == Qt::CaseSensitive ? field.first == name : qstricmp(field.first.constData(), name.constData()) == 0)
            return field.second.isNull() ? QByteArray("") : field.second;
    }
    return QByteArray();
}

MHD_Result collectField(void* cls, MHD_ValueKind, const char* key, size_t keySize, const char* value,
                        size_t valueSize)
{
    static_cast<HttpFields*>(cls)->append(
        {QByteArray(key, int(keySize)), value ? QByteArray(value, int(valueSize)) : QByteArray("")});
    return MHD_YES;
}

void logMessage(void*, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    qDebug("http: %s", QByteArray(text).trimmed().constData());
}

struct Stream {
    HttpBodyReader reader;
    qint64 length = 0;
};

ssize_t readStream(void* cls, uint64_t pos, char* buffer, size_t max)
{
    const auto* stream = static_cast<Stream*>(cls);
    const qint64 at = qint64(pos);
    if (at >= stream->length)
        return MHD_CONTENT_READER_END_OF_STREAM;
    const qint64 wanted = qMin<qint64>(qint64(max), stream->length - at);
    const qint64 given = stream->reader(at, buffer, wanted);
    return given > 0 ? ssize_t(qMin(given, wanted)) : MHD_CONTENT_READER_END_WITH_ERROR;
}

void freeStream(void* cls)
{
    delete static_cast<Stream*>(cls);
}

MHD_Response* createResponse(const HttpResponse& answer)
{
    if (!answer.isStreamed())
        return MHD_create_response_from_buffer(size_t(answer.body.size()), const_cast<char*>(answer.body.constData()),
                                               MHD_RESPMEM_MUST_COPY);
    auto* stream = new Stream{answer.stream, qMax<qint64>(0, answer.streamLength)};
    MHD_Response* response =
        MHD_create_response_from_callback(uint64_t(stream->length), 64 * 1024, &readStream, stream, &freeStream);
    if (!response)
        delete stream;
    return response;
}

bool queue(MHD_Connection* connection, const HttpResponse& answer)
{
    MHD_Response* response = createResponse(answer);
    if (!response)
        return false;
    for (const auto& header : answer.headers)
        MHD_add_response_header(response, header.first.constData(), header.second.constData());
    const bool queued = MHD_queue_response(connection, unsigned(answer.status), response) == MHD_YES;
    MHD_destroy_response(response);
    return queued;
}

// Bytes that came on the socket and are not read yet.
int unreadBytes(int fd)
{
    int unread = 0;
    return ::ioctl(fd, FIONREAD, &unread) == 0 ? unread : 0;
}

// The socket's receive buffer is (nearly) full: its client could send no more.
bool heldBack(int fd, int unread)
{
    int size = 0;
    socklen_t length = sizeof size;
    if (::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &length) != 0 || size <= 0)
        return false;
    // The kernel reports twice the room it grants data; a full buffer holds over half.
    return unread >= size / 4;
}

// A whole answer as written on the wire, closing the connection.
QByteArray closingAnswer(const HttpResponse& answer)
{
    const char* reason = MHD_get_reason_phrase_for(unsigned(answer.status));
    QByteArray text = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + QByteArray(reason ? reason : "") + "\r\n";
    for (const auto& header : answer.headers)
        text += header.first + ": " + header.second + "\r\n";
    text += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body;
    return text;
}

}  // namespace

bool splitAbsoluteTarget(const QByteArray& target, QByteArray* scheme, QByteArray* authority, QByteArray* path)
{
    const int sep = target.indexOf("://");
    if (sep <= 0 || target.startsWith('/'))
        return false;
    *scheme = target.left(sep).toLower();
    const int slash = target.indexOf('/', sep + 3);
    *authority = target.mid(sep + 3, slash < 0 ? -1 : slash - sep - 3);
    *path = slash < 0 ? QByteArray("/") : target.mid(slash);
    return true;
}

QByteArray HttpRequest::header(const QByteArray& name) const
{
    return fieldValue(headers, name, Qt::CaseInsensitive);
}

QByteArray HttpRequest::queryItem(const QByteArray& name) const
{
    return fieldValue(query, name, Qt::CaseSensitive);
}

bool HttpRequest::hasQueryItem(const QByteArray& name) const
{
    return !queryItem(name).isNull();
}

HttpResponse HttpHandler::tooLargeResponse(qint64 limit) const
{
    return HttpResponse(413, "text/plain", "request body over " + QByteArray::number(limit) + " bytes\n");
}

HttpResponse HttpHandler::refusedResponse(int status, const QByteArray& code, const QString& message) const
{
    return HttpResponse(status, "text/plain", code + ": " + message.toUtf8() + '\n');
}

HttpResponse HttpHandler::timeoutResponse(qint64 limitMs) const
{
    return HttpResponse(408, "text/plain", "request not received within " + QByteArray::number(limitMs) + " ms\n");
}

HttpResponse::HttpResponse(int status, const QByteArray& contentType, const QByteArray& body)
    : status(status), headers{{"Content-Type", contentType}}, body(body)
{
}

void HttpResponse::setStream(qint64 length, HttpBodyReader reader)
{
    streamLength = length;
    stream = std::move(reader);
    body.clear();
}

struct HttpDaemon::Request {
    quint64 ticket = 0;
    HttpRequest request;
    bool refused = false;   // refused by its headers or its size
    bool early = false;     // answered before its body was read
    bool handled = false;   // the handler has seen it
    bool deferred = false;  // kept by the handler
    bool answered = false;  // `response` is the answer
    bool inHandler = false;
    MHD_Connection* connection = nullptr;
    HttpResponse response;
    qint64 dropped = 0;  // body bytes of a refused request read and let go
    qint64 bodySize = 0; // body bytes taken, in memory or in the file
    // Of an absolute-form target; null for the origin form.
    QByteArray targetScheme;
    QByteArray targetAuthority;
};

struct HttpDaemonCallbacks {
    static MHD_Result access(void* cls, MHD_Connection* connection, const char* url, const char* method,
                             const char* version, const char* uploadData, size_t* uploadDataSize, void** conCls)
    {
        return static_cast<HttpDaemon*>(cls)->access(connection, url, method, version, uploadData, uploadDataSize,
                                                     conCls)
                   ? MHD_YES
                   : MHD_NO;
    }
    static void completed(void* cls, MHD_Connection* connection, void** conCls, MHD_RequestTerminationCode)
    {
        static_cast<HttpDaemon*>(cls)->requestEnded(connection);
        if (*conCls)
            static_cast<HttpDaemon*>(cls)->completed(static_cast<HttpDaemon::Request*>(*conCls));
        *conCls = nullptr;
    }
    static void notified(void* cls, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code)
    {
        if (code == MHD_CONNECTION_NOTIFY_STARTED)
            static_cast<HttpDaemon*>(cls)->connectionStarted(connection);
        else if (code == MHD_CONNECTION_NOTIFY_CLOSED)
            static_cast<HttpDaemon*>(cls)->connectionClosed(connection);
    }
};

HttpDaemon::HttpDaemon(HttpHandler* handler, QObject* parent) : QObject(parent), m_handler(handler)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &HttpDaemon::run);
    m_clock.start();
    m_beatTimer = new QTimer(this);
    m_beatTimer->setInterval(BeatMilliseconds);
    connect(m_beatTimer, &QTimer::timeout, this, &HttpDaemon::beat);
    m_lingerTimer = new QTimer(this);
    m_lingerTimer->setInterval(250);
    connect(m_lingerTimer, &QTimer::timeout, this, [this] {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (int fd : m_lingering.keys()) {
            if (m_lingering.value(fd).deadline <= now)
                endLinger(fd);
        }
    });
}

HttpDaemon::~HttpDaemon()
{
    stop();
}

bool HttpDaemon::isTls() const
{
    return !m_options.tlsCertPem.isEmpty() && !m_options.tlsKeyPem.isEmpty();
}

bool HttpDaemon::start(const Options& options, QString* error)
{
    stop();
    m_options = options;  // the library reads the PEM texts (NUL-terminated) in place
    auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };

    sockaddr_in v4{};
    sockaddr_in6 v6{};
    const sockaddr* address = nullptr;
    unsigned flags = MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
    if (options.address.protocol() == QAbstractSocket::IPv4Protocol) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(options.port);
        v4.sin_addr.s_addr = htonl(options.address.toIPv4Address());
        address = reinterpret_cast<const sockaddr*>(&v4);
    } else if (options.address.protocol() == QAbstractSocket::IPv6Protocol) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(options.port);
        const Q_IPV6ADDR bytes = options.address.toIPv6Address();
        std::memcpy(&v6.sin6_addr, bytes.c, sizeof bytes.c);
        address = reinterpret_cast<const sockaddr*>(&v6);
        flags |= MHD_USE_IPv6;
    } else {
        return fail(QStringLiteral("not an IP address: %1").arg(options.address.toString()));
    }
    if (isTls()) {
        if (MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES)
            return fail(QStringLiteral("this HTTP library has no TLS"));
        flags |= MHD_USE_TLS;
    }

    QVector<MHD_OptionItem> items{
        {MHD_OPTION_EXTERNAL_LOGGER, intptr_t(&logMessage), nullptr},
        {MHD_OPTION_NOTIFY_COMPLETED, intptr_t(&HttpDaemonCallbacks::completed), this},
        {MHD_OPTION_NOTIFY_CONNECTION, intptr_t(&HttpDaemonCallbacks::notified), this},
        {MHD_OPTION_SOCK_ADDR, 0, const_cast<sockaddr*>(address)},
        {MHD_OPTION_CONNECTION_LIMIT, intptr_t(options.maxConnections), nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, intptr_t(libraryTimeout()), nullptr},
    };
    if (isTls()) {
        items.append({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(m_options.tlsCertPem.constData())});
        items.append({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(m_options.tlsKeyPem.constData())});
    }
    items.append({MHD_OPTION_END, 0, nullptr});

    m_quiesced = false;
    m_daemon = MHD_start_daemon(flags, options.port, nullptr, nullptr, &HttpDaemonCallbacks::access, this,
                                MHD_OPTION_ARRAY, items.data(), MHD_OPTION_END);
    if (!m_daemon)
        return fail(QStringLiteral("cannot listen on %1 port %2").arg(options.address.toString()).arg(options.port));

    const MHD_DaemonInfo* bound = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
    m_port = bound ? bound->port : options.port;
    m_connections = 0;
    m_hosts.clear();
    QStringList names{QStringLiteral("127.0.0.1"), QStringLiteral("localhost"), QStringLiteral("[::1]")};
    if (options.address != QHostAddress::Any && options.address != QHostAddress::AnyIPv6)
        names.append(options.address.protocol() == QAbstractSocket::IPv6Protocol
                         ? QLatin1Char('[') + options.address.toString() + QLatin1Char(']')
                         : options.address.toString());
    names += options.hostNames;
    const quint16 defaultPort = isTls() ? 443 : 80;
    for (const QString& name : names) {
        const QByteArray host = name.toLower().toUtf8();
        m_hosts.insert(host + ':' + QByteArray::number(m_port));
        if (m_port == defaultPort)
            m_hosts.insert(host);
    }
    const MHD_DaemonInfo* epoll = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_EPOLL_FD);
    if (!epoll || epoll->epoll_fd < 0) {
        MHD_stop_daemon(m_daemon);
        m_daemon = nullptr;
        return fail(QStringLiteral("the HTTP library has no epoll descriptor"));
    }
    m_notifier = new QSocketNotifier(epoll->epoll_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &HttpDaemon::run);
    scheduleRun();
    return true;
}

void HttpDaemon::stop()
{
    if (!m_daemon)
        return;
    stopAccepting();
    const QList<quint64> kept = m_pending.keys();
    for (quint64 ticket : kept)
        answer(ticket, HttpResponse(503, "text/plain", "server stopping\n"));
    // Resumed connections get their answers queued and written.
    for (int i = 0; i < 3; ++i)
        run();
    delete m_notifier;
    m_notifier = nullptr;
    m_timer->stop();
    MHD_Daemon* daemon = m_daemon;
    m_daemon = nullptr;
    MHD_stop_daemon(daemon);
    m_pending.clear();
    m_lingerWanted.clear();
    m_open.clear();
    m_beatTimer->stop();
    for (int fd : m_lingering.keys())
        endLinger(fd);
}

void HttpDaemon::stopAccepting()
{
    if (!m_daemon || m_quiesced)
        return;
    m_quiesced = true;
    const MHD_socket listening = MHD_quiesce_daemon(m_daemon);
    if (listening != MHD_INVALID_SOCKET)
        ::close(listening);
}

bool HttpDaemon::answer(quint64 ticket, const HttpResponse& response)
{
    Request* request = m_pending.take(ticket);
    if (!request)
        return false;
    request->response = response;
    request->answered = true;
    if (!request->inHandler) {
        MHD_resume_connection(request->connection);
        m_timer->start(0);  // the library moves resumed connections on its next run
    }
    return true;
}

bool HttpDaemon::refuse(Request* request, const char* version, HttpResponse* response) const
{
    const HttpRequest& http = request->request;
    for (const char* name : {"Host", "Origin"}) {
        if (fieldCount(http.headers, name) > 1 || hasControl(http.header(name))) {
            *response = m_handler->refusedResponse(400, "E_BAD_REQUEST",
                                                   QStringLiteral("one %1 header without control characters is allowed")
                                                       .arg(QLatin1String(name)));
            return true;
        }
    }
    QByteArray host = http.header("Host");
    if (host.isNull() && qstrcmp(version, MHD_HTTP_VERSION_1_0) != 0) {
        *response = m_handler->refusedResponse(400, "E_BAD_REQUEST", QStringLiteral("an HTTP/1.1 request needs a Host"));
        return true;
    }
    // An absolute-form target names the host itself, in place of the Host header.
    if (!request->targetAuthority.isNull()) {
        if (request->targetScheme != (isTls() ? "https" : "http") || hasControl(request->targetAuthority)) {
            *response = m_handler->refusedResponse(400, "E_BAD_REQUEST", QStringLiteral("the target's scheme is not this server's"));
            return true;
        }
        host = request->targetAuthority;
    }
    if (host.isNull())
        return false;  // HTTP/1.0 without a Host
    if (!m_hosts.contains(host.trimmed().toLower())) {
        *response = m_handler->refusedResponse(421, "E_WRONG_HOST", QStringLiteral("this server does not answer for that Host"));
        return true;
    }
    const QByteArray origin = http.header("Origin");
    if (!origin.isNull()) {
        const QByteArray scheme = isTls() ? "https://" : "http://";
        const QByteArray lower = origin.trimmed().toLower();
        if (!lower.startsWith(scheme) || !m_hosts.contains(lower.mid(scheme.size()))) {
            *response = m_handler->refusedResponse(403, "E_FORBIDDEN", QStringLiteral("requests from other sites' pages are refused"));
            return true;
        }
    }
    // What a browser sends of a request another site's page made: an image or a link
    // carries no Origin, but its fetch site and referrer tell.
    const QByteArray site = http.header("Sec-Fetch-Site").trimmed().toLower();
    const QByteArray referer = http.header("Referer").trimmed().toLower();
    bool foreign = site == "cross-site" || site == "same-site";
    if (!referer.isNull()) {
        const QByteArray scheme = isTls() ? "https://" : "http://";
        QByteArray authority = referer.mid(scheme.size());
        for (const char stop : {'/', '?', '#'})
            if (authority.contains(stop))
                authority.truncate(authority.indexOf(stop));
        foreign = foreign || !referer.startsWith(scheme) || !m_hosts.contains(authority);
    }
    if (foreign) {
        *response = m_handler->refusedResponse(403, "E_FORBIDDEN", QStringLiteral("requests from other sites' pages are refused"));
        return true;
    }
    if (!m_options.bodyType.isEmpty()) {
        const QByteArray type = http.header("Content-Type");
        const bool hasBody = http.header("Content-Length").trimmed().toLongLong() > 0
                             || !http.header("Transfer-Encoding").isNull();
        if ((hasBody || !type.isNull()) && type.split(';').first().trimmed().toLower() != m_options.bodyType) {
            *response = m_handler->refusedResponse(415, "E_UNSUPPORTED_TYPE",
                                                   QStringLiteral("a request body must be %1").arg(QString::fromLatin1(m_options.bodyType)));
            return true;
        }
    }
    return false;
}

bool HttpDaemon::access(MHD_Connection* connection, const char* url, const char* method, const char* version,
                        const char* uploadData, size_t* uploadDataSize, void** conCls)
{
    const auto seen = m_open.find(connection);
    if (seen != m_open.end())
        seen->seen = m_clock.elapsed();
    auto* request = static_cast<Request*>(*conCls);
    if (!request) {
        request = new Request;
        request->ticket = m_nextTicket++;
        request->connection = connection;
        request->request.method = method;
        request->request.path = url;
        QByteArray path;
        if (splitAbsoluteTarget(request->request.path, &request->targetScheme, &request->targetAuthority, &path))
            request->request.path = path;
        MHD_get_connection_values_n(connection, MHD_HEADER_KIND, &collectField, &request->request.headers);
        MHD_get_connection_values_n(connection, MHD_GET_ARGUMENT_KIND, &collectField, &request->request.query);
        *conCls = request;
        const auto open = m_open.find(connection);
        if (open != m_open.end())
            open->between = false;
        bool known = false;
        const qint64 length = request->request.header("Content-Length").trimmed().toLongLong(&known);
        const bool chunked = !request->request.header("Transfer-Encoding").isNull();
        if (ambiguousLength(request->request.headers)) {
            // where its body ends is not clear, so nothing behind it on the connection is
            request->refused = true;
            request->early = true;
            m_lingerWanted.insert(connection);
            HttpResponse refusal = m_handler->refusedResponse(
                400, "E_BAD_REQUEST", QStringLiteral("a body's length is given once, by one Content-Length or by chunks"));
            refusal.addHeader("Connection", "close");
            return queue(connection, refusal);
        }
        HttpResponse refusal;
        if (refuse(request, version, &refusal)) {
            request->refused = true;
            request->response = refusal;
            if ((!known || length <= 0) && !chunked) {
                request->early = true;
                return queue(connection, refusal);
            }
            if (known && length > m_options.maxBody) {
                request->early = true;
                m_lingerWanted.insert(connection);
                return queue(connection, refusal);
            }
            // A body within the limit is read and let go, so that the connection goes on
            // to the requests behind it.
            return true;
        }
        if (known && length > m_options.maxBody) {
            request->refused = true;
            request->early = true;
            m_lingerWanted.insert(connection);
            return queue(connection, m_handler->tooLargeResponse(m_options.maxBody));
        }
        if (known && length > 0 && m_handler->refuseBody(request->request, length, &refusal)) {
            request->refused = true;
            request->early = true;
            m_lingerWanted.insert(connection);
            return queue(connection, refusal);
        }
        return true;
    }
    if (*uploadDataSize > 0) {
        const size_t size = *uploadDataSize;
        *uploadDataSize = 0;
        if (request->refused) {
            request->dropped += qint64(size);
            // A chunked body over the limit: answered now, the connection is closed.
            if (!request->early && request->dropped > m_options.maxBody)
                return closeMidBody(request, request->response);
            return true;
        }
        // A body without a length over the limit
        if (request->bodySize + qint64(size) > m_options.maxBody)
            return closeMidBody(request, m_handler->tooLargeResponse(m_options.maxBody));
        if (!takeBody(request, uploadData, size))
            return closeMidBody(request, m_handler->refusedResponse(507, "E_FULL", QStringLiteral("there is no room to keep the request's body")));
        return true;
    }
    if (!request->handled && request->request.bodyFile && !request->request.bodyFile->seek(0)) {
        request->refused = true;
        request->request.bodyFile.reset();
        request->response = m_handler->refusedResponse(507, "E_FULL", QStringLiteral("the request's body could not be kept"));
    }
    // The whole request is in: its deadline no longer runs.
    const auto open = m_open.find(connection);
    if (open != m_open.end())
        open->waiting = false;
    if (request->refused)
        return request->early ? true : queue(connection, request->response);
    if (request->answered)
        return queue(connection, request->response);
    if (request->handled)
        return true;

    request->handled = true;
    request->inHandler = true;
    m_pending.insert(request->ticket, request);
    HttpResponse response;
    const bool now = m_handler->handleRequest(request->ticket, request->request, &response);
    request->inHandler = false;
    if (now) {
        m_pending.remove(request->ticket);
        return queue(connection, response);
    }
    request->deferred = true;
    if (request->answered)
        return queue(connection, request->response);
    MHD_suspend_connection(connection);
    return true;
}

bool HttpDaemon::takeBody(Request* request, const char* data, size_t size)
{
    request->bodySize += qint64(size);
    HttpRequest& http = request->request;
    if (!http.bodyFile && !m_options.bodyFolder.isEmpty() && request->bodySize > m_options.bodyInMemory) {
        QDir().mkpath(m_options.bodyFolder);
        auto file = std::make_shared<QTemporaryFile>(m_options.bodyFolder + QStringLiteral("/.body-XXXXXX"));
        if (!file->open())
            return false;
        // the open file stays readable; a killed daemon leaves no file
        QFile::remove(file->fileName());
        file->setAutoRemove(false);
        if (file->write(http.body) != http.body.size())
            return false;
        http.body.clear();
        http.bodyFile = file;
    }
    if (http.bodyFile)
        return http.bodyFile->write(data, qint64(size)) == qint64(size);
    http.body.append(data, int(size));
    return true;
}

void HttpDaemon::completed(Request* request)
{
    if (m_pending.remove(request->ticket) && m_handler)
        m_handler->requestDropped(request->ticket);
    delete request;
}

void HttpDaemon::connectionStarted(MHD_Connection* connection)
{
    ++m_connections;
    if (m_open.isEmpty()) {
        m_lastBeat = m_clock.elapsed();
        m_beatTimer->start();
    }
    Open open;
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    open.fd = info ? int(info->connect_fd) : -1;
    open.since = m_clock.elapsed();
    open.seen = open.since;
    m_open.insert(connection, open);
}

void HttpDaemon::requestEnded(MHD_Connection* connection)
{
    // A kept-alive connection waits for its next request from now.
    const auto open = m_open.find(connection);
    if (open != m_open.end()) {
        open->since = m_clock.elapsed();
        open->seen = open->since;
        open->forgiven = 0;
        open->waiting = true;
        open->between = true;
    }
}

qint64 HttpDaemon::catchUp()
{
    const qint64 now = m_clock.elapsed();
    const qint64 gap = now - m_lastBeat;
    m_lastBeat = now;
    if (gap <= HeldMilliseconds || m_open.isEmpty())
        return 0;
    const qint64 spell = gap - BeatMilliseconds;
    for (auto it = m_open.begin(); it != m_open.end(); ++it) {
        const int unread = it->fd < 0 ? 0 : unreadBytes(it->fd);
        if (unread <= 0)
            continue;  // it sent nothing meanwhile: its clocks ran on
        // The library counts idleness from each connection's last read; a timeout set
        // anew starts that count again, so that what came is read before it is judged.
        MHD_set_connection_option(it.key(), MHD_CONNECTION_OPTION_TIMEOUT, 0u);
        MHD_set_connection_option(it.key(), MHD_CONNECTION_OPTION_TIMEOUT, libraryTimeout());
        it->seen = now;
        // A client that the spell held back (its socket's buffer filled) is not charged
        // for it: once per request, at most the deadline.
        if (it->waiting && it->forgiven == 0 && heldBack(it->fd, unread))
            it->forgiven = m_options.requestTimeoutMs > 0 ? qMin(spell, m_options.requestTimeoutMs) : spell;
    }
    return spell;
}

void HttpDaemon::beat()
{
    if (!m_daemon || m_running)
        return;
    // After a spell, what came meanwhile is read before any deadline is judged.
    if (catchUp() > 0)
        run();
    if (!m_daemon)
        return;
    const qint64 now = m_clock.elapsed();
    const qint64 idleMs = qint64(m_options.idleTimeoutSeconds) * 1000;
    struct Late
    {
        MHD_Connection* connection;
        int fd;
        qint64 limitMs;
    };
    QList<Late> late;
    for (auto it = m_open.begin(); it != m_open.end(); ++it) {
        if (!it->waiting || it->fd < 0)
            continue;
        if (m_options.requestTimeoutMs > 0 && now - it->since - it->forgiven >= m_options.requestTimeoutMs)
            late.append({it.key(), it->fd, m_options.requestTimeoutMs});
        else if (idleMs > 0 && now - it->seen >= idleMs)  // stalled: before the library closes it
            late.append({it.key(), it->fd, idleMs});
    }
    for (const Late& l : late)
        cut(l.connection, l.fd, l.limitMs);
    if (!late.isEmpty())
        run();
}

unsigned HttpDaemon::libraryTimeout() const
{
    return m_options.idleTimeoutSeconds > 0 ? m_options.idleTimeoutSeconds + 1 : 0;
}

void HttpDaemon::cut(MHD_Connection* connection, int fd, qint64 limitMs)
{
    Open& open = m_open[connection];
    open.waiting = false;
    // Nothing of an answer is under way (the library writes only once a request is in,
    // or a refusal before its body, whose connection closes anyway): the timeout's
    // answer goes first. The library finds the socket ended and closes the connection.
    // A kept-alive connection idle after its answer is closed without a word: a client
    // that sends its next request on it meanwhile would take the 408 for that request's.
    if (!open.between && !m_lingerWanted.contains(connection))
        writeClosing(connection, fd, m_handler->timeoutResponse(limitMs));
    ::shutdown(fd, SHUT_RDWR);
}

bool HttpDaemon::closeMidBody(Request* request, const HttpResponse& response)
{
    // The library takes no answer before a body's end: it is written here, and the
    // connection is closed and drained a while so that it reaches the client.
    request->refused = true;
    request->early = true;
    request->request.body.clear();
    request->request.bodyFile.reset();
    m_lingerWanted.insert(request->connection);
    const auto open = m_open.find(request->connection);
    if (open != m_open.end()) {
        open->waiting = false;
        writeClosing(request->connection, open->fd, response);
    }
    return false;
}

void HttpDaemon::writeClosing(MHD_Connection* connection, int fd, const HttpResponse& response)
{
    const QByteArray answer = closingAnswer(response);
    if (!isTls()) {
        ::send(fd, answer.constData(), size_t(answer.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        return;
    }
    // On the library's thread, between its uses of the session. A connection still in
    // its handshake takes no record (the send fails); it is closed without a word.
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_GNUTLS_SESSION);
    auto session = static_cast<gnutls_session_t>(info ? info->tls_session : nullptr);
    if (session && gnutls_record_send(session, answer.constData(), size_t(answer.size())) == ssize_t(answer.size()))
        gnutls_bye(session, GNUTLS_SHUT_WR);
}

void HttpDaemon::connectionClosed(MHD_Connection* connection)
{
    if (m_connections > 0)
        --m_connections;
    m_open.remove(connection);
    if (m_open.isEmpty())
        m_beatTimer->stop();
    // The library takes the listening socket back into its watch only on its next run.
    m_closedInRun = true;
    if (!m_lingerWanted.remove(connection))
        return;
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (!info || info->connect_fd == MHD_INVALID_SOCKET || m_lingering.size() >= MaxLingering)
        return;
    const int copy = ::fcntl(info->connect_fd, F_DUPFD_CLOEXEC, 0);
    if (copy >= 0)
        linger(copy);
}

void HttpDaemon::linger(int fd)
{
    // The answer is written; nothing more is sent.
    ::shutdown(fd, SHUT_WR);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    Linger entry;
    entry.deadline = QDateTime::currentMSecsSinceEpoch() + LingerMilliseconds;
    entry.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(entry.notifier, &QSocketNotifier::activated, this, [this, fd] {
        // A bounded amount per turn: a client that keeps sending cannot hold the loop,
        // and the deadline's timer still gets its turn.
        char sink[16384];
        for (int reads = 0; reads < 64; ++reads) {
            const ssize_t got = ::read(fd, sink, sizeof sink);
            if (got > 0)
                continue;
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            endLinger(fd);  // the client closed, or the socket failed
            return;
        }
    });
    m_lingering.insert(fd, entry);
    if (!m_lingerTimer->isActive())
        m_lingerTimer->start();
}

void HttpDaemon::endLinger(int fd)
{
    const Linger entry = m_lingering.take(fd);
    entry.notifier->setEnabled(false);
    entry.notifier->deleteLater();  // may be ending from its own signal
    ::close(fd);
    if (m_lingering.isEmpty())
        m_lingerTimer->stop();
}

void HttpDaemon::run()
{
    if (!m_daemon || m_running)
        return;
    catchUp();
    m_running = true;
    if (m_notifier)
        m_notifier->setEnabled(false);
    m_closedInRun = false;
    MHD_run(m_daemon);
    if (m_closedInRun)
        MHD_run(m_daemon);
    if (m_notifier)
        m_notifier->setEnabled(true);
    m_running = false;
    scheduleRun();
}

void HttpDaemon::scheduleRun()
{
    if (!m_daemon)
        return;
    MHD_UNSIGNED_LONG_LONG timeout = 0;
    const bool atLimit = m_connections >= m_options.maxConnections;
    if (MHD_get_timeout(m_daemon, &timeout) != MHD_YES) {
        if (atLimit)
            m_timer->start(AtLimitRunMilliseconds);
        else
            m_timer->stop();
        return;
    }
    if (atLimit)
        timeout = qMin<MHD_UNSIGNED_LONG_LONG>(timeout, AtLimitRunMilliseconds);
    m_timer->start(int(qMin<MHD_UNSIGNED_LONG_LONG>(timeout, std::numeric_limits<int>::max())));
}

}  // namespace ZefAppServer
