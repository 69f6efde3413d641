/*
 * Drives a libmicrohttpd daemon that has no thread of its own from the Qt event loop. The daemon's
 * epoll descriptor and a single-shot timer both lead to run(), which does one round of library
 * work and sets the timer for the next. In such a round the library calls access() several times
 * per request: it gathers the body in a Pending, calls the handler once, then queues the reply or
 * suspends the connection. A later answer() finds the Pending by its ticket and resumes the
 * connection, so that the next access() queues the stored reply. completed() frees the Pending.
 */
#include "StandinHttp.h"

#include <QSocketNotifier>
#include <QTimer>
#include <QVector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <limits>

#include <microhttpd.h>

namespace
{
MHD_Result collectField(void* cls, MHD_ValueKind, const char* key, size_t keySize, const char* value,
                        size_t valueSize)
{
    // A query item without "=" has a null value here and is kept as an empty one.
    static_cast<HttpFields*>(cls)->append(
        {QByteArray(key, int(keySize)), value ? QByteArray(value, int(valueSize)) : QByteArray("")});
    return MHD_YES;
}

// State of one streamed reply. The response owns it and releases it through freeStream.
struct Stream
{
    QByteArray body;
    qint64 declared = 0;
    qint64 breakAfter = -1;
};

// The library asks for the bytes from pos on. With a body of 10, declared 4096 and breakAfter 5,
// the first call yields 5 bytes and the next, at 5, ends the connection with an error.
ssize_t readStream(void* cls, uint64_t pos, char* buf, size_t max)
{
    auto* stream = static_cast<Stream*>(cls);
    const qint64 at = qint64(pos);
    if (stream->breakAfter >= 0 && at >= stream->breakAfter)
        return MHD_CONTENT_READER_END_WITH_ERROR;
    if (at >= stream->declared)
        return MHD_CONTENT_READER_END_OF_STREAM;
    qint64 n = qMin<qint64>(qint64(max), stream->declared - at);
    if (stream->breakAfter >= 0)
        n = qMin(n, stream->breakAfter - at);
    // Past the end of the body the declared length is filled up with spaces.
    for (qint64 i = 0; i < n; ++i)
        buf[i] = at + i < stream->body.size() ? stream->body.at(int(at + i)) : ' ';
    return ssize_t(n);
}

void freeStream(void* cls) { delete static_cast<Stream*>(cls); }

// A false result travels back through access() as MHD_NO, on which the library closes the
// connection.
bool queue(MHD_Connection* connection, const StandinReply& reply)
{
    MHD_Response* response = nullptr;
    if (reply.declaredLength >= 0) {
        auto* stream = new Stream {reply.body, reply.declaredLength, reply.breakAfter};
        response = MHD_create_response_from_callback(uint64_t(reply.declaredLength), 64 * 1024, &readStream, stream,
                                                     &freeStream);
        // Without a response nobody else would free the stream.
        if (!response)
            delete stream;
    } else {
        // The copy is needed because the reply may be gone before the library has sent it.
        response = MHD_create_response_from_buffer(size_t(reply.body.size()), const_cast<char*>(reply.body.constData()),
                                                   MHD_RESPMEM_MUST_COPY);
    }
    if (!response)
        return false;
    for (const auto& header : reply.headers)
        MHD_add_response_header(response, header.first.constData(), header.second.constData());
    const bool queued = MHD_queue_response(connection, unsigned(reply.status), response) == MHD_YES;
    // Gives up this function's own reference; a queued response stays alive until it is sent.
    MHD_destroy_response(response);
    return queued;
}

StandinReply tooLarge() { return StandinReply {413, {{"Content-Type", "text/plain"}}, "request too large\n"}; }
} // namespace

QByteArray StandinRequest::queryItem(const QByteArray& name) const
{
    for (const auto& field : query)
        if (field.first == name)
            return field.second;
    return QByteArray();
}

// One request from its first access() to completed(). m_pending refers to it just while its ticket
// can still be answered; the library's per-request pointer keeps it for the whole time.
struct StandinHttp::Pending
{
    quint64 ticket = 0;
    StandinRequest request;
    MHD_Connection* connection = nullptr;
    bool refused = false;
    bool handled = false;
    bool answered = false;
    bool inHandler = false;
    StandinReply reply;
};

