#include "WebServiceCall.h"
#include "ReplyDecoding.h"

#include <Zef/JSON.h>
#include <Zef/Memory.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>
#include <QUuid>

#include <cstring>
#include <new>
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

bool isUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned c = *p++;
        if (c < 0x80)
            continue;
        const int more = c >= 0xf0 && c <= 0xf4 ? 3 : c >= 0xe0 ? 2 : c >= 0xc2 && c <= 0xdf ? 1 : -1;
        if (more < 0 || c > 0xf4 || end - p < more)
            return false;
        unsigned code = c & (0x3f >> more);
        for (int i = 0; i < more; ++i, ++p) {
            if ((*p & 0xc0) != 0x80)
                return false;
            code = code << 6 | (*p & 0x3f);
        }
        if ((more == 2 && (code < 0x800 || (code >= 0xd800 && code <= 0xdfff))) || (more == 3 && (code < 0x10000 || code > 0x10ffff)))
            return false;
    }
    return true;
}

// A reply body as UTF-8 text, read as Latin-1 when it is no valid UTF-8; up to the
// first zero byte. In place where it is UTF-8.
QByteArray&& asUtf8(QByteArray& bytes)
{
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    if (!isUtf8(bytes))
        bytes = QString::fromLatin1(bytes).toUtf8();
    return std::move(bytes);
}

// The escapes a plain string may hold, undone in place (each backslash starts one).
void unescapePlain(QByteArray& bytes)
{
    if (!bytes.contains('\\'))
        return;
    char* const data = bytes.data();
    int to = 0;
    for (int from = 0; from < bytes.size(); ++from, ++to) {
        char c = data[from];
        if (c == '\\' && from + 1 < bytes.size()) {
            c = data[++from];
            c = c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        }
        data[to] = c;
    }
    bytes.truncate(to);
}

// A reply body as the JSON text around its long plain strings, each of which is
// taken out as bytes and stands in the text as the mark and its number.
struct SplitBody
{
    QByteArray text;
    QList<QByteArray> bulk;
};

// Reads the body up to its first zero byte (where its text ends). A plain string holds
// printable ASCII and no escape but "\/", "\n" and "\r" (line breaks of wrapped
// Base64). The first long one ends up in the body's own bytes, moved to their front: a
// result is held once.
SplitBody splitBody(QByteArray& body, const QByteArray& mark)
{
    SplitBody out;
    char* const data = body.data();
    const int n = body.size();
    int reusedIndex = -1, reusedStart = 0, reusedSize = 0;
    // Until a long string is met the text is written in place, to the body's front
    // (never past what is read): a reply without one is held once, too.
    int inPlace = 0;
    const auto emitText = [&](const char* from, int size) {
        if (reusedIndex < 0) {
            ::memmove(data + inPlace, from, size_t(size));
            inPlace += size;
        } else {
            out.text.append(from, size);
        }
    };
    for (int i = 0; i < n;) {
        int j = i;
        while (j < n && data[j] != '"' && data[j] != '\0')
            ++j;
        emitText(data + i, j - i);
        if (j == n || data[j] == '\0')
            break;
        bool plain = true, escape = false;
        int k = j + 1;
        for (; k < n; ++k) {
            const auto c = static_cast<unsigned char>(data[k]);
            if (escape) {
                escape = false;
                plain = plain && (c == '/' || c == 'n' || c == 'r');
            } else if (c == '\\') {
                escape = true;
            } else if (c == '"' || c == 0) {
                break;
            } else if (c < 0x20 || c >= 0x80) {
                plain = false;
            }
        }
        if (k == n || data[k] == '\0') {
            emitText(data + j, k - j); // no closing quote: the text as it stood
            break;
        }
        const int start = j + 1, size = k - start;
        if (plain && size >= WebServiceCall::BulkStringSize) {
            if (reusedIndex < 0) {
                out.text = QByteArray(data, inPlace); // from here on, text is copied
                reusedIndex = out.bulk.size();
                reusedStart = start;
                reusedSize = size;
                out.bulk << QByteArray();
            } else {
                QByteArray bytes(data + start, size);
                unescapePlain(bytes);
                out.bulk << bytes;
            }
            out.text += '"' + mark + QByteArray::number(out.bulk.size() - 1) + '"';
        } else {
            emitText(data + j, k + 1 - j);
        }
        i = k + 1;
    }
    if (reusedIndex >= 0) {
        ::memmove(data, data + reusedStart, size_t(reusedSize));
        body.truncate(reusedSize);
        unescapePlain(body);
        out.bulk[reusedIndex] = std::move(body);
    } else {
        body.truncate(inPlace);
        out.text = std::move(body);
    }
    body = QByteArray();
    return out;
}

