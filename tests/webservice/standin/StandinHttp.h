#pragma once
// The stand-in's HTTP front on libmicrohttpd inside the Qt event loop: every request
// reaches the handler on the Qt thread, complete with its body. A handler answers at
// once or later (the connection waits suspended), with a whole body or with a stream
// of a declared length that may break off.
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <functional>

class QSocketNotifier;
class QTimer;
struct MHD_Daemon;
struct MHD_Connection;

using HttpFields = QList<QPair<QByteArray, QByteArray>>;

struct StandinRequest
{
    QByteArray method;
    QByteArray path;  // decoded, without the query
    HttpFields query; // decoded, in request order
    HttpFields headers;
    QByteArray body;
    QByteArray queryItem(const QByteArray& name) const;
};

struct StandinReply
{
    int status = 200;
    HttpFields headers;
    QByteArray body;
    // A streamed reply: declares this many bytes, sends the body and then filler, and
    // breaks the connection after breakAfter bytes (negative: never).
    qint64 declaredLength = -1;
    qint64 breakAfter = -1;
};

class StandinHttp : public QObject
{
    Q_OBJECT

public:
    // Answer now (true, reply filled) or later through answer(ticket, ...) (false).
    using Handler = std::function<bool(quint64 ticket, const StandinRequest&, StandinReply*)>;

    explicit StandinHttp(Handler handler, QObject* parent = nullptr);
    ~StandinHttp() override;

    // Empty certificate and key: plain HTTP.
    bool start(const QHostAddress& address, quint16 port, const QByteArray& certPem, const QByteArray& keyPem,
               qint64 maxBody, QString* error);
    void stop();
    quint16 port() const { return m_port; }
    bool answer(quint64 ticket, const StandinReply& reply);

    struct Pending;

private:
    friend struct StandinCallbacks;
    bool access(MHD_Connection* connection, const char* url, const char* method, const char* upload,
                size_t* uploadSize, void** conCls);
    void completed(Pending* pending);
    void run();
    void scheduleRun();

    Handler m_handler;
    MHD_Daemon* m_daemon = nullptr;
    quint16 m_port = 0;
    qint64 m_maxBody = 0;
    QByteArray m_cert, m_key;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_timer = nullptr;
    bool m_running = false;
    quint64 m_nextTicket = 1;
    QHash<quint64, Pending*> m_pending;
};