struct StandinCallbacks
{
    static MHD_Result access(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                             const char* upload, size_t* uploadSize, void** conCls)
    {
        return static_cast<StandinHttp*>(cls)->access(connection, url, method, upload, uploadSize, conCls) ? MHD_YES
                                                                                                            : MHD_NO;
    }
    static void completed(void* cls, MHD_Connection*, void** conCls, MHD_RequestTerminationCode)
    {
        // The pointer is null when the request ended before access() had made a Pending.
        if (*conCls)
            static_cast<StandinHttp*>(cls)->completed(static_cast<StandinHttp::Pending*>(*conCls));
        *conCls = nullptr;
    }
};

StandinHttp::StandinHttp(Handler handler, QObject* parent) : QObject(parent), m_handler(std::move(handler))
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &StandinHttp::run);
}

StandinHttp::~StandinHttp() { stop(); }

bool StandinHttp::start(const QHostAddress& address, quint16 port, const QByteArray& certPem,
                        const QByteArray& keyPem, qint64 maxBody, QString* error)
{
    stop();
    m_maxBody = maxBody;
    // the library reads the texts in place, NUL-terminated
    m_cert = certPem;
    m_key = keyPem;
    // TLS takes both texts; with either one empty the server speaks plain HTTP.
    const bool tls = !m_cert.isEmpty() && !m_key.isEmpty();
    sockaddr_in v4 {};
    sockaddr_in6 v6 {};
    const sockaddr* bind = nullptr;
    // Epoll without an internal polling thread leaves all work to MHD_run, so the callbacks come
    // on the thread that calls run(). Suspending has to be allowed here for replies that come
    // later.
    unsigned flags = MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        v4.sin_addr.s_addr = htonl(address.toIPv4Address());
        bind = reinterpret_cast<const sockaddr*>(&v4);
    } else {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        // These bytes are in network order already, unlike the IPv4 number above.
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&v6.sin6_addr, bytes.c, sizeof bytes.c);
        bind = reinterpret_cast<const sockaddr*>(&v6);
        flags |= MHD_USE_IPv6;
    }
    if (tls) {
        if (MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES) {
            *error = QStringLiteral("this HTTP library has no TLS");
            return false;
        }
        flags |= MHD_USE_TLS;
    }
    // The array must close with MHD_OPTION_END, so the TLS items are added before it. The socket
    // address points at a local variable, which is enough for the start call.
    QVector<MHD_OptionItem> items {
        {MHD_OPTION_NOTIFY_COMPLETED, intptr_t(&StandinCallbacks::completed), this},
        {MHD_OPTION_SOCK_ADDR, 0, const_cast<sockaddr*>(bind)},
        {MHD_OPTION_CONNECTION_TIMEOUT, 60, nullptr},
    };
    if (tls) {
        items.append({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(m_cert.constData())});
        items.append({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(m_key.constData())});
    }
    items.append({MHD_OPTION_END, 0, nullptr});
    m_daemon = MHD_start_daemon(flags, port, nullptr, nullptr, &StandinCallbacks::access, this, MHD_OPTION_ARRAY,
                                items.data(), MHD_OPTION_END);
    if (!m_daemon) {
        *error = QStringLiteral("cannot listen on %1 port %2").arg(address.toString()).arg(port);
        return false;
    }
    // With port 0 the system picks a free port, and this is how port() comes to report the real
    // one.
    const MHD_DaemonInfo* bound = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
    m_port = bound ? bound->port : port;
    const MHD_DaemonInfo* epoll = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_EPOLL_FD);
    if (!epoll || epoll->epoll_fd < 0) {
        stop();
        *error = QStringLiteral("the HTTP library has no epoll descriptor");
        return false;
    }
    // An epoll descriptor becomes readable when one of the sockets it watches is ready, so a
    // single notifier serves the listener and the connections.
    m_notifier = new QSocketNotifier(epoll->epoll_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StandinHttp::run);
    scheduleRun();
    return true;
}

void StandinHttp::stop()
{
    if (!m_daemon)
        return;
    // A copy of the keys, since answer() removes entries from m_pending.
    const QList<quint64> kept = m_pending.keys();
    for (quint64 ticket : kept)
        answer(ticket, StandinReply {503, {}, "stopping\n"});
    // The answers above only resumed the connections; these rounds let the library take them up
    // and send what it can. The library must not be stopped while connections are suspended.
    for (int i = 0; i < 3; ++i)
        run();
    delete m_notifier;
    m_notifier = nullptr;
    m_timer->stop();
    // Cleared first, so that run() and scheduleRun() do nothing from here on. MHD_stop_daemon
    // still reports open requests to completed(), which uses m_pending, hence the clearing
    // afterwards.
    MHD_Daemon* daemon = m_daemon;
    m_daemon = nullptr;
    MHD_stop_daemon(daemon);
    m_pending.clear();
}