void restoreBulk(QVariantMap& map, const QString& mark, const QList<QByteArray>& bulk);

// The strings of the parsed reply that stand for taken-out ones get them back.
void restoreBulk(QVariant& value, const QString& mark, const QList<QByteArray>& bulk)
{
    if (value.type() == QVariant::String) {
        const QString text = value.toString();
        if (text.startsWith(mark)) {
            bool ok = false;
            const int index = text.midRef(mark.size()).toInt(&ok);
            if (ok && index >= 0 && index < bulk.size())
                value = bulk.at(index);
        }
    } else if (value.type() == QVariant::Map) {
        QVariantMap map = value.toMap();
        value = QVariant();
        restoreBulk(map, mark, bulk);
        value = map;
    } else if (value.type() == QVariant::List) {
        QVariantList list = value.toList();
        value = QVariant();
        for (QVariant& item : list)
            restoreBulk(item, mark, bulk);
        value = list;
    }
}

void restoreBulk(QVariantMap& map, const QString& mark, const QList<QByteArray>& bulk)
{
    for (QVariant& item : map)
        restoreBulk(item, mark, bulk);
    // long keys: text again
    QStringList marked;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.key().startsWith(mark))
            marked << it.key();
    for (const QString& key : qAsConst(marked)) {
        QVariant name = key;
        restoreBulk(name, mark, bulk);
        if (name.type() == QVariant::ByteArray)
            map.insert(QString::fromLatin1(name.toByteArray()), map.take(key));
    }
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
        request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), ReplyDecoding::AcceptEncoding);
        request.setTransferTimeout(m_timeout);
        reply = manager()->get(request);
    } else {
        QByteArray body;
        try {
            body = JSON::serialize(QVariant(m_parameters), 0).toLatin1();
        } catch (const std::bad_alloc&) {
            fail(QStringLiteral("The request could not be held in memory"));
            return;
        }
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setRawHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("Keep-Alive"));
        request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), ReplyDecoding::AcceptEncoding);
        request.setTransferTimeout(m_timeout);
        reply = manager()->post(request, body);
    }
    if (!reply) {
        fail(QStringLiteral("Could not issue network call"));
        return;
    }
    reply->setParent(this);
    reply->setReadBufferSize(ReadBufferSize);
    m_reply = reply;
    connect(reply, &QNetworkReply::errorOccurred, this, &WebServiceCall::onError);
    connect(reply, &QNetworkReply::finished, this, &WebServiceCall::onReplyFinished);
    connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>& errors) {
        for (const QSslError& error : errors)
            m_sslErrors << error.errorString();
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        // again: the network thread's side of the reply may not have been there
        // when it was first set, and then it buffers without bound
        if (reply == m_reply)
            reply->setReadBufferSize(ReadBufferSize);
        if (reply == m_reply)
            prepareDecoding(reply);
        if (reply == m_reply && !m_decoding && reply->header(QNetworkRequest::ContentLengthHeader).isValid())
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
        if (m_decoding)
            checkCodedSize(received);
        else
            checkSize(received, total < 0);
    });
    if (m_deadline > 0)
        m_deadlineTimer.start(m_deadline, this);
}

// What has arrived, read into one buffer (a large one grows in place). The network
// layer holds at most ReadBufferSize meanwhile, so what is held stays within the cap
// whatever the speed of the event loop. A coded reply is decoded here, at most
// DecodeSlice bytes before the event loop runs again, so that a cancel is seen.
void WebServiceCall::takeBody(QNetworkReply* reply)
{
    try {
        if (!prepareDecoding(reply))
            return;
        if (m_body.capacity() == 0 && reply->bytesAvailable() > 0) {
            // One buffer for the whole body, of the declared length or else of the cap:
            // where that is had it need not grow, so no freed copies of it stay with the allocator (grown as
            // the bytes came, a body held two to three times its size). Pages not yet
            // written to cost nothing.
            const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
            // (a coded body: a byte more, where it is seen to pass the cap)
            const qint64 cap = effectiveMaximumReplySize() + (m_decoding ? 1 : 0);
            const qint64 size = declared.isValid() && !m_decoding ? declared.toLongLong() : cap;
            try {
                m_body.reserve(int(qBound<qint64>(0, size, cap)));
            } catch (const std::bad_alloc&) {
                // Where memory is not overcommitted the cap may not be had at once: the
                // body then grows as it comes.
            }
        }
        const bool more = m_decoding ? decodeSome(reply) : readSome(reply);
        if (!more && reply == m_reply && m_replyEnded)
            deliver();
    } catch (const std::bad_alloc&) {
        if (reply == m_reply)
            abortReply(heldMessage(m_body.size()));
    }
}

