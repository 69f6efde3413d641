/*
 * Turns HTTP requests into answers, either at once or through a queue served one job at a time.
 * handleRequest settles errors, status queries and new clients itself; a call, a picture or a
 * client's end becomes a Job, which a zero-interval timer hands to serveNext to be run and
 * answered by ticket. A call may spin a nested event loop, so new requests, sweep and shutDown can
 * arrive while serveNext is still on the stack, and m_serving marks that state. The daemon must be
 * set before a request is queued, because queued answers go through it.
 */
#include "ServerFront.h"

#include <QPixmap>
#include <Zef/ApplicationServer.h>

#include <QSet>

#include <algorithm>

namespace ZefAppServer {

using Zef::ApplicationServer;

namespace {
// "QString loadFile(QString circuitFile)": the return type, the name, and each
// parameter's type and name (the name left out when the declaration has none).
QString declaration(const QMetaMethod& method)
{
    const QList<QByteArray> types = method.parameterTypes();
    const QList<QByteArray> names = method.parameterNames();
    QStringList parameters;
    for (int i = 0; i < types.size(); ++i) {
        // value(i) gives an empty name when the list is shorter than the types, so a method taking
        // (int a, int) is listed as "int a, int".
        const QByteArray name = names.value(i);
        parameters.append(QString::fromLatin1(name.isEmpty() ? types.at(i) : types.at(i) + ' ' + name));
    }
    return QStringLiteral("%1 %2(%3)").arg(QString::fromLatin1(method.typeName()), QString::fromLatin1(method.name()),
                                          parameters.join(QStringLiteral(", ")));
}
} // namespace

ServerFront::ServerFront(ApplicationServer* server, const Options& options, QObject* parent)
    : QObject(parent), m_server(server), m_options(options)
{
    m_serveTimer.setSingleShot(true);
    // With an interval of 0 the timer fires on the next pass of the event loop, so a job never
    // runs inside the handleRequest that queued it.
    m_serveTimer.setInterval(0);
    connect(&m_serveTimer, &QTimer::timeout, this, &ServerFront::serveNext);
    // A quarter of the shorter limit, kept within 10 to 1000 ms, so that a limit is overrun by a
    // fraction of itself. The default limits give 60000 / 4 = 15000, cut to 1000; a queue wait of
    // 200 ms gives a sweep each 50 ms.
    m_sweepTimer.setInterval(int(std::clamp<qint64>(std::min(options.clientIdleMs, options.queueWaitMs) / 4, 10, 1000)));
    connect(&m_sweepTimer, &QTimer::timeout, this, &ServerFront::sweep);
    m_sweepTimer.start();
}

// The error lists the full signatures, so a caller who misspelt a name sees the overloads and
// their parameter types.
HttpResponse ServerFront::unknownMethod(const QString& component, const QString& method) const
{
    QStringList names;
    for (const QMetaMethod& m : m_server->methods(component))
        names.append(QString::fromLatin1(m.methodSignature()));
    return errorResponse(404, "E_UNKNOWN_METHOD",
                         QStringLiteral("%1 has no method \"%2\"; its methods: %3").arg(component, method, names.join(QStringLiteral(", "))));
}

// Returns true when *response holds the answer, and false when the request was queued; then
// *response is untouched and the answer follows later through m_daemon under the same ticket.
bool ServerFront::handleRequest(quint64 ticket, const HttpRequest& http, HttpResponse* response)
{
    if (m_stopping) {
        *response = busyResponse(QStringLiteral("the server is stopping"));
        return true;
    }
    const ApiRequest request = decodeRequest(http);
    switch (request.kind) {
    case ApiRequest::Invalid:
        *response = errorResponse(request.status, request.code, request.message);
        return true;
    case ApiRequest::Health:
    case ApiRequest::Components:
    case ApiRequest::NewClient:
        *response = answerNow(request);
        return true;
    case ApiRequest::EndClient:
        if (!m_clients.contains(request.client)) {
            *response = errorResponse(404, "E_UNKNOWN_CLIENT", QStringLiteral("no client %1").arg(request.client.left(64)));
            return true;
        }
        break;
    case ApiRequest::Call:
    case ApiRequest::Picture: {
        auto client = m_clients.find(request.client);
        if (client == m_clients.end()) {
            *response = errorResponse(404, "E_UNKNOWN_CLIENT", QStringLiteral("no client %1").arg(request.client.left(64)));
            return true;
        }
        // Any call or picture request counts as activity, even one refused further down for a
        // wrong component or method.
        client->start();
        if (!m_server->core(request.component)) {
            *response = errorResponse(404, "E_UNKNOWN_COMPONENT", QStringLiteral("no component %1").arg(request.component.left(64)));
            return true;
        }
        const QList<QMetaMethod> methods = m_server->methods(request.component);
        // Only the name is compared here. Whether the arguments fit one of the overloads is left
        // to the call itself, which reports BadArguments.
        if (std::none_of(methods.begin(), methods.end(),
                         [&](const QMetaMethod& m) { return QString::fromLatin1(m.name()) == request.method; })) {
            *response = unknownMethod(request.component, request.method.left(64));
            return true;
        }
        // A GET changes nothing: a method that gives no picture is not called for one.
        if (request.kind == ApiRequest::Picture
            && std::none_of(methods.begin(), methods.end(), [&](const QMetaMethod& m) {
                   // One overload that returns a picture is enough to pass. Another overload of
                   // that name may still be the one that runs, so run() checks the value's type
                   // again.
                   return QString::fromLatin1(m.name()) == request.method && m.returnType() == QMetaType::QPixmap;
               })) {
            *response = errorResponse(400, "E_BAD_REQUEST", QStringLiteral("%1 gives no picture").arg(request.method.left(64)));
            return true;
        }
        break;
    }
    }
    // This comes before the client is removed: an end request refused with 503 leaves the client
    // open, and it can be sent again.
    if (m_queue.size() >= m_options.queueLimit) {
        *response = busyResponse(QStringLiteral("%1 requests are waiting").arg(m_queue.size()));
        return true;
    }
    if (request.kind == ApiRequest::EndClient)
        m_clients.remove(request.client);  // its queued requests are refused from now on
    enqueue(ticket, request);
    return false;
}

HttpResponse ServerFront::tooLargeResponse(qint64 limit) const
{
    return errorResponse(413, "E_TOO_LARGE", QStringLiteral("the body is over %1 bytes").arg(limit));
}

HttpResponse ServerFront::refusedResponse(int status, const QByteArray& code, const QString& message) const
{
    return errorResponse(status, code, message);
}

HttpResponse ServerFront::timeoutResponse(qint64 limitMs) const
{
    return errorResponse(408, "E_TIMEOUT", QStringLiteral("the request did not come within %1 ms").arg(limitMs));
}

// These requests need no component call, so they are answered even while a call runs or the queue
// is full.
HttpResponse ServerFront::answerNow(const ApiRequest& request)
{
    switch (request.kind) {
    case ApiRequest::Health:
        return jsonResponse(200, QVariantMap{{QStringLiteral("status"), QStringLiteral("ok")},
                                             {QStringLiteral("busy"), m_server->isBusy()},
                                             {QStringLiteral("clients"), m_clients.size()},
                                             {QStringLiteral("queued"), m_queue.size()}});
    case ApiRequest::Components: {
        QVariantList components;
        for (const QString& name : m_server->components()) {
            QStringList methods;
            for (const QMetaMethod& m : m_server->methods(name))
                methods.append(declaration(m));
            components.append(QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("methods"), methods}});
        }
        return jsonResponse(200, QVariantMap{{QStringLiteral("components"), components}});
    }
    case ApiRequest::NewClient: {
        if (m_clients.size() >= m_options.maxClients)
            return busyResponse(QStringLiteral("%1 clients are open").arg(m_clients.size()));
        const QString id = newClientId();
        // The subscript inserts the client, and start() makes its timer valid; sweep measures
        // idleness from this moment.
        m_clients[id].start();
        return jsonResponse(200, QVariantMap{{QStringLiteral("client"), id}});
    }
    default:
        return errorResponse(500, "E_INTERNAL", QStringLiteral("not a request answered at once"));
    }
}

