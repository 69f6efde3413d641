/*
 * Launches a server program, reads the port it picked from its first output, then talks to it over
 * HTTP with a new connection for each request. start() must succeed first, since url() and the
 * control and log calls use the port it stores. control() posts a script to the server, the log
 * calls read back what it recorded, and the destructor ends the process through stop().
 */
#pragma once
// The stand-in web service as a child process of a test: started on a free loopback
// port, scripted and asked for its request log over plain blocking sockets (no event
// loop needed), ended by SIGTERM.
#include <Zef/JSON.h>

#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QVariantMap>

class StandinProcess
{
public:
    // TARVEL_STAGE_DIR has to be a string literal macro, as it is joined to the path while
    // compiling.
    static QString program() { return QStringLiteral(TARVEL_STAGE_DIR "/bin/tarvel_ws_standin"); }
    static QString engine() { return QStringLiteral(TARVEL_STAGE_DIR "/engine/runtrvcpp_fixed"); }
    static QString certificates() { return QStringLiteral(TARVEL_STAGE_DIR "/../webservice-certs"); }
    static bool available() { return QFileInfo(program()).isExecutable(); }

    ~StandinProcess() { stop(); }

    // False with the reason in error().
    bool start(const QStringList& arguments = QStringList())
    {
        m_process.setProgram(program());
        m_process.setArguments(QStringList {QStringLiteral("--port"), QStringLiteral("0")} + arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return fail(m_process.errorString());
        QByteArray line;
        // The line may come in pieces, so they are gathered until a newline ends them; each piece
        // has 10 seconds to arrive.
        while (!line.endsWith('\n')) {
            if (!m_process.waitForReadyRead(10000))
                return fail(QStringLiteral("no port printed: ") + stopped());
            line += m_process.readAllStandardOutput();
        }
        // Drops the first five characters and reads the rest as a number: five characters followed
        // by 40123 give 40123, and text that is no number gives 0, which counts as a failure.
        m_port = line.trimmed().mid(5).toInt();
        return m_port > 0 || fail(QStringLiteral("bad first line: ") + QString::fromLatin1(line));
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // Asks first and kills after 10 seconds; the last wait collects the killed process.
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QString error() const { return m_error; }
    // How the stand-in ended (or that it never ran) and what it printed, for a test
    // that needs it running.
    QString stopped()
    {
        QString how = QStringLiteral("is running");
        if (m_process.state() == QProcess::NotRunning)
            how = !available() ? QStringLiteral("is not built (%1)").arg(program())
                  : m_process.error() == QProcess::FailedToStart ? QStringLiteral("did not start: ") + m_process.errorString()
                  : m_process.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed")
                                                                  : QStringLiteral("exited with code %1").arg(m_process.exitCode());
        // Reading takes the output out of the process buffers, so a second call reports just what
        // was printed since.
        const QByteArray printed = (m_process.readAllStandardOutput() + m_process.readAllStandardError()).trimmed();
        // Both texts go in with one arg() call, so a "%1" within the printed output stays as it
        // is; of long output the last 4000 bytes are kept.
        return QStringLiteral("the stand-in service %1; it printed: %2")
            .arg(how, printed.isEmpty() ? QStringLiteral("nothing") : QString::fromLocal8Bit(printed.right(4000)));
    }
    int port() const { return m_port; }
    QString url(const QString& scheme = QStringLiteral("http"), const QString& host = QStringLiteral("127.0.0.1")) const
    {
        return QStringLiteral("%1://%2:%3/api").arg(scheme, host).arg(m_port);
    }
    bool isRunning() const { return m_process.state() == QProcess::Running; }

    // Scripts statuses, file names, exit codes and faults (see the stand-in's hook).
    QVariantMap control(const QVariantMap& script) { return request("POST", "/_control", JSON::serialize(script).toUtf8()); }
    void reset() { control({{QStringLiteral("reset"), true}}); }
    // The requests seen since the last reset, oldest first.
    QVariantList log() { return request("GET", "/_control/log").value("result").toMap().value("requests").toList(); }
    QStringList loggedMethods()
    {
        QStringList methods;
        for (const QVariant& entry : log())
            methods << entry.toMap().value(QStringLiteral("method")).toString();
        return methods;
    }

private:
    bool fail(const QString& why)
    {
        m_error = why;
        return false;
    }

    QVariantMap request(const QByteArray& method, const QByteArray& path, const QByteArray& body = QByteArray())
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(m_port));
        if (!socket.waitForConnected(5000))
            return QVariantMap();
        // With HTTP/1.0 and no keep-alive, the closing of the connection marks the end of the
        // reply, so the reader needs no length.
        socket.write(method + ' ' + path + " HTTP/1.0\r\nHost: 127.0.0.1:" + QByteArray::number(m_port)
                     + "\r\nContent-Type: application/json\r\nContent-Length: "
                     + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QByteArray reply;
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
            reply += socket.readAll();
        // Takes what arrived together with the close, when the loop has already ended.
        reply += socket.readAll();
        return JSON::parse(QString::fromUtf8(reply.mid(reply.indexOf("\r\n\r\n") + 4)));
    }

    QProcess m_process;
    QString m_error;
    int m_port = 0;
};
