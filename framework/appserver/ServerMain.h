#pragma once

// The TarvelServer program: options, folders, components, the HTTP front.

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QVector>

namespace ZefAppServer {

// The values come from the option table (serverOptionTable) at construction.
struct ServerOptions {
    ServerOptions();
    QHostAddress address;
    quint16 port = 0;
    bool allowRemote = false;
    qint64 maxBody = 0;
    int maxClients = 0;
    int maxConnections = 0;
    qint64 idleTimeoutMs = 0;
    qint64 requestTimeoutMs = 0;
    QStringList hostNames;
    qint64 clientIdleMs = 0;
    int queueLimit = 0;
    qint64 queueWaitMs = 0;
    qint64 runLimitMs = 0;
};

// One option of the command line: its value's name (empty for a switch) and its default
// as it would be typed (empty for none).
struct ServerOptionInfo {
    QString name;
    QString valueName;
    QString byDefault;
};

// The options in the order the usage text lists them.
QVector<ServerOptionInfo> serverOptionTable();
// The usage text printed after a bad option, with the defaults.
QString serverUsage();

// Reads the command line (without the program name); false with the reason.
bool parseServerOptions(const QStringList& arguments, ServerOptions* options, QString* error);
// "90", "90s", "1500ms", "30m", "2h": milliseconds, or -1.
qint64 parseDuration(const QString& text);
// "65536", "64K", "64KiB", "1M": bytes, or -1.
qint64 parseSize(const QString& text);

// Runs the program; its exit code.
int runServer(int argc, char** argv);

}  // namespace ZefAppServer