bool WebServiceCall::readSome(QNetworkReply* reply)
{
    while (reply == m_reply) {
        const qint64 available = reply->bytesAvailable();
        if (available <= 0)
            return false;
        if (m_body.size() + available > effectiveMaximumReplySize()) {
            checkSize(m_body.size() + available, !reply->header(QNetworkRequest::ContentLengthHeader).isValid());
            return false;
        }
        const int had = m_body.size();
        m_body.resize(had + int(available));
        const qint64 got = reply->read(m_body.data() + had, available);
        m_body.resize(had + int(qMax<qint64>(got, 0)));
        if (got <= 0)
            return false;
    }
    return false;
}

bool WebServiceCall::prepareDecoding(QNetworkReply* reply)
{
    if (m_codingKnown)
        return true;
    const QByteArray header = reply->rawHeader(QByteArrayLiteral("Content-Encoding"));
    const ReplyDecoding::Coding coding = ReplyDecoding::coding(header);
    if (coding == ReplyDecoding::Unsupported) {
        abortReply(QStringLiteral("The reply's content coding \"%1\" was not asked for")
                       .arg(QString::fromLatin1(header.trimmed().left(40))));
        return false;
    }
    m_codingKnown = true;
    if (coding != ReplyDecoding::Identity)
        m_decoding.reset(new ReplyDecoding(coding));
    return true;
}

bool WebServiceCall::decodeSome(QNetworkReply* reply)
{
    const qint64 cap = effectiveMaximumReplySize();
    qint64 budget = DecodeSlice;
    while (reply == m_reply) {
        const qint64 available = reply->bytesAvailable();
        if (available > 0 && m_coded.size() < CodedPiece)
            m_coded += reply->read(qMin<qint64>(available, CodedPiece - m_coded.size()));
        const int before = m_body.size();
        const ReplyDecoding::Status status = m_decoding->decode(&m_coded, &m_body, qMin(budget, cap + 1 - before));
        budget -= m_body.size() - before;
        if (m_body.size() > cap) {
            abortReply(QStringLiteral("The reply of at least %1 bytes after decoding exceeds the maximum reply size of "
                                      "%2 bytes (%3)")
                           .arg(m_body.size())
                           .arg(cap)
                           .arg(sizeName(cap)));
            return false;
        }
        if (status == ReplyDecoding::Broken) {
            abortReply(brokenCodingMessage());
            return false;
        }
        if (status != ReplyDecoding::Full && reply->bytesAvailable() <= 0)
            return false; // all taken: more when it comes
        if (budget <= 0) {
            // the rest after the events that wait
            QMetaObject::invokeMethod(
                this,
                [this, reply] {
                    if (reply == m_reply)
                        takeBody(reply);
                },
                Qt::QueuedConnection);
            return true;
        }
    }
    return false;
}

QString WebServiceCall::brokenCodingMessage() const
{
    const QString name = m_decoding && m_decoding->codingInUse() == ReplyDecoding::Gzip ? QStringLiteral("gzip")
                                                                                        : QStringLiteral("deflate");
    return QStringLiteral("The reply's %1 coding is broken").arg(name);
}

QString WebServiceCall::heldMessage(qint64 bytes)
{
    return QStringLiteral("The reply of %1 bytes could not be held in memory").arg(bytes);
}

void WebServiceCall::checkCodedSize(qint64 received)
{
    // what codes at most the cap: the cap and the coding's framing
    const qint64 cap = effectiveMaximumReplySize();
    if (received > cap + cap / 256 + (qint64(1) << 20))
        checkSize(received, true);
}

void WebServiceCall::dropBody()
{
    // a large body let go of goes back to the system, not to the allocator's free pages
    const bool large = m_body.capacity() >= LargeBody;
    m_body = QByteArray();
    if (large)
        Zef::releaseFreeMemory();
    m_coded = QByteArray();
    m_decoding.reset();
    m_codingKnown = false;
    m_replyEnded = false;
}

qint64 WebServiceCall::effectiveMaximumReplySize() const
{
    return m_maximumReplySize < 0 ? ResultMaximumReplySize : qMin(m_maximumReplySize, ResultMaximumReplySize);
}

