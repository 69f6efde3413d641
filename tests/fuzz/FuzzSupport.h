#pragma once
// Shared by the fuzz targets: one offscreen application for the whole run, Qt's
// messages dropped (a fatal one still aborts), inputs as text or as a file.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace FuzzSupport
{
// Targets that parse a document themselves do it as the program's readers do: through
// the bounded scan, with this size limit.
const qint64 MaxXml = 16 * 1024 * 1024;

inline void dropMessage(QtMsgType type, const QMessageLogContext&, const QString&)
{
    if (type == QtFatalMsg)
        std::abort();
}

inline QApplication& app()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler(dropMessage);
        return new QApplication(argc, argv);
    }();
    return *instance;
}

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), int(size));
}

// A folder that lives as long as the run.
inline QString folder()
{
    static QTemporaryDir dir;
    return dir.path();
}

// Writes the input to <folder>/<name> and answers the path.
inline QString file(const QString& name, const uint8_t* data, size_t size)
{
    const QString path = QDir(folder()).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}
} // namespace FuzzSupport
