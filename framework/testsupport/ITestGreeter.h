#pragma once
// The interface the good fake plug-in's object implements.
#include <QObject>
#include <QString>

class ITestGreeter
{
public:
    virtual ~ITestGreeter() = default;
    virtual QString greet(const QString& who) const = 0;
};
Q_DECLARE_INTERFACE(ITestGreeter, "com.halvorix.ITestGreeter/1.0")