void WebServiceCall::checkSize(qint64 bytes, bool atLeast)
{
    const qint64 cap = effectiveMaximumReplySize();
    if (bytes > cap)
        abortReply(QStringLiteral("The reply of %1%2 bytes exceeds the maximum reply size of %3 bytes (%4)")
                       .arg(atLeast ? QStringLiteral("at least ") : QString())
                       .arg(bytes)
                       .arg(cap)
                       .arg(sizeName(cap)));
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
        // nothing of ours aborted it: the transfer timeout did; a chunked reply of which
        // no data came may be sending a chunk-size line without end
        text = QStringLiteral("No data for %1 s: the call's timeout").arg(seconds(m_timeout));
        if (m_bodyReceived == 0
            && m_reply->rawHeader(QByteArrayLiteral("Transfer-Encoding")).toLower().contains("chunked"))
            text += QStringLiteral(" (the reply's chunked framing gave no chunk after its headers: it is broken, or the "
                                   "service stalled)");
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
    m_replyEnded = true;
    takeBody(m_reply); // delivers once all is read and decoded
}

void WebServiceCall::deliver()
{
    if (m_decoding && m_decoding->decode(&m_coded, &m_body, 0) != ReplyDecoding::Ended) {
        abortReply(brokenCodingMessage() + QStringLiteral(": its stream ends early"));
        return;
    }
    QNetworkReply* reply = releaseReply();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray location = reply->rawHeader(QByteArrayLiteral("Location"));
    // the reader holds the only copy
    auto body = std::make_shared<QByteArray>(std::move(m_body));
    dropBody();
    const qint64 bytes = body->size();
    if (bytes < ThreadedReplySize) {
        Outcome outcome;
        try {
            outcome = interpretReply(status, location, std::move(*body));
        } catch (const std::bad_alloc&) {
            *body = QByteArray();
            outcome = Outcome();
            outcome.error = {NetworkCode, heldMessage(bytes)};
        }
        finish(outcome);
        return;
    }
    // parsing tens of megabytes takes a while: the event loop goes on meanwhile
    auto outcome = std::make_shared<Outcome>();
    QThread* reader = QThread::create([outcome, status, location, body, bytes] {
        try {
            *outcome = interpretReply(status, location, std::move(*body));
        } catch (...) {
            // nothing may leave the thread: out of memory, the reply is refused
            *body = QByteArray();
            *outcome = Outcome();
            outcome->error = {NetworkCode, heldMessage(bytes)};
        }
    });
    m_reader = reader;
    connect(reader, &QThread::finished, this, [this, reader, outcome] {
        const Outcome done = std::move(*outcome); // the result's only other copy goes with it
        *outcome = Outcome();
        if (m_reader != reader) {
            Zef::releaseFreeMemory(); // cancelled meanwhile: its body is gone
            return;
        }
        m_reader = nullptr;
        finish(done);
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
    return interpretReply(httpStatus, location, QByteArray(body));
}

WebServiceCall::Outcome WebServiceCall::interpretReply(int httpStatus, const QByteArray& location,
                                                       QByteArray&& body)
{
    Outcome outcome;
    if (httpStatus >= 300 && httpStatus < 400) {
        const QString target = QString::fromLatin1(location).trimmed();
        outcome.error = {NetworkCode, target.isEmpty()
                                          ? QStringLiteral("Redirect (HTTP %1) not followed").arg(httpStatus)
                                          : QStringLiteral("Redirect to %1 not followed").arg(target)};
        return outcome;
    }
    const QByteArray mark = "\\u0001" + QUuid::createUuid().toRfc4122().toHex() + ':';
    SplitBody split = splitBody(body, mark);
    if (split.text.size() > MaximumTextSize) {
        outcome.error = {NetworkCode, QStringLiteral("The reply's %1 bytes of JSON text besides its long plain strings "
                                                     "exceed the maximum reply size of %2 bytes (%3) for such text")
                                          .arg(split.text.size())
                                          .arg(MaximumTextSize)
                                          .arg(sizeName(MaximumTextSize))};
        return outcome;
    }
    QVariantMap map = JSON::parse(asUtf8(split.text));
    if (map.isEmpty()) {
        outcome.error = {QStringLiteral("E_WEBSERVICE"), QStringLiteral("Received empty response!")};
        return outcome;
    }
    if (!split.bulk.isEmpty())
        restoreBulk(map, QChar(1) + QString::fromLatin1(mark.mid(6)), split.bulk);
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
