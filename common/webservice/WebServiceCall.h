#pragma once
// One JSON call to the web service: holds the endpoint, the method, the request kind
// and the parameters, sends one HTTP request and keeps either the reply's result
// object or an error. All calls of one plug-in share one network access manager.
#include <QBasicTimer>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QThread;
class ReplyDecoding;

class WebServiceCall : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool autoDelete READ isAutoDelete WRITE setAutoDelete NOTIFY autoDeleteChanged)
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(Type type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(QString methodName READ methodName WRITE setMethodName NOTIFY methodNameChanged)
    Q_PROPERTY(QVariantMap parameters READ parameters WRITE setParameters NOTIFY parametersChanged)
    Q_PROPERTY(WebServiceCall::Error error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(QVariantMap result READ result NOTIFY resultChanged)
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)
    // Limits, each ending the call with "E_NETWORK" naming it.
    Q_PROPERTY(int timeout READ timeout WRITE setTimeout)                      // ms without data
    Q_PROPERTY(int deadline READ deadline WRITE setDeadline)                   // ms for the whole call
    Q_PROPERTY(qint64 maximumReplySize READ maximumReplySize WRITE setMaximumReplySize) // bytes

public:
    enum Type { GET = 0, POST = 1 };
    Q_ENUM(Type)

    struct Error
    {
        QString code;
        QString message;
        bool operator==(const Error& other) const { return code == other.code && message == other.message; }
        bool operator!=(const Error& other) const { return !(*this == other); }
    };

    // What a reply comes to: a result, or an error when error.code is not empty.
    struct Outcome
    {
        Error error;
        QVariantMap result;
    };
    // The reply of a request that the network layer delivered without a transport
    // error: its HTTP status (0 when none), its Location header and its body. A string
    // of plain ASCII of BulkStringSize bytes or more comes as a QByteArray, never
    // passing through text.
    static Outcome interpretReply(int httpStatus, const QByteArray& location, const QByteArray& body);
    // The same for a body of its own, whose bytes may become the result's.
    static Outcome interpretReply(int httpStatus, const QByteArray& location, QByteArray&& body);
    // The query of a GET: one item per parameter in name order, names and values
    // percent-encoded.
    static QByteArray encodeQuery(const QVariantMap& parameters);
    // True for "localhost" and loopback addresses.
    static bool isLoopbackHost(const QString& host);

    static constexpr int DefaultTimeout = 30000;
    static constexpr int DefaultDeadline = 300000;
    static constexpr qint64 DefaultMaximumReplySize = qint64(64) * 1024 * 1024;
    // The cap of a result download: a run's output file in Base64. It is also the
    // most any call holds, whatever its own cap: a result of this size is held once
    // as its Base64 bytes and once decoded.
    static constexpr qint64 ResultMaximumReplySize = qint64(1024) * 1024 * 1024;
    // The most JSON text a reply may hold besides its long plain strings.
    static constexpr qint64 MaximumTextSize = qint64(64) * 1024 * 1024;
    // From this size on, a plain string of a reply is kept as bytes.
    static constexpr int BulkStringSize = 64 * 1024;
    // What the network layer holds of a reply before the call takes it.
    static constexpr qint64 ReadBufferSize = qint64(1) << 20;
    // A reply body from this size on is read on a thread of its own.
    static constexpr int ThreadedReplySize = 1024 * 1024;
    // A coded reply: what is read of it at a time, and the most decoded before the
    // event loop runs again.
    static constexpr qint64 CodedPiece = 64 * 1024;
    static constexpr qint64 DecodeSlice = qint64(16) << 20;
    // A body let go of from this size on is given back to the system at once.
    static constexpr int LargeBody = 16 << 20;
    // The error code of a call ended by cancel().
    static const QString CancelledCode;

    explicit WebServiceCall(QObject* parent = nullptr);
    ~WebServiceCall() override;

    bool isAutoDelete() const { return m_autoDelete; }
    void setAutoDelete(bool value);
    QUrl url() const { return m_url; }
    void setUrl(const QUrl& url);
    Type type() const { return m_type; }
    void setType(Type type);
    QString methodName() const { return m_methodName; }
    void setMethodName(const QString& name);
    QVariantMap parameters() const { return m_parameters; }
    void setParameters(const QVariantMap& parameters);
    Error error() const { return m_error; }
    bool hasError() const { return !m_error.code.isEmpty(); }
    QVariantMap result() const { return m_result; }
    bool isBusy() const { return m_busy; }
    int timeout() const { return m_timeout; }
    void setTimeout(int ms) { m_timeout = ms; }
    int deadline() const { return m_deadline; }
    void setDeadline(int ms) { m_deadline = ms; }
    qint64 maximumReplySize() const { return m_maximumReplySize; }
    void setMaximumReplySize(qint64 bytes) { m_maximumReplySize = bytes; }

    void setResult(const QVariantMap& result);
    void setError(const Error& error);
    void setError(const QString& code, const QString& message);
    void clearError();
    void setBusy(bool busy);
    // "<code>: <message>"
    QString errorString() const;

    Q_INVOKABLE void addParameter(const QString& name, const QVariant& value);
    Q_INVOKABLE QVariant queryParameter(const QString& name, const QVariant& defaultValue = QVariant()) const;
    Q_INVOKABLE void go();
    // Ends the call in flight at once with CancelledCode; its reply is aborted.
    Q_INVOKABLE void cancel();
    // Issues the call and waits for its end (or a cancel) in a local event loop that
    // lets every event through, so that the window waiting can offer a cancel.
    void goAndWait();
    bool isCancelled() const { return m_error.code == CancelledCode; }

signals:
    void autoDeleteChanged();
    void urlChanged();
    void typeChanged();
    void methodNameChanged();
    void parametersChanged();
    void errorChanged();
    void resultChanged();
    void busyChanged();
    void started();
    void finished();

private slots:
    void onError();
    void onReplyFinished();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void issueCall();
    void fail(const QString& message);
    // Lets go of the reply in flight (deleted later) and answers it.
    QNetworkReply* releaseReply();
    void abortReply(const QString& message);
    QString transportMessage() const;
    // The cap in force: the call's own, at most ResultMaximumReplySize.
    qint64 effectiveMaximumReplySize() const;
    void checkSize(qint64 bytes, bool atLeast = false);
    void takeBody(QNetworkReply* reply);
    // Read or decode what is there; true when more is queued.
    bool readSome(QNetworkReply* reply);
    bool decodeSome(QNetworkReply* reply);
    // Learns the reply's coding; false (the call ended) when it is none asked for.
    bool prepareDecoding(QNetworkReply* reply);
    void checkCodedSize(qint64 received);
    QString brokenCodingMessage() const;
    static QString heldMessage(qint64 bytes);
    // The reply has ended: its body is read.
    void deliver();
    void dropBody();
    void finish(const Outcome& outcome);
    static QNetworkAccessManager* manager();

    QUrl m_url;
    bool m_busy = false;
    Type m_type = GET;
    bool m_autoDelete = true;
    QString m_methodName;
    QVariantMap m_result;
    QPointer<QNetworkReply> m_reply;
    QPointer<QThread> m_reader; // reads the body of a large reply
    QVariantMap m_parameters;
    Error m_error;
    int m_timeout = DefaultTimeout;
    int m_deadline = DefaultDeadline;
    qint64 m_maximumReplySize = DefaultMaximumReplySize;
    QBasicTimer m_deadlineTimer;
    QUrl m_shownUrl;          // the request's URL without its query
    QStringList m_sslErrors;  // certificate problems of the reply in flight
    QByteArray m_body;         // the body of the reply in flight so far (decoded)
    QByteArray m_coded;        // coded bytes read and not yet decoded
    std::unique_ptr<ReplyDecoding> m_decoding; // null: identity
    bool m_codingKnown = false;
    bool m_replyEnded = false; // finished: deliver once all is taken
    qint64 m_bodyReceived = 0; // body bytes of the reply in flight, and its announced
    qint64 m_bodyTotal = -1;   // length (-1: unknown)
};

Q_DECLARE_METATYPE(WebServiceCall::Error)
