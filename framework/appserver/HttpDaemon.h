#pragma once

// An HTTP/1.1 server that runs inside the Qt event loop: no thread of its own, every
// callback on the thread that owns the daemon.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

class QFile;
class QSocketNotifier;
class QTimer;
struct MHD_Daemon;
struct MHD_Connection;

namespace ZefAppServer {

using HttpFields = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method;
    QByteArray path;     // decoded, without the query
    HttpFields query;    // decoded, in request order
    HttpFields headers;  // as sent
    QByteArray body;
    // A body over the daemon's bodyInMemory, kept in an unnamed file of its bodyFolder
    // (`body` is empty then), open for reading at its start.
    std::shared_ptr<QFile> bodyFile;

    // The first field of the name (header names compare without case), or a null array.
    QByteArray header(const QByteArray& name) const;
    QByteArray queryItem(const QByteArray& name) const;
    bool hasQueryItem(const QByteArray& name) const;
};

// The target of an absolute-form request ("http://host:port/path"): the scheme in lower
// case, the authority and the path ("/" when none); false for the origin form ("/path").
bool splitAbsoluteTarget(const QByteArray& target, QByteArray* scheme, QByteArray* authority, QByteArray* path);

// Supplies the streamed body from `offset`: writes at most `max` bytes into `buffer` and
// returns how many; 0 or less breaks the reply off (the connection is closed).
using HttpBodyReader = std::function<qint64(qint64 offset, char* buffer, qint64 max)>;

struct HttpResponse {
    int status = 200;
    HttpFields headers;
    QByteArray body;
    // A streamed reply declares `streamLength` bytes and takes them from `stream` as
    // the client reads (`body` is not sent).
    qint64 streamLength = -1;
    HttpBodyReader stream;

    HttpResponse() = default;
    HttpResponse(int status, const QByteArray& contentType, const QByteArray& body);
    void addHeader(const QByteArray& name, const QByteArray& value) { headers.append(qMakePair(name, value)); }
    void setStream(qint64 length, HttpBodyReader reader);
    bool isStreamed() const { return bool(stream); }
};

class HttpHandler {
public:
    virtual ~HttpHandler() = default;
    // A complete request. Fill `response` and return true to answer at once, or return
    // false to answer later with HttpDaemon::answer(ticket, …); the connection waits
    // suspended meanwhile.
    virtual bool handleRequest(quint64 ticket, const HttpRequest& request, HttpResponse* response) = 0;
    // A request kept for later whose connection is gone (daemon stopped): its ticket is void.
    virtual void requestDropped(quint64 ticket) {}
    // The answer to a body over the limit (sent before the body is read).
    virtual HttpResponse tooLargeResponse(qint64 limit) const;
    // The answer to a request the daemon refuses by its headers (wrong Host, foreign
    // Origin, a body of another type); `code` names the reason.
    virtual HttpResponse refusedResponse(int status, const QByteArray& code, const QString& message) const;
    // True with *response set to refuse a request by its head and the length its body
    // declares, before the body is read.
    virtual bool refuseBody(const HttpRequest& head, qint64 length, HttpResponse* response) const { return false; }
    // The answer to a request not received within the request deadline, sent as the
    // connection is closed.
    virtual HttpResponse timeoutResponse(qint64 limitMs) const;
};

class HttpDaemon : public QObject {
    Q_OBJECT
public:
    struct Options {
        QHostAddress address = QHostAddress(QHostAddress::LocalHost);
        quint16 port = 0;            // 0: a free one
        QByteArray tlsCertPem;       // both set: HTTPS
        QByteArray tlsKeyPem;
        unsigned maxConnections = 256;
        // An idle or stalled connection is closed after; one whose request stalled gets the
        // timeout's answer first.
        unsigned idleTimeoutSeconds = 5;
        // A request's head and body must have come within this time of the connection's
        // start or of its previous answer, else the connection is closed (0: no limit).
        qint64 requestTimeoutMs = 10 * 1000;
        qint64 maxBody = 64 * 1024;  // larger bodies get 413 unread
        // With a folder, a body over bodyInMemory bytes is written to a file there as it
        // comes (removed from the folder at once, it leaves nothing behind), not held.
        QString bodyFolder;
        qint64 bodyInMemory = 1024 * 1024;
        // Requests are answered only when their Host is the listening address, a
        // loopback name or one of these names, each with the port; an Origin must be
        // one of the same.
        QStringList hostNames;
        // A request body must be of this type (empty: any).
        QByteArray bodyType = "application/json";
    };

