#pragma once
// Halts of the post-processor routines thrown instead of ending the test, and what a
// routine prints.
#include "gnrl1.h"

#include <QByteArray>
#include <QString>
#include <iostream>
#include <sstream>
#include <string>

namespace HaltCapture
{
struct Halted
{
    std::string message;
};

inline void throwHalt(const std::string& message)
{
    throw Halted{message};
}

// The message a call halts with, or a null string when it returns.
template <class Call> QString haltOf(Call call)
{
    try {
        call();
    } catch (const Halted& h) {
        return QString::fromStdString(h.message);
    }
    return QString();
}

inline std::string text(const QByteArray& b)
{
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// What the call writes to std::cout.
template <class Call> std::string coutOf(Call call)
{
    std::ostringstream captured;
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    try {
        call();
    } catch (...) {
        std::cout.rdbuf(old);
        throw;
    }
    std::cout.rdbuf(old);
    return captured.str();
}
} // namespace HaltCapture
