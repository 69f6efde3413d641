#pragma once
// The undo stack reports every step; in tests of thousands of steps those lines say
// nothing. Installed for a test case, the lines go and every other message passes on.
#include <QString>
#include <QtGlobal>

namespace QuietUndo
{
inline QtMessageHandler& previous()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

inline void handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && (text.startsWith(QLatin1String("Undo: ")) || text.startsWith(QLatin1String("Redo: "))))
        return;
    previous()(type, context, text);
}

inline void install() { previous() = qInstallMessageHandler(handler); }
inline void uninstall() { qInstallMessageHandler(previous()); }
} // namespace QuietUndo