// Applies no limit of its own: handleRequest checks queueLimit first, while sweep adds its idle
// ends whatever the queue's length. Starting a timer that is already pending only restarts it, so
// several jobs queued in one pass cause a single tick.
void ServerFront::enqueue(quint64 ticket, const ApiRequest& request)
{
    Job job;
    job.ticket = ticket;
    job.request = request;
    job.waiting.start();
    m_queue.append(job);
    m_serveTimer.start();
}

// Runs one job to its end and maps the outcome to an HTTP status. It may not return for a long
// time, and other slots of this object can run meanwhile if the call enters a nested loop.
HttpResponse ServerFront::run(const ApiRequest& request)
{
    if (request.kind == ApiRequest::EndClient) {
        m_server->endClient(request.client);
        return jsonResponse(200, QVariantMap{{QStringLiteral("result"), QVariant()}});
    }
    const ApplicationServer::Result result = m_server->call(request.client, request.component, request.method, request.args);
    switch (result.status) {
    case ApplicationServer::Ok:
        break;
    case ApplicationServer::UnknownComponent:
        return errorResponse(404, "E_UNKNOWN_COMPONENT", result.message);
    case ApplicationServer::UnknownMethod:
        return unknownMethod(request.component, request.method);
    case ApplicationServer::BadArguments:
        return errorResponse(400, "E_BAD_ARGUMENTS", result.message);
    case ApplicationServer::Busy:
        return busyResponse(result.message);
    case ApplicationServer::Failed:
        return errorResponse(500, "E_INTERNAL", result.message);
    }
    if (request.kind == ApiRequest::Picture) {
        if (result.value.userType() != QMetaType::QPixmap)
            return errorResponse(400, "E_BAD_REQUEST", QStringLiteral("%1 gives no picture").arg(request.method));
        const QPixmap picture = result.value.value<QPixmap>();
        // A null picture has no bytes to encode, so it is answered 204 with an empty body. The
        // same picture asked for by a Call goes through resultResponse as JSON instead.
        if (picture.isNull())
            return HttpResponse(204, "image/png", QByteArray());
        return HttpResponse(200, "image/png", pngBytes(picture));
    }
    return resultResponse(result.value);
}