// Taking the entry out makes a ticket good for one answer: a second one, or one after the client
// has gone, returns false.
bool StandinHttp::answer(quint64 ticket, const StandinReply& reply)
{
    Pending* pending = m_pending.take(ticket);
    if (!pending)
        return false;
    pending->reply = reply;
    pending->answered = true;
    // Inside the handler the connection is not suspended yet; access() sees the answered flag as
    // soon as the handler returns. Otherwise the resumed connection needs another run(), which the
    // timer brings at once.
    if (!pending->inHandler) {
        MHD_resume_connection(pending->connection);
        m_timer->start(0);
    }
    return true;
}

// The library calls this first with the headers, then for each piece of the body, then with a size
// of 0 at the end, and once more after a resume. Returning true without a queued reply means go
// on.
bool StandinHttp::access(MHD_Connection* connection, const char* url, const char* method, const char* upload,
                         size_t* uploadSize, void** conCls)
{
    auto* pending = static_cast<Pending*>(*conCls);
    if (!pending) {
        pending = new Pending;
        pending->ticket = m_nextTicket++;
        pending->connection = connection;
        pending->request.method = method;
        pending->request.path = url;
        MHD_get_connection_values_n(connection, MHD_HEADER_KIND, &collectField, &pending->request.headers);
        MHD_get_connection_values_n(connection, MHD_GET_ARGUMENT_KIND, &collectField, &pending->request.query);
        *conCls = pending;
        for (const auto& header : pending->request.headers) {
            if (qstricmp(header.first.constData(), "Content-Length") == 0 && header.second.toLongLong() > m_maxBody) {
                pending->refused = true;
                return queue(connection, tooLarge());
            }
        }
        return true;
    }
    if (*uploadSize > 0) {
        const size_t size = *uploadSize;
        *uploadSize = 0;
        if (pending->refused)
            return true;
        // Counts what really arrives, for bodies that declare no length. With a limit of 100 and
        // 90 bytes held, a piece of 20 is refused.
        if (qint64(pending->request.body.size()) + qint64(size) > m_maxBody) {
            pending->refused = true;
            pending->request.body.clear();
            return queue(connection, tooLarge());
        }
        pending->request.body.append(upload, int(size));
        return true;
    }
    if (pending->refused)
        return true;
    if (pending->answered)
        return queue(connection, pending->reply);
    if (pending->handled)
        return true;
    pending->handled = true;
    pending->inHandler = true;
    // Registered before the handler runs, so that the handler may already call answer() with this
    // ticket.
    m_pending.insert(pending->ticket, pending);
    StandinReply reply;
    const bool now = m_handler(pending->ticket, pending->request, &reply);
    pending->inHandler = false;
    if (now) {
        m_pending.remove(pending->ticket);
        return queue(connection, reply);
    }
    if (pending->answered)
        return queue(connection, pending->reply);
    MHD_suspend_connection(connection);
    return true;
}

// Runs at the end of a request, also when the client has left. Removing the ticket keeps a late
// answer() from reaching the freed Pending.
void StandinHttp::completed(Pending* pending)
{
    m_pending.remove(pending->ticket);
    delete pending;
}

void StandinHttp::run()
{
    // The handler runs inside MHD_run, so a nested event loop or a stop() from there could come
    // back here; the flag turns that call away.
    if (!m_daemon || m_running)
        return;
    m_running = true;
    if (m_notifier)
        m_notifier->setEnabled(false);
    MHD_run(m_daemon);
    if (m_notifier)
        m_notifier->setEnabled(true);
    m_running = false;
    scheduleRun();
}

void StandinHttp::scheduleRun()
{
    if (!m_daemon)
        return;
    MHD_UNSIGNED_LONG_LONG timeout = 0;
    // No timeout means the library waits for sockets alone, and the notifier will wake it.
    if (MHD_get_timeout(m_daemon, &timeout) != MHD_YES) {
        m_timer->stop();
        return;
    }
    // QTimer takes an int of milliseconds, so a larger timeout is cut to fit.
    m_timer->start(int(qMin<MHD_UNSIGNED_LONG_LONG>(timeout, std::numeric_limits<int>::max())));
}
