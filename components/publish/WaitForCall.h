#pragma once
// Runs a web-service call to its end with the wait cursor shown. Every event is let
// through, so the window waiting can cancel the call (*running holds it meanwhile).
#include <WebServiceCall.h>

#include <QApplication>
#include <QPointer>

inline void waitForCall(WebServiceCall& call, QPointer<WebServiceCall>* running = nullptr)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (running)
        *running = &call;
    call.goAndWait();
    if (running)
        *running = nullptr;
    QApplication::restoreOverrideCursor();
}
