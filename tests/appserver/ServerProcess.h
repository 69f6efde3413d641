#pragma once
// The staged TarvelServer run from a private installation (the program copied beside a
// server/plugins folder holding FakeWS), and a plain keep-alive HTTP/1.1 client.
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <vector>

// The Host line of a request to the server on port.
inline QByteArray hostLine(quint16 port)
{
    return "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
}

struct HttpAnswer {
    int status = 0;
    QByteArray headers;  // as sent, lines joined by "\r\n"
    QByteArray body;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QString errorCode() const { return json().value("error").toObject().value("code").toString(); }
    QString errorMessage() const { return json().value("error").toObject().value("message").toString(); }
    QByteArray header(const QByteArray& name) const
    {
        for (const QByteArray& line : headers.split('\n')) {
            const int colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return QByteArray();
    }
};

// Takes one complete answer off the front of buffer: its head in lower case and its
// body. False while the answer is not complete.
inline bool takeAnswer(QByteArray& buffer, QByteArray* head, QByteArray* body)
{
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    *head = buffer.left(end).toLower();
    const int at = head->indexOf("content-length:");
    const int length = at < 0 ? 0 : head->mid(at + 15, head->indexOf('\r', at) - at - 15).trimmed().toInt();
    if (buffer.size() < end + 4 + length)
        return false;
    *body = buffer.mid(end + 4, length);
    buffer.remove(0, end + 4 + length);
    return true;
}

// Keep-alive connections to one port, each sending its next request when the last
// answer is complete, until every one is done or the time limit passes.
struct KeepAliveCaller {
    QTcpSocket socket;
    QByteArray buffer;
    QElapsedTimer sent;
    int failed = 0;
};

struct KeepAliveRun {
    // The caller's next request.
    std::function<QByteArray(KeepAliveCaller*)> request;
    // Takes the caller's complete answer and its latency; false: the caller is done.
    std::function<bool(KeepAliveCaller*, const QByteArray& head, const QByteArray& body, qint64 us)> answered;

    // Wall time in ms; running tells how many callers had not finished.
    template <class Caller> qint64 run(std::vector<std::unique_ptr<Caller>>& callers, quint16 port, int* running)
    {
        *running = int(callers.size());
        QEventLoop loop;
        for (auto& owned : callers) {
            KeepAliveCaller* c = owned.get();
            QObject::connect(&c->socket, &QTcpSocket::readyRead, &loop, [&, c] {
                c->buffer += c->socket.readAll();
                QByteArray head, body;
                if (!takeAnswer(c->buffer, &head, &body))
                    return;
                const qint64 us = c->sent.nsecsElapsed() / 1000;
                if (!head.startsWith("http/1.1 200"))
                    ++c->failed;
                if (answered(c, head, body, us)) {
                    c->sent.start();
                    c->socket.write(request(c));
                } else if (--*running == 0) {
                    loop.quit();
                }
            });
            QObject::connect(&c->socket, &QTcpSocket::connected, &loop, [&, c] {
                c->sent.start();
                c->socket.write(request(c));
            });
            c->socket.connectToHost(QHostAddress::LocalHost, port);
        }
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        return wall.elapsed();
    }
};

template <class Caller> int failedCalls(const std::vector<std::unique_ptr<Caller>>& callers)
{
    int failed = 0;
    for (const auto& c : callers)
        failed += c->failed;
    return failed;
}

// The q-quantile of latencies in microseconds, in ms (sorts them).
inline double quantileMs(QVector<qint64>& latencies, double q)
{
    std::sort(latencies.begin(), latencies.end());
    return latencies.isEmpty() ? 0 : latencies.at(qMin(latencies.size() - 1, int(q * latencies.size()))) / 1000.0;
}

class HttpClient {
public:
    explicit HttpClient(quint16 port) : m_port(port) {}
    bool connect()
    {
        m_socket.connectToHost(QHostAddress::LocalHost, m_port);
        return m_socket.waitForConnected(5000);
    }
    QTcpSocket& socket() { return m_socket; }
    void send(const QByteArray& method, const QByteArray& target, const QByteArray& body = {})
    {
        // A connection the server closed while it idled is opened anew, as browsers do.
        if (m_socket.state() == QAbstractSocket::ConnectedState && m_socket.bytesAvailable() == 0)
            m_socket.waitForReadyRead(0);
        if (m_socket.state() != QAbstractSocket::ConnectedState) {
            m_socket.abort();
            m_buffer.clear();
            connect();
        }
        QByteArray request = method + ' ' + target + " HTTP/1.1\r\n" + hostLine(m_port);
        if (!body.isNull())
            request += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
        m_socket.write(request + "\r\n" + body);
        m_socket.flush();
    }
    // The next answer on the connection (status 0 when none came in time).
    HttpAnswer receive(int timeoutMs = 10000)
    {
        HttpAnswer answer;
        QElapsedTimer timer;
        timer.start();
        int end = -1;
        while ((end = m_buffer.indexOf("\r\n\r\n")) < 0) {
            if (!waitMore(timer, timeoutMs))
                return answer;
        }
        const QByteArray head = m_buffer.left(end);
        const QList<QByteArray> statusLine = head.left(head.indexOf("\r\n")).split(' ');
        answer.status = statusLine.value(1).toInt();
        answer.headers = head;
        const int length = answer.header("Content-Length").toInt();
        while (m_buffer.size() < end + 4 + length) {
            if (!waitMore(timer, timeoutMs)) {
                answer.status = 0;
                return answer;
            }
        }
        answer.body = m_buffer.mid(end + 4, length);
        m_buffer.remove(0, end + 4 + length);
        return answer;
    }
    HttpAnswer request(const QByteArray& method, const QByteArray& target, const QByteArray& body = {})
    {
        send(method, target, body);
        return receive();
    }
    HttpAnswer call(const QString& client, const QString& method, const QByteArray& args = "[]",
                    const QString& component = "FakeWS")
    {
        return request("POST", "/api/v1/call",
                       "{\"client\":\"" + client.toUtf8() + "\",\"component\":\"" + component.toUtf8()
                           + "\",\"method\":\"" + method.toUtf8() + "\",\"args\":" + args + "}");
    }
    QString newClient() { return request("POST", "/api/v1/clients", "").json().value("client").toString(); }

private:
    bool waitMore(const QElapsedTimer& timer, int timeoutMs)
    {
        if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(int(qMax<qint64>(1, timeoutMs - timer.elapsed()))))
            return false;
        m_buffer += m_socket.readAll();
        return timer.elapsed() < timeoutMs;
    }
    quint16 m_port;
    QTcpSocket m_socket;
    QByteArray m_buffer;
};

