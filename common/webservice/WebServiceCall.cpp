#include "WebServiceCall.h"

#include <Zef/JSON.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTextCodec>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>

#include <climits>
#include <memory>

namespace
{
const QString NetworkCode = QStringLiteral("E_NETWORK");

// The manager of this plug-in's calls. The application deletes it before it goes;
// a plug-in unloaded earlier deletes it on its way out.
struct SharedManager
{
    QNetworkAccessManager* manager = nullptr;
    static void release();
    ~SharedManager()
    {
        if (manager) {
            qRemovePostRoutine(&SharedManager::release);
            delete manager;
        }
    }
};
SharedManager s_shared;

void SharedManager::release()
{
    delete s_shared.manager;
    s_shared.manager = nullptr;
}

// A reply body as text: UTF-8, or Latin-1 when it is no valid UTF-8; up to the
// first zero byte.
QString decodeBody(const QByteArray& body)
{
    const int zero = body.indexOf('\0');
    const QByteArray bytes = zero < 0 ? body : body.left(zero);
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForMib(106)->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return QString::fromLatin1(bytes);
    return text;
}

QString seconds(int ms) { return QString::number(ms / 1000.0, 'g', 6); }

// "64 MiB", "1 GiB", or bytes when not a whole number of MiB.
QString sizeName(qint64 bytes)
{
    constexpr qint64 MiB = qint64(1024) * 1024;
    if (bytes > 0 && bytes % (1024 * MiB) == 0)
        return QStringLiteral("%1 GiB").arg(bytes / (1024 * MiB));
    if (bytes > 0 && bytes % MiB == 0)
        return QStringLiteral("%1 MiB").arg(bytes / MiB);
    return QStringLiteral("%1 bytes").arg(bytes);
}
} // namespace

const QString WebServiceCall::CancelledCode = QStringLiteral("E_CANCELLED");

WebServiceCall::WebServiceCall(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<WebServiceCall::Error>();
}

WebServiceCall::~WebServiceCall()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

QNetworkAccessManager* WebServiceCall::manager()
{
    if (!s_shared.manager) {
        s_shared.manager = new QNetworkAccessManager;
        s_shared.manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        qAddPostRoutine(&SharedManager::release);
    }
    return s_shared.manager;
}

void WebServiceCall::setAutoDelete(bool value)
{
    if (value == m_autoDelete)
        return;
    m_autoDelete = value;
    emit autoDeleteChanged();
}

void WebServiceCall::setUrl(const QUrl& url)
{
    if (url == m_url)
        return;
    m_url = url;
    emit urlChanged();
}

void WebServiceCall::setType(Type type)
{
    if (type == m_type)
        return;
    m_type = type;
    emit typeChanged();
}

void WebServiceCall::setMethodName(const QString& name)
{
    if (name == m_methodName)
        return;
    m_methodName = name;
    emit methodNameChanged();
}

void WebServiceCall::setParameters(const QVariantMap& parameters)
{
    if (parameters == m_parameters)
        return;
    m_parameters = parameters;
    emit parametersChanged();
}

void WebServiceCall::setResult(const QVariantMap& result)
{
    if (result == m_result)
        return;
    m_result = result;
    emit resultChanged();
}

void WebServiceCall::setError(const Error& error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

void WebServiceCall::setError(const QString& code, const QString& message) { setError(Error {code, message}); }

void WebServiceCall::clearError() { setError(Error()); }

void WebServiceCall::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
    if (!busy) {
        emit finished();
        if (m_autoDelete)
            deleteLater();
    }
}

QString WebServiceCall::errorString() const { return QStringLiteral("%1: %2").arg(m_error.code, m_error.message); }

void WebServiceCall::addParameter(const QString& name, const QVariant& value) { m_parameters.insert(name, value); }

QVariant WebServiceCall::queryParameter(const QString& name, const QVariant& defaultValue) const
{
    return m_parameters.value(name, defaultValue);
}

QByteArray WebServiceCall::encodeQuery(const QVariantMap& parameters)
{
    QByteArray query;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value().toString());
    }
    return query;
}

bool WebServiceCall::isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void WebServiceCall::go()
{
    if (m_busy)
        return;
    issueCall();
}

void WebServiceCall::cancel()
{
    if (!m_busy)
        return;
    abortReply(QString());
}

void WebServiceCall::goAndWait()
{
    QEventLoop loop;
    connect(this, &WebServiceCall::finished, &loop, &QEventLoop::quit);
    go();
    if (m_busy)
        loop.exec();
}

void WebServiceCall::fail(const QString& message)
{
    setError(NetworkCode, message);
    setBusy(false);
}

