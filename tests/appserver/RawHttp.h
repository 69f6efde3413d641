#pragma once
// One raw HTTP request on a new loopback connection, the event loop running meanwhile
// (so that a daemon in the same process answers it).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

// The answer's head and its Content-Length body as received; what came when the
// time ran out (empty when nothing came).
inline QByteArray rawExchange(quint16 port, const QByteArray& request, int timeoutMs = 5000)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return QByteArray();
    socket.write(request);
    QByteArray received;
    QElapsedTimer timer;
    timer.start();
    const auto complete = [&] {
        const int end = received.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const QByteArray head = received.left(end).toLower();
        const int at = head.indexOf("content-length:");
        const int length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toInt();
        return received.size() >= end + 4 + length;
    };
    while (!complete() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        received += socket.readAll();
        if (socket.state() != QAbstractSocket::ConnectedState)
            break;
    }
    return received + socket.readAll();
}

// What a socket receives until the peer closes it.
struct ReceivedUntilClosed {
    QByteArray got;
    bool closed = false;

    explicit ReceivedUntilClosed(QAbstractSocket* socket)
    {
        QObject::connect(socket, &QAbstractSocket::readyRead, [this, socket] { got += socket->readAll(); });
        QObject::connect(socket, &QAbstractSocket::disconnected, [this, socket] {
            got += socket->readAll();
            closed = true;
        });
    }
};
