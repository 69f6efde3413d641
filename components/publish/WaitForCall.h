#pragma once
// Runs a web-service call to its end in a local event loop that holds back user input,
// with the wait cursor shown.
#include <WebServiceCall.h>

#include <QApplication>
#include <QEventLoop>

// *running points at the loop while it runs, so that a cancel can quit it.
inline void waitForCall(WebServiceCall& call, QEventLoop** running = nullptr)
{
    QEventLoop loop;
    QObject::connect(&call, &WebServiceCall::finished, &loop, &QEventLoop::quit);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (running)
        *running = &loop;
    call.go();
    if (call.isBusy())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (running)
        *running = nullptr;
    QApplication::restoreOverrideCursor();
}