void WebServiceCall::issueCall()
{
    setBusy(true);
    setResult(QVariantMap());
    clearError();
    emit started();

    QUrl url = m_url;
    url.setPath(m_url.path() + QLatin1Char('/') + m_methodName);
    url.setQuery(QString());
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    m_sslErrors.clear();
    dropBody();
    m_bodyReceived = 0;
    m_bodyTotal = -1;
    m_shownUrl = url;

    const QString scheme = url.scheme().toLower();
    if ((m_type != GET && m_type != POST) || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        fail(QStringLiteral("Could not issue network call"));
        return;
    }
    if (m_parameters.contains(QStringLiteral("key")) && scheme != QLatin1String("https") && !isLoopbackHost(url.host())) {
        setError(QStringLiteral("E_INSECURE"), QStringLiteral("The publish key is sent only over https"));
        setBusy(false);
        return;
    }

    QNetworkReply* reply = nullptr;
    if (m_type == GET) {
        const QByteArray query = encodeQuery(m_parameters);
        if (!query.isEmpty())
            url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setTransferTimeout(m_timeout);
        reply = manager()->get(request);
    } else {
        const QByteArray body = JSON::serialize(QVariant(m_parameters), 0).toLatin1();
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setRawHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("Keep-Alive"));
        request.setTransferTimeout(m_timeout);
        reply = manager()->post(request, body);
    }
    if (!reply) {
        fail(QStringLiteral("Could not issue network call"));
        return;
    }
    reply->setParent(this);
    m_reply = reply;
    connect(reply, &QNetworkReply::errorOccurred, this, &WebServiceCall::onError);
    connect(reply, &QNetworkReply::finished, this, &WebServiceCall::onReplyFinished);
    connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>& errors) {
        for (const QSslError& error : errors)
            m_sslErrors << error.errorString();
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (reply == m_reply && reply->header(QNetworkRequest::ContentLengthHeader).isValid())
            checkSize(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    connect(reply, &QIODevice::readyRead, this, [this, reply] {
        if (reply == m_reply)
            takeBody(reply);
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if (reply != m_reply)
            return;
        m_bodyReceived = received;
        m_bodyTotal = total;
        checkSize(received);
    });
    if (m_deadline > 0)
        m_deadlineTimer.start(m_deadline, this);
}

// What has arrived, as pieces of their own (readAll() reads a large reply in small pieces,
// and growing one buffer copies all of it again at each step), at most a slice per
// event-loop turn unless `all`: tens of megabytes taken at once would hold the window.
void WebServiceCall::takeBody(QNetworkReply* reply, bool all)
{
    const qint64 slice = qint64(4) << 20;
    for (;;) {
        const qint64 available = reply->bytesAvailable();
        if (available <= 0)
            return;
        const QByteArray piece = reply->read(all ? available : qMin(available, slice));
        if (piece.isEmpty())
            return;
        m_body << piece;
        m_bodyBytes += piece.size();
        if (all)
            continue;
        if (reply->bytesAvailable() > 0 && !m_takeQueued) {
            m_takeQueued = true;
            QTimer::singleShot(0, this, [this, reply] {
                m_takeQueued = false;
                if (reply == m_reply)
                    takeBody(reply);
            });
        }
        return;
    }
}

void WebServiceCall::dropBody()
{
    m_body.clear();
    m_bodyBytes = 0;
}

// The pieces as one body (empty when it would pass the largest byte array).
static QByteArray joined(const QList<QByteArray>& pieces, qint64 bytes)
{
    if (pieces.size() == 1)
        return pieces.first();
    QByteArray body;
    if (bytes >= qint64(INT_MAX) - 32)
        return body;
    body.reserve(int(bytes));
    for (const QByteArray& piece : pieces)
        body += piece;
    return body;
}

void WebServiceCall::checkSize(qint64 bytes)
{
    if (m_maximumReplySize >= 0 && bytes > m_maximumReplySize)
        abortReply(QStringLiteral("The reply of %1 bytes exceeds the maximum reply size of %2 bytes (%3)")
                       .arg(bytes)
                       .arg(m_maximumReplySize)
                       .arg(sizeName(m_maximumReplySize)));
}

void WebServiceCall::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_deadlineTimer.timerId())
        return QObject::timerEvent(event);
    m_deadlineTimer.stop();
    if (m_reply)
        abortReply(QStringLiteral("The call passed its deadline of %1 s").arg(seconds(m_deadline)));
}