    explicit HttpDaemon(HttpHandler* handler, QObject* parent = nullptr);
    ~HttpDaemon() override;

    // Binds and starts serving; false with a reason when the address cannot be used.
    bool start(const Options& options, QString* error = nullptr);
    // Answers every kept request 503, closes every connection.
    void stop();
    bool isRunning() const { return m_daemon != nullptr; }
    // Closes the listening socket; open connections are still served.
    void stopAccepting();

    quint16 port() const { return m_port; }
    QHostAddress address() const { return m_options.address; }
    bool isTls() const;

    // Answers a request kept by the handler; false when the ticket is unknown or void.
    bool answer(quint64 ticket, const HttpResponse& response);
    bool isPending(quint64 ticket) const { return m_pending.contains(ticket); }
    int pendingCount() const { return m_pending.size(); }

    struct Request;  // one request in progress (private)

private:
    friend struct HttpDaemonCallbacks;
    bool access(MHD_Connection* connection, const char* url, const char* method, const char* version,
                const char* uploadData, size_t* uploadDataSize, void** conCls);
    void completed(Request* request);
    // Takes a piece of a request's body into memory or its file; false when the file
    // could not take it.
    bool takeBody(Request* request, const char* data, size_t size);
    bool refuse(Request* request, const char* version, HttpResponse* response) const;
    void connectionStarted(MHD_Connection* connection);
    void requestEnded(MHD_Connection* connection);
    void connectionClosed(MHD_Connection* connection);
    void linger(int fd);
    void endLinger(int fd);
    void run();
    void scheduleRun();
    // After a spell in which the thread was held elsewhere: the connections that sent
    // meanwhile are not idle; the spell's length, or 0 when there was none.
    qint64 catchUp();
    void beat();
    void cut(MHD_Connection* connection, int fd, qint64 limitMs);
    // Refuses a request while its body comes: the answer, then the close. False.
    bool closeMidBody(Request* request, const HttpResponse& response);
    // Writes an answer that closes the connection on its socket, or through its TLS
    // session once its handshake is done.
    void writeClosing(MHD_Connection* connection, int fd, const HttpResponse& response);
    // The library's own idle timeout: past the daemon's, so that the daemon answers first.
    unsigned libraryTimeout() const;

    HttpHandler* m_handler;
    Options m_options;
    MHD_Daemon* m_daemon = nullptr;
    quint16 m_port = 0;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_timer = nullptr;
    bool m_running = false;
    bool m_quiesced = false;
    QSet<QByteArray> m_hosts;  // accepted Host values, lower case
    unsigned m_connections = 0;
    bool m_closedInRun = false;
    quint64 m_nextTicket = 1;
    QHash<quint64, Request*> m_pending;  // kept by the handler, not yet answered
    // Connections answered before their body was read: when the library closes one, a
    // copy of its socket stays open a while, sending nothing and discarding what comes,
    // so that the client's further writes draw no reset that would drop the answer.
    QSet<MHD_Connection*> m_lingerWanted;
    struct Linger {
        QSocketNotifier* notifier = nullptr;
        qint64 deadline = 0;
    };
    QHash<int, Linger> m_lingering;  // by the copied socket
    QTimer* m_lingerTimer = nullptr;
    // Open connections: their socket and when the wait for their next request began.
    struct Open {
        int fd = -1;
        qint64 since = 0;     // on m_clock
        qint64 seen = 0;      // when the library last gave bytes of it, on m_clock
        qint64 forgiven = 0;  // held time not counted against the request's deadline
        bool waiting = true;  // a request's head or body is still to come
        bool between = false; // kept alive after a request, nothing of the next one seen
    };
    QHash<MHD_Connection*, Open> m_open;
    QTimer* m_beatTimer = nullptr;
    QElapsedTimer m_clock;
    qint64 m_lastBeat = 0;
};

}  // namespace ZefAppServer