class ServerProcess {
public:
    // Installs the program and FakeWS in a private folder; false when a file is missing.
    bool install()
    {
        if (!m_dir.isValid() || !QDir().mkpath(m_dir.path() + "/server/plugins"))
            return false;
        return QFile::copy(TARVEL_STAGE_DIR "/TarvelServer", program())
               && QFile::link(TARVEL_STAGE_DIR "/lib", m_dir.path() + "/lib") // its run path: $ORIGIN/lib
               && QFile::copy(ZEF_TEST_ROOT "/appserver/libfakews.so", m_dir.path() + "/server/plugins/libfakews.so");
    }
    // Installs the program with the staged server plug-ins (links to them) and data.
    bool installStagedPlugins()
    {
        const QString plugins = m_dir.path() + "/server/plugins";
        if (!m_dir.isValid() || !QDir().mkpath(plugins) || !QFile::copy(TARVEL_STAGE_DIR "/TarvelServer", program())
            || !QFile::link(TARVEL_STAGE_DIR "/lib", m_dir.path() + "/lib"))
            return false;
        // The linked plug-ins' run path from the links' folder: $ORIGIN/../lib, as in the stage.
        if (!QFile::link(TARVEL_STAGE_DIR "/lib", m_dir.path() + "/server/lib"))
            return false;
        const QDir staged(TARVEL_STAGE_DIR "/server/plugins");
        for (const QString& lib : staged.entryList({"*.so"}, QDir::Files))
            if (!QFile::link(QFileInfo(staged.filePath(lib)).canonicalFilePath(), plugins + "/" + lib))
                return false;
        return QFile::link(TARVEL_STAGE_DIR "/data", m_dir.path() + "/data");
    }
    QString root() const { return m_dir.path(); }
    QString program() const { return m_dir.path() + "/TarvelServer"; }
    // Listens on a free port of host (a loopback address).
    bool start(const QStringList& arguments = {}, const QByteArray& host = "127.0.0.1")
    {
        m_process.setProgram(program());
        m_process.setArguments(QStringList{"--listen", QString::fromLatin1(host) + ":0"} + arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 20000) {
            if (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                const QByteArray prefix = "TarvelServer listening on http://" + host + ':';
                if (line.startsWith(prefix) && line.endsWith('/')) {
                    port = quint16(line.mid(prefix.size(), line.size() - prefix.size() - 1).toUInt());
                    return port != 0;
                }
                m_startOutput += line + '\n';
                continue;
            }
            if (m_process.state() != QProcess::Running)
                return false;
            m_process.waitForReadyRead(200);
        }
        return false;
    }
    // SIGTERM; the exit code, -1 when it did not end in time or crashed.
    int terminate(int withinMs = 5000)
    {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(withinMs) || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }
    // Why start() failed: how the program ended and what it printed.
    QString startFailure()
    {
        QString how = QStringLiteral("still running, no listening line");
        if (m_process.state() == QProcess::NotRunning)
            how = m_process.error() == QProcess::FailedToStart ? m_process.errorString()
                  : m_process.exitStatus() == QProcess::CrashExit
                      ? QStringLiteral("crashed (%1)").arg(m_process.errorString())
                      : QStringLiteral("exited with code %1").arg(m_process.exitCode());
        const QByteArray printed = m_startOutput + m_process.readAllStandardOutput() + m_process.readAllStandardError();
        return QStringLiteral("TarvelServer %1; it printed: %2")
            .arg(how, printed.isEmpty() ? QStringLiteral("nothing") : QString::fromLocal8Bit(printed.trimmed()));
    }
    qint64 pid() const { return m_process.processId(); }
    QByteArray errors() { return m_process.readAllStandardError(); }
    QProcess& process() { return m_process; }
    ~ServerProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    quint16 port = 0;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_startOutput;
};