void WebServiceCall::abortReply(const QString& message)
{
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    m_reader = nullptr;
    dropBody();
    m_deadlineTimer.stop();
    if (reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (message.isEmpty()) {
        setError(CancelledCode, QStringLiteral("The call was cancelled"));
        setBusy(false);
        return;
    }
    fail(message);
}

// The transport's message without the request's query, where the parameters are.
QString WebServiceCall::transportMessage() const
{
    QString text;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() >= 400) {
        text = QStringLiteral("Server replied %1 %2 for %3")
                   .arg(status.toInt())
                   .arg(m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
                        m_shownUrl.toDisplayString());
    } else if (m_reply->error() == QNetworkReply::OperationCanceledError) {
        // nothing of ours aborted it: the transfer timeout did
        text = QStringLiteral("No data for %1 s: the call's timeout").arg(seconds(m_timeout));
    } else {
        text = m_reply->errorString();
        const QUrl sent = m_reply->request().url();
        for (const QString& form : {sent.toString(), sent.toDisplayString(), QString::fromLatin1(sent.toEncoded())})
            if (!form.isEmpty())
                text.replace(form, m_shownUrl.toDisplayString());
    }
    if (!m_sslErrors.isEmpty())
        text += QStringLiteral(" (%1)").arg(m_sslErrors.join(QStringLiteral("; ")));
    return text;
}

void WebServiceCall::onError()
{
    if (!m_reply)
        return;
    const QString message = transportMessage();
    releaseReply();
    dropBody();
    fail(message);
}

QNetworkReply* WebServiceCall::releaseReply()
{
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    m_deadlineTimer.stop();
    reply->disconnect(this);
    reply->deleteLater();
    return reply;
}

void WebServiceCall::onReplyFinished()
{
    if (!m_reply)
        return;
    if (m_reply->error() != QNetworkReply::NoError) {
        onError();
        return;
    }
    // A connection closed before the announced length can end without an error
    // (counted only where received and announced bytes are the same encoding).
    const QByteArray encoding = m_reply->rawHeader(QByteArrayLiteral("Content-Encoding")).trimmed().toLower();
    if (m_bodyTotal > 0 && m_bodyReceived < m_bodyTotal && (encoding.isEmpty() || encoding == "identity")) {
        releaseReply();
        fail(QStringLiteral("The connection closed after %1 of %2 bytes of the reply")
                 .arg(m_bodyReceived)
                 .arg(m_bodyTotal));
        return;
    }
    QNetworkReply* reply = releaseReply();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray location = reply->rawHeader(QByteArrayLiteral("Location"));
    takeBody(reply, true);
    const QList<QByteArray> pieces = std::move(m_body);
    const qint64 bytes = m_bodyBytes;
    dropBody();
    if (bytes < ThreadedReplySize) {
        finish(interpretReply(status, location, joined(pieces, bytes)));
        return;
    }
    // parsing tens of megabytes takes a while: the event loop goes on meanwhile
    auto outcome = std::make_shared<Outcome>();
    QThread* reader = QThread::create([outcome, status, location, pieces, bytes] {
        *outcome = interpretReply(status, location, joined(pieces, bytes));
    });
    m_reader = reader;
    connect(reader, &QThread::finished, this, [this, reader, outcome] {
        if (m_reader != reader)
            return; // cancelled meanwhile
        m_reader = nullptr;
        finish(*outcome);
    });
    connect(reader, &QThread::finished, reader, &QObject::deleteLater);
    reader->start();
}

void WebServiceCall::finish(const Outcome& outcome)
{
    setResult(outcome.result);
    setError(outcome.error);
    setBusy(false);
}

WebServiceCall::Outcome WebServiceCall::interpretReply(int httpStatus, const QByteArray& location,
                                                       const QByteArray& body)
{
    Outcome outcome;
    if (httpStatus >= 300 && httpStatus < 400) {
        const QString target = QString::fromLatin1(location).trimmed();
        outcome.error = {NetworkCode, target.isEmpty()
                                          ? QStringLiteral("Redirect (HTTP %1) not followed").arg(httpStatus)
                                          : QStringLiteral("Redirect to %1 not followed").arg(target)};
        return outcome;
    }
    const QVariantMap map = JSON::parse(decodeBody(body));
    if (map.isEmpty()) {
        outcome.error = {QStringLiteral("E_WEBSERVICE"), QStringLiteral("Received empty response!")};
        return outcome;
    }
    const QString code = map.value(QStringLiteral("code")).toString();
    const QString message = map.value(QStringLiteral("msg")).toString();
    if (code == QLatin1String("SUCCESS"))
        outcome.result = map.value(QStringLiteral("result")).toMap();
    else if (code.isEmpty())
        outcome.error = {QStringLiteral("E_WEBSERVICE"),
                         message.isEmpty() ? QStringLiteral("Invalid response: no code") : message};
    else
        outcome.error = {code, message};
    return outcome;
}
