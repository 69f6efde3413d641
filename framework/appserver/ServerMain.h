#pragma once

// The TarvelServer program: options, folders, components, the HTTP front.

#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace ZefAppServer {

struct ServerOptions {
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 8642;
    bool allowRemote = false;
    qint64 maxBody = 64 * 1024;
    int maxClients = 1000;
    int maxConnections = 256;
    qint64 idleTimeoutMs = 5 * 1000;
    qint64 requestTimeoutMs = 10 * 1000;
    QStringList hostNames;
    qint64 clientIdleMs = 30 * 60 * 1000;
    int queueLimit = 256;
    qint64 queueWaitMs = 60 * 1000;
    qint64 runLimitMs = 600 * 1000;
};

// Reads the command line (without the program name); false with the reason.
bool parseServerOptions(const QStringList& arguments, ServerOptions* options, QString* error);
// "90", "90s", "1500ms", "30m", "2h": milliseconds, or -1.
qint64 parseDuration(const QString& text);
// "65536", "64K", "64KiB", "1M": bytes, or -1.
qint64 parseSize(const QString& text);

// Runs the program; its exit code.
int runServer(int argc, char** argv);

}  // namespace ZefAppServer