void ServerFront::serveNext()
{
    // Only from the top-level loop: a timer that fires in a call's nested loop waits.
    if (m_serving || m_server->isBusy())
        return;
    // Skipped jobs are passed over in the same tick, but at most one job is run; the timer is then
    // started again, so sockets and sweeps get their turn between two calls.
    while (!m_queue.isEmpty()) {
        Job job = m_queue.takeFirst();
        // Ticket 0 stands for no connection: such a job is neither checked for a waiting peer nor
        // answered.
        const bool own = job.ticket == 0;
        if (!own && !m_daemon->isPending(job.ticket))
            continue;  // its connection is gone
        // The client may have been ended after this request was queued. An end request is exempt
        // because handleRequest has already removed its client.
        if (!own && job.request.kind != ApiRequest::EndClient && !m_clients.contains(job.request.client)) {
            m_daemon->answer(job.ticket, errorResponse(404, "E_UNKNOWN_CLIENT", QStringLiteral("the client left")));
            continue;
        }
        // Set before run() so that a nested serveNext returns at once, sweep spares this client,
        // and shutDown knows there is a call to stop.
        m_serving = true;
        m_running = job.request.client;
        HttpResponse response = run(job.request);
        m_running.clear();
        m_serving = false;
        // shutDown ran inside the call's nested loop and broke it off, so whatever the call
        // returned is replaced by a 503.
        if (m_callStopped)
            response = busyResponse(QStringLiteral("the server stopped the call"));
        m_callStopped = false;
        if (!own) {
            // The idle time counts from the end of the call, not its start. The contains() check
            // matters because the subscript would otherwise bring back a client that was ended
            // during the call.
            if (m_clients.contains(job.request.client))
                m_clients[job.request.client].start();
            m_daemon->answer(job.ticket, response);  // false: the client went, the answer is dropped
        }
        break;
    }
    // A shutdown that arrived during the call could not finish then, so it is completed here.
    if (m_stopping)
        finishStopping();
    else if (!m_queue.isEmpty())
        m_serveTimer.start();
}

void ServerFront::sweep()
{
    // Requests that waited too long (also while a call runs).
    for (int i = 0; i < m_queue.size();) {
        const Job& job = m_queue.at(i);
        if (job.ticket != 0 && job.waiting.hasExpired(m_options.queueWaitMs)) {
            m_daemon->answer(job.ticket, busyResponse(QStringLiteral("waited %1 ms").arg(job.waiting.elapsed())));
            // The index stays put after a removal, since the next job has moved into this place.
            m_queue.removeAt(i);
        } else {
            ++i;
        }
    }
    // Idle clients end as a DELETE would end them; one whose call runs or waits is kept
    // until that call ends.
    QSet<QString> calling;
    if (m_serving)
        calling.insert(m_running);
    for (const Job& job : qAsConst(m_queue))
        calling.insert(job.request.client);
    for (auto it = m_clients.begin(); it != m_clients.end();) {
        if (it->hasExpired(m_options.clientIdleMs) && !calling.contains(it.key())) {
            ApiRequest end;
            end.kind = ApiRequest::EndClient;
            end.client = it.key();
            // The key is copied into the request before erase() invalidates it. With the client
            // gone from the table, the next sweep cannot queue its end twice.
            it = m_clients.erase(it);
            enqueue(0, end);
        } else {
            ++it;
        }
    }
}

void ServerFront::shutDown()
{
    if (m_stopping)
        return;
    m_stopping = true;
    if (m_daemon)
        m_daemon->stopAccepting();
    // The queue is emptied before the answers go out, and m_stopping already keeps handleRequest
    // from adding to it. Jobs with ticket 0 are dropped, as nobody waits for them.
    const QList<Job> queue = m_queue;
    m_queue.clear();
    for (const Job& job : queue) {
        if (job.ticket != 0)
            m_daemon->answer(job.ticket, busyResponse(QStringLiteral("the server is stopping")));
    }
    if (m_serving)
        m_callStopped = m_server->stopCalls();
    finishStopping();
}

// Reached from shutDown when nothing runs, or from serveNext after the last call; m_stopped keeps
// the signal from being sent twice.
void ServerFront::finishStopping()
{
    if (m_stopped || m_serving || m_server->isBusy())
        return;  // the running call's end comes back here
    m_stopped = true;
    m_sweepTimer.stop();
    // Sent from the event loop rather than directly, so the receiver does not tear things down
    // while shutDown or serveNext is still on the stack.
    QTimer::singleShot(0, this, &ServerFront::stopped);
}

}  // namespace ZefAppServer
